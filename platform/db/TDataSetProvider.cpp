#include "platform/db/TDataSetProvider.h"

#include "platform/core/Win1252.h"
#include "platform/db/TADOConnection.h"
#include "platform/db/TADOQuery.h"
#include "platform/db/Cursor_p.h"
#include "platform/db/db_p.h"

#include <QDateTime>
#include <QSqlField>

namespace zel {
namespace {

enum class Leitura { Texto, Memo, Inteiro, Real, Logico, Data, Hora, DataHora, Bytes };

struct Coluna {
    Leitura leitura;
    FieldDef def;
};

// Days of the data-packet format: day 1 is 0001-01-01.
const qint64 kDia1 = QDate(1, 1, 1).toJulianDay();

Coluna coluna(const QSqlField& f, Engine engine, bool restricoes) {
    Coluna c;
    c.def.name = paraWin1252(f.name());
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
    const int largura = f.length() > 0 ? f.length() : 0;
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
    throw EConvertError("the value '" + paraWin1252(v.toString()) + "' of column " + c.def.name +
                        " in row " + std::to_string(linha + 1) + " does not convert to its type");
}

void poeValor(DataPacketBuilder& b, std::size_t col, const Coluna& c, db_p::Cursor& q, std::string& tmp,
              std::size_t linha) {
    const int i = int(col);
    if (q.isNull(i))
        return; // every cell of a new row starts null
    bool ok = true;
    switch (c.leitura) {
    case Leitura::Texto:
    case Leitura::Memo:
        b.setBytes(col, q.texto(i, tmp));
        return;
    case Leitura::Inteiro: {
        const long long n = q.inteiro(i, ok);
        if (!ok)
            naoConverte(c, linha, q.value(i));
        b.setInt(col, n);
        return;
    }
    case Leitura::Real: {
        const double d = q.real(i, ok);
        if (!ok)
            naoConverte(c, linha, q.value(i));
        b.setDouble(col, d);
        return;
    }
    default:
        break;
    }
    const QVariant v = q.value(i);
    switch (c.leitura) {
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
    default:
        return;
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

    db_p::Cursor& q = ds->cursor();
    const Engine engine = ds->Connection()->settings().engine;
    const QSqlRecord& rec = ds->Record();
    std::vector<Coluna> colunas;
    std::vector<FieldDef> defs;
    for (int i = 0; i < rec.count(); ++i) {
        colunas.push_back(coluna(rec.field(i), engine, Constraints));
        defs.push_back(colunas.back().def);
    }
    DataPacketBuilder b(std::move(defs));
    std::string tmp;
    std::size_t linha = 0;
    while (!ds->Eof()) {
        b.addRow();
        for (std::size_t c = 0; c < colunas.size(); ++c)
            poeValor(b, c, colunas[c], q, tmp, linha);
        ++linha;
        ds->Next();
    }
    return b.finish();
}

} // namespace zel
