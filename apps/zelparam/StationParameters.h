#pragma once
// The station parameter file of one row: the eleven fields the keypad reads,
// each given as FIELD=VALUE or left at the value the keypad uses when there
// is no file.

#include "platform/cds/DataPacket.h"

#include <string>
#include <vector>

class StationParameters {
public:
    // assignments: "FIELD=VALUE", the value in UTF-8. A field that is not one
    // of the eleven, a value that does not fit its field, or a field given
    // twice is a zel::Exception that says which.
    static zel::DataPacket fromAssignments(const std::vector<std::string>& assignments);
};
