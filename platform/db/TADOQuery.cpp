#include "platform/db/TADOQuery.h"

#include "platform/core/Win1252.h"
#include "platform/db/EADOError.h"
#include "platform/db/TADOConnection.h"
#include "platform/db/db_p.h"

#include <QSqlError>
#include <QSqlField>

namespace zel {

TADOQuery::TADOQuery(QObject* owner) : QObject(owner) {}

TADOQuery::~TADOQuery() {
    if (connection_)
        connection_->detach(this);
    // A statement still held here belongs to a live Qt SQL connection.
    stmt_.reset();
}

void TADOQuery::SetConnection(TADOConnection* connection) {
    if (connection == connection_)
        return;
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
    db_p::SqlPosicional p = db_p::paraPosicional(SQLText());
    positionalSql_ = std::move(p.sql);
    positionalNames_ = std::move(p.nomes);
    Parameters.Sync(positionalNames_);
}

QString TADOQuery::label() const {
    return objectName().isEmpty() ? QStringLiteral("the query") : QStringLiteral("the query ") + objectName();
}

void TADOQuery::fail(const QString& what, const QSqlError& error) {
    QString motivo = error.text().trimmed();
    if (motivo.isEmpty())
        motivo = QStringLiteral("the driver gave no reason");
    const bool perdida = connection_->closeIfLost(error); // may release stmt_
    QString texto = QStringLiteral("cannot %1 %2: %3").arg(what, label(), motivo);
    if (perdida)
        texto += QStringLiteral(" (the connection was lost and has been closed)");
    throw EADOError(paraWin1252(connection_->scrub(texto)), perdida);
}

void TADOQuery::prepare() {
    stmt_.emplace(connection_->database());
    stmt_->setForwardOnly(true);
    stmt_->setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!stmt_->prepare(positionalSql_)) {
        const QSqlError e = stmt_->lastError();
        stmt_.reset();
        fail(QStringLiteral("prepare"), e);
    }
    preparedGeneration_ = connection_->generation();
    ++prepares_;
}

void TADOQuery::Open() {
    if (active_)
        return;
    if (!connection_)
        throw EADOError(paraWin1252(QStringLiteral("cannot open %1: it has no connection").arg(label())), false);
    connection_->checkUsable(QStringLiteral("open ") + label());
    if (!stmt_ || preparedGeneration_ != connection_->generation())
        prepare();

    for (std::size_t i = 0; i < positionalNames_.size(); ++i) {
        const TParameter* p = Parameters.FindParam(positionalNames_[i]);
        if (!p)
            throw EADOError("cannot open " + paraWin1252(label()) + ": parameter '" + positionalNames_[i] +
                                "' not found",
                            false);
        stmt_->bindValue(int(i), p->IsNull() ? QVariant(QMetaType::fromType<QString>())
                                             : QVariant(paraQString(*p->Value)));
    }
    if (!stmt_->exec()) {
        const QSqlError e = stmt_->lastError();
        stmt_->finish();
        fail(QStringLiteral("open"), e);
    }
    record_ = stmt_->record();
    const int n = record_.count();
    rows_.clear();
    row_ = 0;
    if (CursorLocation == TCursorLocation::clUseServer) {
        active_ = true;
        eof_ = !stmt_->next();
        return;
    }
    // SQLite stores 2 in a NUMERIC column as an integer: a column that the
    // driver declares floating point reads as floating point throughout.
    std::vector<bool> flutuante(static_cast<std::size_t>(n));
    for (int c = 0; c < n; ++c)
        flutuante[std::size_t(c)] = record_.field(c).metaType().id() == QMetaType::Double;
    while (stmt_->next()) {
        std::vector<QVariant> linha;
        linha.reserve(std::size_t(n));
        for (int c = 0; c < n; ++c) {
            QVariant v = stmt_->value(c);
            if (flutuante[std::size_t(c)] && !v.isNull() && v.metaType().id() != QMetaType::Double)
                v = QVariant(v.toDouble());
            linha.push_back(std::move(v));
        }
        rows_.push_back(std::move(linha));
    }
    const QSqlError e = stmt_->lastError();
    stmt_->finish();
    if (e.isValid())
        fail(QStringLiteral("read"), e);
    active_ = true;
    eof_ = rows_.empty();
}

void TADOQuery::Close() {
    if (stmt_ && stmt_->isActive())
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
        if (!stmt_->next()) {
            eof_ = true;
            const QSqlError e = stmt_->lastError();
            if (e.isValid()) {
                Close();
                fail(QStringLiteral("read"), e);
            }
        }
        return;
    }
    if (++row_ >= rows_.size())
        eof_ = true;
}

int TADOQuery::FindField(QStringView name) const {
    for (int i = 0; i < record_.count(); ++i)
        if (record_.fieldName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant TADOQuery::FieldValue(int column) const {
    if (!active_ || eof_)
        throw EDatabaseError(paraWin1252(label()) + ": no current record");
    if (column < 0 || column >= record_.count())
        throw EDatabaseError(paraWin1252(label()) + ": no column " + std::to_string(column));
    if (CursorLocation == TCursorLocation::clUseServer)
        return stmt_->value(column);
    return rows_[row_][std::size_t(column)];
}

QVariant TADOQuery::FieldByName(QStringView name) const {
    const int i = FindField(name);
    if (i < 0)
        throw EDatabaseError(paraWin1252(label()) + ": Field '" + paraWin1252(name.toString()) +
                             "' not found");
    return FieldValue(i);
}

QSqlQuery& TADOQuery::cursor() {
    if (!active_ || CursorLocation != TCursorLocation::clUseServer || !stmt_)
        throw EDatabaseError(paraWin1252(label()) + ": no server cursor is open");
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
