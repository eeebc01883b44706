/*
 * Rewrites SQL in one pass from left to right, and reads the width out of a column type's text.
 * Each step copies a piece to both outputs or replaces one parameter in both, so the nth name
 * belongs to the nth placeholder.
 */
#include "platform/db/db_p.h"

namespace zel::db_p {

namespace {
bool nameChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }
} // namespace

PositionalSql toPositional(const QString& sql) {
    PositionalSql r;
    r.sql.reserve(sql.size());
    r.numbered.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    auto put = [&](QStringView t) {
        r.sql += t;
        r.numbered += t;
    };
    auto copyThrough = [&](QStringView end) {
        // copies through the end marker (or the end of the text)
        const qsizetype j = sql.indexOf(end, i);
        const qsizetype through = j < 0 ? n : j + end.size();
        put(QStringView(sql).mid(i, through - i));
        i = through;
    };
    while (i < n) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            // a quote doubled inside stands for itself, which copying from
            // quote to quote handles as two quoted runs
            put(QStringView(&c, 1));
            // Steps past the opening quote first, or the search would take it for the closing one.
            ++i;
            copyThrough(QStringView(&c, 1));
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            copyThrough(u"\n");
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            put(u"/*");
            i += 2;
            copyThrough(u"*/");
        } else if (c == u':' && i + 1 < n && sql[i + 1] == u':') {
            put(u"::");
            i += 2;
        } else if (c == u':' && i + 1 < n && nameChar(sql[i + 1])) {
            qsizetype j = i + 1;
            while (j < n && nameChar(sql[j]))
                ++j;
            // A repeated name is listed again: "a = :X OR b = :X" gives "a = ? OR b = ?", "a = $1
            // OR b = $2" and the names X, X.
            r.names.push_back(sql.mid(i + 1, j - i - 1).toStdString());
            r.sql += u'?';
            r.numbered += u'$' + QString::number(r.names.size());
            i = j;
        } else {
            put(QStringView(&c, 1));
            ++i;
        }
    }
    return r;
}

// For "VARCHAR(50)" the parentheses stand at 7 and 10 and the text between gives 50; text that is
// no number gives 0.
int declaredWidth(QStringView type) {
    const qsizetype a = type.indexOf(u'(');
    if (a < 0)
        return 0;
    const qsizetype f = type.indexOf(u')', a);
    if (f < 0)
        return 0;
    QStringView inside = type.mid(a + 1, f - a - 1);
    // "NUMERIC(12,2)" declares a precision, not a width
    if (inside.contains(u','))
        return 0;
    bool ok = false;
    const int w = inside.trimmed().toInt(&ok);
    return ok && w > 0 ? w : 0;
}

} // namespace zel::db_p
