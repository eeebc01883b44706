#pragma once
// The data module's work, run on the data thread (FioDados_p.h).

#include "server/ConsultaDados.h"

#include <exception>
#include <memory>

namespace zel { class CallBound; }

namespace Srv_Vmk00461 {
namespace fio {
// The bound of the call the thread runs now, ended by para().
void marcaEmCurso(std::shared_ptr<zel::CallBound> b);
}
namespace interno {

// How long after the deadline the GUI side stops waiting whatever the
// driver does.
constexpr int kMargemMs = 1500;

// The lookups on the data module's session, connected first with the
// string handed in (a new session when it differs from the open one's).
ResultadoConsulta lista(const QString& stCdFilial, const std::string& conexao);
ResultadoConsulta comandaCartao(const QString& stCdCartaoMifare, const std::string& conexao);
// Opens the session; its failure is kept for the next call to tell.
void preconecta(const std::string& conexao);
// A call's outcome when its deadline (prazo, in ms) passed.
ResultadoConsulta semResposta(bool daLista, int prazo);
int prazoMs(const std::string& conexao);
// A failure of a call on the data thread: SemResposta when the server did
// not answer in time (tempo, or the call's deadline passed), frase then
// saying so.
ResultadoConsulta falha(const std::string& frase, const std::string& detalhe, bool tempo);
bool semTempo(const std::exception& e);

} // namespace interno
} // namespace Srv_Vmk00461
