// Normal use of the host's windows prints nothing on standard error: the
// pick list opened, filtered, scrolled and picked from, the keyboard typed
// on, message boxes of each kind and the fiscal menu shown and closed.

#include "ModalTeste.h"

#include "host/dll/Mensagem.h"
#include "host/wbn/Rotinas.h"
#include "platform/cds/TClientDataSet.h"

#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// Standard error, the file descriptor itself, into a file while it lives.
class CapturaErro {
public:
    CapturaErro() {
        std::fflush(stderr);
        anterior_ = dup(STDERR_FILENO);
        std::FILE* f = std::fopen(caminho_.c_str(), "w");
        dup2(fileno(f), STDERR_FILENO);
        std::fclose(f);
    }
    std::string termina() {
        std::fflush(stderr);
        dup2(anterior_, STDERR_FILENO);
        close(anterior_);
        std::ifstream f(caminho_);
        std::stringstream s;
        s << f.rdbuf();
        std::remove(caminho_.c_str());
        return s.str();
    }

private:
    std::string caminho_ = "/tmp/zel-silencio-" + std::to_string(getpid());
    int anterior_ = -1;
};

// The offscreen platform's own notice when a window's size limits change;
// a station's platform implements that call and says nothing.
std::string semAvisoDoOffscreen(const std::string& texto) {
    std::stringstream entrada(texto);
    std::string linha, r;
    while (std::getline(entrada, linha))
        if (linha != "This plugin does not support propagateSizeHints()")
            r += linha + "\n";
    return r;
}

zel::FieldDef campoTexto(const char* nome) {
    zel::FieldDef f;
    f.name = nome;
    f.type = zel::FieldType::String;
    f.size = 1;
    f.varying = true;
    f.width = 12;
    return f;
}

} // namespace

TEST(silencio, normal_use_prints_nothing_on_standard_error) {
    zel::DataPacketBuilder b({campoTexto("DSCOMANDA"), campoTexto("NMCONSUMIDOR")});
    for (int i = 1; i <= 200; ++i) {
        b.addRow();
        b.setBytes(0, std::to_string(i));
        b.setBytes(1, "Consumidor " + std::to_string(i));
    }
    zel::TClientDataSet cds("cdsConsComan");
    cds.AddPersistentField({"DSCOMANDA", zel::FieldType::String, 10, "Nr. Comanda", 10, true});
    cds.AddPersistentField({"NMCONSUMIDOR", zel::FieldType::String, 30, "Nome", 30, true});
    cds.SetData(b.finish());

    CapturaErro captura;
    quandoModal([](QWidget* w) {
        auto* filtro = w->findChild<QLineEdit*>("edtFiltro");
        QTest::keyClicks(filtro, "1");
        QTest::keyClick(filtro, Qt::Key_PageDown);
        QTest::keyClick(filtro, Qt::Key_Backspace);
        QTest::keyClicks(filtro, "50");
        QTest::keyClick(filtro, Qt::Key_Return);
    });
    const bool escolheu = Pkg_Wbn00738::Pesquisa(&cds, 0, "N", 0x002C5BCC, 0x00E0F0E0, 0x00602010, 0x00FFFFFF, 0);
    quandoModal([](QWidget* w) {
        QTest::keyClicks(w, "Mesa 4");
        QTest::keyClick(w, Qt::Key_Backspace);
        QTest::keyClick(w, Qt::Key_Return);
    });
    const std::string texto = Pkg_Wbn00738::TecladoAlfaNumerico("", false, 0, 0);
    for (dll::TTipoMsg tipo : {dll::tmInformacao, dll::tmConfirmacao, dll::tmAviso, dll::tmErro}) {
        quandoModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); });
        dll::Mensagem("Comanda 12 j\xE1 est\xE1 aberta.", "", "N", "N", tipo, "", "002", 0, nullptr);
    }
    quandoModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    Pkg_Wbn00738::RelFiscais();
    const std::string erro = semAvisoDoOffscreen(captura.termina());

    EXPECT_TRUE(escolheu);
    EXPECT_EQ(cds.FieldByName("DSCOMANDA").AsString(), "50");
    EXPECT_EQ(texto, "Mesa ");
    EXPECT_EQ(erro, "");
}
