// A station where fontconfig finds no font: the keypad says so, once, in one
// line on standard error; a station with fonts hears nothing of it.

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

struct Saida {
    int status = -1;
    std::string err;
};

Saida doisTeclados(const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(qEnvironmentVariable("ZEL_DOIS_TECLADOS"), {});
    Saida s;
    if (!p.waitForStarted(10000)) {
        s.err = "cannot start " + qEnvironmentVariable("ZEL_DOIS_TECLADOS").toStdString();
        return s;
    }
    if (!p.waitForFinished(60000))
        p.kill(), p.waitForFinished(5000);
    s.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    s.err = p.readAllStandardError().toStdString();
    return s;
}

int linhasSobreFontes(const std::string& err) {
    std::istringstream linhas(err);
    int n = 0;
    for (std::string l; std::getline(linhas, l);)
        if (l.find("nenhuma fonte encontrada pelo fontconfig") != std::string::npos)
            ++n;
    return n;
}

TEST(fontes, no_font_found_is_said_once_on_standard_error) {
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    // A configuration that names no font folder, with a cache of its own.
    const std::string conf = pasta.filePath("fonts.conf").toStdString();
    std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                           "<fontconfig><cachedir>"
                        << pasta.filePath("cache").toStdString() << "</cachedir></fontconfig>\n";
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("FONTCONFIG_FILE", QString::fromStdString(conf));
    env.remove("FONTCONFIG_PATH");
    env.insert("XDG_DATA_HOME", pasta.filePath("dados")); // no fonts of the user's either
    env.insert("HOME", pasta.path());
    const Saida sem = doisTeclados(env);
    EXPECT_EQ(sem.status, 0) << sem.err;
    EXPECT_EQ(linhasSobreFontes(sem.err), 1) << sem.err;

    env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    const Saida com = doisTeclados(env);
    EXPECT_EQ(com.status, 0) << com.err;
    EXPECT_EQ(linhasSobreFontes(com.err), 0) << com.err;
}

} // namespace
