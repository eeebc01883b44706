/*
 * Parses key=value pairs into an ordered list, writes them back, and masks secret values in text.
 * parse() stores through set(), which matches keys with sameKey(), so the list holds one entry for
 * a key however it is spelled. Lookups scan that list with the same comparison. toString() quotes
 * what parse() would otherwise cut or trim, and secrets() can supply the values scrubSecrets()
 * looks for.
 */
#include "platform/db/ConnectionString.h"

namespace zel {

// Walks both keys at once, skipping separators before each comparison. For "ssl_mode" and "SSL
// Mode", after the "l" one index jumps the "_" and the other the space, and both land on "m". The
// skip after the last letter also drops trailing separators, so both indexes can reach the end.
bool sameKey(QStringView a, QStringView b) {
    auto salta = [](QStringView s, qsizetype i) {
        while (i < s.size() && (s[i] == u' ' || s[i] == u'_' || s[i] == u'\t'))
            ++i;
        return i;
    };
    qsizetype i = salta(a, 0), j = salta(b, 0);
    while (i < a.size() && j < b.size()) {
        if (a[i].toCaseFolded() != b[j].toCaseFolded())
            return false;
        i = salta(a, i + 1);
        j = salta(b, j + 1);
    }
    return i == a.size() && j == b.size();
}

namespace {

bool isSecretKey(const QString& key) {
    return sameKey(key, u"Password") || sameKey(key, u"PWD");
}

[[noreturn]] void malformed(int item, const char* why) {
    throw EDatabaseError("malformed connection string: item " + std::to_string(item) + " " +
                         why);
}

} // namespace

ConnectionString ConnectionString::parse(const QString& text) {
    ConnectionString cs;
    const qsizetype n = text.size();
    qsizetype i = 0;
    int item = 0;
    while (i < n) {
        // Empty items count too: in "a=1;;b" the error names item 3.
        ++item;
        // key: up to "=", or the end of the item
        qsizetype start = i;
        while (i < n && text[i] != u'=' && text[i] != u';')
            ++i;
        const QString key = text.mid(start, i - start).trimmed();
        if (i >= n || text[i] == u';') {
            if (!key.isEmpty())
                malformed(item, "has no \"=\"");
            ++i; // an empty item (";;" or a trailing ";") is allowed
            continue;
        }
        if (key.isEmpty())
            malformed(item, "has no key before \"=\"");
        ++i; // past "="
        while (i < n && text[i].isSpace())
            ++i;
        QString value;
        if (i < n && (text[i] == u'"' || text[i] == u'\'')) {
            // A quoted value; the quote doubled stands for itself.
            const QChar q = text[i++];
            bool closed = false;
            while (i < n) {
                if (text[i] == q) {
                    if (i + 1 < n && text[i + 1] == q) {
                        value += q;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                value += text[i++];
            }
            if (!closed)
                malformed(item, "has an unterminated quote");
            while (i < n && text[i].isSpace())
                ++i;
            if (i < n && text[i] != u';')
                malformed(item, "has text after its closing quote");
        } else {
            // Without a leading quote, quotes further in are plain text and an "=" belongs to the
            // value; the ends are trimmed.
            start = i;
            while (i < n && text[i] != u';')
                ++i;
            value = text.mid(start, i - start).trimmed();
        }
        ++i; // past ";"
        cs.set(key, value); // a key given twice: the last one wins
    }
    return cs;
}

std::optional<QString> ConnectionString::value(const QString& key) const {
    for (const auto& [k, v] : pairs_)
        if (sameKey(k, key))
            return v;
    return std::nullopt;
}

// The order of keys decides, not the order in the string, and a key present with an empty value
// counts as found.
std::optional<QString> ConnectionString::value(std::initializer_list<const char*> keys) const {
    for (const char* k : keys)
        if (auto v = value(QString::fromLatin1(k)))
            return v;
    return std::nullopt;
}

bool ConnectionString::contains(const QString& key) const { return value(key).has_value(); }

void ConnectionString::set(const QString& key, const QString& value) {
    for (auto& [k, v] : pairs_)
        if (sameKey(k, key)) {
            v = value;
            return;
        }
    pairs_.emplace_back(key, value);
}

void ConnectionString::remove(const QString& key) {
    std::erase_if(pairs_, [&](const auto& p) { return sameKey(p.first, key); });
}

QString ConnectionString::toString() const {
    QString out;
    for (const auto& [k, v] : pairs_) {
        if (!out.isEmpty())
            out += u';';
        out += k + u'=';
        // A quote in the value forces quoting because a leading one would be read as an opening
        // quote, and outer spaces because parse() trims them. The value a;"b is written "a;""b".
        const bool quote = v.contains(u';') || v.contains(u'"') || v.contains(u'\'') ||
                           v != v.trimmed();
        if (quote) {
            QString q = v;
            q.replace(QStringLiteral("\""), QStringLiteral("\"\""));
            out += u'"' + q + u'"';
        } else {
            out += v;
        }
    }
    return out;
}

QStringList ConnectionString::secrets() const {
    QStringList s;
    for (const auto& [k, v] : pairs_)
        if (isSecretKey(k) && !v.isEmpty())
            s << v;
    return s;
}

QString scrubSecrets(QString text, const QStringList& secrets) {
    // Only where the secret stands on its own: a one-letter password must
    // not turn "connect" into "c***nnect" (and show where its letters are).
    auto word = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
    for (const QString& s : secrets) {
        if (s.isEmpty())
            continue;
        for (qsizetype at = text.indexOf(s); at >= 0; at = text.indexOf(s, at)) {
            const qsizetype end = at + s.size();
            // A side is checked only where the secret's own edge is a letter, digit or underscore.
            // "n" in "connect" has letters around it and stays; "#x" in "a#x" is masked, since "#"
            // starts it.
            const bool alone = (at == 0 || !word(text[at - 1]) || !word(s.front())) &&
                                 (end == text.size() || !word(text[end]) || !word(s.back()));
            if (!alone) {
                ++at;
                continue;
            }
            text.replace(at, s.size(), QStringLiteral("***"));
            // Steps past the mask: a secret of "*" would otherwise be found again inside it and
            // the loop would not end.
            at += 3;
        }
    }
    return text;
}

} // namespace zel
