#pragma once
// The module's two exported calls as the network tests make them, against
// the demo restaurant: the card 04A1B2C3D4E5F69000 and branch 0001's list.

#include "platform/cds/OleVariant.h"
#include "server/Srv_Vmk00461.h"

#include <QString>
#include <string>

namespace rede {

enum class Chamada { Cartao, Lista };

struct Resposta {
    bool ok = false;
    std::string texto; // the comanda of a card; the error text when not ok
};

// ok: the card's comanda is `comanda`; the list has rows.
inline Resposta chama(Chamada c, const std::string& comanda = "7") {
    const zel::OleVariant r = c == Chamada::Cartao
                                  ? Srv_Vmk00461::getComandaMifare(QStringLiteral("04A1B2C3D4E5F69000"))
                                  : Srv_Vmk00461::getConsComan(QStringLiteral("0001"));
    Resposta s;
    if (r.isText())
        s.texto = r.AsString();
    s.ok = c == Chamada::Cartao ? r.isText() && s.texto == comanda : r.isPacket() && r.AsPacket().rowCount() > 0;
    if (!s.ok && s.texto.empty())
        s.texto = "(no text)";
    return s;
}

inline const char* nome(Chamada c) { return c == Chamada::Cartao ? "card lookup" : "comanda list"; }

} // namespace rede
