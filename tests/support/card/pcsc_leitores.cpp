// pcsc_leitores: what the test set-up asks of pcscd, straight through
// libpcsclite.
//
//   pcsc_leitores                  the readers, one a line
//   pcsc_leitores --servico        exit 0 when a pcscd answers, 3 when none
//   pcsc_leitores --espera TEXT [--segundos N]
//                                  waits (10 s by default) until a reader
//                                  whose name holds TEXT is listed
//
// Exit 0 on success, 1 when the wait ran out, 2 on a bad argument, 3 when no
// pcscd answers, 4 on any other pcsc-lite error (named on stderr).

#include <winscard.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr int kTimedOut = 1;
constexpr int kUsage = 2;
constexpr int kNoService = 3;
constexpr int kError = 4;

bool noService(LONG rv) { return rv == SCARD_E_NO_SERVICE || rv == SCARD_E_SERVICE_STOPPED; }

int fail(const char* call, LONG rv, bool warn = true) {
    if (warn)
        std::fprintf(stderr, "pcsc_leitores: %s: %s (0x%08lX)\n", call, pcsc_stringify_error(rv),
                 static_cast<unsigned long>(rv) & 0xFFFFFFFFul);
    return noService(rv) ? kNoService : kError;
}

// The readers; an empty list when there are none. Returns the exit code.
// Quiet about a missing daemon when told to be (waiting for it to start).
int readers(std::vector<std::string>* names, bool warn = true) {
    names->clear();
    SCARDCONTEXT context = 0;
    LONG rv = SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context);
    if (rv != SCARD_S_SUCCESS)
        return fail("SCardEstablishContext", rv, warn || !noService(rv));
    DWORD size = 0;
    rv = SCardListReaders(context, nullptr, nullptr, &size);
    std::vector<char> list(size + 1, '\0');
    if (rv == SCARD_S_SUCCESS)
        rv = SCardListReaders(context, nullptr, list.data(), &size);
    const LONG released = SCardReleaseContext(context);
    if (rv == SCARD_E_NO_READERS_AVAILABLE)
        return 0;
    if (rv != SCARD_S_SUCCESS)
        return fail("SCardListReaders", rv, warn || !noService(rv));
    if (released != SCARD_S_SUCCESS)
        return fail("SCardReleaseContext", released);
    for (const char* p = list.data(); p < list.data() + size && *p;) {
        names->emplace_back(p);
        p += names->back().size() + 1;
    }
    return 0;
}

int usage(const char* why) {
    std::fprintf(stderr,
                 "pcsc_leitores: %s\nusage: pcsc_leitores [--servico | --espera TEXT [--segundos N]]\n",
                 why);
    return kUsage;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    std::vector<std::string> names;

    if (args.empty()) {
        const int r = readers(&names);
        for (const auto& name : names)
            std::printf("%s\n", name.c_str());
        return r;
    }

    if (args.size() == 1 && args[0] == "--servico") {
        SCARDCONTEXT context = 0;
        const LONG rv = SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context);
        if (rv != SCARD_S_SUCCESS)
            return fail("SCardEstablishContext", rv);
        const LONG released = SCardReleaseContext(context);
        return released == SCARD_S_SUCCESS ? 0 : fail("SCardReleaseContext", released);
    }

    if ((args.size() == 2 || args.size() == 4) && args[0] == "--espera") {
        const std::string_view text = args[1];
        long seconds = 10;
        if (args.size() == 4) {
            const auto [end, ec] =
                std::from_chars(args[3].data(), args[3].data() + args[3].size(), seconds);
            if (args[2] != "--segundos" || ec != std::errc() ||
                end != args[3].data() + args[3].size() || seconds < 0)
                return usage("--segundos wants a number of seconds");
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        int last = 0;
        do {
            last = readers(&names, false);
            if (last == kError)
                return last;
            for (const auto& name : names) {
                if (name.find(text) != std::string::npos) {
                    std::printf("%s\n", name.c_str());
                    return 0;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        } while (std::chrono::steady_clock::now() < deadline);
        std::fprintf(stderr, "pcsc_leitores: no reader holding '%.*s' after %ld s%s\n",
                     static_cast<int>(text.size()), text.data(), seconds,
                     last == kNoService ? " (no pcscd answers)" : "");
        return kTimedOut;
    }

    return usage("unknown arguments");
}
