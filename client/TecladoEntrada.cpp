// Keystrokes and the on-screen keys: what the operator types changes the
// display and, by entry mode, the hidden value or the telephone digits.
// Input that does not fit is dropped without a word.

#include "client/Cli_Vmk00461.h"
#include "client/NumeroLocal.h"
#include "client/TLabel.h"
#include "client/TfrmTecladoGenerico.h"

#include "host/dll/Trad.h"
#include "host/dll/TBlendedBitBtn.h"
#include "host/dll/Textos.h"
#include "host/wbn/Rotinas.h"

namespace Cli_Vmk00461 {

namespace {

bool ehDigito(char c) { return c >= '0' && c <= '9'; }

// The length limit: a negative one sets no bound; a display already longer
// than a non-negative one takes no further digit.
bool noLimite(std::size_t tamanho, int limite) {
    return limite >= 0 && tamanho >= std::size_t(limite);
}

void tiraUltimo(std::string& s) {
    if (!s.empty())
        s.pop_back();
}

} // namespace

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
    if (Key == VK_F1 && f_.boUtilizaImpFis) {
        if (!Pkg_Wbn00738::RelFiscais)
            throw zel::Exception(dll::TextoTraduzido("TfrmTecladoGenerico", "Não há menu fiscal registrado."));
        Pkg_Wbn00738::RelFiscais();
    }
}

void TfrmTecladoGenerico::FormKeyPress(QObject*, char& Key) {
    const std::string& atual = display();
    if (ehDigito(Key)) {
        if (f_.boMascarado) {
            if (noLimite(atual.size(), f_.inTamanho)) {
                Key = 0;
                return;
            }
            f_.stValorOculto.push_back(Key);
            defineDisplay(atual + '*');
        } else if (f_.boTelefone) {
            if (noLimite(f_.stTelefone.size(), f_.inTamanho))
                return;
            f_.stTelefone.push_back(Key);
            defineDisplay(FormataTelefone(f_.stTelefone));
        } else {
            if (noLimite(atual.size(), f_.inTamanho)) {
                Key = 0;
                return;
            }
            defineDisplay(atual + Key);
        }
        return;
    }
    if (!sbtVirgula->isEnabled() && !sbtPonto->isEnabled())
        return;
    const auto u = static_cast<unsigned char>(Key);
    if (u == 8 || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == 199 || u == 231)
        return;
    // Every other character is a separator key.
    Key = separadorDecimal();
    if (atual.find(Key) != std::string::npos) {
        Key = 0;
        return;
    }
    defineDisplay(atual + Key);
}

void TfrmTecladoGenerico::sbt1Click(QObject* Sender) {
    auto* botao = qobject_cast<dll::TBlendedBitBtn*>(Sender);
    if (!botao)
        return;
    char key = char(botao->Tag());
    FormKeyPress(Sender, key);
}

void TfrmTecladoGenerico::sbtVirgulaClick(QObject*) {
    defineDisplay(display() + separadorDecimal());
}

void TfrmTecladoGenerico::sbtPontoClick(QObject*) {
    defineDisplay(display() + separadorDecimal());
}

void TfrmTecladoGenerico::sbtCorrigirClick(QObject*) {
    std::string texto = display();
    if (f_.boMascarado) {
        tiraUltimo(texto);
        tiraUltimo(f_.stValorOculto);
        defineDisplay(texto);
    } else if (f_.boTelefone) {
        tiraUltimo(f_.stTelefone);
        defineDisplay(FormataTelefone(f_.stTelefone));
    } else {
        tiraUltimo(texto);
        defineDisplay(texto);
    }
}

void TfrmTecladoGenerico::sbtSenhaClick(QObject*) {
    if (!Pkg_Wbn00738::TecladoAlfaNumerico)
        throw zel::Exception(
            dll::TextoTraduzido("TfrmTecladoGenerico", "Não há teclado alfanumérico registrado."));
    // In masked entry the keyboard edits the hidden value itself (and shows
    // it masked): the display's asterisks stand for it, they are not it.
    const std::string dado = f_.boMascarado ? f_.stValorOculto : display();
    f_.stValorOculto = Pkg_Wbn00738::TecladoAlfaNumerico(dado, f_.boMascarado, 0, 0);
    if (lblCabec->Caption() == "C\xF3" "digo NSU" && f_.inTamanho >= 0 &&
        f_.stValorOculto.size() > std::size_t(f_.inTamanho))
        f_.stValorOculto.resize(std::size_t(f_.inTamanho));
    if (f_.boMascarado)
        defineDisplay(dll::Replicate("*", int(f_.stValorOculto.size())));
    else
        defineDisplay(f_.stValorOculto);
}

} // namespace Cli_Vmk00461
