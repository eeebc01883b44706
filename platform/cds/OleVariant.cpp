/*
 * Reads the variant as text or packet without converting between them; a mismatch raises
 * EConvertError, though an empty variant reads as an empty text.
 */
#include "platform/cds/OleVariant.h"

namespace zel {

std::string OleVariant::AsString() const {
    if (auto* s = std::get_if<std::string>(&v_))
        return *s;
    if (isEmpty())
        return {};
    throw EConvertError("Invalid variant type conversion: a data packet is not a text");
}

const DataPacket& OleVariant::AsPacket() const {
    // The returned reference points into this variant and shares its lifetime.
    if (auto* p = std::get_if<DataPacket>(&v_))
        return *p;
    if (auto* s = std::get_if<std::string>(&v_))
        throw EConvertError("Invalid data packet: the variant holds the text \"" + *s + "\"");
    throw EConvertError("Invalid data packet: the variant is empty");
}

} // namespace zel
