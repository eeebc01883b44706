/*
 * Finds parameters by a linear scan, with only A to Z folded, and rebuilds the list from a new set
 * of names. The pointers it returns lead into the list itself, so none may be kept across Sync.
 */
#include "platform/db/TParameters.h"

#include <algorithm>

namespace zel {
namespace {

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

} // namespace

TParameter* TParameters::FindParam(std::string_view name) {
    for (auto& p : items_)
        if (sameName(p.Name, name))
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
    std::vector<TParameter> added;
    for (const std::string& n : names) {
        bool repeated = false;
        for (const auto& q : added)
            repeated = repeated || sameName(q.Name, n);
        if (repeated)
            continue; // one parameter however often the SQL names it
        // The search runs over the old list, untouched until the final move, so a kept parameter
        // is copied whole, earlier spelling included. With ID holding "7", the names id, NAME, Id
        // give ID, still "7", and a null NAME.
        if (const TParameter* previous = FindParam(n))
            added.push_back(*previous);
        else
            added.push_back(TParameter{n, 0, std::nullopt});
    }
    items_ = std::move(added);
}

} // namespace zel
