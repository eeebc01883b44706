#include "host/dll/Mensagem.h"

#include "host/dll/CaixaMensagem.h"
#include "host/dll/Trad.h"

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

} // namespace

void Mensagem(const std::string& texto, const std::string& titulo, const std::string& opcao1,
              const std::string& opcao2, TTipoMsg tipo, const std::string& complemento,
              const std::string& idEsquema, int tempo, zel::TClientDataSet* dataset) {
    const MensagemInfo info{texto, titulo, opcao1, opcao2, tipo, complemento, idEsquema, tempo, dataset};
    // Copies: an observer or presenter may replace itself while it runs.
    if (const ObservadorMensagem observador = servicos().observador)
        observador(info);
    const ApresentadorMensagem apresentador = servicos().apresentador;
    apresentador(info);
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

    // The data module's error text comes first and whole; the call and its
    // context follow on a line of their own, for whoever reads it to support.
    std::string texto = resultado.AsString();
    if (texto.empty())
        texto = TextoTraduzido("Mensagem", "Erro sem descrição.");
    if (!stMetodo.empty()) {
        texto += "\n" + stMetodo;
        if (!stContexto.empty())
            texto += " (" + stContexto + ")";
    }
    if (boMostraErro)
        Mensagem(texto, "", "N", "N", tmErro, "", stIdEsquema, 0, nullptr);
    zel::Abort();
}

} // namespace dll
