// A failure shown to the operator is recorded in the system journal, once,
// with the station's branch and register, the operation and the error; with
// no journal to take it, one line on standard error instead.
//
// libsystemd sends only to /run/systemd/journal/socket: each case runs in a
// child process with a mount namespace of its own and a tmpfs on
// /run/systemd, where the test binds that socket itself (or leaves it out).

#include "GravadorMensagens.h"
#include "ParametrosTeste.h"

#include "host/dll/Mensagem.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace {

constexpr const char* kSocket = "/run/systemd/journal/socket";

// Runs corpo in a child with a journal folder of its own; the child's exit
// code (0: every check held) and what it wrote to standard error.
struct Saida {
    int codigo = -1;
    std::string erro;
};

Saida emNamespaceProprio(const std::function<int()>& corpo) {
    int cano[2];
    if (pipe(cano) != 0)
        return {};
    std::fflush(stderr);
    const pid_t filho = fork();
    if (filho == 0) {
        close(cano[0]);
        dup2(cano[1], STDERR_FILENO);
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            std::fprintf(stderr, "unshare: %s (the test runs as root)\n", std::strerror(errno));
            _exit(90);
        }
        mkdir("/run/systemd", 0755);
        if (mount("tmpfs", "/run/systemd", "tmpfs", 0, "size=1m") != 0 || mkdir("/run/systemd/journal", 0755) != 0) {
            std::fprintf(stderr, "tmpfs on /run/systemd: %s\n", std::strerror(errno));
            _exit(91);
        }
        std::fflush(stderr);
        _exit(corpo());
    }
    close(cano[1]);
    Saida s;
    char buf[4096];
    for (ssize_t n; (n = read(cano[0], buf, sizeof buf)) > 0;)
        s.erro.append(buf, std::size_t(n));
    close(cano[0]);
    int status = 0;
    waitpid(filho, &status, 0);
    s.codigo = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return s;
}

// The fields of one entry of the journal's native protocol: KEY=value
// lines, or KEY, a newline, a 64-bit little-endian size and the value.
std::map<std::string, std::string> campos(const std::string& d) {
    std::map<std::string, std::string> r;
    std::size_t i = 0;
    while (i < d.size()) {
        const std::size_t fim = d.find('\n', i);
        const std::size_t igual = d.find('=', i);
        if (igual != std::string::npos && igual < fim) {
            r[d.substr(i, igual - i)] = d.substr(igual + 1, fim - igual - 1);
            i = fim + 1;
            continue;
        }
        const std::string chave = d.substr(i, fim - i);
        std::uint64_t tamanho = 0;
        std::memcpy(&tamanho, d.data() + fim + 1, 8);
        r[chave] = d.substr(fim + 9, tamanho);
        i = fim + 9 + tamanho + 1;
    }
    return r;
}

// A station whose parameter file names branch 0001 and register 002.
struct Estacao {
    Estacao() {
        std::filesystem::create_directories(pasta);
        gravaParametrosTeste(pasta + "/PARAMETROSZEL.CDS", {{"CDFILIAL", "0001"}, {"CDCAIXA", "002"}});
        setenv("ZEL_DIR_ESTACAO", pasta.c_str(), 1);
    }
    ~Estacao() {
        unsetenv("ZEL_DIR_ESTACAO");
        std::filesystem::remove_all(pasta);
    }
    std::string pasta = std::filesystem::temp_directory_path().string() + "/zel-diario-" + std::to_string(getpid());
};

const std::string kFrase = "N\xE3o foi poss\xEDvel buscar as comandas. Verifique a conex\xE3o com o servidor e tente novamente.";
const std::string kDetalhe = "could not connect to server: Connection refused\n\tIs the server running on host \"db\"?";

} // namespace

TEST(diario, a_failure_with_its_detail_is_one_journal_entry_with_station_operation_and_error) {
    Estacao estacao;
    const Saida s = emNamespaceProprio([] {
        const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un endereco{};
        endereco.sun_family = AF_UNIX;
        std::strcpy(endereco.sun_path, kSocket);
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0) {
            std::fprintf(stderr, "bind %s: %s\n", kSocket, std::strerror(errno));
            return 2;
        }
        {
            GravadorMensagens gravador; // the box itself is not the point here
            dll::Mensagem(kFrase, kDetalhe, "getConsComan", dll::tmErro, "002");
            dll::Mensagem("Valor inv\xE1lido.", "", "N", "N", dll::tmAviso, "", "", 0, nullptr); // no detail
        }
        std::string d(65536, '\0');
        const ssize_t n = recv(fd, d.data(), d.size(), MSG_DONTWAIT);
        if (n <= 0) {
            std::fprintf(stderr, "no journal entry\n");
            return 3;
        }
        d.resize(std::size_t(n));
        auto f = campos(d);
        int falhas = 0;
        auto confere = [&](const char* chave, const std::string& esperado) {
            if (f[chave] != esperado) {
                std::fprintf(stderr, "%s: \"%s\", expected \"%s\"\n", chave, f[chave].c_str(), esperado.c_str());
                ++falhas;
            }
        };
        confere("ZEL_FILIAL", "0001");
        confere("ZEL_CAIXA", "002");
        confere("ZEL_OPERACAO", "getConsComan");
        confere("ZEL_ERRO", kDetalhe);
        confere("PRIORITY", "3");
        if (f["MESSAGE"].find("Verifique a conex\xC3\xA3o com o servidor") == std::string::npos) {
            std::fprintf(stderr, "MESSAGE not the sentence in UTF-8: %s\n", f["MESSAGE"].c_str());
            ++falhas;
        }
        // Once per event: the message without a detail sent nothing.
        if (recv(fd, d.data(), d.size(), MSG_DONTWAIT) > 0) {
            std::fprintf(stderr, "a second entry was sent\n");
            ++falhas;
        }
        return falhas == 0 ? 0 : 4;
    });
    EXPECT_EQ(s.codigo, 0) << s.erro;
    EXPECT_EQ(s.erro, "");
}

TEST(diario, without_a_journal_the_failure_is_one_line_on_standard_error) {
    Estacao estacao;
    const Saida s = emNamespaceProprio([] {
        GravadorMensagens gravador;
        dll::Mensagem(kFrase, kDetalhe, "getConsComan", dll::tmErro, "002");
        return 0;
    });
    EXPECT_EQ(s.codigo, 0) << s.erro;
    ASSERT_FALSE(s.erro.empty());
    EXPECT_EQ(s.erro.find('\n'), s.erro.size() - 1) << s.erro; // one line
    for (const char* parte : {"getConsComan", "0001", "002", "Connection refused", "Verifique a conex\xC3\xA3o"})
        EXPECT_NE(s.erro.find(parte), std::string::npos) << parte << " missing from: " << s.erro;
}
