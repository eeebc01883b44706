#include "host/dll/TMessages.h"

namespace dll {

TMessages::TMessages(QObject* owner) : QObject(owner) {}

std::string TMessages::Msg(const std::string& chave) const {
    for (const std::string& linha : Messages) {
        const std::size_t barra = linha.find('|');
        // A line without a bar has no key: it never answers a lookup.
        if (barra == std::string::npos)
            continue;
        if (linha.compare(0, barra, chave) == 0)
            return linha.substr(barra + 1);
    }
    return {};
}

} // namespace dll
