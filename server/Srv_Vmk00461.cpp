#include "server/Srv_Vmk00461.h"

#include "host/dll/Conexao.h"
#include "host/dll/Trad.h"
#include "platform/core/Win1252.h"
#include "platform/db/EADOError.h"
#include "platform/db/TADOConnection.h"
#include "platform/db/TADOQuery.h"
#include "platform/db/TDataSetProvider.h"

namespace Srv_Vmk00461 {

TrdmTecladoGenerico* rdmTecladoGenerico = nullptr;

namespace {

// The comanda list: comandas of the branch tied to a restaurant sale, with
// the sale's consumer. RES_, PKR_ and DLV_ comandas (reservations, pickups,
// deliveries) are not for the keypad.
const QStringList kSqlConsComan = {
    QStringLiteral("SELECT CV.DSCOMANDA, CO.*"),
    QStringLiteral("  FROM COMANDAVEN CV,"),
    QStringLiteral("    VENDAREST VE LEFT JOIN CONSUMIDOR CO"),
    QStringLiteral("         ON (VE.CDCONSUMIDOR = CO.CDCONSUMIDOR)"),
    QStringLiteral(" WHERE (CV.CDFILIAL = :P_CDFILIAL      )"),
    QStringLiteral("   AND (CV.DSCOMANDA NOT LIKE ('RES_%'))"),
    QStringLiteral("   AND (CV.DSCOMANDA NOT LIKE ('PKR_%'))"),
    QStringLiteral("   AND (CV.DSCOMANDA NOT LIKE ('DLV_%'))"),
    QStringLiteral("   AND (CV.NRVENDAREST = VE.NRVENDAREST)"),
    QString(),
    QStringLiteral(" "),
};

const QStringList kSqlComandaMifare = {
    QStringLiteral("SELECT DSCOMANDAZEL"),
    QStringLiteral("  FROM COMANDAZEL"),
    QStringLiteral(" WHERE CDCARTAOMIFARE = :P_CDCARTAOMIFARE"),
};

// The columns of the comanda list's record and the tables they come from.
// A database that lacks one is told with the table, so that the list does
// not fail later on a field of no origin.
struct ColunaDaLista {
    const char* coluna;
    const char* tabela;
};
constexpr ColunaDaLista kColunasConsComan[] = {
    {"DSCOMANDA", "COMANDAVEN"},    {"CDCLIENTE", "CONSUMIDOR"},    {"CDCONSUMIDOR", "CONSUMIDOR"},
    {"NMCONSUMIDOR", "CONSUMIDOR"}, {"CDIDCONSUMID", "CONSUMIDOR"}, {"CDEXCONSUMID", "CONSUMIDOR"},
    {"NRCPFRESPCON", "CONSUMIDOR"}, {"NRRGCONSUMID", "CONSUMIDOR"}, {"CDTIPOCONS", "CONSUMIDOR"},
};

void confereColunas(const zel::DataPacket& p, const zel::TADOConnection& c) {
    for (const ColunaDaLista& k : kColunasConsComan)
        if (p.indexOf(k.coluna) < 0)
            throw zel::EDatabaseError(zel::paraWin1252(
                QStringLiteral("the comanda list of %1 has no column %2: the table %3 lacks it")
                    .arg(c.settings().describe(), QLatin1String(k.coluna), QLatin1String(k.tabela))));
}

// What the operator reads: what could not be done, then the layer's own text.
std::string falhaLista(const std::string& motivo) {
    return dll::TextoTraduzido("Srv_Vmk00461", "Não foi possível ler a lista de comandas") + ": " + motivo;
}
std::string falhaCartao(const std::string& motivo) {
    return dll::TextoTraduzido("Srv_Vmk00461", "Não foi possível consultar a comanda do cartão") + ": " + motivo;
}

std::string mensagemDe(const std::exception& e) {
    return dll::ADOExceptionMessage(e, rdmTecladoGenerico ? rdmTecladoGenerico->adcTecladoGenerico
                                                          : nullptr,
                                    std::string());
}

zel::Exception semModulo() {
    return zel::Exception(dll::TextoTraduzido("Srv_Vmk00461", "o módulo de dados das comandas não foi criado"));
}

// Runs a read once more on a new session when it found its session gone (a
// server restart, a pooler that dropped the link): the statements only read,
// so a second run changes nothing, and the station's lookup succeeds as soon
// as the server is back instead of failing once on the dead session. A new
// session that cannot be had fails the read with the connect's reason.
template <class Leitura>
auto comSessao(Leitura leitura) {
    try {
        return leitura();
    } catch (const zel::EADOError& e) {
        if (!e.connectionLost())
            throw;
    }
    rdmTecladoGenerico->adcTecladoGenerico->SetConnected(true);
    return leitura();
}

} // namespace

TrdmTecladoGenerico::TrdmTecladoGenerico(QObject* owner) : QObject(owner) {
    setObjectName(QStringLiteral("rdmTecladoGenerico"));

    adcTecladoGenerico = new zel::TADOConnection(this);
    adcTecladoGenerico->setObjectName(QStringLiteral("adcTecladoGenerico"));
    adcTecladoGenerico->LoginPrompt = false;
    adcTecladoGenerico->Provider = QStringLiteral("MSDAORA.1");
    adcTecladoGenerico->BeforeConnect = [this](QObject* s) { adcTecladoGenericoBeforeConnect(s); };
    adcTecladoGenerico->AfterConnect = [this](QObject* s) { adcTecladoGenericoAfterConnect(s); };

    adqConsComan = new zel::TADOQuery(this);
    adqConsComan->setObjectName(QStringLiteral("adqConsComan"));
    adqConsComan->SetConnection(adcTecladoGenerico);
    // read forward only, straight into the provider's packet
    adqConsComan->CursorLocation = zel::TCursorLocation::clUseServer;
    adqConsComan->SetSQL(kSqlConsComan);
    adqConsComan->Parameters.ParamByName("P_CDFILIAL").Size = 16;

    dspConsComan = new zel::TDataSetProvider(this);
    dspConsComan->setObjectName(QStringLiteral("dspConsComan"));
    dspConsComan->DataSet = adqConsComan;
    dspConsComan->Constraints = true;

    adqComandaMifare = new zel::TADOQuery(this);
    adqComandaMifare->setObjectName(QStringLiteral("adqComandaMifare"));
    adqComandaMifare->SetConnection(adcTecladoGenerico);
    adqComandaMifare->SetSQL(kSqlComandaMifare);
    adqComandaMifare->Parameters.ParamByName("P_CDCARTAOMIFARE").Size = 16;
}

TrdmTecladoGenerico::~TrdmTecladoGenerico() {
    // the queries go before the connection they stand on
    delete adqComandaMifare;
    delete dspConsComan;
    delete adqConsComan;
    delete adcTecladoGenerico;
    if (rdmTecladoGenerico == this)
        rdmTecladoGenerico = nullptr;
}

void TrdmTecladoGenerico::adcTecladoGenericoBeforeConnect(QObject*) {
    // Fetched anew at every connect: a station may have been pointed at
    // another server since the last one.
    adcTecladoGenerico->ConnectionString = zel::textoExterno(dll::GetStringConexZel(std::string()));
}

void TrdmTecladoGenerico::adcTecladoGenericoAfterConnect(QObject*) {
    dll::SetADODBSession(adcTecladoGenerico);
}

void TrdmTecladoGenerico::MtsDataModuleActivate(QObject*) { dll::TryConnect(adcTecladoGenerico); }

void TrdmTecladoGenerico::MtsDataModuleDeactivate(QObject*) { adcTecladoGenerico->Close(); }

zel::OleVariant getConsComan(const QString& stCdFilial) {
    try {
        if (!rdmTecladoGenerico)
            throw semModulo();
        rdmTecladoGenerico->adqConsComan->Parameters.ParamByName("P_CDFILIAL").SetValue(
            zel::paraWin1252(stCdFilial));
        zel::DataPacket p = comSessao([] { return rdmTecladoGenerico->dspConsComan->GetData(); });
        confereColunas(p, *rdmTecladoGenerico->adcTecladoGenerico);
        return zel::OleVariant(std::move(p));
    } catch (const std::exception& e) {
        return zel::OleVariant(falhaLista(mensagemDe(e)));
    } catch (...) {
        return zel::OleVariant(falhaLista(dll::TextoTraduzido("Srv_Vmk00461", "erro desconhecido")));
    }
}

ComandaMifare consultaComandaMifare(const QString& stCdCartaoMifare) {
    try {
        if (!rdmTecladoGenerico)
            throw semModulo();
        zel::TADOQuery* q = rdmTecladoGenerico->adqComandaMifare;
        q->Close();
        q->Parameters.ParamByName("P_CDCARTAOMIFARE").SetValue(zel::paraWin1252(stCdCartaoMifare));
        comSessao([q] {
            q->Open();
            return 0;
        });
        // Left open on its result; the next lookup closes it.
        if (q->Eof())
            return {true, std::string()};
        const QVariant v = q->FieldByName(u"DSCOMANDAZEL");
        return {true, v.isNull() ? std::string() : zel::paraWin1252(v.toString())};
    } catch (const std::exception& e) {
        return {false, falhaCartao(mensagemDe(e))};
    } catch (...) {
        return {false, falhaCartao(dll::TextoTraduzido("Srv_Vmk00461", "erro desconhecido"))};
    }
}

zel::OleVariant getComandaMifare(const QString& stCdCartaoMifare) {
    return zel::OleVariant(consultaComandaMifare(stCdCartaoMifare).texto);
}

void Inicializa() {}
void Finaliza() {}

} // namespace Srv_Vmk00461
