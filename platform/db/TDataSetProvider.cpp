#include "platform/db/TDataSetProvider.h"

#include "platform/core/Win1252.h"
#include "platform/db/TADOConnection.h"
#include "platform/db/TADOQuery.h"
#include "platform/db/Cursor_p.h"
#include "platform/db/db_p.h"

#include <QDateTime>
#include <QSqlField>
#include <algorithm>

namespace zel {
namespace {

enum class Leitura { Texto, TextoSemLargura, Memo, Inteiro, Real, Logico, Data, Hora, DataHora, Bytes };

struct Coluna {
    Leitura leitura;
    FieldDef def;
};

// Days of the data-packet format: day 1 is 0001-01-01.
const qint64 kDia1 = QDate(1, 1, 1).toJulianDay();

// How a column of each Qt type is read and kept. A text is not here: its
// field follows its width.
struct Tipo {
    int meta;
    Leitura leitura;
    FieldType tipo;
    std::uint16_t tamanho;
    std::uint16_t tamanhoSqlite; // SQLite integers are 64-bit whatever the column says
};
constexpr Tipo kTipos[] = {
    {QMetaType::Int, Leitura::Inteiro, FieldType::Int, 4, 8},
    {QMetaType::UInt, Leitura::Inteiro, FieldType::Int, 4, 8},
    {QMetaType::Short, Leitura::Inteiro, FieldType::Int, 4, 8},
    {QMetaType::UShort, Leitura::Inteiro, FieldType::Int, 4, 8},
    {QMetaType::Char, Leitura::Inteiro, FieldType::Int, 4, 8},
    {QMetaType::SChar, Leitura::Inteiro, FieldType::Int, 4, 8},
    {QMetaType::UChar, Leitura::Inteiro, FieldType::Int, 4, 8},
    {QMetaType::LongLong, Leitura::Inteiro, FieldType::Int, 8, 8},
    {QMetaType::ULongLong, Leitura::Inteiro, FieldType::Int, 8, 8},
    {QMetaType::Long, Leitura::Inteiro, FieldType::Int, 8, 8},
    {QMetaType::ULong, Leitura::Inteiro, FieldType::Int, 8, 8},
    {QMetaType::Double, Leitura::Real, FieldType::Float, 8, 8},
    {QMetaType::Float, Leitura::Real, FieldType::Float, 8, 8},
    {QMetaType::Bool, Leitura::Logico, FieldType::Boolean, 2, 2},
    {QMetaType::QDate, Leitura::Data, FieldType::Date, 4, 4},
    {QMetaType::QTime, Leitura::Hora, FieldType::Time, 4, 4},
    {QMetaType::QDateTime, Leitura::DataHora, FieldType::DateTime, 8, 8},
    {QMetaType::QByteArray, Leitura::Bytes, FieldType::Bytes, 4, 4},
};

const Tipo* tipoDe(int meta) {
    for (const Tipo& t : kTipos)
        if (t.meta == meta)
            return &t;
    return nullptr;
}

// A string field of that width, its length prefix as wide as the width needs.
void defineTexto(FieldDef& def, int largura) {
    def.type = FieldType::String;
    def.varying = true;
    def.size = largura <= 0xFF ? 1 : 2;
    def.width = largura;
    def.subtype.clear();
}

// A text too long for a string field: a memo, as on the platform.
void defineMemo(FieldDef& def) {
    def.type = FieldType::Bytes;
    def.size = 4;
    def.varying = true;
    def.width = 0;
    def.subtype = "Text";
}

Coluna coluna(const QSqlField& f, Engine engine, bool restricoes) {
    Coluna c;
    c.def.name = paraWin1252(f.name());
    if (restricoes && f.requiredStatus() == QSqlField::Required)
        c.def.attributes |= kFieldRequired;
    if (const Tipo* t = tipoDe(f.metaType().id())) {
        c.leitura = t->leitura;
        c.def.type = t->tipo;
        c.def.size = engine == Engine::SQLite ? t->tamanhoSqlite : t->tamanho;
        if (t->leitura == Leitura::Bytes) {
            c.def.varying = true;
            c.def.subtype = "Binary";
        }
        return c;
    }
    const int largura = f.length() > 0 ? f.length() : 0;
    if (largura > 0xFFFF) {
        c.leitura = Leitura::Memo;
        defineMemo(c.def);
    } else if (largura > 0) {
        c.leitura = Leitura::Texto;
        defineTexto(c.def, largura);
    } else {
        // No declared width (SQLite TEXT, PostgreSQL text and varchar): the
        // width of the longest value, known once every row is in.
        c.leitura = Leitura::TextoSemLargura;
        defineTexto(c.def, 1);
    }
    return c;
}

// The width of a text column of no declared width: its longest value, at
// least 1; past what a string field holds, a memo, so that nothing is cut.
FieldDef larguraFinal(FieldDef def, std::size_t maior) {
    if (maior > 0xFFFF)
        defineMemo(def);
    else
        defineTexto(def, std::max(1, int(maior)));
    return def;
}

[[noreturn]] void naoConverte(const Coluna& c, std::size_t linha, const QVariant& v) {
    throw EConvertError("the value '" + paraWin1252(v.toString()) + "' of column " + c.def.name +
                        " in row " + std::to_string(linha + 1) + " does not convert to its type");
}

// maior: the longest text of the column so far.
void poeValor(DataPacketBuilder& b, std::size_t col, const Coluna& c, db_p::Cursor& q, std::string& tmp,
              std::size_t linha, std::size_t& maior) {
    const int i = int(col);
    if (q.isNull(i))
        return; // every cell of a new row starts null
    bool ok = true;
    switch (c.leitura) {
    case Leitura::Texto:
    case Leitura::Memo:
        b.setBytes(col, q.text(i, tmp));
        return;
    case Leitura::TextoSemLargura: {
        const std::string_view t = q.text(i, tmp);
        maior = std::max(maior, t.size());
        b.setBytes(col, t);
        return;
    }
    case Leitura::Inteiro: {
        const long long n = q.integer(i, ok);
        if (!ok)
            naoConverte(c, linha, q.value(i));
        b.setInt(col, n);
        return;
    }
    case Leitura::Real: {
        const double d = q.floating(i, ok);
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
    std::vector<std::size_t> maiores(colunas.size(), 0);
    std::size_t linha = 0;
    while (!ds->Eof()) {
        b.addRow();
        for (std::size_t c = 0; c < colunas.size(); ++c)
            poeValor(b, c, colunas[c], q, tmp, linha, maiores[c]);
        ++linha;
        ds->Next();
    }
    for (std::size_t c = 0; c < colunas.size(); ++c)
        if (colunas[c].leitura == Leitura::TextoSemLargura)
            b.redefine(c, larguraFinal(colunas[c].def, maiores[c]));
    return b.finish();
}

} // namespace zel
