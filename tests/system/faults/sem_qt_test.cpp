// A host that is not a Qt application calls the keypad (host_sem_qt, which
// links no Qt and dlopens the module). With a display platform the module
// makes its own application and keeps it: two comanda prompts in a row each
// read the card that lies on vpcd's reader and return its comanda. With no
// display at all each call fails through the entry function's error path:
// unconfirmed, the caller's value untouched, the reason on standard error,
// no crash and no abort.

#include "Estacao.h"

#include "card/VirtualCard.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

using zel::test::VirtualCard;
using namespace std::chrono_literals;

namespace {

struct Saida {
    bool terminou = false;
    QProcess::ExitStatus modo = QProcess::CrashExit;
    int status = -1;
    std::string out, err;
};

// The program's environment without anything that names a display.
QProcessEnvironment semTela() {
    auto env = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORMTHEME"})
        env.remove(QString::fromLatin1(v));
    return env;
}

Saida roda(const QProcessEnvironment& env, int chamadas) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(qEnvironmentVariable("ZEL_HOST_SEM_QT"),
            {qEnvironmentVariable("ZEL_MODULO"), QString::number(chamadas)});
    Saida s;
    s.terminou = p.waitForFinished(60000);
    if (!s.terminou)
        p.kill(), p.waitForFinished(5000);
    s.modo = p.exitStatus();
    s.status = p.exitCode();
    s.out = p.readAllStandardOutput().toStdString();
    s.err = p.readAllStandardError().toStdString();
    return s;
}

class SemQt : public ::testing::Test {
protected:
    void SetUp() override {
        estacao_ = std::make_unique<Estacao>(
            std::map<std::string, std::string>{{"CDFILIAL", "0001"}, {"IDTIPOPROX", "9"}});
        // eglfs's KMS set-up, naming a device that is not there.
        std::ofstream(estacao_->pasta() + "/kms.json") << R"({"device": "/nao/existe/card9"})";
    }
    QProcessEnvironment ambiente(QProcessEnvironment env) const {
        env.insert("ZEL_DIR_ESTACAO", QString::fromStdString(estacao_->pasta()));
        env.remove("ZEL_STRING_CONEXAO");
        return env;
    }
    std::unique_ptr<Estacao> estacao_;
};

TEST_F(SemQt, module_makes_and_keeps_its_own_application_for_calls_in_a_row) {
    exigePcscd();
    VirtualCard cartao(VirtualCard::WithUid("04A1B2C3D4E5F6")); // comanda "7"
    cartao.Lay();
    ASSERT_TRUE(cartao.WaitForReader(5s));
    auto env = semTela();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    const Saida s = roda(ambiente(env), 2);
    ASSERT_TRUE(s.terminou) << "the keypad was still open: " << s.err;
    EXPECT_EQ(s.modo, QProcess::NormalExit) << s.err;
    EXPECT_EQ(s.status, 0) << s.err;
    EXPECT_EQ(s.out, "chamada 1: confirmado=1 valor=7\nchamada 2: confirmado=1 valor=7\n") << s.err;
    EXPECT_EQ(s.err.find("mensagem: "), std::string::npos) << s.err;
    std::this_thread::sleep_for(1000ms); // pcscd's presence poll, before the next card
}

struct SemTela {
    const char* nome;
    // "%ESTACAO%" in a value stands for the station folder.
    std::vector<std::pair<const char*, const char*>> variaveis;
    const char* motivo; // what the message on standard error must say
};

void PrintTo(const SemTela& t, std::ostream* os) { *os << t.nome; }

// The lines of standard error that are messages and say why.
int mensagens(const std::string& err, const std::string& motivo) {
    std::istringstream linhas(err);
    int n = 0;
    for (std::string l; std::getline(linhas, l);)
        if (l.rfind("mensagem: ", 0) == 0 && l.find(motivo) != std::string::npos)
            ++n;
    return n;
}

class SemDisplay : public SemQt, public ::testing::WithParamInterface<SemTela> {};

TEST_P(SemDisplay, every_call_fails_through_the_error_path_without_aborting) {
    auto env = semTela();
    for (const auto& [k, v] : GetParam().variaveis)
        env.insert(QString::fromLatin1(k), QString::fromLatin1(v).replace(
                                               "%ESTACAO%", QString::fromStdString(estacao_->pasta())));
    const Saida s = roda(ambiente(env), 2);
    ASSERT_TRUE(s.terminou) << s.err;
    ASSERT_EQ(s.modo, QProcess::NormalExit) << "the host crashed or was aborted: " << s.err;
    EXPECT_EQ(s.status, 0) << s.err;
    EXPECT_EQ(s.out, "chamada 1: confirmado=0 valor=antes\nchamada 2: confirmado=0 valor=antes\n");
    EXPECT_EQ(mensagens(s.err, GetParam().motivo), 2) << "one message per call: " << s.err;
}

INSTANTIATE_TEST_SUITE_P(
    hosts, SemDisplay,
    ::testing::Values(
        SemTela{"nothing_set", {}, "Não foi possível mostrar o teclado: não há tela (DISPLAY não está definido)"},
        SemTela{"x_server_not_answering", {{"DISPLAY", ":97"}}, "a tela :97 não responde"},
        SemTela{"wayland_without_a_compositor", {{"WAYLAND_DISPLAY", "wayland-97"}}, "nenhum compositor Wayland responde"},
        SemTela{"platform_not_installed", {{"QT_QPA_PLATFORM", "nenhuma"}}, "\"nenhuma\" não está instalada"},
        // Installed platforms that end the process when their device is missing.
        SemTela{"framebuffer_missing", {{"QT_QPA_PLATFORM", "linuxfb:fb=/nao/existe/fb9"}},
                "não abre o framebuffer /nao/existe/fb9"},
        SemTela{"drm_device_missing",
                {{"QT_QPA_PLATFORM", "eglfs"}, {"QT_QPA_EGLFS_KMS_CONFIG", "%ESTACAO%/kms.json"}},
                "não encontra dispositivo DRM (/nao/existe/card9)"},
        SemTela{"platform_without_widgets", {{"QT_QPA_PLATFORM", "vkkhrdisplay"}}, "não diálogos"}),
    [](const auto& info) { return std::string(info.param.nome); });

} // namespace
