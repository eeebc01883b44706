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
    // A failure's technical cause, out of the first view; empty for a
    // message that says all. operacao names what was being done.
    std::string detalhe;
    std::string operacao;
};

ZELDLL_EXPORT void Mensagem(const std::string& texto, const std::string& titulo,
                         const std::string& opcao1, const std::string& opcao2,
                         TTipoMsg tipo, const std::string& complemento,
                         const std::string& idEsquema, int tempo,
                         zel::TClientDataSet* dataset);

// A failure of the module's own, its sentence and its technical cause apart:
// texto (what could not be done, what to do next) is shown, detalhe sits
// behind the box's "Detalhes" button, and both go to the system journal with
// the station's branch and register and the operation, once. Every other
// argument is as Mensagem's.
ZELDLL_EXPORT void Mensagem(const std::string& texto, const std::string& detalhe,
                            const std::string& operacao, TTipoMsg tipo,
                            const std::string& idEsquema);
// The same for an error caught: its text and its detail.
ZELDLL_EXPORT void Mensagem(const zel::Exception& erro, const std::string& operacao,
                            TTipoMsg tipo, const std::string& idEsquema);

// Writes a failure to the system journal: MESSAGE (the text and the detail),
// PRIORITY, ZEL_FILIAL and ZEL_CAIXA (the station's branch and register, from
// its parameter file), ZEL_OPERACAO, ZEL_ERRO (the detail), in UTF-8; when
// the journal cannot be reached, one line on standard error instead.
// Mensagem calls it for every message with a detail.
ZELDLL_EXPORT void RegistraFalha(const MensagemInfo& info);

// Takes the result of a data-module call. A packet passes through unchanged;
// an error text is shown whole (kind 3, the scheme passed), the call and its
// context as its detail, and the operation ends with the silent abort.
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
