// cartao_virtual: lays a virtual contactless card on vpcd's reader (see
// VirtualCard.h for the protocol) until --segundos have passed or it gets
// SIGTERM, SIGINT or SIGHUP; then takes it away and exits 0.
//
//   cartao_virtual --uid 04A1B2C3D4E5F6 [--porta 35963]
//                  [--resposta HEX | --vazia | --lixo | --muda]
//                  [--atraso-ms N] [--segundos N] [--uma-vez] [--sem-energia]
//
// GET DATA (FF CA 00 00 00) is answered with the identifier and 90 00, or
// with the answer given (--resposta), nothing (--vazia) or garbage (--lixo);
// any other APDU with 6D 00; --muda never answers (the command is held until
// the card is taken away). --atraso-ms waits before each answer.
// --sem-energia: answers commands without being powered on first (by
// default it refuses them, as a real card does; see VirtualCard.h).
// --uma-vez: once the reader drops the card, it stays away (by default it
// comes back, as after a pcscd restart). Exit 2 on a bad argument.

#include "card/VirtualCard.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

using zel::test::VirtualCard;

const char kUsage[] =
    "usage: cartao_virtual --uid HEX [--porta N] [--resposta HEX | --vazia | --lixo | --muda]\n"
    "                      [--atraso-ms N] [--segundos N] [--uma-vez] [--sem-energia]\n";

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

long number(std::string_view option, std::string_view text, long lowest, long highest) {
    long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < lowest ||
        value > highest)
        throw UsageError(std::string(option) + ": not a number from " + std::to_string(lowest) +
                         " to " + std::to_string(highest) + ": '" + std::string(text) + "'");
    return value;
}

std::string hex(std::string_view option, std::string_view text) {
    try {
        return VirtualCard::FromHex(text);
    } catch (const std::invalid_argument& e) {
        throw UsageError(std::string(option) + ": " + e.what() + " in '" + std::string(text) + "'");
    }
}

struct Arguments {
    VirtualCard::Options options;
    std::optional<long> seconds;
};

Arguments parse(int argc, char** argv) {
    Arguments args;
    bool hasUid = false;
    int answers = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        const auto value = [&]() -> std::string_view {
            if (i + 1 >= argc)
                throw UsageError(std::string(option) + ": a value is missing");
            return argv[++i];
        };
        if (option == "--uid") {
            args.options.uid = hex(option, value());
            if (args.options.uid.empty())
                throw UsageError("--uid: the identifier is empty");
            hasUid = true;
        } else if (option == "--porta") {
            args.options.port = static_cast<std::uint16_t>(number(option, value(), 1, 65535));
        } else if (option == "--resposta") {
            args.options.answer = VirtualCard::Answer::Given;
            args.options.given = hex(option, value());
            ++answers;
        } else if (option == "--vazia") {
            args.options.answer = VirtualCard::Answer::Empty;
            ++answers;
        } else if (option == "--lixo") {
            args.options.answer = VirtualCard::Answer::Garbage;
            ++answers;
        } else if (option == "--muda") {
            args.options.answer = VirtualCard::Answer::Mute;
            ++answers;
        } else if (option == "--sem-energia") {
            args.options.needsPower = false;
        } else if (option == "--atraso-ms") {
            args.options.delay = std::chrono::milliseconds(number(option, value(), 0, 600000));
        } else if (option == "--segundos") {
            args.seconds = number(option, value(), 0, 86400);
        } else if (option == "--uma-vez") {
            args.options.comesBack = false;
        } else if (option == "--help" || option == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else {
            throw UsageError("unknown option '" + std::string(option) + "'");
        }
    }
    if (answers > 1)
        throw UsageError("--resposta, --vazia, --lixo and --muda exclude one another");
    if (!hasUid && args.options.answer == VirtualCard::Answer::Identifier)
        throw UsageError("--uid is missing");
    return args;
}

} // namespace

int main(int argc, char** argv) {
    Arguments args;
    try {
        args = parse(argc, argv);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "cartao_virtual: %s\n%s", e.what(), kUsage);
        return 2;
    }

    // Blocked before the card's thread starts, so that only sigtimedwait
    // below takes them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGHUP);
    if (pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr) != 0) {
        std::fprintf(stderr, "cartao_virtual: cannot block the stop signals\n");
        return 1;
    }

    try {
        VirtualCard card(args.options);
        card.Lay();
        if (args.seconds) {
            timespec limit{static_cast<std::time_t>(*args.seconds), 0};
            while (sigtimedwait(&stopSignals, nullptr, &limit) < 0 && errno == EINTR) {
            }
        } else {
            int sig = 0;
            sigwait(&stopSignals, &sig);
        }
        card.Remove();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cartao_virtual: %s\n", e.what());
        return 1;
    }
    return 0;
}
