// The module's load and unload hooks: the units' start-up in the order of
// the unit table, their shut-down in reverse.

#include "client/Cli_Vmk00461.h"
#include "server/Srv_Vmk00461.h"

namespace {

struct TabelaDeUnidades {
    TabelaDeUnidades() {
        Srv_Vmk00461::Inicializa();
        Cli_Vmk00461::Inicializa();
    }
    ~TabelaDeUnidades() {
        Cli_Vmk00461::Finaliza();
        Srv_Vmk00461::Finaliza();
    }
};

// After the units' globals (priority 101), so that it is built after them
// and destroyed before them.
__attribute__((init_priority(200))) TabelaDeUnidades tabela;

} // namespace
