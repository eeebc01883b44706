/*
 * Runs one parameterised SQL statement over a connection and hands out its result row by row.
 * Setting the SQL rewrites its parameters to positional form; opening prepares when needed, binds
 * by position, executes, then either copies all rows into memory or stays on the live cursor.
 * Reads go through one current row, guarded by the active and end flags. The connection keeps a
 * list of its queries and makes them drop their statements when it closes, so a statement does not
 * outlive its session.
 */
#include "platform/db/TADOQuery.h"

#include "platform/core/Win1252.h"
#include "platform/db/EADOError.h"
#include "platform/db/TADOConnection.h"
#include "platform/db/Cursor_p.h"
#include "platform/db/db_p.h"

#include <QSqlField>

namespace zel {

TADOQuery::TADOQuery(QObject* owner) : QObject(owner) {}

TADOQuery::~TADOQuery() {
    // Whichever side dies first unhooks the other: the connection's destructor sets connection_ to
    // null in each query still attached.
    if (connection_)
        connection_->detach(this);
    // A statement still held here belongs to a live Qt SQL connection.
    stmt_.reset();
}

void TADOQuery::SetConnection(TADOConnection* connection) {
    if (connection == connection_)
        return;
    // The statement belongs to the old connection's session, so it goes before the pointer
    // changes.
    Close();
    releaseStatement();
    if (connection_)
        connection_->detach(this);
    connection_ = connection;
    if (connection_)
        connection_->attach(this);
}

void TADOQuery::SetSQL(const QStringList& lines) {
    Close();
    releaseStatement();
    sql_ = lines;
    positional_ = db_p::toPositional(SQLText());
    Parameters.Sync(positional_.names);
}

QString TADOQuery::label() const {
    return objectName().isEmpty() ? QStringLiteral("the query") : QStringLiteral("the query ") + objectName();
}

// The driver is empty until the first connect succeeds. Settings survive a close, so an error that
// closed the connection can still name the database.
QString TADOQuery::where() const {
    if (!connection_ || connection_->settings().driver.isEmpty())
        return label();
    return label() + QStringLiteral(" on ") + connection_->settings().describe();
}

// Always throws. closeIfLost must run before driverText, because it works out the SQLite reason
// that driverText prefers over the given one.
void TADOQuery::fail(const QString& what, const QString& reason, bool timedOut) {
    const bool lost = connection_->closeIfLost(); // may release stmt_
    QString message = QStringLiteral("cannot %1 %2: %3").arg(what, where(), connection_->driverText(reason));
    if (lost)
        message += QStringLiteral(" (the connection was lost and has been closed)");
    throw EADOError(toWin1252(message), lost, timedOut);
}

void TADOQuery::prepare() {
    stmt_.reset();
    try {
        // On a libpq session database() is not valid, so the cursor is built on the session
        // itself.
        if (db_p::PgSession* pg = connection_->pg_.get())
            stmt_ = std::make_unique<db_p::CursorPg>(pg, positional_.numbered, positional_.names.size());
        else
            stmt_ = db_p::Cursor::prepare(connection_->database(), positional_,
                                          connection_->settings().commandTimeout);
    } catch (const db_p::CursorError& f) {
        fail(QStringLiteral("prepare"), f.text);
    }
    record_ = stmt_->record();
    preparedGeneration_ = connection_->generation();
    ++prepares_;
}

void TADOQuery::Open() {
    if (active_)
        return;
    if (!connection_)
        throw EADOError(toWin1252(QStringLiteral("cannot open %1: it has no connection").arg(label())), false);
    if (!connection_->usable())
        connection_->checkUsable(QStringLiteral("open ") + label());
    // A connection reopened since the prepare has moved its generation, say from 1 to 2, so the
    // statement is prepared anew. An open session counts from 1, so 0 matches none.
    if (!stmt_ || preparedGeneration_ != connection_->generation())
        prepare();

    rows_.clear();
    row_ = 0;
    const char* stage = "open";
    try {
        for (std::size_t i = 0; i < positional_.names.size(); ++i) {
            const TParameter* p = Parameters.FindParam(positional_.names[i]);
            if (!p)
                throw EADOError("cannot open " + toWin1252(label()) + ": parameter '" + positional_.names[i] +
                                    "' not found",
                                false);
            // Binding follows the order of names, from 0: with names a, b the value of a goes to 0
            // and that of b to 1.
            stmt_->bind(int(i), p->Value);
        }
        stmt_->exec();
        record_ = stmt_->record();
        if (CursorLocation == TCursorLocation::clUseServer) {
            active_ = true;
            // The first row is fetched at once, so eof_ already tells an empty result.
            eof_ = !stmt_->next();
            return;
        }
        stage = "read";
        const int n = record_.count();
        while (stmt_->next()) {
            std::vector<QVariant> row;
            row.reserve(std::size_t(n));
            for (int c = 0; c < n; ++c)
                row.push_back(stmt_->value(c));
            rows_.push_back(std::move(row));
        }
    } catch (const db_p::CursorError& f) {
        active_ = false;
        eof_ = true;
        // Finished before fail, which throws and may destroy the statement.
        if (stmt_)
            stmt_->finish();
        fail(QString::fromLatin1(stage), f.text, f.timedOut);
    }
    // Every row is here: the statement lets the database go.
    stmt_->finish();
    active_ = true;
    eof_ = rows_.empty();
}

// Keeps the prepared statement, so the next Open on the same session only binds and executes.
void TADOQuery::Close() {
    if (stmt_)
        stmt_->finish();
    rows_.clear();
    row_ = 0;
    active_ = false;
    eof_ = true;
}

void TADOQuery::Next() {
    if (!active_ || eof_)
        return;
    if (CursorLocation == TCursorLocation::clUseServer) {
        try {
            eof_ = !stmt_->next();
        } catch (const db_p::CursorError& f) {
            Close();
            fail(QStringLiteral("read"), f.text, f.timedOut);
        }
        return;
    }
    // With two rows, row_ goes 0, 1, and the step to 2 sets eof_; thus row_ is a valid index
    // whenever eof_ is false.
    if (++row_ >= rows_.size())
        eof_ = true;
}

// The first match wins when columns share a name; -1 means none.
int TADOQuery::FindField(QStringView name) const {
    // The name is mostly written as the column is: the exact comparison
    // first, the one that folds case only for names of the same length.
    for (int i = 0; i < record_.count(); ++i) {
        const QString field = record_.fieldName(i);
        if (field.size() == name.size() &&
            (field == name || field.compare(name, Qt::CaseInsensitive) == 0))
            return i;
    }
    return -1;
}

QVariant TADOQuery::FieldValue(int column) const {
    if (!active_ || eof_)
        throw EDatabaseError(toWin1252(label()) + ": no current record");
    if (column < 0 || column >= record_.count())
        throw EDatabaseError(toWin1252(label()) + ": no column " + std::to_string(column));
    if (CursorLocation == TCursorLocation::clUseServer)
        return stmt_->value(column);
    return rows_[row_][std::size_t(column)];
}

QVariant TADOQuery::FieldByName(QStringView name) const {
    const int i = FindField(name);
    if (i < 0)
        throw EDatabaseError(toWin1252(where()) + ": Field '" +
                             toWin1252(name.toString()) + "' not found");
    return FieldValue(i);
}

// The reference holds only until the statement is released or prepared again.
db_p::Cursor& TADOQuery::cursor() {
    if (!active_ || CursorLocation != TCursorLocation::clUseServer || !stmt_)
        throw EDatabaseError(toWin1252(label()) + ": no server cursor is open");
    return *stmt_;
}

void TADOQuery::releaseStatement() {
    rows_.clear();
    active_ = false;
    eof_ = true;
    stmt_.reset();
    preparedGeneration_ = 0;
}

} // namespace zel
