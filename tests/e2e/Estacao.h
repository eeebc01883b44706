#pragma once
// A station for the end-to-end tests: a folder with a parameter file and the
// demo restaurant's SQLite database, made by the database tool's own schema.

#include <QTemporaryDir>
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

