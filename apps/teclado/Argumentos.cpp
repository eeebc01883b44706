#include "apps/teclado/Argumentos.h"

#include "platform/core/Exception.h"
#include "platform/core/Win1252.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace teclado {
namespace {

// An hour is more than any scripted run needs; it also keeps the timer's
// milliseconds inside an int.
constexpr double kTempoMaximo = 3600.0;

[[noreturn]] void falha(const std::string& motivoUtf8) {
    throw zel::Exception(zel::utf8ToWin1252(motivoUtf8));
}

// The text for the call, and a notice when some of it had to become "?".
std::string texto(std::string_view opcao, std::string_view utf8, Argumentos& a) {
    const QString original = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    std::string r = zel::toWin1252(original);
    if (zel::toQString(r) != original || original.contains(QChar::ReplacementCharacter))
        a.avisos.push_back(std::string(opcao)
                           + " holds characters Windows-1252 cannot hold; they are passed as \"?\"");
    return r;
}

int inteiro(std::string_view opcao, std::string_view v) {
    int n = 0;
    const auto [fim, erro] = std::from_chars(v.data(), v.data() + v.size(), n);
    // from_chars stops at the first character it cannot use: "12a" gives 12 with fim on the "a",
    // so fim must reach the end. A number too large for int comes back as an error. A minus sign
    // is read, and no range is checked here.
    if (v.empty() || erro != std::errc() || fim != v.data() + v.size())
        falha(std::string(opcao) + " takes an integer, not \"" + std::string(v) + "\"");
    return n;
}

int segundosEmMs(std::string_view opcao, std::string_view v) {
    double s = 0;
    const auto [fim, erro] = std::from_chars(v.data(), v.data() + v.size(), s);
    // from_chars also reads "nan", and a NaN is false in both range comparisons, so isfinite has
    // to refuse it.
    if (v.empty() || erro != std::errc() || fim != v.data() + v.size() || !std::isfinite(s)
        || s <= 0 || s > kTempoMaximo)
        falha(std::string(opcao) + " takes a number of seconds above 0 and up to 3600, not \""
              + std::string(v) + "\"");
    // Rounding up keeps a tiny positive time from becoming 0: 0.0004 s is 0.4 ms and gives 1,
    // while 2.5 s gives 2500.
    return int(std::ceil(s * 1000.0));
}

bool contemFoto(const std::vector<PassoRoteiro>& passos) {
    for (const PassoRoteiro& p : passos)
        if (p.tipo == PassoRoteiro::Tipo::Foto)
            return true;
    return false;
}

} // namespace

Argumentos leArgumentos(int argc, const char* const* argv) {
    Argumentos a;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string_view opcao = arg;
        std::optional<std::string_view> anexo; // --opcao=valor
        if (arg.starts_with("--")) {
            if (const auto igual = arg.find('='); igual != std::string_view::npos) {
                opcao = arg.substr(0, igual);
                anexo = arg.substr(igual + 1);
            }
        }
        const auto valor = [&]() -> std::string_view {
            if (anexo)
                return *anexo;
            if (i + 1 >= argc)
                falha(std::string(opcao) + " needs a value");
            return argv[++i];
        };
        const auto semValor = [&](bool& flag) {
            if (anexo)
                falha(std::string(opcao) + " takes no value");
            flag = true;
        };

        if (opcao == "--cabecalho")
            a.cabecalho = texto(opcao, valor(), a);
        else if (opcao == "--titulo")
            a.titulo = texto(opcao, valor(), a);
        else if (opcao == "--msg-vazio")
            a.msgVazio = texto(opcao, valor(), a);
        else if (opcao == "--tamanho")
            a.tamanho = inteiro(opcao, valor());
        else if (opcao == "--ponto")
            semValor(a.ponto);
        else if (opcao == "--virgula")
            semValor(a.virgula);
        else if (opcao == "--mascarado")
            semValor(a.mascarado);
        else if (opcao == "--info")
            a.info = texto(opcao, valor(), a);
        else if (opcao == "--reserva")
            semValor(a.reserva);
        else if (opcao == "--modulo") {
            a.modulo = valor();
            if (a.modulo.empty())
                falha("--modulo needs a file path");
        } else if (opcao == "--teclas") {
            const std::string_view v = valor();
            a.teclas = interpretaRoteiro(QString::fromUtf8(v.data(), qsizetype(v.size())));
        } else if (opcao == "--screenshot") {
            a.screenshot = valor();
            if (a.screenshot.empty())
                falha("--screenshot needs a file path");
        } else if (opcao == "--tempo")
            a.tempoMs = segundosEmMs(opcao, valor());
        else if (opcao == "--avisa-foco")
            semValor(a.avisaFoco);
        else if (opcao == "--help" || opcao == "-h")
            semValor(a.ajuda);
        else if (opcao == "--version")
            semValor(a.versao);
        else if (arg.starts_with("-"))
            falha("unknown option " + std::string(opcao));
        else
            falha("unexpected argument \"" + std::string(arg) + "\"");
    }
    if (contemFoto(a.teclas) && a.screenshot.empty())
        falha("{SHOT} in --teclas needs --screenshot FILE");
    return a;
}

std::string textoUso() {
    return "usage: teclado [options]\n"
           "Shows the numeric keypad of the module and prints the result:\n"
           "  confirmado=1|0, valor=TEXT, mifare=1|0 (one per line).\n"
           "Exit status: 0 confirmed, 1 not confirmed, 2 usage or load error,\n"
           "  3 the keypad still open when --tempo ran out.\n"
           "\n"
           "The call's arguments (texts in UTF-8):\n"
           "  --cabecalho TEXT    the header\n"
           "  --titulo TEXT       the prompt\n"
           "  --msg-vazio TEXT    the message for an empty value\n"
           "  --tamanho N         the maximum length (default 10)\n"
           "  --ponto             enable the point key\n"
           "  --virgula           enable the comma key\n"
           "  --mascarado         masked entry\n"
           "  --info TEXT         the initial display\n"
           "  --reserva           the reserved flag\n"
           "\n"
           "The run:\n"
           "  --modulo PATH       the module to load (default: the installed one)\n"
           "  --teclas SEQ        keys to type once the keypad is shown: plain\n"
           "                      characters, {ENTER} {ESC} {BACKSPACE} {TAB} {SPACE}\n"
           "                      {DELETE} {HOME} {END} {UP} {DOWN} {LEFT} {RIGHT}\n"
           "                      {PGUP} {PGDN} {F1}..{F12}, a key with modifiers\n"
           "                      {ALT+T} {SHIFT+ALT+T} {CTRL+ALT+T} {ALT+F4},\n"
           "                      {CLICK:NAME} {WAIT:MS} {SHOT}, {{} and {}} for braces\n"
           "  --screenshot FILE   save the keypad as PNG once shown, and at {SHOT}\n"
           "  --tempo S           give up after S seconds (exit status 3)\n"
           "  --avisa-foco        print \"teclado: keyboard focus\" on standard error\n"
           "                      when the keypad first takes the keyboard, for a\n"
           "                      script that types real keys\n"
           "  --help              this text\n"
           "  --version           the version\n";
}

} // namespace teclado
