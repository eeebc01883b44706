// The module's load and unload hooks: the units' start-up in the order of
// the unit table, their shut-down in reverse. And the entry for C hosts.

#include "Pkg_Vmk00461.h"

#include "client/Cli_Vmk00461.h"
#include "server/Srv_Vmk00461.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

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

std::string texto(const char* c) { return c ? std::string(c) : std::string(); }

} // namespace

extern "C" PKG_VMK00461_EXPORT int TecladoNumericoC(char* stRetorno, size_t tamRetorno,
                                                    const char* stCabecalho, const char* stTitulo,
                                                    const char* stMsgVazio, int inTamanho,
                                                    int boPonto, int boVirgula, int boMascarado,
                                                    const char* stInfo, int boReserva) {
    if (!stRetorno || tamRetorno == 0)
        return -1;
    stRetorno[0] = '\0';
    try {
        std::string valor;
        const bool confirmado = Cli_Vmk00461::TecladoNumerico(
            valor, texto(stCabecalho), texto(stTitulo), texto(stMsgVazio), inTamanho, boPonto != 0,
            boVirgula != 0, boMascarado != 0, texto(stInfo), boReserva != 0);
        if (valor.size() >= tamRetorno)
            return -1;
        std::memcpy(stRetorno, valor.data(), valor.size());
        stRetorno[valor.size()] = '\0';
        return confirmado ? 1 : 0;
    } catch (const std::exception& e) {
        // Only what the keypad could not show itself, such as memory running out.
        std::fprintf(stderr, "Pkg_Vmk00461: TecladoNumericoC: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Pkg_Vmk00461: TecladoNumericoC: unknown error\n");
    }
    return 0;
}
