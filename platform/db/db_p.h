#pragma once
// Helpers private to the database components.

#include <QString>
#include <QStringView>
#include <string>
#include <vector>

namespace zel::db_p {

// The SQL with each :NAME replaced by a positional "?" (and, for the
// engines that number them, by $1, $2...), and the names in order. Quoted
// text, quoted identifiers, comments and "::" casts are left alone, so a
// colon there is never taken for a parameter.
struct PositionalSql {
    QString sql;
    QString numbered;
    std::vector<std::string> names;
};
PositionalSql toPositional(const QString& sql);

// The width declared by a column type such as "VARCHAR(50)" or "CHAR(2)";
// 0 when the type declares none.
int declaredWidth(QStringView type);

} // namespace zel::db_p
