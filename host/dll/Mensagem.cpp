#include "host/dll/Mensagem.h"

#include "host/dll/CaixaMensagem.h"
#include "host/dll/Trad.h"
#include "platform/cds/TClientDataSet.h"
#include "platform/core/Win1252.h"
#include "platform/os/Os.h"

#include <systemd/sd-journal.h>
#include <sys/stat.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <iterator>

namespace dll {
namespace {

// Built on first use: the module's load hooks may show a message before
// this library's own statics would otherwise be guaranteed constructed.
struct Servicos {
    ApresentadorMensagem apresentador = &CaixaMensagem::Mostra;
    ObservadorMensagem observador;
};

Servicos& servicos() {
    static Servicos s;
    return s;
}

void apresenta(const MensagemInfo& info) {
    // Copies: an observer or presenter may replace itself while it runs.
    if (const ObservadorMensagem observador = servicos().observador)
        observador(info);
    if (!info.detalhe.empty())
        RegistraFalha(info);
    const ApresentadorMensagem apresentador = servicos().apresentador;
    apresentador(info);
}

// The station's branch and register as its parameter file has them; empty
// when it cannot be read (the failure may be that very file).
struct Estacao {
    std::string filial, caixa;
};

Estacao estacao() {
    Estacao e;
    try {
        const std::string caminho = zel::ExtractShortPathName(zel::StationFolder() + "/PARAMETROSZEL.CDS");
        if (caminho.empty())
            return e;
        zel::TClientDataSet cds("cdsParametrosZel");
        cds.LoadFromFile(caminho, 1024 * 1024);
        e.filial = cds.FieldByName("CDFILIAL").AsString();
        e.caixa = cds.FieldByName("CDCAIXA").AsString();
    } catch (const std::exception&) {
    }
    return e;
}

// A journal field holds any bytes but a NUL; the text goes as UTF-8.
std::string campo(const char* nome, const std::string& win1252) {
    std::string valor = zel::win1252ToUtf8(win1252);
    valor.erase(std::remove(valor.begin(), valor.end(), '\0'), valor.end());
    return std::string(nome) + "=" + valor;
}

} // namespace

void RegistraFalha(const MensagemInfo& info) {
    const Estacao e = estacao();
    const std::string mensagem = campo("MESSAGE", info.texto + " [" + info.detalhe + "]");
    const std::string campos[] = {
        mensagem,
        std::string("PRIORITY=") + (info.tipo == tmErro ? "3" : "4"),
        "SYSLOG_IDENTIFIER=zel",
        campo("ZEL_FILIAL", e.filial),
        campo("ZEL_CAIXA", e.caixa),
        campo("ZEL_OPERACAO", info.operacao),
        campo("ZEL_ERRO", info.detalhe),
    };
    iovec vetor[std::size(campos)];
    for (std::size_t i = 0; i < std::size(campos); ++i)
        vetor[i] = {const_cast<char*>(campos[i].data()), campos[i].size()};
    // libsystemd reports success when there is no journal socket at all
    // (ENOENT): that case is looked at here.
    struct stat soquete{};
    if (stat("/run/systemd/journal/socket", &soquete) == 0 && S_ISSOCK(soquete.st_mode) &&
        sd_journal_sendv(vetor, int(std::size(campos))) >= 0)
        return;
    // No journal here (a container, a host without systemd): one line.
    std::string linha = campos[0].substr(std::strlen("MESSAGE="));
    for (char& c : linha)
        if (c == '\n' || c == '\r')
            c = ' ';
    std::fprintf(stderr, "zel: %s: %s (filial %s, caixa %s)\n", zel::win1252ToUtf8(info.operacao).c_str(),
                 linha.c_str(), zel::win1252ToUtf8(e.filial).c_str(), zel::win1252ToUtf8(e.caixa).c_str());
}

void Mensagem(const std::string& texto, const std::string& titulo, const std::string& opcao1,
              const std::string& opcao2, TTipoMsg tipo, const std::string& complemento,
              const std::string& idEsquema, int tempo, zel::TClientDataSet* dataset) {
    apresenta(MensagemInfo{texto, titulo, opcao1, opcao2, tipo, complemento, idEsquema, tempo, dataset, {}, {}});
}

void Mensagem(const std::string& texto, const std::string& detalhe, const std::string& operacao,
              TTipoMsg tipo, const std::string& idEsquema) {
    apresenta(MensagemInfo{texto, "", "N", "N", tipo, "", idEsquema, 0, nullptr, detalhe, operacao});
}

void Mensagem(const zel::Exception& erro, const std::string& operacao, TTipoMsg tipo,
              const std::string& idEsquema) {
    Mensagem(erro.what(), erro.detail(), operacao, tipo, idEsquema);
}

ApresentadorMensagem DefineApresentadorMensagem(ApresentadorMensagem apresentador) {
    ApresentadorMensagem anterior = std::move(servicos().apresentador);
    // An empty presenter puts the message box back.
    servicos().apresentador = apresentador ? std::move(apresentador)
                                           : ApresentadorMensagem(&CaixaMensagem::Mostra);
    return anterior;
}

void DefineObservadorMensagem(ObservadorMensagem observador) {
    servicos().observador = std::move(observador);
}

zel::OleVariant MensagemMetodo(const zel::OleVariant& resultado, bool boMostraErro, int /*inCodigo*/,
                               const std::string& stMetodo, const std::string& /*stTela*/,
                               const std::string& stContexto, const std::string& stIdEsquema) {
    if (!resultado.isText())
        return resultado;

    // The data module's error text is shown whole; the call and its context
    // are for whoever reads it to support: the details and the journal.
    std::string texto = resultado.AsString();
    if (texto.empty())
        texto = TextoTraduzido("Mensagem", "Erro sem descrição.");
    std::string detalhe = stMetodo;
    if (!stContexto.empty())
        detalhe += (detalhe.empty() ? "" : " ") + ("(" + stContexto + ")");
    if (boMostraErro)
        Mensagem(texto, detalhe, stMetodo, tmErro, stIdEsquema);
    zel::Abort();
}

} // namespace dll
