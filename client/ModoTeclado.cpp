#include "client/ModoTeclado.h"

namespace Cli_Vmk00461 {

namespace {
const std::string kMarcaCelular = "-quvo-";
}

ModoTeclado ModoTeclado::decide(const ArgumentosTeclado& a, const std::string& textoComanda,
                                const std::string& tipoProx) {
    ModoTeclado m;
    m.cabecalho = a.cabecalho;
    if (auto pos = m.cabecalho.find(kMarcaCelular); pos != std::string::npos) {
        m.cabecalho.erase(pos, kMarcaCelular.size());
        m.celular = true;
    }
    m.nsu = m.cabecalho == "C\xF3" "digo NSU";
    m.telefone = m.cabecalho == "Telefone do Consumidor";
    m.mascarado = a.mascarado && !m.nsu;
    // The value handed back follows the masking in force: with the NSU
    // header the typed value, not an empty hidden one.
    m.devolveOculto = m.mascarado;
    m.teclas = m.mascarado ? Teclas::Mascarado : m.telefone ? Teclas::Telefone : Teclas::Simples;
    m.mfe = a.msgVazio == "MFe";
    m.semChecagem = a.msgVazio == "X";
    m.comanda = a.titulo == "Informe a comanda";
    m.pesquisa = a.titulo == textoComanda;
    m.cartao = m.comanda && (tipoProx == "7" || tipoProx == "9");
    m.ponto = a.ponto;
    m.virgula = a.virgula;
    // The caller's masked argument hides the point key, even where the NSU
    // header then turns masking off.
    m.pontoVisivel = !a.mascarado && !m.mfe;
    const bool semTeclado =
        m.comanda || m.cabecalho == "Filial" || m.cabecalho == "Caixa" || m.telefone;
    m.tecladoHabilitado = m.nsu || !semTeclado;
    return m;
}

} // namespace Cli_Vmk00461
