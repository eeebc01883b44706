// The comanda and consumer search: the open comandas of the station's
// branch, fetched on the data path's thread (ConsultaTeclado.cpp) and
// picked from the sibling package's list into the display.

#include "client/TfrmTecladoGenerico_p.h"

#include "host/dll/Trad.h"
#include "host/dll/Mensagem.h"
#include "host/wbn/Rotinas.h"
#include "platform/cds/TClientDataSet.h"
#include "platform/core/Win1252.h"
#include "platform/cds/OleVariant.h"

namespace Cli_Vmk00461 {

void TfrmTecladoGenerico::spbPesqConsClick(QObject*) { d->pedeListaDeComandas(); }

void TfrmTecladoGenericoPrivado::mostraLista(const zel::OleVariant& resultado) {
    const auto& e = estacao;
    const std::string contexto = e.stCdFilial + " - " + e.stCdCaixa + " - 1";
    const zel::OleVariant pacote = dll::MensagemMetodo(resultado, true, 0, "getConsComan",
                                                       "Cli_Hqz00915", contexto, e.stIdEsquema);
    q->cdsConsComan->SetData(pacote);
    if (!Pkg_Wbn00738::Pesquisa)
        throw zel::Exception(dll::TextoTraduzido("TfrmTecladoGenerico", "Não há lista de pesquisa registrada."));
    auto* cds = q->cdsConsComan;
    if (Pkg_Wbn00738::Pesquisa(cds, 0, "N", e.inCor[0], e.inCor[1], e.inCor[2], e.inCor[4], 0))
        altera([&](EntradaTeclado& en) { en.defineDisplay(cds->FieldByName("DSCOMANDA").AsString()); });
    else
        altera([](EntradaTeclado& en) { en.defineDisplay(std::string()); });
}

} // namespace Cli_Vmk00461
