#include "apps/teclado/RoteiroTeclas.h"

#include "platform/core/Exception.h"
#include "platform/core/Win1252.h"

#include <QChar>
#include <QStringList>

#include <charconv>

namespace teclado {
namespace {

// Long enough for any demo, short enough that a typo does not hang a run.
constexpr int kEsperaMaxima = 600000;

// texto is what the key event carries; it is empty for keys that type nothing.
struct TeclaNomeada {
    const char* nome;
    Qt::Key tecla;
    const char* texto;
};

// What Qt's X11 keyboard reports for these keys.
constexpr TeclaNomeada kNomeadas[] = {
    {"ENTER", Qt::Key_Return, "\r"},
    {"ESC", Qt::Key_Escape, "\x1b"},
    {"BACKSPACE", Qt::Key_Backspace, "\b"},
    {"TAB", Qt::Key_Tab, "\t"},
    {"SPACE", Qt::Key_Space, " "},
    {"DELETE", Qt::Key_Delete, "\x7f"},
    {"INSERT", Qt::Key_Insert, ""},
    {"HOME", Qt::Key_Home, ""},
    {"END", Qt::Key_End, ""},
    {"PGUP", Qt::Key_PageUp, ""},
    {"PGDN", Qt::Key_PageDown, ""},
    {"UP", Qt::Key_Up, ""},
    {"DOWN", Qt::Key_Down, ""},
    {"LEFT", Qt::Key_Left, ""},
    {"RIGHT", Qt::Key_Right, ""},
};

[[noreturn]] void falha(qsizetype posicao, const QString& motivo) {
    throw zel::Exception(zel::toWin1252(
        QStringLiteral("cannot read the key script at character %1: %2")
            .arg(posicao + 1)
            .arg(motivo)));
}

QString deCodigo(char32_t c) {
    return QString::fromUcs4(&c, 1);
}

// A character key: its code is the upper-case character, as Qt has no codes
// for lower-case letters; Shift is held for an upper-case letter.
PassoRoteiro teclaDeCaractere(char32_t c, Qt::KeyboardModifiers modificadores) {
    PassoRoteiro p;
    p.tecla = int(QChar::toUpper(c));
    // A letter is a character whose two cases differ. Digits and signs fail this test, so "!" gets
    // no Shift and {SHIFT+5} still types "5".
    const bool letra = QChar::toLower(c) != QChar::toUpper(c);
    if (letra) {
        if (modificadores & Qt::ShiftModifier)
            c = QChar::toUpper(c);
        else if (QChar::isUpper(c))
            modificadores |= Qt::ShiftModifier;
    }
    // Stored after the block above, which may have added Shift for a capital. For {CTRL+T} the
    // text below is 0x54 & 0x1F, or 0x14.
    p.modificadores = modificadores;
    // Ctrl turns a Latin letter into its control character, as X11 does.
    if ((modificadores & Qt::ControlModifier) && c < 0x80 && letra)
        p.texto = QString(QChar(char16_t(QChar::toUpper(c) & 0x1F)));
    else
        p.texto = deCodigo(c);
    return p;
}

bool controleAscii(char32_t c) {
    return c < 0x20 || c == 0x7F;
}

// The inside of {...} when it is a key, with or without modifiers.
PassoRoteiro teclaComposta(const QString& conteudo, qsizetype posicao) {
    QStringList partes = conteudo.split(QLatin1Char('+'));
    // "+" itself as the key: "{+}" or "{ALT++}".
    if (conteudo.endsWith(QLatin1Char('+'))) {
        // "ALT+" ends in a joining plus with nothing after it, unlike "+" alone or "ALT++".
        if (conteudo != QLatin1String("+") && !conteudo.endsWith(QLatin1String("++")))
            falha(posicao, QStringLiteral("{%1} ends with \"+\" but names no key").arg(conteudo));
        // "ALT++" loses two characters and leaves "ALT"; "+" loses one and leaves nothing, which
        // SkipEmptyParts turns into an empty list. The key is then appended in both cases.
        partes = conteudo.left(conteudo.size() - (conteudo.size() == 1 ? 1 : 2))
                     .split(QLatin1Char('+'), Qt::SkipEmptyParts);
        partes.append(QStringLiteral("+"));
    }

    Qt::KeyboardModifiers modificadores;
    // Every part but the last must be a modifier, so a lone key skips the loop. In "{+T}" the
    // empty first part is refused as an unknown modifier.
    for (qsizetype i = 0; i + 1 < partes.size(); ++i) {
        const QString m = partes[i].toUpper();
        if (m == QLatin1String("SHIFT"))
            modificadores |= Qt::ShiftModifier;
        else if (m == QLatin1String("ALT"))
            modificadores |= Qt::AltModifier;
        else if (m == QLatin1String("CTRL"))
            modificadores |= Qt::ControlModifier;
        else
            falha(posicao, QStringLiteral("unknown modifier \"%1\" in {%2} (SHIFT, ALT or CTRL)")
                               .arg(partes[i], conteudo));
    }

    // partes has at least one entry: a plain split never returns an empty list, and the branch
    // above appends one.
    const QString nome = partes.last();
    // Counted in code points, so a character that takes two UTF-16 units is still a single key.
    const QList<uint> codigos = nome.toUcs4();
    if (codigos.size() == 1) {
        if (controleAscii(codigos[0]))
            falha(posicao, QStringLiteral("a control character is not a key; use its name"));
        // In braces a letter names the key: Shift only when written.
        return teclaDeCaractere(QChar::toLower(codigos[0]), modificadores);
    }

    // Names are matched in upper case, so {enter} and {Enter} work too.
    const QString maiusculo = nome.toUpper();
    PassoRoteiro p;
    p.modificadores = modificadores;
    for (const TeclaNomeada& t : kNomeadas) {
        if (maiusculo == QLatin1String(t.nome)) {
            p.tecla = t.tecla;
            p.texto = QString::fromLatin1(t.texto);
            // Qt reports Shift+Tab as a key of its own.
            if (p.tecla == Qt::Key_Tab && (modificadores & Qt::ShiftModifier))
                p.tecla = Qt::Key_Backtab;
            return p;
        }
    }
    if (maiusculo.startsWith(QLatin1Char('F'))) {
        bool ok = false;
        const int n = maiusculo.mid(1).toInt(&ok);
        // Writing n back and comparing refuses other spellings of the number: "F01" reads as 1 but
        // is not "1".
        if (ok && n >= 1 && n <= 12 && maiusculo.mid(1) == QString::number(n)) {
            // Qt numbers the function keys in sequence, so F12 is Key_F1 + 11.
            p.tecla = Qt::Key_F1 + (n - 1);
            return p;
        }
    }
    if (nome.isEmpty())
        falha(posicao, QStringLiteral("{%1} names no key").arg(conteudo));
    falha(posicao, QStringLiteral("unknown key {%1}").arg(conteudo));
}

PassoRoteiro passoEntreChaves(const QString& conteudo, qsizetype posicao) {
    const auto prefixo = [&](const char* p) {
        return conteudo.startsWith(QLatin1String(p), Qt::CaseInsensitive);
    };
    PassoRoteiro p;
    if (prefixo("CLICK:")) {
        p.tipo = PassoRoteiro::Tipo::Clique;
        // The prefix matches in either case, but the name is kept as written, because object names
        // are compared with case. It may hold a "+", since it never reaches the modifier split.
        p.controle = conteudo.mid(6);
        if (p.controle.isEmpty())
            falha(posicao, QStringLiteral("{CLICK:} names no control"));
    } else if (prefixo("WAIT:")) {
        p.tipo = PassoRoteiro::Tipo::Espera;
        // A character outside Latin-1 becomes "?" here, which from_chars then refuses as it does
        // any other non-digit.
        const QByteArray numero = conteudo.mid(5).toLatin1();
        const char* fim = numero.constData() + numero.size();
        const auto [resto, erro] = std::from_chars(numero.constData(), fim, p.ms);
        // "5s" stops before the end, "-1" falls below the range and a number too large for int
        // sets erro. {WAIT:0} is accepted.
        if (numero.isEmpty() || erro != std::errc() || resto != fim || p.ms < 0
            || p.ms > kEsperaMaxima)
            falha(posicao, QStringLiteral("{%1} wants a whole number of milliseconds from 0 to %2")
                               .arg(conteudo)
                               .arg(kEsperaMaxima));
    } else if (conteudo.compare(QLatin1String("SHOT"), Qt::CaseInsensitive) == 0) {
        p.tipo = PassoRoteiro::Tipo::Foto;
    } else {
        p = teclaComposta(conteudo, posicao);
    }
    return p;
}

} // namespace

std::vector<PassoRoteiro> interpretaRoteiro(const QString& roteiro) {
    // In UCS-4 one entry is one character, so indexes match the positions a user would count.
    const QList<uint> c = roteiro.toUcs4();
    // Takes the half-open range from de up to, but not including, ate.
    const auto trecho = [&](qsizetype de, qsizetype ate) {
        return QString::fromUcs4(reinterpret_cast<const char32_t*>(c.constData() + de), ate - de);
    };

    std::vector<PassoRoteiro> passos;
    // The loop has no step of its own: i becomes fim, which is at least i + 1, so each turn moves
    // forward.
    for (qsizetype i = 0; i < c.size();) {
        PassoRoteiro p;
        qsizetype fim = i + 1;
        if (c[i] == '{') {
            // "{}}" is a literal "}"; otherwise the step ends at the first "}".
            qsizetype fecha = (i + 2 < c.size() && c[i + 1] == '}' && c[i + 2] == '}') ? i + 2 : -1;
            // Skipped when "{}}" has already set fecha. For "{{}" the first "}" is at i + 2, which
            // leaves "{" as the content.
            for (qsizetype j = i + 1; fecha < 0 && j < c.size(); ++j)
                if (c[j] == '}')
                    fecha = j;
            if (fecha < 0)
                falha(i, QStringLiteral("\"{\" is never closed by \"}\""));
            const QString conteudo = trecho(i + 1, fecha);
            if (conteudo.isEmpty())
                falha(i, QStringLiteral("{} names no key"));
            // Handled before the command and key names; braces have no case, so no Shift is added.
            if (conteudo == QLatin1String("{") || conteudo == QLatin1String("}"))
                p = teclaDeCaractere(conteudo.at(0).unicode(), {});
            else
                p = passoEntreChaves(conteudo, i);
            fim = fecha + 1;
        } else if (c[i] == '}') {
            falha(i, QStringLiteral("\"}\" without \"{\"; write {}} to type it"));
        } else if (controleAscii(c[i])) {
            // The code is padded to four hex digits, so a tab is shown as U+0009.
            falha(i, QStringLiteral("control character U+%1; write a named key such as {ENTER}")
                         .arg(c[i], 4, 16, QLatin1Char('0')));
        } else {
            p = teclaDeCaractere(c[i], {});
        }
        // Set here for every kind of step, braces included, so that Condutor can quote the step
        // when it skips one.
        p.origem = trecho(i, fim);
        passos.push_back(std::move(p));
        i = fim;
    }
    // An empty script gives an empty list, which is not an error.
    return passos;
}

} // namespace teclado
