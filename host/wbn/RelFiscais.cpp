#include "host/wbn/Rotinas.h"

#include "host/dll/Mensagem.h"
#include "host/dll/Trad.h"
#include "host/wbn/Rotinas_p.h"

namespace Pkg_Wbn00738 {

void RelFiscaisPadrao() {
    // A copy: the menu may register another while it runs.
    if (const std::function<void()> menu = menuFiscalRegistrado()) {
        menu();
        return;
    }
    dll::Mensagem(dll::TextoTraduzido("RelFiscais", "Nenhum menu fiscal disponível."), "", "N", "N",
                  dll::tmAviso, "", "", 0, nullptr);
}

} // namespace Pkg_Wbn00738
