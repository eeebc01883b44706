/*
 * Keeps a copy of each message presented during its lifetime; the installed lambda captures this,
 * so nested recorders must end in reverse order.
 */
#include "GravadorMensagens.h"

GravadorMensagens::GravadorMensagens() {
    anterior_ = dll::DefineApresentadorMensagem(
        [this](const dll::MensagemInfo& m) { mensagens_.push_back(m); });
}

GravadorMensagens::~GravadorMensagens() { dll::DefineApresentadorMensagem(anterior_); }

std::vector<std::string> GravadorMensagens::textos() const {
    std::vector<std::string> r;
    for (const auto& m : mensagens_)
        r.push_back(m.texto);
    return r;
}
