#pragma once
// One prepared statement on a session, behind the query and the provider.
// On SQLite the statement runs on the Qt connection's own sqlite3 handle, on
// PostgreSQL on the driver's own PGconn: Qt's drivers rebuild the result's
// column list and a variant per cell at every run, which more than doubles
// the cost of a card lookup and of a long list. Qt's PostgreSQL driver also
// decodes every answer as UTF-8 whatever the session's client encoding, and
// prepares named statements that a transaction-pooling PgBouncer hands to
// other sessions; here a statement is sent whole at every run (an unnamed
// statement: nothing stays in the server session) and its bytes come back
// as stored. Every other engine goes through QSqlQuery.

#include "platform/db/db_p.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct pg_conn;
struct pg_result;
class QSqlDatabase;

namespace zel::db_p {

class PgSession;

// A statement that failed; the text is the driver's.
struct CursorError {
    QString text;
    bool timedOut = false; // not answered in time
};

class Cursor {
public:
    virtual ~Cursor();
    // Binds the positional parameter i (from 0): Windows-1252 text, or null.
    virtual void bind(int i, const std::optional<std::string>& value) = 0;
    // Runs the statement and stands before its first row.
    virtual void exec() = 0;
    // The next row; false at the end.
    virtual bool next() = 0;
    // Lets the result go (and the database's read lock with it); the
    // statement stays prepared.
    virtual void finish() = 0;
    // Column names and types; a text column's declared width as its length.
    // Where the engine tells them only with a result, valid after exec.
    virtual QSqlRecord record() = 0;

    // Cells of the current row.
    virtual bool isNull(int c) = 0;
    virtual QVariant value(int c) = 0;
    // The text of a cell as Windows-1252, in tmp or in the statement's buffer.
    virtual std::string_view text(int c, std::string& tmp) = 0;
    virtual long long integer(int c, bool& ok) = 0;
    virtual double floating(int c, bool& ok) = 0;

    // Prepares the statement on the database; CursorError when it does not
    // prepare.
    static std::unique_ptr<Cursor> prepare(const QSqlDatabase& db, const PositionalSql& sql);
};

class CursorQt final : public Cursor {
public:
    CursorQt(const QSqlDatabase& db, const QString& sql);
    void bind(int i, const std::optional<std::string>& value) override;
    void exec() override;
    bool next() override;
    void finish() override;
    QSqlRecord record() override;
    bool isNull(int c) override;
    QVariant value(int c) override;
    std::string_view text(int c, std::string& tmp) override;
    long long integer(int c, bool& ok) override;
    double floating(int c, bool& ok) override;

private:
    QSqlQuery q_;
};

class CursorSqlite final : public Cursor {
public:
    CursorSqlite(sqlite3* db, const QString& sql);
    ~CursorSqlite() override;
    void bind(int i, const std::optional<std::string>& value) override;
    void exec() override;
    bool next() override;
    void finish() override;
    QSqlRecord record() override { return record_; }
    bool isNull(int c) override;
    QVariant value(int c) override;
    std::string_view text(int c, std::string& tmp) override;
    long long integer(int c, bool& ok) override;
    double floating(int c, bool& ok) override;

private:
    [[noreturn]] void fail(int rc);
    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
    QSqlRecord record_;
    std::vector<bool> isFloat_;         // columns read as floating point
    std::vector<std::string> bound_;    // the bound texts, alive while the statement runs
    bool firstPending_ = false;         // exec stepped onto a first row not yet handed out
    bool atEnd_ = true;
};

class CursorPg final : public Cursor {
public:
    // sql holds $1, $2... placeholders.
    CursorPg(PgSession* session, const QString& sql, std::size_t parameters);
    ~CursorPg() override;
    void bind(int i, const std::optional<std::string>& value) override;
    void exec() override;
    bool next() override;
    void finish() override;
    QSqlRecord record() override { return record_; }
    bool isNull(int c) override;
    QVariant value(int c) override;
    std::string_view text(int c, std::string& tmp) override;
    long long integer(int c, bool& ok) override;
    double floating(int c, bool& ok) override;

private:
    std::string_view raw(int c) const;
    QString decode(std::string_view bytes) const;
    void describe();
    PgSession* session_;
    pg_result* res_ = nullptr;
    bool utf8_ = true;                  // the session's client encoding; else Windows-1252 bytes
    std::string sql_;                   // in the client encoding
    std::vector<std::optional<std::string>> bound_; // in the client encoding
    std::vector<unsigned> types_;       // the result's column types
    QSqlRecord record_;
    int rows_ = 0;
    int row_ = -1;
};

// Readies a new session for the cursors: a PostgreSQL database in SQL_ASCII
// holds the Windows-1252 bytes that older stations wrote, so its session
// speaks WIN1252 and those bytes travel as stored. CursorError when the
// session refuses. The server's encoding comes with the start-up: only
// such a database costs a statement.
void prepareSession(PgSession& session);

} // namespace zel::db_p
