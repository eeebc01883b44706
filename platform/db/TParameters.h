#pragma once
// The named string parameters of a query. A parameter's Size is what the
// design declares; it never cuts a value: the whole text is bound.

#include "zelplataforma_export.h"
#include "platform/core/Exception.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zel {

struct TParameter {
    std::string Name;   // without the colon
    int Size = 0;
    std::optional<std::string> Value; // Windows-1252; empty means null

    void SetValue(std::string v) { Value = std::move(v); }
    void Clear() { Value.reset(); }
    bool IsNull() const { return !Value.has_value(); }
};

class ZELPLATAFORMA_EXPORT TParameters {
public:
    int Count() const { return int(items_.size()); }
    TParameter& operator[](int i) { return items_.at(std::size_t(i)); }
    const TParameter& operator[](int i) const { return items_.at(std::size_t(i)); }
    // ASCII case ignored, as the platform matches names; nullptr when absent.
    TParameter* FindParam(std::string_view name);
    const TParameter* FindParam(std::string_view name) const;
    // Raises EDatabaseError naming the parameter when absent.
    TParameter& ParamByName(std::string_view name);

    // Makes the list the names given, in order: a parameter that stays keeps
    // its size and value, a new one starts null.
    void Sync(const std::vector<std::string>& names);

private:
    std::vector<TParameter> items_;
};

} // namespace zel
