#include "server/Srv_Vmk00461.h"

#include "server/Consultas_p.h"
#include "server/FioDados_p.h"

#include "host/dll/Conexao.h"
#include "host/dll/Trad.h"
#include "platform/core/Win1252.h"
#include "platform/db/EADOError.h"
#include "platform/db/TADOConnection.h"
#include "platform/db/TADOQuery.h"
#include "platform/db/TDataSetProvider.h"
#include "platform/db/CallBound.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/ProviderTable.h"

#include <QThread>
#include <chrono>
#include <optional>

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
            throw zel::EDatabaseError(zel::toWin1252(
                QStringLiteral("the comanda list of %1 has no column %2: the table %3 lacks it")
                    .arg(c.settings().describe(), QLatin1String(k.coluna), QLatin1String(k.tabela))));
}

// What the operator reads: what could not be done, then the layer's own text.
std::string fraseLista() { return dll::TextoTraduzido("Srv_Vmk00461", "Não foi possível ler a lista de comandas"); }
std::string fraseCartao() {
    return dll::TextoTraduzido("Srv_Vmk00461", "Não foi possível consultar a comanda do cartão");
}
std::string falhaLista(const std::string& motivo) { return fraseLista() + ": " + motivo; }
std::string falhaCartao(const std::string& motivo) { return fraseCartao() + ": " + motivo; }

// The string a call of the dialog handed in, while that call runs (data
// thread only); the exported functions fetch the station's at each connect.
const std::string* conexaoEntregue = nullptr;
struct ComConexao {
    explicit ComConexao(const std::string& c) { conexaoEntregue = c.empty() ? nullptr : &c; }
    ~ComConexao() { conexaoEntregue = nullptr; }
};

// An early connect's failure, told by the calls that were already waiting
// for it rather than paid for a second time.
struct FalhaPreconexao {
    std::string conexao;
    zel::CallBound::Clock::time_point fim;
    std::string motivo;
    bool tempo; // the server did not answer in time
};
std::optional<FalhaPreconexao> falhaPreconexao;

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
        const zel::CallBound* b = zel::currentCallBound();
        if (!e.connectionLost() || (b && (b->expired() || b->abandoned())))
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
    // PostgreSQL on libpq itself: every wait bounded, no driver statements
    adcTecladoGenerico->LibpqSession = true;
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

    // It and its components live on the data thread, wherever it was made.
    if (!owner && thread() != fio::thread())
        moveToThread(fio::thread());
}

TrdmTecladoGenerico::~TrdmTecladoGenerico() {
    // the queries go before the connection they stand on, on their thread
    zel::runOnThreadOf(this, [this] {
        delete adqComandaMifare;
        delete dspConsComan;
        delete adqConsComan;
        delete adcTecladoGenerico;
    });
    if (rdmTecladoGenerico == this)
        rdmTecladoGenerico = nullptr;
}

void TrdmTecladoGenerico::adcTecladoGenericoBeforeConnect(QObject*) {
    // Fetched anew at every connect: a station may have been pointed at
    // another server since the last one. A call of the dialog hands in the
    // one it fetched on its own thread.
    adcTecladoGenerico->ConnectionString =
        zel::externalText(conexaoEntregue ? *conexaoEntregue : dll::GetStringConexZel(std::string()));
}

void TrdmTecladoGenerico::adcTecladoGenericoAfterConnect(QObject*) {
    dll::SetADODBSession(adcTecladoGenerico);
}

void TrdmTecladoGenerico::MtsDataModuleActivate(QObject*) { dll::TryConnect(adcTecladoGenerico); }

void TrdmTecladoGenerico::MtsDataModuleDeactivate(QObject*) { adcTecladoGenerico->Close(); }

namespace {

// The two reads on the open session; they raise with the reason.
zel::DataPacket leLista(const QString& stCdFilial) {
    if (!rdmTecladoGenerico)
        throw semModulo();
    rdmTecladoGenerico->adqConsComan->Parameters.ParamByName("P_CDFILIAL").SetValue(zel::toWin1252(stCdFilial));
    zel::DataPacket p = comSessao([] { return rdmTecladoGenerico->dspConsComan->GetData(); });
    confereColunas(p, *rdmTecladoGenerico->adcTecladoGenerico);
    return p;
}

std::string leCartao(const QString& stCdCartaoMifare) {
    if (!rdmTecladoGenerico)
        throw semModulo();
    zel::TADOQuery* q = rdmTecladoGenerico->adqComandaMifare;
    q->Close();
    q->Parameters.ParamByName("P_CDCARTAOMIFARE").SetValue(zel::toWin1252(stCdCartaoMifare));
    comSessao([q] {
        q->Open();
        return 0;
    });
    // Left open on its result; the next lookup closes it.
    if (q->Eof())
        return {};
    const QVariant v = q->FieldByName(u"DSCOMANDAZEL");
    return v.isNull() ? std::string() : zel::toWin1252(v.toString());
}

// The text of a failed exported call: what could not be done (and that the
// server did not answer in time), then why.
std::string textoDeFalha(const std::string& frase, const std::exception& e);

zel::OleVariant listaAqui(const QString& stCdFilial) {
    try {
        return zel::OleVariant(leLista(stCdFilial));
    } catch (const std::exception& e) {
        return zel::OleVariant(textoDeFalha(fraseLista(), e));
    } catch (...) {
        return zel::OleVariant(falhaLista(dll::TextoTraduzido("Srv_Vmk00461", "erro desconhecido")));
    }
}

ComandaMifare cartaoAqui(const QString& stCdCartaoMifare) {
    try {
        return {true, leCartao(stCdCartaoMifare)};
    } catch (const std::exception& e) {
        return {false, textoDeFalha(fraseCartao(), e)};
    } catch (...) {
        return {false, falhaCartao(dll::TextoTraduzido("Srv_Vmk00461", "erro desconhecido"))};
    }
}

// The deadline of an exported call: the open session's, else the station
// string's (data thread).
int prazoDoModulo() {
    if (rdmTecladoGenerico && rdmTecladoGenerico->adcTecladoGenerico->Connected()) {
        const zel::ProviderSettings& s = rdmTecladoGenerico->adcTecladoGenerico->settings();
        const int hosts = s.engine == zel::Engine::PostgreSQL ? int(std::max<qsizetype>(1, s.hosts.size())) : 1;
        return (hosts * s.connectTimeout + s.commandTimeout) * 1000;
    }
    try {
        return interno::prazoMs(dll::GetStringConexZel(std::string()));
    } catch (const std::exception&) {
        return interno::prazoMs(std::string()); // the connect says why
    }
}

// Runs a lookup on the data thread and waits for it; never raises.
template <class R, class F>
R noFio(F trabalho, R (*falha)(const std::string&)) {
    try {
        R r = falha(std::string());
        fio::executaEEspera([&] {
            // bounded as the dialog's calls are, by the session's string
            auto limite = std::make_shared<zel::CallBound>(prazoDoModulo());
            fio::marcaEmCurso(limite);
            {
                zel::CallBoundScope escopo(limite);
                r = trabalho();
            }
            fio::marcaEmCurso(nullptr);
        });
        return r;
    } catch (const std::exception& e) {
        return falha(e.what());
    } catch (...) {
        return falha(dll::TextoTraduzido("Srv_Vmk00461", "erro desconhecido"));
    }
}

zel::OleVariant textoDeFalhaLista(const std::string& m) { return zel::OleVariant(falhaLista(m)); }
ComandaMifare falhaDoCartao(const std::string& m) { return {false, falhaCartao(m)}; }

} // namespace

zel::OleVariant getConsComan(const QString& stCdFilial) {
    return noFio<zel::OleVariant>([&] { return listaAqui(stCdFilial); }, &textoDeFalhaLista);
}

ComandaMifare consultaComandaMifare(const QString& stCdCartaoMifare) {
    return noFio<ComandaMifare>([&] { return cartaoAqui(stCdCartaoMifare); }, &falhaDoCartao);
}

zel::OleVariant getComandaMifare(const QString& stCdCartaoMifare) {
    return zel::OleVariant(consultaComandaMifare(stCdCartaoMifare).texto);
}

// --- the dialog's calls, on the data thread -------------------------------------

namespace interno {

static std::string segundos(int ms) { return std::to_string((ms + 999) / 1000); }

static int prazoDaChamada() {
    const zel::CallBound* b = zel::currentCallBound();
    return b ? b->budgetMs() : 0;
}

bool semTempo(const std::exception& e) {
    const auto* a = dynamic_cast<const zel::EADOError*>(&e);
    return a && a->timedOut();
}

ResultadoConsulta falha(const std::string& frase, const std::string& detalhe, bool tempo) {
    ResultadoConsulta r;
    const zel::CallBound* b = zel::currentCallBound();
    // a failure this near the deadline is the deadline's: the kernel's
    // own time-out may come a moment before ours
    constexpr int kPertoDoPrazoMs = 250;
    if (b && b->abandoned())
        r.fim = FimConsulta::Abandonada;
    else if (tempo || (b && b->remainingMs() >= 0 && b->remainingMs() <= kPertoDoPrazoMs))
        r.fim = FimConsulta::SemResposta;
    else
        r.fim = FimConsulta::Falha;
    r.frase = frase;
    if (r.fim == FimConsulta::SemResposta)
        r.frase += ": " + dll::Formata(dll::TextoTraduzido("Srv_Vmk00461", "o servidor não respondeu em %1 s"),
                                       {segundos(prazoDaChamada())});
    r.detalhe = detalhe;
    return r;
}

namespace {

// Connects the data module with the string handed in; raises with the
// reason. A session opened with another string is closed first.
void conecta(const std::string& conexao) {
    if (!rdmTecladoGenerico)
        rdmTecladoGenerico = new TrdmTecladoGenerico(nullptr);
    zel::TADOConnection* c = rdmTecladoGenerico->adcTecladoGenerico;
    if (c->Connected() && !conexao.empty() && c->ConnectionString != zel::externalText(conexao))
        c->Close();
    if (c->Connected())
        return;
    const zel::CallBound* b = zel::currentCallBound();
    if (falhaPreconexao && b && falhaPreconexao->conexao == conexao && b->started() <= falhaPreconexao->fim)
        throw zel::EADOError(falhaPreconexao->motivo, false, falhaPreconexao->tempo);
    falhaPreconexao.reset();
    const ComConexao com(conexao);
    c->SetConnected(true);
}

template <class F>
ResultadoConsulta consulta(const std::string& conexao, const std::string& fraseConexao,
                           const std::string& fraseLeitura, F leitura) {
    try {
        conecta(conexao);
    } catch (const std::exception& e) {
        return falha(fraseConexao, mensagemDe(e), semTempo(e));
    }
    try {
        const ComConexao com(conexao);
        return leitura();
    } catch (const std::exception& e) {
        return falha(fraseLeitura, mensagemDe(e), semTempo(e));
    } catch (...) {
        return falha(fraseLeitura, dll::TextoTraduzido("Srv_Vmk00461", "erro desconhecido"), false);
    }
}

} // namespace

ResultadoConsulta lista(const QString& stCdFilial, const std::string& conexao) {
    return consulta(
        conexao,
        dll::TextoTraduzido("Srv_Vmk00461", "Não foi possível conectar ao banco de dados para pesquisar as comandas"),
        fraseLista(), [&] {
            ResultadoConsulta r;
            r.lista = leLista(stCdFilial);
            r.fim = FimConsulta::Ok;
            return r;
        });
}

ResultadoConsulta comandaCartao(const QString& stCdCartaoMifare, const std::string& conexao) {
    return consulta(
        conexao,
        dll::TextoTraduzido("Srv_Vmk00461",
                            "Não foi possível conectar ao banco de dados para consultar a comanda do cartão"),
        fraseCartao(), [&] {
            ResultadoConsulta r;
            r.comanda = leCartao(stCdCartaoMifare);
            r.fim = FimConsulta::Ok;
            return r;
        });
}

void preconecta(const std::string& conexao) {
    try {
        conecta(conexao);
    } catch (const std::exception& e) {
        falhaPreconexao = FalhaPreconexao{conexao, zel::CallBound::Clock::now(), mensagemDe(e), semTempo(e)};
    }
}

ResultadoConsulta semResposta(bool daLista, int prazo) {
    ResultadoConsulta r;
    r.fim = FimConsulta::SemResposta;
    r.frase = (daLista ? fraseLista() : fraseCartao()) + ": " +
              dll::Formata(dll::TextoTraduzido("Srv_Vmk00461", "o servidor não respondeu em %1 s"),
                           {segundos(prazo)});
    return r;
}

int prazoMs(const std::string& conexao) {
    try {
        const zel::ConnectionString cs = zel::ConnectionString::parse(zel::externalText(conexao));
        return zel::ProviderTable::callBudgetMs(cs);
    } catch (const std::exception&) {
        // a string that does not parse fails at once, with its reason
        return zel::ProviderTable::callBudgetMs(zel::ConnectionString());
    }
}

} // namespace interno

namespace {
std::string textoDeFalha(const std::string& frase, const std::exception& e) {
    const ResultadoConsulta r = interno::falha(frase, mensagemDe(e), interno::semTempo(e));
    return r.frase + ": " + r.detalhe;
}
} // namespace

void Inicializa() {}
void Finaliza() { fio::para(); }

} // namespace Srv_Vmk00461
