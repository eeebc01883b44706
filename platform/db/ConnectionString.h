#pragma once
// A connection string in the platform's form: key=value pairs separated by
// ";", keys compared without regard to case, spaces or underscores
// ("sslmode", "SSL Mode" and "ssl_mode" are one key), a value that holds ";" or "="
// quoted with " or '. Parse errors never quote the text they fail on, since
// a stray piece may be part of a password.

#include "zelplataforma_export.h"
#include "platform/core/Exception.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace zel {

// Whether two keys are the same key: case, spaces and underscores aside.
ZELPLATAFORMA_EXPORT bool sameKey(QStringView a, QStringView b);

class ZELPLATAFORMA_EXPORT ConnectionString {
public:
    ConnectionString() = default;
    // Raises EDatabaseError naming the item (by number) that does not parse.
    static ConnectionString parse(const QString& text);

    // The value of a key, any case; nullopt when the string does not name it.
    std::optional<QString> value(const QString& key) const;
    // The first of several synonyms that is present ("Database", "Initial Catalog").
    std::optional<QString> value(std::initializer_list<const char*> keys) const;
    bool contains(const QString& key) const;
    // Replaces the value of the key, or appends the pair when absent.
    void set(const QString& key, const QString& value);
    void remove(const QString& key);

    const std::vector<std::pair<QString, QString>>& pairs() const { return pairs_; }
    // The pairs written back in the same form, quoting where needed.
    QString toString() const;

    // The secret values it holds (Password, PWD), for scrubbing error texts.
    QStringList secrets() const;

private:
    std::vector<std::pair<QString, QString>> pairs_;
};

// The text with each secret replaced by "***" where it stands on its own
// (not inside a longer word), as a driver quotes it: masking never garbles
// the words around it. Only a driver's text is masked: the module's own
// texts are built without the secrets.
ZELPLATAFORMA_EXPORT QString scrubSecrets(QString text, const QStringList& secrets);

} // namespace zel
