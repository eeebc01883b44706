#pragma once
// Helpers private to the database components.

#include <QString>
#include <QStringView>
#include <string>
#include <vector>

namespace zel::db_p {

// The SQL with each :NAME replaced by a positional "?", and the names in
// order. Quoted text, quoted identifiers, comments and "::" casts are left
// alone, so a colon there is never taken for a parameter.
struct SqlPosicional {
    QString sql;
    std::vector<std::string> nomes;
};
SqlPosicional paraPosicional(const QString& sql);

// The width declared by a column type such as "VARCHAR(50)" or "CHAR(2)";
// 0 when the type declares none.
int larguraDeclarada(QStringView tipo);

} // namespace zel::db_p
