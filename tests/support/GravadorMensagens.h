#pragma once
// Records the operator messages instead of showing them, for as long as it
// lives; the previous presenter comes back afterwards.

#include "host/dll/Mensagem.h"

#include <string>
#include <vector>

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
