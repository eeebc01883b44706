#pragma once
// The comanda prompt of a station with a PC/SC reader (type "9") on the real
// pcscd: the demo station as the station folder, the data module freed and
// the reader checked gone after each test.

#include "Estacao.h"

#include "client/Cli_Vmk00461.h"
#include "server/Srv_Vmk00461.h"

#include <QTest>
#include <gtest/gtest.h>

#include <memory>

class TesteComLeitor : public ::testing::Test {
protected:
    void SetUp() override {
        exigePcscd();
        estacao_ = std::make_unique<Estacao>(
            std::map<std::string, std::string>{{"CDFILIAL", "0001"}, {"IDTIPOPROX", "9"}});
        qputenv("ZEL_DIR_ESTACAO", QByteArray::fromStdString(estacao_->pasta()));
        qunsetenv("ZEL_STRING_CONEXAO");
    }
    void TearDown() override {
        // pcscd would take the next test's card for this one's, powered as
        // it was, until its poll has seen the reader empty.
        EXPECT_TRUE(esperaLeitorVazio());
        delete Srv_Vmk00461::rdmTecladoGenerico;
        Srv_Vmk00461::rdmTecladoGenerico = nullptr;
        qunsetenv("ZEL_DIR_ESTACAO");
        qunsetenv("ZEL_STRING_CONEXAO");
        EXPECT_EQ(Cli_Vmk00461::cartaoMifare, nullptr);
    }

    std::unique_ptr<Estacao> estacao_;
};
