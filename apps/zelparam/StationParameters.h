#pragma once
// The station parameter file of one row: the eleven fields the keypad reads,
// each given as FIELD=VALUE or left at the value the keypad uses when there
// is no file; or an existing file with the fields given changed.

#include "platform/cds/DataPacket.h"

#include <string>
#include <vector>

class StationParameters {
public:
    // assignments: "FIELD=VALUE", the value in UTF-8. A field that is not one
    // of the eleven, a value that does not fit its field, or a field given
    // twice is a zel::Exception that says which.
    static zel::DataPacket fromAssignments(const std::vector<std::string>& assignments);
    // The file's packet with the fields named changed and every other field,
    // property and value kept as it was; one of the eleven that the file
    // lacks is added. The same errors, and one when the file's packet is not
    // one row or holds a named field in a type the keypad does not read.
    static zel::DataPacket merge(const zel::DataPacket& file,
                                 const std::vector<std::string>& assignments);
};
