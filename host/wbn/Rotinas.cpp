#include "host/wbn/Rotinas.h"

#include "host/wbn/Rotinas_p.h"

namespace Pkg_Wbn00738 {

// Set while this library is initialised, before any module linked to it
// runs its load hooks.
TPesquisa Pesquisa = PesquisaPadrao;
TRelFiscais RelFiscais = RelFiscaisPadrao;
TTecladoAlfaNumerico TecladoAlfaNumerico = TecladoAlfaNumericoPadrao;

std::function<void()>& menuFiscalRegistrado() {
    static std::function<void()> menu;
    return menu;
}

void RegistraMenuFiscal(std::function<void()> menu) {
    menuFiscalRegistrado() = std::move(menu);
}

} // namespace Pkg_Wbn00738
