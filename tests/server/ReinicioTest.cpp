// The PostgreSQL server stopped and started again under the module, through
// Qt's PostgreSQL driver and through ODBC: a call that finds its session
// gone runs again on a new one, a call while the server is down fails with
// the connect's reason, and the first call once it is back succeeds. It
// restarts the shared test server, so it runs alone.

#include "BancoTeste.h"

#include "platform/db/TADOConnection.h"
#include "platform/db/TADOQuery.h"
#include "server/Srv_Vmk00461.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Srv_Vmk00461;
using teste::Motor;

namespace {

class Reinicio : public ::testing::TestWithParam<Motor> {};

void servidor(const QString& script, const char* acao) {
    const std::string comando = "bash '" + script.toStdString() + "' " + acao;
    ASSERT_EQ(std::system(comando.c_str()), 0) << comando;
}

TEST_P(Reinicio, restart_is_met_on_a_new_session_and_a_server_down_fails_until_it_is_back) {
    const QString script = qEnvironmentVariable("ZEL_TEST_PG_SCRIPT");
    ASSERT_FALSE(script.isEmpty()) << "ZEL_TEST_PG_SCRIPT is not set: run the tests through scripts/test, "
                                      "which starts a PostgreSQL server for them";
    std::unique_ptr<teste::BancoTeste> banco;
    try {
        banco = std::make_unique<teste::BancoTeste>(GetParam());
        banco->preencheFixture();
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
    const teste::ModuloApontado modulo(banco->conexao());
    zel::TADOConnection* adc = rdmTecladoGenerico->adcTecladoGenerico;
    const QString cartao = QStringLiteral("04A1B2C3D4E5F69000");

    adc->SetConnected(true);
    ASSERT_EQ(consultaComandaMifare(cartao).texto, "1");
    ASSERT_TRUE(getConsComan(QStringLiteral("0001")).isPacket());

    // Restarted between two calls: the next call meets the dead session and
    // runs again on a new one.
    servidor(script, "reinicia");
    adc->SetConnected(true); // still believed open
    const ComandaMifare depois = consultaComandaMifare(cartao);
    EXPECT_TRUE(depois.ok) << depois.texto;
    EXPECT_EQ(depois.texto, "1");
    EXPECT_EQ(adc->generation(), 2u);
    servidor(script, "reinicia");
    const zel::OleVariant lista = getConsComan(QStringLiteral("0001"));
    ASSERT_TRUE(lista.isPacket()) << lista.AsString();
    EXPECT_EQ(lista.AsPacket().rowCount(), 8u);
    EXPECT_EQ(adc->generation(), 3u);

    // Down: the call fails with the reason and leaves the connection closed.
    servidor(script, "desliga");
    const ComandaMifare fora = consultaComandaMifare(cartao);
    EXPECT_FALSE(fora.ok);
    EXPECT_NE(fora.texto.find("cannot connect"), std::string::npos) << fora.texto;
    EXPECT_FALSE(adc->Connected());
    EXPECT_TRUE(getConsComan(QStringLiteral("0001")).isText());
    EXPECT_THROW(adc->SetConnected(true), zel::Exception);

    // Back: the first call connects and succeeds.
    servidor(script, "liga");
    adc->SetConnected(true);
    const ComandaMifare volta = consultaComandaMifare(cartao);
    EXPECT_TRUE(volta.ok) << volta.texto;
    EXPECT_EQ(volta.texto, "1");
}

INSTANTIATE_TEST_SUITE_P(motores, Reinicio, ::testing::Values(Motor::PostgreSQL, Motor::Odbc),
                         [](const ::testing::TestParamInfo<Motor>& i) { return teste::nomeMotor(i.param); });

} // namespace
