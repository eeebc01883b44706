// A PostgreSQL server stopped and started again between two calls: the first
// call after it fails and closes the dead session, the next one connects
// afresh. It restarts the shared test server, so it runs alone.

#include "BancoTeste.h"

#include "platform/db/TADOConnection.h"
#include "platform/db/TADOQuery.h"
#include "server/Srv_Vmk00461.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Srv_Vmk00461;

namespace {

TEST(reinicio, server_restarted_between_calls_is_reconnected_after_the_first_failure) {
    const QString script = qEnvironmentVariable("ZEL_TEST_PG_SCRIPT");
    ASSERT_FALSE(script.isEmpty()) << "ZEL_TEST_PG_SCRIPT is not set: run the tests through scripts/test, "
                                      "which starts a PostgreSQL server for them";
    std::unique_ptr<teste::BancoTeste> banco;
    try {
        banco = std::make_unique<teste::BancoTeste>(teste::Motor::PostgreSQL);
        banco->preencheFixture();
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
    qputenv("ZEL_STRING_CONEXAO", banco->conexao().toUtf8());
    rdmTecladoGenerico = new TrdmTecladoGenerico(nullptr);
    zel::TADOConnection* adc = rdmTecladoGenerico->adcTecladoGenerico;
    const QString cartao = QStringLiteral("04A1B2C3D4E5F69000");

    adc->SetConnected(true);
    ASSERT_EQ(consultaComandaMifare(cartao).texto, "1");
    ASSERT_TRUE(getConsComan(QStringLiteral("0001")).isPacket());

    const std::string comando = "bash '" + script.toStdString() + "' reinicia";
    ASSERT_EQ(std::system(comando.c_str()), 0) << comando;

    // First call: the old session is gone; the failure comes back as text.
    adc->SetConnected(true);
    const ComandaMifare primeira = consultaComandaMifare(cartao);
    EXPECT_FALSE(primeira.ok);
    EXPECT_FALSE(adc->Connected());

    // Second call: connected again, queries prepared on the new session.
    adc->SetConnected(true);
    const ComandaMifare segunda = consultaComandaMifare(cartao);
    EXPECT_TRUE(segunda.ok) << segunda.texto;
    EXPECT_EQ(segunda.texto, "1");
    EXPECT_EQ(adc->generation(), 2u);
    const zel::OleVariant lista = getConsComan(QStringLiteral("0001"));
    ASSERT_TRUE(lista.isPacket()) << lista.AsString();
    EXPECT_EQ(lista.AsPacket().rowCount(), 8u);

    delete rdmTecladoGenerico;
    qunsetenv("ZEL_STRING_CONEXAO");
}

} // namespace
