#include "platform/db/db_p.h"

namespace zel::db_p {

namespace {
bool caractereNome(QChar c) { return c.isLetterOrNumber() || c == u'_'; }
} // namespace

SqlPosicional paraPosicional(const QString& sql) {
    SqlPosicional r;
    r.sql.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    auto copiaAte = [&](QStringView fim) {
        // copies through the end marker (or the end of the text)
        const qsizetype j = sql.indexOf(fim, i);
        const qsizetype ate = j < 0 ? n : j + fim.size();
        r.sql += QStringView(sql).mid(i, ate - i);
        i = ate;
    };
    while (i < n) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            // a quote doubled inside stands for itself, which copying from
            // quote to quote handles as two quoted runs
            r.sql += c;
            ++i;
            copiaAte(QStringView(&c, 1));
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            copiaAte(u"\n");
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            r.sql += u"/*";
            i += 2;
            copiaAte(u"*/");
        } else if (c == u':' && i + 1 < n && sql[i + 1] == u':') {
            r.sql += u"::";
            i += 2;
        } else if (c == u':' && i + 1 < n && caractereNome(sql[i + 1])) {
            qsizetype j = i + 1;
            while (j < n && caractereNome(sql[j]))
                ++j;
            r.nomes.push_back(sql.mid(i + 1, j - i - 1).toStdString());
            r.sql += u'?';
            i = j;
        } else {
            r.sql += c;
            ++i;
        }
    }
    return r;
}

int larguraDeclarada(QStringView tipo) {
    const qsizetype a = tipo.indexOf(u'(');
    if (a < 0)
        return 0;
    const qsizetype f = tipo.indexOf(u')', a);
    if (f < 0)
        return 0;
    QStringView dentro = tipo.mid(a + 1, f - a - 1);
    // "NUMERIC(12,2)" declares a precision, not a width
    if (dentro.contains(u','))
        return 0;
    bool ok = false;
    const int w = dentro.trimmed().toInt(&ok);
    return ok && w > 0 ? w : 0;
}

} // namespace zel::db_p
