#pragma once
// The platform's query over Qt SQL: its SQL line by line, named :PARAM string
// parameters bound (never spliced into the text), numeric columns read as
// floating point. The statement is prepared once per session of its
// connection and kept; a new session prepares it again.
//
// A client cursor (the default) reads every row at Open and lets the
// database go, so a query left open on its last result holds no lock; a
// server cursor reads forward as Next goes, for long lists.

#include "zelplataforma_export.h"
#include "platform/core/Exception.h"
#include "platform/db/TParameters.h"
#include "platform/db/db_p.h"

#include <QObject>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <string_view>
#include <vector>

namespace zel {

class TADOConnection;
namespace db_p { class Cursor; }

enum class TCursorLocation { clUseClient, clUseServer };

class ZELPLATAFORMA_EXPORT TADOQuery : public QObject {
    Q_OBJECT
public:
    explicit TADOQuery(QObject* owner = nullptr);
    ~TADOQuery() override;

    void SetConnection(TADOConnection* connection);
    TADOConnection* Connection() const { return connection_; }

    // Setting the SQL closes the query and finds its parameters.
    void SetSQL(const QStringList& lines);
    const QStringList& SQL() const { return sql_; }
    QString SQLText() const { return sql_.join(u'\n'); }
    TParameters Parameters;

    TCursorLocation CursorLocation = TCursorLocation::clUseClient;

    // Runs the query with the current parameter values; does nothing when
    // active. Errors say what failed and why; a lost session closes the
    // connection (see TADOConnection).
    void Open();
    void Close();
    bool Active() const { return active_; }

    bool Eof() const { return eof_; }
    void Next();

    int FieldCount() const { return record_.count(); }
    const QSqlRecord& Record() const { return record_; }
    // The column of that name, ASCII case ignored (PostgreSQL reports
    // "dscomanda"); -1 when absent.
    int FindField(QStringView name) const;
    // The value of a column of the current row; raises EDatabaseError when
    // there is no current row or no such column.
    QVariant FieldValue(int column) const;
    QVariant FieldByName(QStringView name) const;

    // For the provider: the live statement of a server cursor standing on
    // the current row.
    db_p::Cursor& cursor();
    // How many times the statement was prepared.
    quint64 prepareCount() const { return prepares_; }

private:
    friend class TADOConnection;
    void releaseStatement();   // the connection is closing
    void prepare();
    QString label() const;
    QString where() const; // the label and the database
    [[noreturn]] void fail(const QString& what, const QString& reason, bool timedOut = false);

    TADOConnection* connection_ = nullptr;
    QStringList sql_;
    db_p::PositionalSql positional_;
    std::unique_ptr<db_p::Cursor> stmt_;
    quint64 preparedGeneration_ = 0;
    quint64 prepares_ = 0;
    bool active_ = false;
    bool eof_ = true;
    QSqlRecord record_;
    std::vector<std::vector<QVariant>> rows_; // a client cursor's rows
    std::size_t row_ = 0;
};

} // namespace zel
