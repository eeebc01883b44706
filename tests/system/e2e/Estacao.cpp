/*
 * Sets up a throwaway station and checks its reader. The constructor writes the parameter file,
 * then creates and fills the database beside it; the free functions share no state with it.
 */
#include "Estacao.h"

#include "ParametrosTeste.h"

#include "apps/zeldb/EsquemaZel.h"
#include "platform/db/TADOConnection.h"

#include <gtest/gtest.h>
#include <winscard.h>

#include <chrono>

#include <cstdlib>

Estacao::Estacao(const std::map<std::string, std::string>& parametros) {
    gravaParametrosTeste(pasta() + "/PARAMETROSZEL.CDS", parametros);
    zel::TADOConnection c;
    c.Mode = zel::ConnectMode::ReadWrite;
    c.ConnectionString =
        QStringLiteral("Provider=SQLite;Data Source=%1").arg(QString::fromStdString(banco()));
    c.Open();
    zeldb::EsquemaZel::cria(c, false);
    zeldb::EsquemaZel::preencheDemo(c);
    c.Close();
}

void exigePcscd() {
    const char* v = std::getenv("ZEL_TEST_PCSCD");
    // A failure returns from this function alone, but raised within SetUp it keeps gtest from
    // running the test body.
    ASSERT_TRUE(v && std::string(v) == "1")
        << "pcscd with the virtual reader is not up: run the tests through scripts/test";
}


bool esperaLeitorVazio(std::chrono::milliseconds limite) {
    const auto fim = std::chrono::steady_clock::now() + limite;
    SCARDCONTEXT contexto = 0;
    if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &contexto) != SCARD_S_SUCCESS)
        return false;
    char nomes[1024];
    DWORD tamanho = sizeof nomes;
    bool vazio = false;
    if (SCardListReaders(contexto, nullptr, nomes, &tamanho) == SCARD_S_SUCCESS) {
        // The first reader is vpcd's first slot, where the virtual card lies.
        SCARD_READERSTATE estado{};
        estado.szReader = nomes;
        // Makes the first wait return at once, so a reader already empty is seen without any
        // change.
        estado.dwCurrentState = SCARD_STATE_UNAWARE;
        while (!vazio && std::chrono::steady_clock::now() < fim) {
            // Slices of 500 ms let the deadline be checked again; the last may overrun it.
            const LONG rv = SCardGetStatusChange(contexto, 500, &estado, 1);
            if (rv != SCARD_S_SUCCESS && rv != SCARD_E_TIMEOUT)
                break;
            vazio = (estado.dwEventState & SCARD_STATE_EMPTY) != 0;
            // Without the state just seen, the next wait would return at once and the loop would
            // spin.
            estado.dwCurrentState = estado.dwEventState & ~static_cast<DWORD>(SCARD_STATE_CHANGED);
        }
    }
    SCardReleaseContext(contexto);
    return vazio;
}
