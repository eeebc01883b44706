/*
 * Keeps a query's parameters as a list searched in order, and rebuilds that list from the names in
 * a new SQL text without losing what was already set under the same name.
 */
#include "platform/db/TParameters.h"

#include <algorithm>

namespace zel {
namespace {

// Only A to Z are folded, whatever the locale, so accented Windows-1252 letters must match byte
// for byte.
bool mesmoNome(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto baixa = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return baixa(x) == baixa(y);
           });
}

} // namespace

TParameter* TParameters::FindParam(std::string_view name) {
    for (auto& p : items_)
        if (mesmoNome(p.Name, name))
            return &p;
    return nullptr;
}

const TParameter* TParameters::FindParam(std::string_view name) const {
    return const_cast<TParameters*>(this)->FindParam(name);
}

TParameter& TParameters::ParamByName(std::string_view name) {
    if (TParameter* p = FindParam(name))
        return *p;
    throw EDatabaseError("Parameter '" + std::string(name) + "' not found");
}

void TParameters::Sync(const std::vector<std::string>& names) {
    std::vector<TParameter> novos;
    for (const std::string& n : names) {
        bool repetido = false;
        for (const auto& q : novos)
            repetido = repetido || mesmoNome(q.Name, n);
        if (repetido)
            continue; // one parameter however often the SQL names it
        // items_ stays untouched until the loop ends, so the old entry can still be found. The
        // copy keeps its old spelling: after Id, a new ID leaves Id.
        if (const TParameter* antigo = FindParam(n))
            novos.push_back(*antigo);
        else
            novos.push_back(TParameter{n, 0, std::nullopt});
    }
    items_ = std::move(novos);
}

} // namespace zel
