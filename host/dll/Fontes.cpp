#include "host/dll/Fontes.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>

#include <atomic>
#include <cstdio>

namespace dll {

void AvisaSemFontes() {
    static std::atomic<bool> visto{false};
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || visto.exchange(true))
        return;
    // With no font at all Qt still lists its generic families (Sans Serif,
    // Serif, Monospace), but what they resolve to draws no digit.
    QFont teclas(QStringLiteral("Arial"));
    teclas.setStyleHint(QFont::SansSerif);
    if (QFontMetrics(teclas).inFont(QChar(u'0')))
        return;
    std::fputs("teclado: nenhuma fonte encontrada pelo fontconfig: os textos das teclas sair\xC3\xA3o "
               "como caixas vazias (instale uma fonte, por exemplo o pacote fonts-dejavu-core)\n",
               stderr);
    std::fflush(stderr);
}

} // namespace dll
