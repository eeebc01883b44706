/*
 * Runs the service's script through bash with desliga or liga, and keeps in parado_ whether the
 * service is down, which changes only after the script succeeded.
 */
#include "ServicoParado.h"

#include <gtest/gtest.h>

#include <cstdlib>

ServicoParado::ServicoParado(Servico servico) {
    const char* variavel = servico == Servico::PostgreSQL ? "ZEL_TEST_PG_SCRIPT" : "ZEL_PCSCD_SCRIPT";
    nome_ = servico == Servico::PostgreSQL ? "the PostgreSQL server" : "pcscd";
    const char* script = std::getenv(variavel);
    // script_ stays empty on this path, so a later roda fails the test instead of running a
    // command.
    if (!script || !*script) {
        ADD_FAILURE() << variavel << " is not set: run the tests through scripts/test, which starts "
                      << nome_ << " for them";
        return;
    }
    script_ = script;
}

ServicoParado::~ServicoParado() {
    if (parado_)
        religa();
}

bool ServicoParado::roda(const char* modo) {
    if (script_.empty()) {
        ADD_FAILURE() << "cannot " << modo << " " << nome_ << ": no script of scripts/test";
        return false;
    }
    const std::string comando = "bash '" + script_ + "' " + modo;
    const int status = std::system(comando.c_str());
    // std::system gives the raw wait status: a script that exits with 1 shows here as 256.
    if (status != 0) {
        ADD_FAILURE() << comando << " failed (status " << status << ")";
        return false;
    }
    return true;
}

bool ServicoParado::para() {
    if (parado_)
        return true;
    if (!roda("desliga"))
        return false;
    parado_ = true;
    return true;
}

bool ServicoParado::religa() {
    if (!parado_)
        return true;
    // On failure parado_ stays true, so the destructor tries the start once more.
    if (!roda("liga"))
        return false;
    parado_ = false;
    return true;
}
