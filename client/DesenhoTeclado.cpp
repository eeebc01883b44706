// The keypad's design: the window, its controls in creation order (the later
// one lies above), the message table and the two client datasets. One row
// of the design, one call.

#include "client/GlifosTeclado.h"
#include "client/TLabel.h"
#include "client/TShape.h"
#include "client/TfrmTecladoGenerico_p.h"

#include "host/dll/Acessivel.h"
#include "host/dll/TBlendedBitBtn.h"
#include "host/dll/TMessages.h"
#include "host/dll/Trad.h"
#include "platform/cds/TClientDataSet.h"
#include "platform/core/Win1252.h"

#include <QFont>

namespace Cli_Vmk00461 {
namespace {

// Several controls share these colours: the orange outlines Shape1 and fills spbPesqCons, and the
// grey is both the face of the plain keys and the text colour of lblInfo and lblCodTela. A change
// here moves them all, but not the glyph backgrounds, which GlifosTeclado.cpp sets on its own.
const QColor kLaranja(0xCC, 0x5B, 0x2C);
const QColor kVerde(0x22, 0xDD, 0x64);
const QColor kVermelho(0xEE, 0x3E, 0x11);
const QColor kCinza(0x80, 0x80, 0x80);

// Catalogued texts are UTF-8 in the source. The design's texts stay as
// written (Trad puts them in the operator's language at creation); the
// message table keeps its texts as written too, for the checks that compare
// with them, and each is translated where it is shown.
QString catalogado(const char* utf8) { return QString::fromUtf8(utf8); }
std::string linha(const char* chave, const char* utf8) {
    return std::string(chave) + "|" + zel::utf8ToWin1252(utf8);
}
// The pick list shows the labels as they are: they go in the operator's
// language here.
std::string rotuloCampo(const char* utf8) { return dll::TextoTraduzido("TfrmTecladoGenerico", utf8); }

// Sizes are in pixels, not points, because the controls have fixed pixel boxes: the text keeps its
// proportion to them whatever the screen's dots per inch. The style hint makes Qt look for another
// sans-serif face where the named family is not installed.
QFont fonte(const char* familia, int pixels, bool negrito) {
    QFont f(QString::fromLatin1(familia));
    f.setPixelSize(pixels);
    f.setBold(negrito);
    f.setStyleHint(QFont::SansSerif);
    return f;
}

TLabel* rotulo(QWidget* pai, const char* nome, int x, int y, int w, int h, const char* texto,
               const QFont& f, const QColor& cor, Qt::Alignment alinhamento, bool autoSize) {
    auto* l = new TLabel(pai);
    l->setObjectName(QString::fromLatin1(nome));
    l->setGeometry(x, y, w, h);
    l->setFont(f);
    l->setFontColor(cor);
    l->setAlignment(alinhamento | Qt::AlignTop);
    l->setCaption(texto);
    // Switched on last: until then setCaption leaves the geometry alone, so the one fit to the
    // text is made with the final font, caption and alignment. A fit made before the alignment is
    // known could lose the right edge of a right-aligned label.
    l->setAutoSize(autoSize);
    return l;
}

dll::TBlendedBitBtn* botao(QWidget* pai, const char* nome, int x, int y, int w, int h,
                           const QColor& face) {
    auto* b = new dll::TBlendedBitBtn(pai);
    b->setObjectName(QString::fromLatin1(nome));
    b->setGeometry(x, y, w, h);
    b->setColor(face);
    b->setFontColor(Qt::white);
    // Neither a click nor Tab moves the keyboard focus to a key, so pressing one with the mouse
    // does not take the focus away from the dialog.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// A key with the key look: grey face, its text in Arial 24, white.
dll::TBlendedBitBtn* tecla(QWidget* pai, const char* nome, int x, int y, const char* texto,
                           int tag) {
    auto* b = botao(pai, nome, x, y, 70, 46, kCinza);
    b->setFont(fonte("Arial", 24, false));
    b->setText(QString::fromLatin1(texto));
    // For the digits the tag is the character code of the key's text, "0" to "9" as 48 to 57, so
    // "7" carries 55. The point and the comma carry 0, which is no digit's code.
    b->setTag(tag);
    return b;
}

dll::TBlendedBitBtn* teclaGlifo(QWidget* pai, const char* nome, int x, int y,
                                const QColor& face, Glifo g) {
    // The 34-pixel glyph leaves 36 pixels of the key's width and 12 of its height to the face. The
    // disabled state needs a picture of its own because the glyphs are opaque and bring their
    // background with them.
    auto* b = botao(pai, nome, x, y, 70, 46, face);
    b->setGlyph(glifo(g, false));
    b->setGlyphDisabled(glifo(g, true));
    return b;
}

} // namespace

void TfrmTecladoGenericoPrivado::criaComponentes() {
    TfrmTecladoGenerico* const f = q;
    f->setObjectName(QStringLiteral("frmTecladoGenerico"));
    f->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    f->setFixedSize(271, 375);
    f->setAutoFillBackground(true);
    QPalette pal = f->palette();
    pal.setColor(QPalette::Window, Qt::black);
    f->setPalette(pal);
    QFont padrao(QStringLiteral("MS Sans Serif"));
    padrao.setPixelSize(11);
    f->setFont(padrao);
    f->setFocusPolicy(Qt::StrongFocus);

    f->Shape1 = new TShape(f);
    f->Shape1->setObjectName(QStringLiteral("Shape1"));
    f->Shape1->setGeometry(0, 0, 271, 375);
    f->Shape1->setBrushColor(Qt::white);
    f->Shape1->setPen(kLaranja, 2);

    f->lblTitulo = rotulo(f, "lblTitulo", 10, 40, 172, 16, "Informe o n\xFAmero da mesa",
                       fonte("Arial", 13, true), Qt::black, Qt::AlignLeft, true);
    f->lblInfo = rotulo(f, "lblInfo", 13, 62, 249, 28, "", fonte("Arial", 13, true), kCinza,
                        Qt::AlignLeft, false);
    // What was typed last stays in sight when the value outgrows the display.
    f->lblInfo->setMostraFim(true);
    // Right-aligned and sized to its text, keeping its right edge at 264.
    f->lblCodTela = rotulo(f, "lblCodTela", 264 - 138, 358, 138, 14,
                        "F1 - Menu Fiscal - Vmk00461", fonte("Arial", 11, false), kCinza,
                        Qt::AlignRight, true);

    f->spbPesqCons = botao(f, "spbPesqCons", 192, 37, 75, 58, kLaranja);
    f->spbPesqCons->setFont(fonte("Tahoma", 11, true));
    f->spbPesqCons->setText(QStringLiteral("Alt + C"));
    f->spbPesqCons->setGlyph(glifo(Glifo::Lupa, false));
    f->spbPesqCons->setGlyphDisabled(glifo(Glifo::Lupa, true));
    f->spbPesqCons->setGlyphLayout(dll::TBlendedBitBtn::GlyphLayout::Top);
    f->spbPesqCons->setMargin(5);
    f->spbPesqCons->setSpacing(0);
    f->spbPesqCons->setHint(catalogado(QT_TRANSLATE_NOOP("TfrmTecladoGenerico", "Pesquisar comanda / consumidor")));

    f->lblCabec = rotulo(f, "lblCabec", 4, 8, 263, 25, "Informe o n\xFAmero da mesa",
                      fonte("Arial", 16, true), Qt::black, Qt::AlignHCenter, false);

    f->sbtPonto = tecla(f, "sbtPonto", 93, 304, ".", 0);
    f->sbt1 = tecla(f, "sbt1", 18, 104, "1", 49);
    f->sbt2 = tecla(f, "sbt2", 93, 104, "2", 50);
    f->sbt3 = tecla(f, "sbt3", 168, 104, "3", 51);
    f->sbt6 = tecla(f, "sbt6", 168, 154, "6", 54);
    f->sbt5 = tecla(f, "sbt5", 93, 154, "5", 53);
    f->sbt4 = tecla(f, "sbt4", 18, 154, "4", 52);
    f->sbt7 = tecla(f, "sbt7", 18, 204, "7", 55);
    f->sbt8 = tecla(f, "sbt8", 93, 204, "8", 56);
    f->sbtVirgula = tecla(f, "sbtVirgula", 93, 254, ",", 0);
    f->sbtCorrigir = teclaGlifo(f, "sbtCorrigir", 168, 254, kCinza, Glifo::Corrigir);
    f->sbtEnter = teclaGlifo(f, "sbtEnter", 168, 304, kVerde, Glifo::Confirma);
    f->sbtSenha = teclaGlifo(f, "sbtSenha", 93, 304, kCinza, Glifo::Teclado);
    f->sbt0 = tecla(f, "sbt0", 18, 254, "0", 48);
    f->sbtSair = teclaGlifo(f, "sbtSair", 18, 304, kVermelho, Glifo::Sair);
    f->sbt9 = tecla(f, "sbt9", 168, 204, "9", 57);

    // What a screen reader says for the keys that show a glyph or a sign,
    // and for the display.
    f->sbtPonto->setAccessibleName(catalogado(QT_TRANSLATE_NOOP("TfrmTecladoGenerico", "Ponto")));
    f->sbtVirgula->setAccessibleName(catalogado(QT_TRANSLATE_NOOP("TfrmTecladoGenerico", "Vírgula")));
    f->sbtCorrigir->setAccessibleName(catalogado(QT_TRANSLATE_NOOP("TfrmTecladoGenerico", "Corrigir")));
    f->sbtEnter->setAccessibleName(catalogado(QT_TRANSLATE_NOOP("TfrmTecladoGenerico", "Confirmar")));
    f->sbtSenha->setAccessibleName(
        catalogado(QT_TRANSLATE_NOOP("TfrmTecladoGenerico", "Teclado alfanumérico")));
    f->sbtSair->setAccessibleName(catalogado(QT_TRANSLATE_NOOP("TfrmTecladoGenerico", "Cancelar")));
    f->spbPesqCons->setAccessibleName(f->spbPesqCons->Hint());
    dll::TornaDisplay(f->lblInfo, catalogado(QT_TRANSLATE_NOOP("TfrmTecladoGenerico", "Valor digitado")));

    f->msgPadrao = new dll::TMessages(f);
    f->msgPadrao->setObjectName(QStringLiteral("msgPadrao"));
    f->msgPadrao->Messages = {
        linha("VALOR_INVALIDO", QT_TRANSLATE_NOOP("TfrmTecladoGenerico", "Valor inválido.")),
        linha("Sair", QT_TRANSLATE_NOOP("TfrmTecladoGenerico", "Sair")),
        linha("Corrigir", QT_TRANSLATE_NOOP("TfrmTecladoGenerico", "Corrigir")),
        linha("Consum_Coman", QT_TRANSLATE_NOOP("TfrmTecladoGenerico", "Informe a comanda")),
        linha("NSU_N_INF", QT_TRANSLATE_NOOP("TfrmTecladoGenerico", "Código NSU deve ser informado.")),
        linha("Tel_Inv", QT_TRANSLATE_NOOP("TfrmTecladoGenerico", "Número de telefone inválido.")),
        linha("Tel_Inv_Cel", QT_TRANSLATE_NOOP("TfrmTecladoGenerico",
                                               "Número de telefone inválido. Formato esperado: (XX) 9 XXXX-XXXX.")),
        linha("Tel_Inv_DDD", QT_TRANSLATE_NOOP("TfrmTecladoGenerico",
                                               "DDD inválido. Informe um código de área válido no Brasil.")),
    };

    f->cdsParametrosZel = new zel::TClientDataSet("cdsParametrosZel");
    f->cdsConsComan = new zel::TClientDataSet("cdsConsComan");
    // The comanda list record: name, size, display label, width, visible.
    using zel::FieldType;
    const zel::FieldDecl kRegistro[] = {
        {"CDCLIENTE", FieldType::String, 21, "", 21, false},
        {"CDCONSUMIDOR", FieldType::String, 21, rotuloCampo(QT_TRANSLATE_NOOP("TfrmTecladoGenerico", "Código")), 21, true},
        {"NMCONSUMIDOR", FieldType::String, 50, rotuloCampo(QT_TRANSLATE_NOOP("TfrmTecladoGenerico", "Nome")), 25, true},
        {"CDIDCONSUMID", FieldType::String, 21, rotuloCampo(QT_TRANSLATE_NOOP("TfrmTecladoGenerico", "Crachá")), 21, true},
        {"CDEXCONSUMID", FieldType::String, 21, "", 21, false},
        {"NRCPFRESPCON", FieldType::String, 11, "CPF", 11, true},
        {"NRRGCONSUMID", FieldType::String, 20, rotuloCampo(QT_TRANSLATE_NOOP("TfrmTecladoGenerico", "Identidade")), 20, true},
        {"DSCOMANDA", FieldType::String, 50, rotuloCampo(QT_TRANSLATE_NOOP("TfrmTecladoGenerico", "Nr. Comanda")), 50, true},
        {"CDTIPOCONS", FieldType::String, 2, rotuloCampo(QT_TRANSLATE_NOOP("TfrmTecladoGenerico", "Tipo")), 2, true},
    };
    for (const auto& campo : kRegistro)
        f->cdsConsComan->AddPersistentField(campo);
}

} // namespace Cli_Vmk00461
