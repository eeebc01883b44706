#include "client/EntradaTeclado.h"

#include "client/NumeroLocal.h"
#include "client/Telefone.h"

#include "host/dll/Textos.h"

namespace Cli_Vmk00461 {

namespace {

bool ehDigito(char c) { return c >= '0' && c <= '9'; }

void tiraUltimo(std::string& s) {
    if (!s.empty())
        s.pop_back();
}

} // namespace

EntradaTeclado::EntradaTeclado(const ModoTeclado& modo, int tamanho, std::string inicial)
    : modo_(modo), tamanho_(tamanho), display_(std::move(inicial)) {}

bool EntradaTeclado::cabeDigito(std::size_t tamanho) const {
    // A negative limit sets no bound; a text already longer than a
    // non-negative one takes no further digit.
    return tamanho_ < 0 || tamanho < std::size_t(tamanho_);
}

char EntradaTeclado::digita(char key, char separador) {
    if (ehDigito(key)) {
        switch (modo_.teclas) {
        case ModoTeclado::Teclas::Mascarado:
            if (!cabeDigito(display_.size()))
                return 0;
            oculto_.push_back(key);
            display_.push_back('*');
            return key;
        case ModoTeclado::Teclas::Telefone:
            if (!cabeDigito(telefone_.size()))
                return key;
            telefone_.push_back(key);
            display_ = formataTelefone(telefone_);
            return key;
        case ModoTeclado::Teclas::Simples:
            if (!cabeDigito(display_.size()))
                return 0;
            display_.push_back(key);
            return key;
        }
    }
    if (!modo_.separadores())
        return key;
    const auto u = static_cast<unsigned char>(key);
    if (u == 8 || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == 199 || u == 231)
        return key;
    // Every other character is a separator key: the locale's separator, once.
    if (display_.find(separador) != std::string::npos)
        return 0;
    display_.push_back(separador);
    return separador;
}

void EntradaTeclado::separador(char separador) {
    if (display_.find(separador) == std::string::npos)
        display_.push_back(separador);
}

void EntradaTeclado::apaga() {
    switch (modo_.teclas) {
    case ModoTeclado::Teclas::Mascarado:
        tiraUltimo(display_);
        tiraUltimo(oculto_);
        break;
    case ModoTeclado::Teclas::Telefone:
        tiraUltimo(telefone_);
        display_ = formataTelefone(telefone_);
        break;
    case ModoTeclado::Teclas::Simples:
        tiraUltimo(display_);
        break;
    }
}

void EntradaTeclado::alfanumerico(const std::string& texto) {
    oculto_ = texto;
    if (modo_.nsu && tamanho_ >= 0 && oculto_.size() > std::size_t(tamanho_))
        oculto_.resize(std::size_t(tamanho_));
    display_ = modo_.mascarado ? dll::Replicate("*", int(oculto_.size())) : oculto_;
}

void EntradaTeclado::leCartao(const std::string& uid) {
    display_ = uid;
    if (modo_.mascarado)
        oculto_ = uid;
}

void EntradaTeclado::tomaComanda(const std::string& comanda) {
    valor_ = comanda;
    if (modo_.mascarado)
        oculto_ = comanda;
}

EntradaTeclado::Recusa EntradaTeclado::confere(bool deCartao) {
    if (!modo_.semChecagem) {
        if (dll::EmptyString(display_))
            return Recusa::Vazio;
        if (!modo_.mascarado && !modo_.telefone && !deCartao && !modo_.mfe && !ehNumero(display_))
            return Recusa::NaoNumero;
    }
    if (modo_.nsu && dll::EmptyString(display_))
        return Recusa::NsuVazio;
    confirmado_ = true;
    valor_ = modo_.mascarado ? oculto_ : display_;
    return Recusa::Nenhuma;
}

EntradaTeclado::Recusa EntradaTeclado::confereTelefone() {
    if (!modo_.telefone)
        return Recusa::Nenhuma;
    const std::string chave = falhaTelefone(telefone_, modo_.celular);
    if (chave == "Tel_Inv")
        return Recusa::Telefone;
    if (chave == "Tel_Inv_Cel")
        return Recusa::TelefoneCelular;
    if (chave == "Tel_Inv_DDD")
        return Recusa::TelefoneDdd;
    valor_ = telefone_;
    return Recusa::Nenhuma;
}

EntradaTeclado::Recusa EntradaTeclado::cancela() {
    confirmado_ = false;
    valor_ = dll::iif<std::string>(modo_.telefone, "", "0");
    return modo_.mfe ? Recusa::CancelaMfe : Recusa::Nenhuma;
}

void EntradaTeclado::limpa(Recusa r) {
    switch (r) {
    case Recusa::Nenhuma:
    case Recusa::NsuVazio:
        break;
    case Recusa::Vazio:
    case Recusa::NaoNumero:
    case Recusa::CancelaMfe:
        display_.clear();
        oculto_.clear();
        break;
    case Recusa::Telefone:
    case Recusa::TelefoneCelular:
    case Recusa::TelefoneDdd:
        display_.clear();
        telefone_.clear();
        break;
    }
}

void EntradaTeclado::limpaCartao() {
    confirmado_ = false;
    display_.clear();
    if (modo_.mascarado)
        oculto_.clear();
}

const char* chaveTelefone(EntradaTeclado::Recusa r) {
    switch (r) {
    case EntradaTeclado::Recusa::Telefone: return "Tel_Inv";
    case EntradaTeclado::Recusa::TelefoneCelular: return "Tel_Inv_Cel";
    case EntradaTeclado::Recusa::TelefoneDdd: return "Tel_Inv_DDD";
    default: return "";
    }
}

} // namespace Cli_Vmk00461
