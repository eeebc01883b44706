#pragma once
// A shared server of the test run -- the PostgreSQL server or the pcscd that
// scripts/test started -- stopped and started again as a station sees it
// fail, through the program modes of scripts/lib/postgres.sh and pcscd.sh.
// Whatever happens to the test, it is running again once this is gone, so
// that the tests after it find it up.

#include <atomic>
#include <string>

class ServicoParado {
public:
    enum class Servico { PostgreSQL, Pcscd };

    // Fails the test (never skips) when scripts/test did not start it.
    explicit ServicoParado(Servico servico);
    ~ServicoParado();
    ServicoParado(const ServicoParado&) = delete;
    ServicoParado& operator=(const ServicoParado&) = delete;

    // Stops it; false, with the test failed saying why, when it cannot.
    // May be called from another thread than the test's.
    bool para();
    // Starts it again (pcscd: once vpcd's reader is listed).
    bool religa();
    bool parado() const { return parado_; }

private:
    bool roda(const char* modo);

    std::string nome_;
    std::string script_;
    std::atomic<bool> parado_{false};
};
