#pragma once
// A station for the end-to-end tests: a folder with a parameter file and the
// demo restaurant's SQLite database, made by the database tool's own schema.

#include <QTemporaryDir>
#include <chrono>
#include <map>
#include <string>

class Estacao {
public:
    // parametros: as gravaParametrosTeste takes them.
    explicit Estacao(const std::map<std::string, std::string>& parametros);
    std::string pasta() const { return pasta_.path().toStdString(); }
    std::string banco() const { return pasta() + "/zel.db"; }

private:
    QTemporaryDir pasta_;
};

// Fails the test unless scripts/test started pcscd with the virtual reader.
void exigePcscd();


// Waits until pcscd reports the virtual reader empty: the card laid next is
// then taken for a new one, whatever the load. False when it did not within
// `limite` or pcscd could not be asked.
bool esperaLeitorVazio(std::chrono::milliseconds limite = std::chrono::seconds(10));
