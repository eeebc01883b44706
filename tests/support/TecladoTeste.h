#pragma once
// The keypad dialog under test: made and set up as the entry function does,
// shown without its modal loop, and driven with keys and clicks as an
// operator would. Messages are recorded, the station folder is a temporary
// one, and the sibling package's dialogs are replaced by scripted answers.

#include "GravadorMensagens.h"

#include "client/Cli_Vmk00461.h"
#include "client/TLabel.h"
#include "client/TfrmTecladoGenerico_p.h"
#include "host/dll/TBlendedBitBtn.h"
#include "host/wbn/Rotinas.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

struct Abertura {
    std::string cabecalho = "Mesa";
    std::string titulo = "Informe o n\xFAmero da mesa";
    std::string msgVazio = "Informe um valor";
    int tamanho = 10;
    bool ponto = false;
    bool virgula = false;
    bool mascarado = false;
    std::string info;
};

class TecladoTeste : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes and sets up a dialog; the parameter file, if any, must be laid first.
    Cli_Vmk00461::TfrmTecladoGenerico& abre(const Abertura& a = {});
    Cli_Vmk00461::TfrmTecladoGenerico& dlg() { return *dlg_; }
    Cli_Vmk00461::TCamposTeclado campos() { return privado(*dlg_).campos(); }
    std::string display() { return privado(*dlg_).display(); }

    // Types a script into the dialog: characters as typed keys; {ENTER},
    // {ESC}, {BS}, {F1}, {F4}, {TAB} and letters with modifiers ({ALT+T},
    // {SHIFT+ALT+T}); {CLICK:name} clicks the control of that object name.
    // A database call started by a key is waited for, as an operator
    // waits for its sign to go, unless esperaConsultas_ is false.
    void digita(const std::string& roteiro);
    // Runs the loop until no database call of the dialog is pending.
    void esperaConsulta();
    bool esperaConsultas_ = true;

    // Writes a station parameter file of one row into the station folder:
    // the eleven fields at their defaults, as given overriding them.
    void gravaParametros(const std::map<std::string, std::string>& campos = {});
    std::string pastaEstacao() const { return pasta_.path().toStdString(); }

    GravadorMensagens mensagens_;
    // What the alphanumeric keyboard answers, and what it was given.
    std::string respostaAlfa_;
    std::vector<std::string> textosAlfa_;
    std::vector<bool> mascarasAlfa_;
    int chamadasRelFiscais_ = 0;

private:
    QTemporaryDir pasta_;
    std::unique_ptr<Cli_Vmk00461::TfrmTecladoGenerico> dlg_;
    Pkg_Wbn00738::TTecladoAlfaNumerico alfaAnterior_;
    Pkg_Wbn00738::TRelFiscais fiscaisAnterior_;
};
