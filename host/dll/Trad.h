#pragma once
// The operator's language. The module and the host libraries speak
// Portuguese in their source; a catalogue of their own (English, Spanish),
// built into this library, is chosen by the system locale's interface
// languages: the first of them that is Portuguese or has a catalogue wins,
// and with none, Portuguese, or the C locale for messages (LC_ALL,
// LC_MESSAGES, LANG), every text stays as written. The catalogue
// lives in a translator of the module's own, never installed on the host's
// application (which would send every window of the host a language change).
//
// Catalogued texts are UTF-8 in the source, marked with QT_TRANSLATE_NOOP
// under their context; the texts a caller passes are never translated.

#include "zeldll_export.h"
#include "platform/core/Exception.h"

#include <QString>
#include <QtGlobal>

#include <initializer_list>
#include <string>
#include <string_view>

class QLocale;
class QWidget;

namespace dll {

// Translates a form's texts (title, label and button texts, hints, accessible
// names, placeholders) under its class name (with and without namespace),
// then its object name, then the "Comum" context of the shared keys; the
// module's catalogue first, then whatever the application has installed.
ZELDLL_EXPORT void Trad(QWidget* form);

// The catalogue's text for a source text (UTF-8, a literal lupdate reads),
// or the source itself: as a QString, and as the module's Windows-1252 text.
ZELDLL_EXPORT QString TraduzQt(const char* contexto, const char* fonte);
ZELDLL_EXPORT std::string TextoTraduzido(const char* contexto, const char* fonte);

// A (translated) text with %1..%9 replaced, in one pass, by the module's
// texts given: Formata(TextoTraduzido(ctx, "... %1: %2"), {onde, motivo}).
ZELDLL_EXPORT std::string Formata(std::string_view modelo, std::initializer_list<std::string_view> textos);

// The same for a catalogued text the module already keeps in Windows-1252
// (a line of a message table): the translation in Windows-1252, or the very
// bytes given when the catalogue lacks the text.
ZELDLL_EXPORT std::string TraduzTexto(const char* contexto, const std::string& win1252);

// Chooses the catalogue again, for the interface languages of idioma (the
// system locale's are read at the first translation).
ZELDLL_EXPORT void DefineIdioma(const QLocale& idioma);

// The language of the catalogue in use ("en", "es"), empty for Portuguese.
ZELDLL_EXPORT QString IdiomaAtual();

} // namespace dll
