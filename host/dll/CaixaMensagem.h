#pragma once
// The message box that Mensagem shows by default: modal, borderless, sized
// for a finger, over the window in front. Its look follows the message's kind;
// one OK button, and "Detalhes" when the message carries a technical cause;
// Enter or Esc close it.

#include "zeldll_export.h"
#include "host/dll/Mensagem.h"
#include "host/dll/TRotulo.h"

#include <QColor>
#include <QDialog>

class QScrollArea;


namespace dll {

class TBlendedBitBtn;


class ZELDLL_EXPORT CaixaMensagem : public QDialog {
    Q_OBJECT
public:
    explicit CaixaMensagem(const MensagemInfo& info, QWidget* parent = nullptr);

    // Shows info modally over the window in front and returns when the
    // operator has closed it. Without a widget application (a host that runs
    // none, or a call from another thread) the text goes to standard error.
    static void Mostra(const MensagemInfo& info);

    // The colours of this box's look, one for each kind: its accent (title
    // band, border, button) and its background.
    QColor corDestaque() const { return destaque_; }
    QColor corFundo() const { return fundo_; }

    TRotulo* lblTitulo;
    TRotulo* lblIcone;
    TRotulo* lblMensagem;
    TBlendedBitBtn* btnOk;
    // With a detail only: the button that shows it and the detail itself.
    TBlendedBitBtn* btnDetalhes = nullptr;
    TRotulo* lblDetalhe = nullptr;

    // Under Wayland the window closes once its last frame is answered
    // (dll::AdiaFechamento).
    void done(int resultado) override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void criaControles(const MensagemInfo& info);
    void defineCores(const QColor& destaque);
    void criaDetalhe(const std::string& detalhe);
    void criaCabeca(QChar simbolo, const QString& titulo);
    void criaTexto(const std::string& texto);
    void criaBotao();
    QWidget* areaDoTexto(); // the text, or a scroll area holding it
    void montaCorpo(QWidget* areaTexto);
    void ligaEventos(const MensagemInfo& info);

    void ajustaRolagem();

    QWidget* conteudo_ = nullptr;     // the text and the detail, in rolagem_
    QScrollArea* rolagem_ = nullptr;
    int alturaMaxima_ = 0;
    int larguraTexto_ = 0;
    QColor destaque_;
    QColor fundo_;
    QColor texto_;
};

} // namespace dll
