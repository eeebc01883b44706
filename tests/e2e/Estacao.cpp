/*
 * Sets up a station for the end-to-end tests, writing the parameter file and then creating and
 * filling the SQLite database beside it, and stops a test when the card reader service is not up.
 */
#include "Estacao.h"

#include "ParametrosTeste.h"

#include "apps/zeldb/EsquemaZel.h"
#include "platform/db/TADOConnection.h"

#include <gtest/gtest.h>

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
    // An unset variable gives null, so that is tested before a string is built from it.
    ASSERT_TRUE(v && std::string(v) == "1")
        << "pcscd with the virtual reader is not up: run the tests through scripts/test";
}

