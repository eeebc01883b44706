#pragma once
// What the network tests share: the rig's settings from the environment
// (tests/system/rede/rede_teste.sh sets them), its changes (a link cut, a server
// stopped), and the clock of a call.

#include <QByteArray>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace rede {

using Relogio = std::chrono::steady_clock;

// A setting of the rig; the test fails (never skips) outside one.
inline std::string ambiente(const std::string& nome) {
    const QByteArray v = qgetenv(nome.c_str());
    if (v.isEmpty())
        throw std::runtime_error(nome + " is not set: these tests run inside the network that "
                                 "tests/system/rede/rede_teste.sh builds (scripts/test runs them, as root)");
    return v.toStdString();
}

// Server n's connection string, with the given keys after it.
inline std::string conexao(int n, const std::string& mais = std::string()) {
    const std::string s = ambiente("ZEL_REDE_CONEXAO_" + std::to_string(n));
    return mais.empty() ? s : s + ";" + mais;
}

inline std::string ip(int n) { return ambiente("ZEL_REDE_IP_" + std::to_string(n)); }

// Server n's connection string with another Host (a name, a list).
inline std::string conexaoEm(int n, const std::string& host, const std::string& mais = std::string()) {
    std::string s = conexao(n, mais);
    const std::string de = "Host=" + ip(n) + ";";
    const std::size_t i = s.find(de);
    if (i == std::string::npos)
        throw std::runtime_error("no " + de + " in the rig's connection string");
    return s.replace(i, de.size(), "Host=" + host + ";");
}

// The password of the rig's servers, which no message may carry.
inline std::string senha() {
    const std::string s = conexao(1);
    const std::size_t i = s.find("Password=");
    return i == std::string::npos ? std::string() : s.substr(i + 9, s.find(';', i) - i - 9);
}

// corta/religa (the link between the station and server n, both ways),
// pg_para/pg_liga (its PostgreSQL), promove (a standby).
inline void muda(const std::string& acao, int n) {
    const std::string cmd = "bash '" + ambiente("ZEL_REDE_SCRIPT") + "' " + acao + " " + std::to_string(n);
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

// A cut link that is let through again however the test ends.
class Corte {
public:
    explicit Corte(int n) : n_(n) { muda("corta", n_); }
    ~Corte() { religa(); }
    void religa() {
        if (n_) {
            muda("religa", n_);
            n_ = 0;
        }
    }
    Corte(const Corte&) = delete;
    Corte& operator=(const Corte&) = delete;

private:
    int n_;
};

inline long long msDesde(Relogio::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Relogio::now() - t).count();
}

// What a loaded machine may add to a bound: a call's deadline is the
// module's; the station's clock and scheduler get this much more.
constexpr int kFolgaMs = 2000;

} // namespace rede
