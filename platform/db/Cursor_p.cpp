#include "platform/db/Cursor_p.h"

#include "platform/core/Win1252.h"
#include "platform/db/db_p.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlResult>
#include <sqlite3.h>

namespace zel::db_p {
namespace {

QString motivo(const QSqlError& e) {
    const QString t = e.text().trimmed();
    return t.isEmpty() ? QStringLiteral("the driver gave no reason") : t;
}

// The type a declared SQLite column type reads as (SQLite's own affinity
// rules, with NUMERIC and DECIMAL as floating point).
QMetaType tipoSqlite(const QString& decl) {
    const QString t = decl.toUpper();
    if (t.isEmpty())
        return QMetaType::fromType<QString>();
    if (t.contains(u"INT"))
        return QMetaType::fromType<qlonglong>();
    if (t.contains(u"CHAR") || t.contains(u"CLOB") || t.contains(u"TEXT"))
        return QMetaType::fromType<QString>();
    if (t.contains(u"BLOB"))
        return QMetaType::fromType<QByteArray>();
    if (t.contains(u"BOOL"))
        return QMetaType::fromType<bool>();
    if (t.contains(u"DATE") || t.contains(u"TIME"))
        return QMetaType::fromType<QString>(); // SQLite keeps them as text
    return QMetaType::fromType<double>();        // REAL, FLOAT, DOUBLE, NUMERIC, DECIMAL
}

} // namespace

Cursor::~Cursor() = default;

std::unique_ptr<Cursor> Cursor::prepara(const QSqlDatabase& db, const QString& sql) {
    if (db.driverName() == u"QSQLITE" && db.driver()) {
        const QVariant h = db.driver()->handle();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
            if (sqlite3* s = *static_cast<sqlite3* const*>(h.constData()))
                return std::make_unique<CursorSqlite>(s, sql);
    }
    return std::make_unique<CursorQt>(db, sql);
}

// --- through QSqlQuery ------------------------------------------------------

CursorQt::CursorQt(const QSqlDatabase& db, const QString& sql) : q_(db) {
    q_.setForwardOnly(true);
    q_.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!q_.prepare(sql))
        throw FalhaCursor{motivo(q_.lastError())};
}

void CursorQt::bind(int i, const std::optional<std::string>& valor) {
    q_.bindValue(i, valor ? QVariant(paraQString(*valor)) : QVariant(QMetaType::fromType<QString>()));
}

void CursorQt::exec() {
    if (!q_.exec()) {
        const QSqlError e = q_.lastError();
        q_.finish();
        throw FalhaCursor{motivo(e)};
    }
}

bool CursorQt::next() {
    if (q_.next())
        return true;
    const QSqlError e = q_.lastError();
    if (e.isValid())
        throw FalhaCursor{motivo(e)};
    return false;
}

void CursorQt::finish() {
    if (q_.isActive())
        q_.finish();
}

QSqlRecord CursorQt::record() { return q_.record(); }
bool CursorQt::isNull(int c) { return q_.isNull(c); }

QVariant CursorQt::value(int c) {
    QVariant v = q_.value(c);
    return v;
}

std::string_view CursorQt::texto(int c, std::string& tmp) {
    tmp = paraWin1252(q_.value(c).toString());
    return tmp;
}

long long CursorQt::inteiro(int c, bool& ok) { return q_.value(c).toLongLong(&ok); }
double CursorQt::real(int c, bool& ok) { return q_.value(c).toDouble(&ok); }

// --- straight on SQLite -----------------------------------------------------

CursorSqlite::CursorSqlite(sqlite3* db, const QString& sql) : db_(db) {
    const QByteArray u = sql.toUtf8();
    const int rc = sqlite3_prepare_v3(db_, u.constData(), int(u.size()), SQLITE_PREPARE_PERSISTENT, &st_, nullptr);
    if (rc != SQLITE_OK) {
        const QString t = QString::fromUtf8(sqlite3_errmsg(db_));
        sqlite3_finalize(st_);
        st_ = nullptr;
        throw FalhaCursor{t};
    }
    // sized once: a bound text must not move while the statement runs
    ligados_.resize(std::size_t(sqlite3_bind_parameter_count(st_)));
    const int n = sqlite3_column_count(st_);
    flutuante_.resize(std::size_t(n));
    for (int c = 0; c < n; ++c) {
        const char* decl = sqlite3_column_decltype(st_, c);
        const QString d = decl ? QString::fromUtf8(decl) : QString();
        const char* tabela = sqlite3_column_table_name(st_, c);
        QSqlField f(QString::fromUtf8(sqlite3_column_name(st_, c)), tipoSqlite(d),
                    tabela ? QString::fromUtf8(tabela) : QString());
        if (f.metaType().id() == QMetaType::QString)
            if (const int w = larguraDeclarada(d))
                f.setLength(w);
        flutuante_[std::size_t(c)] = f.metaType().id() == QMetaType::Double;
        record_.append(f);
    }
}

CursorSqlite::~CursorSqlite() { sqlite3_finalize(st_); }

void CursorSqlite::falha(int rc) {
    const QString t = QString::fromUtf8(sqlite3_errmsg(db_));
    sqlite3_reset(st_);
    fim_ = true;
    throw FalhaCursor{t.isEmpty() ? QString::fromUtf8(sqlite3_errstr(rc)) : t};
}

void CursorSqlite::bind(int i, const std::optional<std::string>& valor) {
    if (primeira_ || !fim_)
        finish();
    int rc;
    if (valor) {
        if (std::size_t(i) >= ligados_.size())
            throw FalhaCursor{QStringLiteral("no parameter %1 in the statement").arg(i + 1)};
        std::string& u = ligados_[std::size_t(i)];
        u.assign(*valor);
        for (unsigned char c : *valor)
            if (c >= 0x80) {
                u = win1252ParaUtf8(*valor);
                break;
            }
        rc = sqlite3_bind_text(st_, i + 1, u.data(), int(u.size()), SQLITE_STATIC);
    } else {
        rc = sqlite3_bind_null(st_, i + 1);
    }
    if (rc != SQLITE_OK)
        falha(rc);
}

void CursorSqlite::exec() {
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) {
        primeira_ = true;
        fim_ = false;
    } else if (rc == SQLITE_DONE) {
        primeira_ = false;
        fim_ = true;
        sqlite3_reset(st_); // nothing to read: the read lock goes at once
    } else {
        falha(rc);
    }
}

bool CursorSqlite::next() {
    if (primeira_) {
        primeira_ = false;
        return true;
    }
    if (fim_)
        return false;
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW)
        return true;
    fim_ = true;
    if (rc != SQLITE_DONE)
        falha(rc);
    sqlite3_reset(st_);
    return false;
}

void CursorSqlite::finish() {
    sqlite3_reset(st_);
    primeira_ = false;
    fim_ = true;
}

bool CursorSqlite::isNull(int c) { return sqlite3_column_type(st_, c) == SQLITE_NULL; }

QVariant CursorSqlite::value(int c) {
    switch (sqlite3_column_type(st_, c)) {
    case SQLITE_NULL:
        return QVariant(record_.field(c).metaType());
    case SQLITE_INTEGER:
        // 2 in a NUMERIC column is stored as an integer: still a float here
        if (flutuante_[std::size_t(c)])
            return QVariant(sqlite3_column_double(st_, c));
        return QVariant(qlonglong(sqlite3_column_int64(st_, c)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st_, c));
    case SQLITE_BLOB: {
        const void* p = sqlite3_column_blob(st_, c);
        return QVariant(QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(st_, c)));
    }
    default: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, c));
        return QVariant(QString::fromUtf8(p, sqlite3_column_bytes(st_, c)));
    }
    }
}

std::string_view CursorSqlite::texto(int c, std::string& tmp) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, c));
    const std::size_t n = std::size_t(sqlite3_column_bytes(st_, c));
    if (!p)
        return {};
    for (std::size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80) {
            tmp = utf8ParaWin1252(std::string_view(p, n));
            return tmp;
        }
    return std::string_view(p, n); // ASCII: the same bytes
}

long long CursorSqlite::inteiro(int c, bool& ok) {
    const int t = sqlite3_column_type(st_, c);
    if (t == SQLITE_INTEGER) {
        ok = true;
        return sqlite3_column_int64(st_, c);
    }
    return value(c).toLongLong(&ok);
}

double CursorSqlite::real(int c, bool& ok) {
    const int t = sqlite3_column_type(st_, c);
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
        ok = true;
        return sqlite3_column_double(st_, c);
    }
    return value(c).toDouble(&ok);
}

} // namespace zel::db_p
