// Every dialog of the host libraries opens borderless and modal over the
// window in front, centred on it.

#include "ModalTeste.h"

#include "host/dll/Mensagem.h"
#include "host/wbn/Rotinas.h"
#include "platform/cds/TClientDataSet.h"

#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Opens the dialogs through their public functions from inside the event loop of a modal base
// window, and notes their properties while they are still open. The calls block, so what is to
// happen inside a dialog is arranged before it is opened, and the results are checked after both
// loops have ended. The list dialog gets a one-row dataset that is filled on first use.
zel::TClientDataSet& lista() {
    static zel::TClientDataSet cds("cdsLista");
    if (!cds.Active()) {
        zel::FieldDef f;
        f.name = "DSCOMANDA";
        f.type = zel::FieldType::String;
        f.size = 1;
        f.varying = true;
        f.width = 10;
        zel::DataPacketBuilder b({f});
        b.addRow();
        b.setBytes(0, "0042");
        cds.SetData(b.finish());
    }
    return cds;
}

} // namespace

TEST(janelas, each_dialog_opens_modal_and_borderless_centred_over_the_window_in_front) {
    struct Caso { const char* nome; std::function<void()> abre; };
    const Caso casos[] = {
        {"frmMensagem", [] { dll::Mensagem("x", "", "N", "N", dll::tmErro, "", "002", 0, nullptr); }},
        {"frmPesquisa", [] { Pkg_Wbn00738::Pesquisa(&lista(), 0, "N", 0, 0, 0, 0, 0); }},
        {"frmTecladoAlfa", [] { Pkg_Wbn00738::TecladoAlfaNumerico("", false, 0, 0); }},
    };
    for (const auto& c : casos) {
        // The base stands at the screen's centre, so that keeping a large
        // dialog on the screen does not move it off the base's centre.
        QDialog base;
        QRect g(0, 0, 271, 375);
        g.moveCenter(QGuiApplication::primaryScreen()->availableGeometry().center());
        base.setGeometry(g);
        // The defaults fail the checks below if the dialog never opened: an empty name matches no
        // case.
        QString nome;
        QWidget* pai = nullptr;
        bool modal = false, semBorda = false;
        QPoint centro, centroBase;
        quandoModal([&](QWidget*) {
            quandoModal([&](QWidget* w) {
                nome = w->objectName();
                pai = w->parentWidget();
                modal = w->isModal();
                semBorda = w->windowFlags() & Qt::FramelessWindowHint;
                centro = w->frameGeometry().center();
                centroBase = base.frameGeometry().center();
                // Escape lets the blocking call return; rejecting the base then ends its own exec.
                QTest::keyClick(w, Qt::Key_Escape);
                base.reject();
            }, &base);
            c.abre();
        });
        base.exec();
        EXPECT_EQ(nome, c.nome);
        EXPECT_EQ(pai, &base) << c.nome;
        EXPECT_TRUE(modal) << c.nome;
        EXPECT_TRUE(semBorda) << c.nome;
        // Halving odd and even sizes can shift the centre by a pixel on each axis, so a sum of 2
        // is allowed.
        EXPECT_LE((centro - centroBase).manhattanLength(), 2) << c.nome;
    }
}
