// The comanda and consumer search: the open comandas of the station's
// branch, picked from the sibling package's list into the display.

#include "client/TfrmTecladoGenerico_p.h"

#include "host/dll/Trad.h"
#include "host/dll/Mensagem.h"
#include "host/wbn/Rotinas.h"
#include "platform/cds/TClientDataSet.h"
#include "platform/core/Win1252.h"
#include "platform/db/TADOConnection.h"
#include "server/Srv_Vmk00461.h"

namespace Cli_Vmk00461 {

void TfrmTecladoGenerico::spbPesqConsClick(QObject*) {
    using namespace Srv_Vmk00461;
    try {
        d->moduloDeDados().adcTecladoGenerico->SetConnected(true);
    } catch (const zel::EAbort&) {
        throw;
    } catch (const std::exception& e) {
        throw zel::Exception(dll::TextoTraduzido("TfrmTecladoGenerico",
                                                 "Não foi possível conectar ao banco de dados para pesquisar as comandas") +
                             ": " + e.what());
    }
    const std::string contexto = d->estacao.stCdFilial + " - " + d->estacao.stCdCaixa + " - 1";
    const zel::OleVariant lista = getConsComan(zel::paraQString(d->estacao.stCdFilial));
    const zel::OleVariant pacote = dll::MensagemMetodo(lista, true, 0, "getConsComan",
                                                       "Cli_Hqz00915", contexto, d->estacao.stIdEsquema);
    cdsConsComan->SetData(pacote);
    if (!Pkg_Wbn00738::Pesquisa)
        throw zel::Exception(dll::TextoTraduzido("TfrmTecladoGenerico", "Não há lista de pesquisa registrada."));
    if (Pkg_Wbn00738::Pesquisa(cdsConsComan, 0, "N", d->estacao.inCor[0], d->estacao.inCor[1], d->estacao.inCor[2],
                               d->estacao.inCor[4],
                               0))
        d->altera([&](EntradaTeclado& e) {
            e.defineDisplay(cdsConsComan->FieldByName("DSCOMANDA").AsString());
        });
    else
        d->altera([](EntradaTeclado& e) { e.defineDisplay(std::string()); });
}

} // namespace Cli_Vmk00461
