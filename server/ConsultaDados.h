#pragma once
// The comanda data module's calls for the dialog: each one runs on the data
// path's own thread, on the session that thread opens and owns, and hands
// its result back to the calling (GUI) thread through its event loop, so
// that a server that stops answering never freezes the host's interface.

#include "platform/cds/DataPacket.h"

#include <QString>
#include <functional>
#include <memory>
#include <string>

namespace Srv_Vmk00461 {
// What a call of the data thread ended in.
enum class FimConsulta { Ok, Falha, SemResposta, Abandonada };
struct ResultadoConsulta {
    FimConsulta fim = FimConsulta::Falha;
    zel::DataPacket lista;      // the comanda list (pedeLista), when Ok
    std::string comanda;        // the card's comanda (pedeComandaCartao), when Ok ("" = none)
    std::string frase;          // for the operator, Windows-1252, translated: what could not
                                // be done and, for SemResposta, "o servidor não respondeu em N s"
    std::string detalhe;        // the technical detail (driver text, no secret), may be empty
};
// A call in flight, owned by the GUI side (the dialog). Destroying it, or abandona(),
// abandons the call: the data thread ends it as the engine allows (PQcancel / closing the
// session for PostgreSQL, its own busy handler for SQLite, SQLCancel for ODBC) and drops
// its result; the callback is then never run. abandona() returns at once.
class ConsultaPendente {
public:
    virtual ~ConsultaPendente();
    virtual void abandona() = 0;
};
using AoConcluir = std::function<void(const ResultadoConsulta&)>; // run on the GUI thread,
                                                                  // from the event loop
// The connection string is fetched by the caller on the GUI thread (GetStringConexZel,
// as adcTecladoGenericoBeforeConnect does) and handed in; the data thread reconnects when
// it differs from its session's. Each call is bounded by the deadline the string sets:
// (hosts x Connect Timeout) + Command Timeout; past it the result is SemResposta. The GUI
// side may also stop waiting at that deadline plus a margin.
std::unique_ptr<ConsultaPendente> pedeLista(const QString& stCdFilial, const std::string& conexao,
                                            AoConcluir aoConcluir);
std::unique_ptr<ConsultaPendente> pedeComandaCartao(const QString& stCdCartaoMifare,
                                                    const std::string& conexao, AoConcluir aoConcluir);
// Opens the data thread's session early (the comanda prompt opening); its failure is kept
// and shown only when a call needs the database.
void preconecta(const std::string& conexao);
// The deadline of a call for that connection string, in ms (for the GUI's own bound).
int prazoMs(const std::string& conexao);
}
