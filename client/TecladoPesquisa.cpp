// The comanda and consumer search: the open comandas of the station's
// branch, picked from the sibling package's list into the display.

#include "client/TfrmTecladoGenerico.h"

#include "host/dll/Trad.h"
#include "host/dll/Mensagem.h"
#include "host/wbn/Rotinas.h"
#include "platform/cds/TClientDataSet.h"
#include "platform/core/Win1252.h"
#include "platform/db/TADOConnection.h"
#include "server/Srv_Vmk00461.h"

namespace Cli_Vmk00461 {

// The display changes only in the last step, so a failed connection, query or unregistered list
// leaves what was typed in place. Errors thrown here reach despacha, which shows them and keeps
// the dialog open.
void TfrmTecladoGenerico::spbPesqConsClick(QObject*) {
    using namespace Srv_Vmk00461;
    try {
        moduloDeDados().adcTecladoGenerico->SetConnected(true);
    } catch (const zel::EAbort&) {
        // An abort passes on unwrapped because despacha ends it silently; the handler below would
        // turn it into a visible message.
        throw;
    } catch (const std::exception& e) {
        throw zel::Exception(dll::TextoTraduzido("TfrmTecladoGenerico",
                                                 "Não foi possível conectar ao banco de dados para pesquisar as comandas") +
                             ": " + e.what());
    }
    // Branch 01 and register 02 give "01 - 02 - 1".
    const std::string contexto = f_.stCdFilial + " - " + f_.stCdCaixa + " - 1";
    const zel::OleVariant lista = getConsComan(zel::paraQString(f_.stCdFilial));
    const zel::OleVariant pacote = dll::MensagemMetodo(lista, true, 0, "getConsComan",
                                                       "Cli_Hqz00915", contexto, f_.stIdEsquema);
    cdsConsComan->SetData(pacote);
    if (!Pkg_Wbn00738::Pesquisa)
        throw zel::Exception(dll::TextoTraduzido("TfrmTecladoGenerico", "Não há lista de pesquisa registrada."));
    // A false result empties the display, including anything typed before the search. New text set
    // here also clears boMifare through defineDisplay, so confirming does not look it up as a
    // card.
    if (Pkg_Wbn00738::Pesquisa(cdsConsComan, 0, "N", f_.inCor1, f_.inCor2, f_.inCor3, f_.inCor5,
                               0))
        defineDisplay(cdsConsComan->FieldByName("DSCOMANDA").AsString());
    else
        defineDisplay(std::string());
}

} // namespace Cli_Vmk00461
