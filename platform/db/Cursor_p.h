#pragma once
// One prepared statement on a session, behind the query and the provider.
// On SQLite the statement runs on the Qt connection's own sqlite3 handle:
// Qt's driver rebuilds the result's column list and a variant per cell at
// every run, which more than doubles the cost of a card lookup and of a long
// list. Every other engine goes through QSqlQuery.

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
class QSqlDatabase;

namespace zel::db_p {

// A statement that failed; the text is the driver's.
struct FalhaCursor {
    QString texto;
};

class Cursor {
public:
    virtual ~Cursor();
    // Binds the positional parameter i (from 0): Windows-1252 text, or null.
    virtual void bind(int i, const std::optional<std::string>& valor) = 0;
    // Runs the statement and stands before its first row.
    virtual void exec() = 0;
    // The next row; false at the end.
    virtual bool next() = 0;
    // Lets the result go (and the database's read lock with it); the
    // statement stays prepared.
    virtual void finish() = 0;
    // Column names and types; a text column's declared width as its length.
    virtual QSqlRecord record() = 0;

    // Cells of the current row.
    virtual bool isNull(int c) = 0;
    virtual QVariant value(int c) = 0;
    // The text of a cell as Windows-1252, in tmp or in the statement's buffer.
    virtual std::string_view texto(int c, std::string& tmp) = 0;
    virtual long long inteiro(int c, bool& ok) = 0;
    virtual double real(int c, bool& ok) = 0;

    // Prepares sql ("?" placeholders) on the database; FalhaCursor when it
    // does not prepare.
    static std::unique_ptr<Cursor> prepara(const QSqlDatabase& db, const QString& sql);
};

class CursorQt final : public Cursor {
public:
    CursorQt(const QSqlDatabase& db, const QString& sql);
    void bind(int i, const std::optional<std::string>& valor) override;
    void exec() override;
    bool next() override;
    void finish() override;
    QSqlRecord record() override;
    bool isNull(int c) override;
    QVariant value(int c) override;
    std::string_view texto(int c, std::string& tmp) override;
    long long inteiro(int c, bool& ok) override;
    double real(int c, bool& ok) override;

private:
    QSqlQuery q_;
};

class CursorSqlite final : public Cursor {
public:
    CursorSqlite(sqlite3* db, const QString& sql);
    ~CursorSqlite() override;
    void bind(int i, const std::optional<std::string>& valor) override;
    void exec() override;
    bool next() override;
    void finish() override;
    QSqlRecord record() override { return record_; }
    bool isNull(int c) override;
    QVariant value(int c) override;
    std::string_view texto(int c, std::string& tmp) override;
    long long inteiro(int c, bool& ok) override;
    double real(int c, bool& ok) override;

private:
    [[noreturn]] void falha(int rc);
    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
    QSqlRecord record_;
    std::vector<bool> flutuante_; // columns read as floating point
    std::vector<std::string> ligados_; // the bound texts, alive while the statement runs
    bool primeira_ = false;       // exec stepped onto a first row not yet handed out
    bool fim_ = true;
};

} // namespace zel::db_p
