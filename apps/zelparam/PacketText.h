#pragma once
// A data packet as text for a terminal: a table, or one JSON object
// {"fields":[{"name":N,"type":T}...],"rows":[[v,...],...]}. Both in UTF-8.

#include "platform/cds/DataPacket.h"

#include <string>

class PacketText {
public:
    static std::string table(const zel::DataPacket& packet);
    static std::string json(const zel::DataPacket& packet);
};
