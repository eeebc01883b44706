#include "platform/os/File.h"

#include "platform/core/Win1252.h"
#include "platform/os/Os.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <random>
#include <unistd.h>
#include <utility>

namespace zel {
namespace {

int realOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

FileCalls kReais = {
    realOpen, ::stat,  ::lstat,  ::fstat, ::read,  ::write, ::readlink,
    ::fchmod, ::fchown, ::fsync, ::close, ::rename, ::unlink,
};

FileCalls& chamadas = kReais;

[[noreturn]] void falha(const char* verbo, const std::string& path, const std::string& motivo,
                        int err = 0) {
    throw EFileError(verbo, path, motivo, err);
}

[[noreturn]] void falhaErrno(const char* verbo, const std::string& path, int err) {
    falha(verbo, path, erroDoSistema(err), err);
}

// The file a path leads to once its symbolic links are followed; the path
// itself when nothing is there yet (a new file, or a link that points to
// where one will be).
std::string semLinks(const std::string& path) {
    std::string atual = path;
    for (int saltos = 0; saltos < 40; ++saltos) {
        struct stat st {};
        if (chamadas.lstat(atual.c_str(), &st) != 0) {
            const int err = errno;
            if (err == ENOENT)
                return atual;
            falhaErrno("write", path, err);
        }
        if (!S_ISLNK(st.st_mode))
            return atual;
        std::string destino(std::size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = chamadas.readlink(atual.c_str(), destino.data(), destino.size());
        if (n < 0)
            falhaErrno("write", path, errno);
        destino.resize(std::size_t(n));
        if (!destino.empty() && destino[0] != '/') {
            const std::string pasta = ExtractFileDir(atual);
            destino = (pasta.empty() ? std::string(".") : pasta) + "/" + destino;
        }
        atual = std::move(destino);
    }
    falhaErrno("write", path, ELOOP);
}

// Six letters for a temporary file's name.
std::string sufixo() {
    static const char kLetras[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<unsigned> contador{std::random_device{}()};
    std::uint64_t v = (std::uint64_t(::getpid()) << 32) ^ contador.fetch_add(0x9E3779B9u);
    std::string s;
    for (int i = 0; i < 6; ++i) {
        s.push_back(kLetras[v % 62]);
        v /= 62;
    }
    return s;
}

// Removes the temporary file unless the rename has taken it.
class Temporario {
public:
    explicit Temporario(std::string path) : path_(std::move(path)) {}
    ~Temporario() {
        if (!path_.empty())
            chamadas.unlink(path_.c_str());
    }
    Temporario(const Temporario&) = delete;
    Temporario& operator=(const Temporario&) = delete;
    const std::string& path() const { return path_; }
    void entregue() { path_.clear(); }

private:
    std::string path_;
};

} // namespace

EFileError::EFileError(const std::string& verb, const std::string& path, const std::string& reason,
                       int code)
    : Exception("cannot " + verb + " " + caminhoParaMensagem(path) + ": " + reason),
      reason_(reason), code_(code) {}
EFileError::~EFileError() = default;

FileCalls& fileCalls() { return chamadas; }

std::string notRegularReason(mode_t mode) {
    const char* tipo = S_ISREG(mode)    ? nullptr
                       : S_ISDIR(mode)  ? "a folder"
                       : S_ISFIFO(mode) ? "a FIFO"
                       : S_ISCHR(mode)  ? "a character device"
                       : S_ISBLK(mode)  ? "a block device"
                       : S_ISSOCK(mode) ? "a socket"
                                        : "of an unknown kind";
    return tipo ? std::string("not a regular file (") + tipo + ")" : std::string();
}

File::~File() { closeQuietly(); }

void File::closeQuietly() noexcept {
    const int fd = std::exchange(fd_, -1);
    if (fd < 0 || chamadas.close(fd) == 0 || errno == EINTR || !written_)
        return;
    // Nobody is left to raise it to: the writer is already unwinding.
    const int err = errno;
    try {
        std::fprintf(stderr, "cannot write %s: %s\n", caminhoParaMensagem(path_).c_str(),
                     erroDoSistema(err).c_str());
    } catch (...) {
    }
}

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      status_(other.status_),
      written_(std::exchange(other.written_, false)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        closeQuietly();
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        status_ = other.status_;
        written_ = std::exchange(other.written_, false);
    }
    return *this;
}

void File::fail(const char* verb, int err) const { falhaErrno(verb, path_, err); }

File File::openForReading(const std::string& path) {
    // The type is checked before the open (a device's open may act), and
    // again on what was opened, in case the name changed in between; the
    // open does not wait for a FIFO's writer either way.
    struct stat st {};
    if (chamadas.stat(path.c_str(), &st) != 0)
        falhaErrno("read", path, errno);
    if (const std::string motivo = notRegularReason(st.st_mode); !motivo.empty())
        falha("read", path, motivo);
    int fd;
    do
        fd = chamadas.open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        falhaErrno("read", path, errno);
    File f(fd, path);
    if (chamadas.fstat(fd, &f.status_) != 0)
        f.fail("read", errno);
    if (const std::string motivo = notRegularReason(f.status_.st_mode); !motivo.empty())
        falha("read", path, motivo);
    return f;
}

File File::create(const std::string& path, mode_t mode) {
    int fd;
    do
        fd = chamadas.open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        falhaErrno("create", path, errno);
    File f(fd, path);
    if (chamadas.fstat(fd, &f.status_) != 0)
        f.fail("create", errno);
    return f;
}

std::size_t File::read(char* buffer, std::size_t n) {
    for (;;) {
        const ssize_t r = chamadas.read(fd_, buffer, n);
        if (r >= 0)
            return std::size_t(r);
        if (errno != EINTR)
            fail("read", errno);
    }
}

void File::write(std::string_view bytes) {
    written_ = true;
    while (!bytes.empty()) {
        const ssize_t r = chamadas.write(fd_, bytes.data(), bytes.size());
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            fail("write", errno);
        if (r == 0)
            fail("write", EIO);
        bytes.remove_prefix(std::size_t(r));
    }
}

void File::sync() {
    if (chamadas.fsync(fd_) != 0)
        fail("write", errno);
}

void File::changeMode(mode_t mode) {
    written_ = true;
    if (chamadas.fchmod(fd_, mode) != 0)
        fail("write", errno);
}

void File::changeOwner(uid_t uid, gid_t gid) {
    written_ = true;
    if (chamadas.fchown(fd_, uid, gid) != 0)
        fail("write", errno);
}

void File::close() {
    const int fd = std::exchange(fd_, -1);
    // Linux frees the descriptor even when close fails: never retried.
    if (fd >= 0 && chamadas.close(fd) != 0 && errno != EINTR)
        fail("write", errno);
}

std::string readWholeFile(const std::string& path, std::size_t maxBytes) {
    File f = File::openForReading(path);
    const auto tamanho = std::size_t(f.status().st_size);
    if (tamanho > maxBytes)
        falha("read", path,
              "it holds " + std::to_string(tamanho) + " bytes, more than " + std::to_string(maxBytes));
    // The size is a guess (the file may change while it is read): read to
    // the end, and refuse a file that grew past the bound meanwhile.
    std::string dados(tamanho, '\0');
    std::size_t lidos = 0;
    for (;;) {
        if (lidos == dados.size()) {
            if (dados.size() >= maxBytes)
                break;
            if (lidos == tamanho) {
                // Where the file should end: a probe on the stack finds the
                // end without doubling the text (and zeroing the new half).
                char sonda[4096];
                const std::size_t n = f.read(sonda, std::min(sizeof sonda, maxBytes - lidos));
                if (n == 0)
                    break;
                dados.append(sonda, n);
                lidos += n;
                continue;
            }
            dados.resize(std::min(maxBytes, std::max<std::size_t>(dados.size() * 2, 4096)));
        }
        const std::size_t n = f.read(dados.data() + lidos, dados.size() - lidos);
        if (n == 0)
            break;
        lidos += n;
    }
    dados.resize(lidos);
    if (lidos == maxBytes && maxBytes != kNoLimit) {
        char extra;
        if (f.read(&extra, 1) != 0)
            falha("read", path, "it holds more than " + std::to_string(maxBytes) + " bytes");
    }
    return dados;
}

void writeWholeFile(const std::string& path, std::string_view bytes) {
    const std::string alvo = semLinks(path);
    struct stat antigo {};
    bool existe = chamadas.stat(alvo.c_str(), &antigo) == 0;
    if (!existe && errno != ENOENT)
        falhaErrno("write", path, errno);
    if (existe)
        if (const std::string motivo = notRegularReason(antigo.st_mode); !motivo.empty())
            falha("write", path, motivo);

    // A new file takes the umask's mode; a replaced one is private until
    // it has the old one's owner and mode.
    const std::string pasta = ExtractFileDir(alvo);
    std::optional<Temporario> temporario;
    File novo;
    for (int tentativa = 0; !novo.isOpen(); ++tentativa) {
        const std::string nome = alvo + "." + sufixo();
        try {
            novo = File::create(nome, existe ? 0600 : 0666);
        } catch (const EFileError& e) {
            if (e.code() != EEXIST || tentativa == 100)
                falha("write", path,
                      "cannot make a temporary file in " +
                          caminhoParaMensagem(pasta.empty() ? "." : pasta) + ": " + e.reason(),
                      e.code());
            continue;
        }
        temporario.emplace(nome);
    }
    try {
        if (existe) {
            if (novo.status().st_uid != antigo.st_uid || novo.status().st_gid != antigo.st_gid) {
                try {
                    novo.changeOwner(antigo.st_uid, antigo.st_gid);
                } catch (const EFileError& e) {
                    falha("write", path,
                          "cannot keep its owner " + std::to_string(antigo.st_uid) + ":" +
                              std::to_string(antigo.st_gid) + " (" + e.reason() + ")",
                          e.code());
                }
            }
            novo.changeMode(antigo.st_mode & 07777);
        }
        novo.write(bytes);
        novo.sync();
        novo.close();
    } catch (const EFileError& e) {
        // The temporary file's errors are told as the target's.
        falha("write", path, e.reason(), e.code());
    }
    if (chamadas.rename(temporario->path().c_str(), alvo.c_str()) != 0)
        falhaErrno("write", path, errno);
    temporario->entregue();
    // The rename itself reaches the disk with the folder.
    int fd = chamadas.open(pasta.empty() ? "." : pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd >= 0) {
        chamadas.fsync(fd);
        chamadas.close(fd);
    }
}

} // namespace zel
