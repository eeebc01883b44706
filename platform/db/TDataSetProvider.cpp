#include "platform/db/TDataSetProvider.h"

#include "platform/core/Win1252.h"
#include "platform/db/TADOConnection.h"
#include "platform/db/TADOQuery.h"
#include "platform/db/db_p.h"

#include <QDateTime>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlResult>
#include <sqlite3.h>

namespace zel {
namespace {

enum class Leitura { Texto, Memo, Inteiro, Real, Logico, Data, Hora, DataHora, Bytes };

struct Coluna {
    Leitura leitura;
    FieldDef def;
};

// Days of the data-packet format: day 1 is 0001-01-01.
const qint64 kDia1 = QDate(1, 1, 1).toJulianDay();

// The declared type of a SQLite result column ("VARCHAR(50)"), which Qt does
// not pass on; empty for an expression.
QString tipoDeclaradoSqlite(const QSqlQuery& q, int coluna) {
    const QVariant h = q.result() ? q.result()->handle() : QVariant();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3_stmt*") != 0)
        return {};
    sqlite3_stmt* stmt = *static_cast<sqlite3_stmt* const*>(h.constData());
    if (!stmt)
        return {};
    const char* t = sqlite3_column_decltype(stmt, coluna);
    return t ? QString::fromUtf8(t) : QString();
}

Coluna coluna(const QSqlQuery& q, const QSqlField& f, int i, Engine engine, bool restricoes) {
    Coluna c;
    c.def.name = db_p::win1252(f.name());
    if (restricoes && f.requiredStatus() == QSqlField::Required)
        c.def.attributes |= kFieldRequired;
    switch (f.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        c.leitura = Leitura::Inteiro;
        c.def.type = FieldType::Int;
        // SQLite integers are 64-bit whatever the column says
        c.def.size = engine == Engine::SQLite ? 8 : 4;
        return c;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        c.leitura = Leitura::Inteiro;
        c.def.type = FieldType::Int;
        c.def.size = 8;
        return c;
    case QMetaType::Double:
    case QMetaType::Float:
        c.leitura = Leitura::Real;
        c.def.type = FieldType::Float;
        c.def.size = 8;
        return c;
    case QMetaType::Bool:
        c.leitura = Leitura::Logico;
        c.def.type = FieldType::Boolean;
        c.def.size = 2;
        return c;
    case QMetaType::QDate:
        c.leitura = Leitura::Data;
        c.def.type = FieldType::Date;
        c.def.size = 4;
        return c;
    case QMetaType::QTime:
        c.leitura = Leitura::Hora;
        c.def.type = FieldType::Time;
        c.def.size = 4;
        return c;
    case QMetaType::QDateTime:
        c.leitura = Leitura::DataHora;
        c.def.type = FieldType::DateTime;
        c.def.size = 8;
        return c;
    case QMetaType::QByteArray:
        c.leitura = Leitura::Bytes;
        c.def.type = FieldType::Bytes;
        c.def.size = 4;
        c.def.varying = true;
        c.def.subtype = "Binary";
        return c;
    default:
        break;
    }
    int largura = f.length() > 0 ? f.length() : 0;
    if (largura == 0 && engine == Engine::SQLite)
        largura = db_p::larguraDeclarada(tipoDeclaradoSqlite(q, i));
    if (largura > 0 && largura <= 0xFFFF) {
        c.leitura = Leitura::Texto;
        c.def.type = FieldType::String;
        c.def.varying = true;
        c.def.size = largura <= 0xFF ? 1 : 2;
        c.def.width = largura;
        return c;
    }
    // A text of no declared width is a memo, as on the platform.
    c.leitura = Leitura::Memo;
    c.def.type = FieldType::Bytes;
    c.def.size = 4;
    c.def.varying = true;
    c.def.subtype = "Text";
    return c;
}

[[noreturn]] void naoConverte(const Coluna& c, std::size_t linha, const QVariant& v) {
    throw EConvertError("the value '" + db_p::win1252(v.toString()) + "' of column " + c.def.name +
                        " in row " + std::to_string(linha + 1) + " does not convert to its type");
}

void poeValor(DataPacketBuilder& b, std::size_t col, const Coluna& c, const QVariant& v,
              std::size_t linha) {
    if (v.isNull())
        return; // every cell of a new row starts null
    bool ok = true;
    switch (c.leitura) {
    case Leitura::Texto:
    case Leitura::Memo:
        b.setBytes(col, db_p::win1252(v.toString()));
        return;
    case Leitura::Inteiro: {
        const qlonglong n = v.toLongLong(&ok);
        if (!ok)
            naoConverte(c, linha, v);
        b.setInt(col, n);
        return;
    }
    case Leitura::Real: {
        const double d = v.toDouble(&ok);
        if (!ok)
            naoConverte(c, linha, v);
        b.setDouble(col, d);
        return;
    }
    case Leitura::Logico:
        b.setBool(col, v.toBool());
        return;
    case Leitura::Data: {
        const QDate d = v.toDate();
        if (!d.isValid())
            naoConverte(c, linha, v);
        b.set(col, Date{std::int32_t(d.toJulianDay() - kDia1 + 1)});
        return;
    }
    case Leitura::Hora: {
        const QTime t = v.toTime();
        if (!t.isValid())
            naoConverte(c, linha, v);
        b.set(col, Time{t.msecsSinceStartOfDay()});
        return;
    }
    case Leitura::DataHora: {
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid())
            naoConverte(c, linha, v);
        const double dias = double(dt.date().toJulianDay() - kDia1 + 1);
        b.set(col, DateTime{dias * 86400000.0 + dt.time().msecsSinceStartOfDay()});
        return;
    }
    case Leitura::Bytes: {
        const QByteArray a = v.toByteArray();
        b.setBytes(col, std::string_view(a.constData(), std::size_t(a.size())));
        return;
    }
    }
}

// Leaves the query closed and as it was configured, whatever happens.
struct Restaura {
    TADOQuery* q;
    TCursorLocation antes;
    ~Restaura() {
        q->Close();
        q->CursorLocation = antes;
    }
};

} // namespace

TDataSetProvider::TDataSetProvider(QObject* owner) : QObject(owner) {}
TDataSetProvider::~TDataSetProvider() = default;

DataPacket TDataSetProvider::GetData() {
    if (!DataSet)
        throw EDatabaseError(paraWin1252(QStringLiteral("cannot get the data of %1: it has no data set")
                                             .arg(objectName().isEmpty() ? QStringLiteral("the provider")
                                                                         : objectName())));
    TADOQuery* ds = DataSet;
    ds->Close();
    Restaura restaura{ds, ds->CursorLocation};
    // The rows go straight from the statement into the packet.
    ds->CursorLocation = TCursorLocation::clUseServer;
    ds->Open();

    QSqlQuery& q = ds->cursor();
    const Engine engine = ds->Connection()->settings().engine;
    const QSqlRecord& rec = ds->Record();
    std::vector<Coluna> colunas;
    std::vector<FieldDef> defs;
    for (int i = 0; i < rec.count(); ++i) {
        colunas.push_back(coluna(q, rec.field(i), i, engine, Constraints));
        defs.push_back(colunas.back().def);
    }
    DataPacketBuilder b(std::move(defs));
    if (q.driver() && q.driver()->hasFeature(QSqlDriver::QuerySize) && q.size() > 0)
        b.reserve(std::size_t(q.size()));
    std::size_t linha = 0;
    while (!ds->Eof()) {
        b.addRow();
        for (std::size_t c = 0; c < colunas.size(); ++c)
            poeValor(b, c, colunas[c], q.value(int(c)), linha);
        ++linha;
        ds->Next();
    }
    return b.finish();
}

} // namespace zel
