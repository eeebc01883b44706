#include "client/NumeroLocal.h"

#include "platform/core/Win1252.h"

#include <QLocale>
#include <cmath>

namespace Cli_Vmk00461 {

char separadorDecimal() {
    const std::string s = zel::toWin1252(QLocale::system().decimalPoint());
    return s.empty() ? '.' : s.front();
}

bool ehNumero(const std::string& texto) {
    QLocale local = QLocale::system();
    local.setNumberOptions(QLocale::RejectGroupSeparator);
    const QString t = zel::toQString(texto);
    // The locale's parser accepts "inf" and "nan"; the platform does not.
    for (QChar c : t)
        if (c.isLetter() && c.toLower() != QLatin1Char('e'))
            return false;
    bool ok = false;
    const double v = local.toDouble(t, &ok);
    return ok && std::isfinite(v);
}

} // namespace Cli_Vmk00461
