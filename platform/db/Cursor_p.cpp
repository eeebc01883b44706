/*
 * Runs prepared statements in three ways behind the same set of calls: through QSqlQuery, on a raw
 * SQLite handle, and on a PostgreSQL session. The order is bind(), exec(), then next() with column
 * reads while it returns true, then finish(). Parameters come in as Windows-1252 bytes and text()
 * returns the same, whatever the connection uses. Failures are thrown as CursorError, which can
 * also say that time ran out. CursorSqlite steps row by row, while CursorPg holds its whole
 * result.
 */
#include "platform/db/Cursor_p.h"

#include "platform/core/Win1252.h"
#include "platform/db/db_p.h"
#include "platform/db/PgSession_p.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlResult>
#include <charconv>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <sql.h>
#include <sqlext.h>
#include "platform/db/CallBound.h"

namespace zel::db_p {
namespace {

QString reason(const QSqlError& e) {
    const QString t = e.text().trimmed();
    return t.isEmpty() ? QStringLiteral("the driver gave no reason") : t;
}

// The type a declared SQLite column type reads as (SQLite's own affinity
// rules, with NUMERIC and DECIMAL as floating point).
QMetaType sqliteType(const QString& decl) {
    const QString t = decl.toUpper();
    if (t.isEmpty())
        return QMetaType::fromType<QString>();
    // The order of the tests decides: "POINT" counts as an integer because it contains "INT", and
    // "VARCHAR" goes on to the text test. A column without a declared type, such as an expression,
    // is text.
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

std::unique_ptr<Cursor> Cursor::prepare(const QSqlDatabase& db, const PositionalSql& sql, int commandTimeout) {
    if (db.driverName() == u"QSQLITE" && db.driver()) {
        const QVariant h = db.driver()->handle();
        // The type name is checked before the variant's storage is read as a sqlite3 pointer. A
        // missing, null or different handle falls through to QSqlQuery.
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
            if (sqlite3* s = *static_cast<sqlite3* const*>(h.constData()))
                return std::make_unique<CursorSqlite>(s, sql.sql);
    }
    return std::make_unique<CursorQt>(db, sql.sql, commandTimeout);
}


// A SQL_ASCII server does no conversion and passes bytes through as stored. Declaring WIN1252
// makes CursorPg, which reads the client encoding in its constructor, treat those bytes as
// Windows-1252 rather than UTF-8, so this must run before a cursor is built on the session. Other
// server encodings are left alone.
void prepareSession(PgSession& session) {
    const char* server = PQparameterStatus(session.conn(), "server_encoding");
    if (!server || qstrcmp(server, "SQL_ASCII") != 0)
        return;
    QString failureText;
    bool ranOutOfTime = false;
    try {
        PGresult* r = session.exec("SET client_encoding TO 'WIN1252'", 0, nullptr, nullptr);
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            failureText = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        PQclear(r);
    } catch (const PgFailure& f) {
        failureText = f.text;
        ranOutOfTime = f.timedOut;
    }
    if (!failureText.isEmpty())
        throw CursorError{QStringLiteral("cannot set the client encoding WIN1252: ") + failureText, ranOutOfTime};
}

// --- through QSqlQuery ------------------------------------------------------

CursorQt::CursorQt(const QSqlDatabase& db, const QString& sql, int commandTimeout)
    : q_(db), commandTimeout_(commandTimeout), odbc_(db.driverName() == u"QODBC") {
    q_.setForwardOnly(true);
    q_.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!q_.prepare(sql))
        throw CursorError{reason(q_.lastError())};
}

// The variant's storage is read as one pointer, and the size test guards that cast. On null,
// exec() sets neither a time-out nor a canceller.
void* CursorQt::odbcStatement() const {
    if (!odbc_ || !q_.result())
        return nullptr;
    const QVariant h = q_.result()->handle();
    if (!h.isValid() || h.metaType().sizeOf() != sizeof(void*))
        return nullptr;
    return *static_cast<void* const*>(h.constData());
}

void CursorQt::bind(int i, const std::optional<std::string>& value) {
    q_.bindValue(i, value ? QVariant(toQString(*value)) : QVariant(QMetaType::fromType<QString>()));
}

void CursorQt::exec() {
    // ODBC: the statement's own time-out (what is left of the call, at
    // most Command Timeout), and SQLCancel when the call is abandoned.
    CallBound* b = currentCallBound();
    SQLHSTMT st = odbcStatement();
    if (st) {
        int timeoutSeconds = commandTimeout_;
        // Rounds up to whole seconds: with 2500 ms left and a Command Timeout of 30, (2500 + 999)
        // / 1000 is 3, so 3 is sent. The floor of 1 matters because ODBC takes 0 as no time-out.
        if (b && b->remainingMs() >= 0)
            timeoutSeconds = std::max(1, std::min(timeoutSeconds, (b->remainingMs() + 999) / 1000));
        if (timeoutSeconds > 0)
            SQLSetStmtAttr(st, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(timeoutSeconds)), 0);
        if (b)
            b->setCanceller([st] { SQLCancel(st); });
    }
    const bool ok = q_.exec();
    // The canceller holds the bare statement handle, so it is cleared as soon as the execution
    // returns, on failure as well. Clearing waits for a cancel in progress, and none can reach the
    // handle afterwards.
    if (st && b)
        b->setCanceller({});
    if (!ok) {
        const QSqlError e = q_.lastError();
        // the statement's time-out (HYT00, or the server's 57014 and 55P03)
        // or its cancel (HY008): not answered in time
        bool ranOutOfTime = b && (b->abandoned() || b->expired());
        SQLCHAR sqlState[6] = {};
        SQLINTEGER nativeCode = 0;
        SQLSMALLINT n = 0;
        // Diagnostic records count from 1; at most nine are read, ending at the first match or
        // failed read. This comes before finish(), since further calls on the handle discard them.
        for (SQLSMALLINT i = 1;
             st && !ranOutOfTime && i < 10 && SQL_SUCCEEDED(SQLGetDiagRec(SQL_HANDLE_STMT, st, i, sqlState, &nativeCode, nullptr, 0, &n));
             ++i)
            for (const char* t : {"HYT00", "HY008", "57014", "55P03"})
                ranOutOfTime = ranOutOfTime || qstrcmp(reinterpret_cast<const char*>(sqlState), t) == 0;
        q_.finish();
        throw CursorError{reason(e), ranOutOfTime};
    }
}

bool CursorQt::next() {
    if (q_.next())
        return true;
    // QSqlQuery::next() returns false both at the end and on a failed fetch; a valid error tells
    // them apart.
    const QSqlError e = q_.lastError();
    if (e.isValid())
        throw CursorError{reason(e)};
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

std::string_view CursorQt::text(int c, std::string& tmp) {
    tmp = toWin1252(q_.value(c).toString());
    return tmp;
}

long long CursorQt::integer(int c, bool& ok) { return q_.value(c).toLongLong(&ok); }
double CursorQt::floating(int c, bool& ok) { return q_.value(c).toDouble(&ok); }

// --- straight on SQLite -----------------------------------------------------

CursorSqlite::CursorSqlite(sqlite3* db, const QString& sql) : db_(db) {
    const QByteArray u = sql.toUtf8();
    const int rc = sqlite3_prepare_v3(db_, u.constData(), int(u.size()), SQLITE_PREPARE_PERSISTENT, &st_, nullptr);
    if (rc != SQLITE_OK) {
        // Copied first, since later calls on the connection can replace the message. Throwing from
        // a constructor skips the destructor, so the statement is finalized here.
        const QString t = QString::fromUtf8(sqlite3_errmsg(db_));
        sqlite3_finalize(st_);
        st_ = nullptr;
        throw CursorError{t};
    }
    // sized once: a bound text must not move while the statement runs
    bound_.resize(std::size_t(sqlite3_bind_parameter_count(st_)));
    const int n = sqlite3_column_count(st_);
    isFloat_.resize(std::size_t(n));
    for (int c = 0; c < n; ++c) {
        const char* decl = sqlite3_column_decltype(st_, c);
        const QString d = decl ? QString::fromUtf8(decl) : QString();
        const char* table = sqlite3_column_table_name(st_, c);
        QSqlField f(QString::fromUtf8(sqlite3_column_name(st_, c)), sqliteType(d),
                    table ? QString::fromUtf8(table) : QString());
        if (f.metaType().id() == QMetaType::QString)
            if (const int w = declaredWidth(d))
                f.setLength(w);
        isFloat_[std::size_t(c)] = f.metaType().id() == QMetaType::Double;
        record_.append(f);
    }
}

CursorSqlite::~CursorSqlite() { sqlite3_finalize(st_); }

// Resets the statement and throws, so it does not return; atEnd_ makes a later next() return false
// instead of stepping again. Extended result codes keep the primary code in their low byte: 517 &
// 0xff is 5, SQLITE_BUSY.
void CursorSqlite::fail(int rc) {
    const QString t = QString::fromUtf8(sqlite3_errmsg(db_));
    sqlite3_reset(st_);
    atEnd_ = true;
    // a lock held elsewhere past the wait, or a call that ran out or was given up
    const bool ranOutOfTime = (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED || rc == SQLITE_INTERRUPT;
    throw CursorError{t.isEmpty() ? QString::fromUtf8(sqlite3_errstr(rc)) : t, ranOutOfTime};
}

void CursorSqlite::bind(int i, const std::optional<std::string>& value) {
    // SQLite refuses to bind on a statement that is still running, so a half-read one is reset
    // first.
    if (firstPending_ || !atEnd_)
        finish();
    int rc;
    if (value) {
        if (std::size_t(i) >= bound_.size())
            throw CursorError{QStringLiteral("no parameter %1 in the statement").arg(i + 1)};
        std::string& u = bound_[std::size_t(i)];
        u.assign(*value);
        // ASCII is the same in both encodings and is kept as copied; the first byte of 0x80 or
        // above has the whole value converted. "é" is E9 in Windows-1252 and C3 A9 in UTF-8.
        for (unsigned char c : *value)
            if (c >= 0x80) {
                u = win1252ToUtf8(*value);
                break;
            }
        // SQLITE_STATIC makes SQLite keep the pointer without a copy: the string in bound_ must
        // stay unchanged until the parameter is bound again or the statement is finalized. SQLite
        // numbers parameters from 1, this interface from 0.
        rc = sqlite3_bind_text(st_, i + 1, u.data(), int(u.size()), SQLITE_STATIC);
    } else {
        rc = sqlite3_bind_null(st_, i + 1);
    }
    if (rc != SQLITE_OK)
        fail(rc);
}

void CursorSqlite::exec() {
    // The first step runs the statement, and a query already stops on its first row. firstPending_
    // keeps that row for next() to hand out without stepping past it. A half-read statement has to
    // go through finish() or bind() before it runs again, otherwise this step moves to its next
    // row.
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) {
        firstPending_ = true;
        atEnd_ = false;
    } else if (rc == SQLITE_DONE) {
        firstPending_ = false;
        atEnd_ = true;
        sqlite3_reset(st_); // nothing to read: the read lock goes at once
    } else {
        fail(rc);
    }
}

bool CursorSqlite::next() {
    if (firstPending_) {
        firstPending_ = false;
        return true;
    }
    if (atEnd_)
        return false;
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW)
        return true;
    atEnd_ = true;
    if (rc != SQLITE_DONE)
        fail(rc);
    sqlite3_reset(st_);
    return false;
}

void CursorSqlite::finish() {
    // The result code can be ignored: it repeats the error of the last step. Bound values survive
    // a reset, so exec() can follow without binding again.
    sqlite3_reset(st_);
    firstPending_ = false;
    atEnd_ = true;
}

bool CursorSqlite::isNull(int c) { return sqlite3_column_type(st_, c) == SQLITE_NULL; }

QVariant CursorSqlite::value(int c) {
    switch (sqlite3_column_type(st_, c)) {
    case SQLITE_NULL:
        return QVariant(record_.field(c).metaType());
    case SQLITE_INTEGER:
        // 2 in a NUMERIC column is stored as an integer: still a float here
        if (isFloat_[std::size_t(c)])
            return QVariant(sqlite3_column_double(st_, c));
        return QVariant(qlonglong(sqlite3_column_int64(st_, c)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st_, c));
    case SQLITE_BLOB: {
        const void* p = sqlite3_column_blob(st_, c);
        return QVariant(QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(st_, c)));
    }
    default: {
        // Text is fetched before its length: the fetch may convert the value to UTF-8, and the
        // length has to be that of the converted form.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, c));
        return QVariant(QString::fromUtf8(p, sqlite3_column_bytes(st_, c)));
    }
    }
}

// ASCII comes back as a view of SQLite's own buffer, which lasts until the next step, reset or
// conversion of that column; otherwise the view points into tmp. Null gives an empty view, so
// isNull() is what tells it from an empty string.
std::string_view CursorSqlite::text(int c, std::string& tmp) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, c));
    const std::size_t n = std::size_t(sqlite3_column_bytes(st_, c));
    if (!p)
        return {};
    for (std::size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80) {
            tmp = utf8ToWin1252(std::string_view(p, n));
            return tmp;
        }
    return std::string_view(p, n); // ASCII: the same bytes
}

long long CursorSqlite::integer(int c, bool& ok) {
    const int t = sqlite3_column_type(st_, c);
    if (t == SQLITE_INTEGER) {
        ok = true;
        return sqlite3_column_int64(st_, c);
    }
    return value(c).toLongLong(&ok);
}

double CursorSqlite::floating(int c, bool& ok) {
    const int t = sqlite3_column_type(st_, c);
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
        ok = true;
        return sqlite3_column_double(st_, c);
    }
    return value(c).toDouble(&ok);
}

// --- straight on PostgreSQL -------------------------------------------------

namespace {

// Type identifiers of the built-in types (the server's pg_type catalogue).
enum : Oid {
    kBool = 16, kBytea = 17, kChar = 18, kName = 19, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25,
    kOid = 26, kFloat4 = 700, kFloat8 = 701, kBpchar = 1042, kVarchar = 1043, kDate = 1082, kTime = 1083,
    kTimestamp = 1114, kTimestampTz = 1184, kNumeric = 1700,
};

// An oid is an unsigned 32-bit number, too wide for int. NUMERIC becomes a double, so digits
// beyond about 15 are lost.
QMetaType pgType(Oid t) {
    switch (t) {
    case kBool: return QMetaType::fromType<bool>();
    case kInt2:
    case kInt4: return QMetaType::fromType<int>();
    case kInt8:
    case kOid: return QMetaType::fromType<qlonglong>();
    case kFloat4:
    case kFloat8:
    case kNumeric: return QMetaType::fromType<double>();
    case kDate: return QMetaType::fromType<QDate>();
    case kTime: return QMetaType::fromType<QTime>();
    case kTimestamp:
    case kTimestampTz: return QMetaType::fromType<QDateTime>();
    case kBytea: return QMetaType::fromType<QByteArray>();
    default: return QMetaType::fromType<QString>();
    }
}

bool ascii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80)
            return false;
    return true;
}

QString pgMessage(const PGresult* r, PGconn* conn) {
    const char* m = r ? PQresultErrorMessage(r) : nullptr;
    if (!m || !*m)
        m = PQerrorMessage(conn);
    const QString t = QString::fromUtf8(m).trimmed();
    return t.isEmpty() ? QStringLiteral("the server gave no reason") : t;
}

} // namespace

CursorPg::CursorPg(PgSession* session, const QString& sql, std::size_t parameters)
    : session_(session), bound_(parameters) {
    // Read once: the SQL text, the parameters and the decoding follow this flag, so the client
    // encoding must not change while the cursor lives.
    utf8_ = qstrcmp(pg_encoding_to_char(PQclientEncoding(session_->conn())), "UTF8") == 0;
    sql_ = utf8_ ? sql.toStdString() : toWin1252(sql);
}

CursorPg::~CursorPg() { PQclear(res_); }

void CursorPg::bind(int i, const std::optional<std::string>& value) {
    if (i < 0 || std::size_t(i) >= bound_.size())
        throw CursorError{QStringLiteral("no parameter %1 in the statement").arg(i + 1)};
    finish();
    std::optional<std::string>& b = bound_[std::size_t(i)];
    if (!value)
        b.reset();
    else if (utf8_ && !ascii(*value))
        b = win1252ToUtf8(*value);
    else
        b = *value;
}

void CursorPg::exec() {
    finish();
    // Entries start null, which libpq sends as SQL NULL; an empty string has a non-null pointer
    // and stays distinct. The pointers refer into bound_, which must not change until the
    // execution returns.
    std::vector<const char*> values(bound_.size());
    std::vector<int> sizes(bound_.size());
    for (std::size_t i = 0; i < bound_.size(); ++i)
        if (bound_[i]) {
            values[i] = bound_[i]->c_str();
            sizes[i] = int(bound_[i]->size());
        }
    try {
        res_ = session_->exec(sql_.c_str(), int(bound_.size()), values.data(), sizes.data());
    } catch (const PgFailure& f) {
        throw CursorError{f.text, f.timedOut};
    }
    const ExecStatusType st = res_ ? PQresultStatus(res_) : PGRES_FATAL_ERROR;
    if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
        // The message and the SQLSTATE live in the result, so both are read before finish() frees
        // it.
        const QString t = pgMessage(res_, session_->conn());
        // the server's own time-outs: the statement's, a lock's
        const char* sqlState = res_ ? PQresultErrorField(res_, PG_DIAG_SQLSTATE) : nullptr;
        const bool ranOutOfTime = sqlState && (qstrcmp(sqlState, "57014") == 0 || qstrcmp(sqlState, "55P03") == 0);
        finish();
        throw CursorError{t, ranOutOfTime};
    }
    // The rows are already in the client, so next() just moves an index; -1 stands before the
    // first row. A command without rows counts 0.
    rows_ = PQntuples(res_);
    row_ = -1;
    describe();
}

// Rebuilds the record when the number or types of the columns differ from the previous run.
// Running the same SQL with other parameters keeps it, which saves decoding the names again.
void CursorPg::describe() {
    const int n = PQnfields(res_);
    bool equals = int(types_.size()) == n;
    for (int c = 0; equals && c < n; ++c)
        equals = types_[std::size_t(c)] == PQftype(res_, c);
    if (equals && record_.count() == n)
        return;
    types_.resize(std::size_t(n));
    record_.clear();
    for (int c = 0; c < n; ++c) {
        const Oid t = PQftype(res_, c);
        types_[std::size_t(c)] = t;
        QSqlField f(decode(PQfname(res_, c)), pgType(t));
        // a character type's modifier is its declared width plus 4
        const int mod = PQfmod(res_, c);
        // varchar(40) reports 44, giving a length of 40; a column with no declared width reports
        // -1 and gets none.
        if ((t == kVarchar || t == kBpchar) && mod > 4)
            f.setLength(mod - 4);
        else if (t == kChar)
            f.setLength(1);
        record_.append(f);
    }
}

bool CursorPg::next() {
    if (!res_ || row_ + 1 >= rows_) {
        row_ = rows_;
        return false;
    }
    ++row_;
    return true;
}

// PQclear accepts null, so calling this twice does no harm. The record, the types and the bound
// values are kept for the next execution.
void CursorPg::finish() {
    PQclear(res_);
    res_ = nullptr;
    rows_ = 0;
    row_ = -1;
}

// A view into the result, gone once finish() runs, which bind() and exec() also call. It needs a
// current row; a NULL reads as empty.
std::string_view CursorPg::raw(int c) const {
    return std::string_view(PQgetvalue(res_, row_, c), std::size_t(PQgetlength(res_, row_, c)));
}

QString CursorPg::decode(std::string_view bytes) const {
    return utf8_ ? QString::fromUtf8(bytes.data(), qsizetype(bytes.size()))
                 : toQString(std::string(bytes));
}

bool CursorPg::isNull(int c) { return PQgetisnull(res_, row_, c) != 0; }

QVariant CursorPg::value(int c) {
    const QMetaType kind = record_.field(c).metaType();
    if (isNull(c))
        return QVariant(kind);
    const std::string_view v = raw(c);
    bool ok = true;
    switch (types_[std::size_t(c)]) {
    case kBool:
        return QVariant(v == "t");
    case kInt2:
    case kInt4:
        return QVariant(int(integer(c, ok)));
    case kInt8:
    case kOid:
        return QVariant(qlonglong(integer(c, ok)));
    case kFloat4:
    case kFloat8:
    case kNumeric:
        return QVariant(floating(c, ok));
    case kDate:
        // Expects the ISO style; text in another form, or "infinity", gives an invalid date rather
        // than an error.
        return QVariant(QDate::fromString(QString::fromLatin1(v.data(), qsizetype(v.size())), Qt::ISODate));
    case kTime:
        return QVariant(QTime::fromString(QString::fromLatin1(v.data(), qsizetype(v.size())), Qt::ISODateWithMs));
    case kTimestamp:
    case kTimestampTz:
        return QVariant(QDateTime::fromString(QString::fromLatin1(v.data(), qsizetype(v.size())),
                                              Qt::ISODateWithMs));
    case kBytea: {
        std::size_t n = 0;
        // libpq allocates the decoded buffer; QByteArray copies it, and PQfreemem must release it.
        unsigned char* b = PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(res_, row_, c)), &n);
        if (!b)
            throw CursorError{QStringLiteral("cannot decode the bytes of column %1").arg(c + 1)};
        QByteArray a(reinterpret_cast<const char*>(b), qsizetype(n));
        PQfreemem(b);
        return QVariant(a);
    }
    default:
        return QVariant(decode(v));
    }
}

std::string_view CursorPg::text(int c, std::string& tmp) {
    const std::string_view v = raw(c);
    if (!utf8_ || ascii(v))
        return v; // Windows-1252 as stored, or ASCII: the same bytes
    tmp = utf8ToWin1252(v);
    return tmp;
}

long long CursorPg::integer(int c, bool& ok) {
    const std::string_view v = raw(c);
    long long n = 0;
    const auto r = std::from_chars(v.data(), v.data() + v.size(), n);
    ok = r.ec == std::errc() && r.ptr == v.data() + v.size();
    // Text that is not a plain integer takes the long way: "2.50" in a NUMERIC column stops at the
    // ".", and value() reads it as 2.5 before Qt converts it. value() calls back here for integer
    // types but tests for NULL first, so the empty text of a NULL does not loop.
    if (!ok)
        return value(c).toLongLong(&ok);
    return n;
}

double CursorPg::floating(int c, bool& ok) {
    const std::string_view v = raw(c);
    double d = 0;
    // from_chars ignores the locale, so "." is the decimal point. The whole text must be consumed:
    // "12abc" or an overflowing "1e400" yields 0.0 with ok false. A fallback to value(), as in
    // integer(), could recurse, since value() calls this for the float types.
    const auto r = std::from_chars(v.data(), v.data() + v.size(), d);
    ok = r.ec == std::errc() && r.ptr == v.data() + v.size();
    return ok ? d : 0.0;
}

} // namespace zel::db_p
