// Keystrokes and the on-screen keys: what the operator types changes the
// display and, by entry mode, the hidden value or the telephone digits.
// Input that does not fit is dropped without a word.

#include "client/Cli_Vmk00461.h"
#include "client/NumeroLocal.h"
#include "client/TLabel.h"
#include "client/TfrmTecladoGenerico_p.h"

#include "host/dll/Trad.h"
#include "host/dll/TBlendedBitBtn.h"
#include "host/dll/Textos.h"
#include "host/wbn/Rotinas.h"

namespace Cli_Vmk00461 {

void TfrmTecladoGenerico::FormKeyDown(QObject*, Word& Key, TShiftState Shift) {
    const bool soAlt = Shift == ssAlt;
    if (Key == 'T' && soAlt && !sbtSenha->isHidden())
        sbtSenhaClick(sbtSenha);
    if (Key == VK_RETURN)
        sbtEnterClick(sbtEnter);
    if (Key == VK_BACK)
        sbtCorrigirClick(sbtCorrigir);
    if (Key == VK_F4 && soAlt)
        Key = 0;
    if (Key == VK_ESCAPE)
        sbtSairClick(sbtSair);
    if (Key == 'C' && soAlt)
        spbPesqConsClick(spbPesqCons);
    if (Key == VK_F1 && d->estacao.boUtilizaImpFis) {
        if (!Pkg_Wbn00738::RelFiscais)
            throw zel::Exception(dll::TextoTraduzido("TfrmTecladoGenerico", "Não há menu fiscal registrado."));
        Pkg_Wbn00738::RelFiscais();
    }
}

void TfrmTecladoGenerico::FormKeyPress(QObject*, char& Key) {
    d->altera([&](EntradaTeclado& e) { Key = e.digita(Key, separadorDecimal()); });
}

void TfrmTecladoGenerico::sbt1Click(QObject* Sender) {
    auto* botao = qobject_cast<dll::TBlendedBitBtn*>(Sender);
    if (!botao)
        return;
    char key = char(botao->Tag());
    FormKeyPress(Sender, key);
}

void TfrmTecladoGenerico::sbtVirgulaClick(QObject*) {
    d->altera([](EntradaTeclado& e) { e.separador(separadorDecimal()); });
}

void TfrmTecladoGenerico::sbtPontoClick(QObject*) {
    d->altera([](EntradaTeclado& e) { e.separador(separadorDecimal()); });
}

void TfrmTecladoGenerico::sbtCorrigirClick(QObject*) {
    d->altera([](EntradaTeclado& e) { e.apaga(); });
}

void TfrmTecladoGenerico::sbtSenhaClick(QObject*) {
    if (!Pkg_Wbn00738::TecladoAlfaNumerico)
        throw zel::Exception(
            dll::TextoTraduzido("TfrmTecladoGenerico", "Não há teclado alfanumérico registrado."));
    // In masked entry the keyboard edits the hidden value itself (and shows
    // it masked): the display's asterisks stand for it, they are not it.
    const bool mascarado = d->modo.mascarado;
    const std::string dado = mascarado ? d->entrada->oculto() : d->display();
    const std::string texto = Pkg_Wbn00738::TecladoAlfaNumerico(dado, mascarado, 0, 0);
    d->altera([&](EntradaTeclado& e) { e.alfanumerico(texto); });
}

} // namespace Cli_Vmk00461
