#pragma once
// The value being typed, without a widget: the display's text, the hidden
// value of masked entry and the digits of telephone entry, changed by keys
// as the entry mode says, and the confirm checks in their fixed order. The
// dialog shows what this holds and turns a refusal into its message.

#include "client/ModoTeclado.h"

#include <string>

namespace Cli_Vmk00461 {

class EntradaTeclado {
public:
    // What a confirm or cancel check refused, in the order they are made.
    enum class Recusa {
        Nenhuma,
        Vazio,            // an empty value
        NaoNumero,        // not a number under the locale
        NsuVazio,         // an empty NSU code
        Telefone,         // fewer than eight digits
        TelefoneCelular,  // not a mobile number
        TelefoneDdd,      // an area code not in use
        CancelaMfe,       // cancel refused: a value is demanded
    };

    EntradaTeclado(const ModoTeclado& modo, int tamanho, std::string inicial);

    const std::string& display() const { return display_; }
    const std::string& oculto() const { return oculto_; }
    const std::string& telefone() const { return telefone_; }
    const std::string& valor() const { return valor_; }
    bool confirmado() const { return confirmado_; }
    // What the call hands back.
    const std::string& retorno() const { return modo_.devolveOculto ? oculto_ : valor_; }

    // A character typed (or a digit key): the key as it goes back, 0 when
    // refused, the separator when one was appended.
    char digita(char key, char separador);
    // The comma or point key: the separator once, as when typed.
    void separador(char separador);
    void apaga();
    // The alphanumeric keyboard's text: the hidden value in every mode.
    void alfanumerico(const std::string& texto);
    // A text put on display whole (the search's choice, a card's identifier).
    void defineDisplay(std::string texto) { display_ = std::move(texto); }
    // A card read: its identifier on display and, in masked entry, in the
    // hidden value, which the call hands back.
    void leCartao(const std::string& uid);
    // The comanda a card's identifier stands for, in place of the value.
    void tomaComanda(const std::string& comanda);

    // Confirm up to the card lookup: the empty, number and NSU checks, then
    // the value settled and marked confirmed. deCartao: the value came from
    // a card (no number check).
    Recusa confere(bool deCartao);
    // Confirm's last check, in telephone entry; the bare digits become the value.
    Recusa confereTelefone();
    Recusa cancela();
    // What a refusal clears, once its message was shown.
    void limpa(Recusa r);
    // What a card lookup that failed leaves: no identifier anywhere.
    void limpaCartao();
    void naoConfirmado() { confirmado_ = false; }

private:
    bool cabeDigito(std::size_t tamanho) const;

    const ModoTeclado& modo_;
    const int tamanho_;
    std::string display_;
    std::string oculto_;
    std::string telefone_;
    std::string valor_;
    bool confirmado_ = false;
};

// The message-table key of a telephone refusal.
const char* chaveTelefone(EntradaTeclado::Recusa r);

} // namespace Cli_Vmk00461
