#pragma once
// Private to the package: the fiscal menu a host registered.

#include <functional>

namespace Pkg_Wbn00738 {

std::function<void()>& menuFiscalRegistrado();

} // namespace Pkg_Wbn00738
