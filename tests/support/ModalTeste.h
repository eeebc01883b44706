#pragma once
// Drives a modal dialog as the operator would: the action runs from the
// dialog's own modal loop, on the window that is modal at that moment. A
// dialog that fails to close is closed after a while and the test fails, so a
// broken key handler cannot hang the run.

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

inline void quandoModal(std::function<void(QWidget*)> acao, QWidget* abaixo = nullptr) {
    auto* espera = new QTimer;
    espera->setInterval(5);
    QElapsedTimer relogio;
    relogio.start();
    QPointer<QWidget> base(abaixo);
    QObject::connect(espera, &QTimer::timeout, [espera, acao, base, relogio] {
        QWidget* w = QApplication::activeModalWidget();
        if (w && w != base.data() && w->isVisible()) {
            espera->stop();
            espera->deleteLater();
            QPointer<QDialog> dialogo(qobject_cast<QDialog*>(w));
            acao(w);
            QTimer::singleShot(3000, [dialogo] {
                if (dialogo && dialogo->isVisible()) {
                    ADD_FAILURE() << "the dialog " << dialogo->objectName().toStdString()
                                  << " did not close";
                    dialogo->reject();
                }
            });
            return;
        }
        if (relogio.elapsed() > 5000) {
            espera->stop();
            espera->deleteLater();
            ADD_FAILURE() << "no modal dialog opened";
        }
    });
    espera->start();
}

// The child of w with that object name and type; fails the test when absent.
template <class T>
T* filho(QWidget* w, const char* nome) {
    T* c = w->findChild<T*>(QString::fromLatin1(nome));
    EXPECT_NE(c, nullptr) << "no child " << nome << " in " << w->objectName().toStdString();
    return c;
}
