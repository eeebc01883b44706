#pragma once
// The host's message dialogs: Mensagem shows one message to the operator,
// MensagemMetodo checks the result of a data-module call.

#include "zeldll_export.h"
#include "platform/cds/OleVariant.h"
#include "platform/core/Exception.h"

#include <functional>
#include <string>

namespace zel { class TClientDataSet; }

namespace dll {

// The kind of a message; the module passes 2 (a warning the operator must
// acknowledge) and 3 (an error).
enum TTipoMsg : int {
    tmInformacao = 0,
    tmConfirmacao = 1,
    tmAviso = 2,
    tmErro = 3,
};

// One call of Mensagem, with its arguments as passed.
struct MensagemInfo {
    std::string texto;        // Windows-1252
    std::string titulo;
    std::string opcao1;       // "N"
    std::string opcao2;       // "N"
    TTipoMsg tipo = tmAviso;
    std::string complemento;
    std::string idEsquema;    // the station's message scheme, "002" or empty
    int tempo = 0;
    zel::TClientDataSet* dataset = nullptr;
};

ZELDLL_EXPORT void Mensagem(const std::string& texto, const std::string& titulo,
                         const std::string& opcao1, const std::string& opcao2,
                         TTipoMsg tipo, const std::string& complemento,
                         const std::string& idEsquema, int tempo,
                         zel::TClientDataSet* dataset);

// Takes the result of a data-module call. A packet passes through unchanged;
// an error text is shown (kind 3, the scheme passed) and the operation ends
// with the silent abort.
ZELDLL_EXPORT zel::OleVariant MensagemMetodo(const zel::OleVariant& resultado, bool boMostraErro,
                                          int inCodigo, const std::string& stMetodo,
                                          const std::string& stTela,
                                          const std::string& stContexto,
                                          const std::string& stIdEsquema);

// The presenter seam: what actually shows a message. The default is the
// modal message box; tests put a recorder here. Returns the previous one.
using ApresentadorMensagem = std::function<void(const MensagemInfo&)>;
ZELDLL_EXPORT ApresentadorMensagem DefineApresentadorMensagem(ApresentadorMensagem apresentador);

// An observer told of every message before it is shown (the demo host logs
// them); empty by default.
using ObservadorMensagem = std::function<void(const MensagemInfo&)>;
ZELDLL_EXPORT void DefineObservadorMensagem(ObservadorMensagem observador);

} // namespace dll
