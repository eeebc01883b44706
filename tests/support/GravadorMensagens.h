#pragma once
// Records the operator messages instead of showing them, for as long as it
// lives; the previous presenter comes back afterwards.

#include "host/dll/Mensagem.h"

#include <string>
#include <vector>

// All the operator can read of a message: its text and, behind the details
// button, its detail.
inline std::string textoCompleto(const dll::MensagemInfo& m) {
    return m.detalhe.empty() ? m.texto : m.texto + "\n" + m.detalhe;
}

class GravadorMensagens {
public:
    GravadorMensagens();
    ~GravadorMensagens();
    GravadorMensagens(const GravadorMensagens&) = delete;
    GravadorMensagens& operator=(const GravadorMensagens&) = delete;

    const std::vector<dll::MensagemInfo>& mensagens() const { return mensagens_; }
    // The texts alone, in order.
    std::vector<std::string> textos() const;
    void limpa() { mensagens_.clear(); }

private:
    std::vector<dll::MensagemInfo> mensagens_;
    dll::ApresentadorMensagem anterior_;
};
