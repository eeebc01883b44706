#pragma once
// The on-screen alphanumeric keyboard: letters, digits, space and backspace
// keys sized for a finger, a display line (masked on request), confirm and
// cancel; the physical keyboard works as well.

#include "pkg_wbn00738_export.h"
#include "host/dll/TRotulo.h"
#include "platform/core/Exception.h"

#include <QDialog>
#include <string>


namespace dll { class TBlendedBitBtn; }

namespace Pkg_Wbn00738 {

class PKG_WBN00738_EXPORT TfrmTecladoAlfa : public QDialog {
    Q_OBJECT
public:
    // stTexto (Windows-1252) is the text the operator starts from.
    TfrmTecladoAlfa(const std::string& stTexto, bool boMascarado, QWidget* parent = nullptr);

    // Shows the keyboard modally: the text typed when the operator confirms,
    // the starting text, byte for byte, when he cancels.
    std::string Executa();
    // The text as typed so far (Windows-1252).
    std::string Texto() const;

    dll::TRotulo* lblTexto;
    dll::TBlendedBitBtn* btnConfirma;
    dll::TBlendedBitBtn* btnCancela;

    // Under Wayland the window closes once its last frame is answered
    // (dll::AdiaFechamento).
    void done(int resultado) override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void criaControles();
    void ligaEventos();
    void Tecla(QChar c);
    void Apaga();
    void mostraTexto();

    std::string inicial_;
    QString texto_;
    bool mascarado_;
};

} // namespace Pkg_Wbn00738
