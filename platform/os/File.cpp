/*
 * Reads and writes whole files through a movable owner of a descriptor, turning system failures
 * into an EFileError with the verb, the path and the reason. System calls go through one table of
 * function pointers, so replacing an entry also affects files already open. Reading accepts
 * regular files only, up to a byte limit. Writing follows links to the real target, fills a
 * temporary file beside it, syncs and closes that, and only then renames it over the target, so
 * the name leads to the old contents or the new, never to a half-written file.
 */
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

// ::open is variadic; this gives the table a function with three fixed arguments.
int realOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

// Filled by position, so the order here must follow the members of FileCalls.
FileCalls kRealCalls = {
    realOpen, ::stat,  ::lstat,  ::fstat, ::read,  ::write, ::readlink,
    ::fchmod, ::fchown, ::fsync, ::close, ::rename, ::unlink,
};

FileCalls& calls = kRealCalls;

[[noreturn]] void raiseError(const char* verb, const std::string& path, const std::string& reason,
                        int err = 0) {
    throw EFileError(verb, path, reason, err);
}

[[noreturn]] void raiseErrno(const char* verb, const std::string& path, int err) {
    raiseError(verb, path, systemErrorText(err), err);
}

// The file a path leads to once its symbolic links are followed; the path
// itself when nothing is there yet (a new file, or a link that points to
// where one will be).
std::string resolveLinks(const std::string& path) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (calls.lstat(current.c_str(), &st) != 0) {
            const int err = errno;
            if (err == ENOENT)
                return current;
            raiseErrno("write", path, err);
        }
        if (!S_ISLNK(st.st_mode))
            return current;
        // A link's st_size is normally the length of its destination, but /proc reports 0 for its
        // links; the buffer then has 256 bytes. readlink writes no terminator, so its result sets
        // the final length.
        std::string destination(std::size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = calls.readlink(current.c_str(), destination.data(), destination.size());
        if (n < 0)
            raiseErrno("write", path, errno);
        destination.resize(std::size_t(n));
        // A relative destination counts from the link's own folder, not from the working
        // directory: /etc/a pointing to b/c leads to /etc/b/c.
        if (!destination.empty() && destination[0] != '/') {
            const std::string folder = ExtractFileDir(current);
            destination = (folder.empty() ? std::string(".") : folder) + "/" + destination;
        }
        current = std::move(destination);
    }
    raiseErrno("write", path, ELOOP);
}

// Six letters for a temporary file's name.
std::string suffix() {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<unsigned> counter{std::random_device{}()};
    // The process id sits in the high half and the counter moves the low half, so calls in one
    // process and in several start from different values. The base-62 digits come out lowest
    // first: a v of 63 gives BBAAAA. Names can still collide, which writeWholeFile handles by
    // trying again.
    std::uint64_t v = (std::uint64_t(::getpid()) << 32) ^ counter.fetch_add(0x9E3779B9u);
    std::string s;
    for (int i = 0; i < 6; ++i) {
        s.push_back(kLetters[v % 62]);
        v /= 62;
    }
    return s;
}

// Removes the temporary file unless the rename has taken it.
class TempFile {
public:
    explicit TempFile(std::string path) : path_(std::move(path)) {}
    ~TempFile() {
        // An empty path means the file now belongs to the target name and must not be touched.
        if (!path_.empty())
            calls.unlink(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return path_; }
    void delivered() { path_.clear(); }

private:
    std::string path_;
};

} // namespace

// The bare reason and the code are kept beside the full message so that writeWholeFile can tell
// the same failure again under the path its caller gave.
EFileError::EFileError(const std::string& verb, const std::string& path, const std::string& reason,
                       int code)
    : Exception("cannot " + verb + " " + pathForMessage(path) + ": " + reason),
      reason_(reason), code_(code) {}
EFileError::~EFileError() = default;

FileCalls& fileCalls() { return calls; }

// Empty for a regular file; callers take any other result as a refusal.
std::string notRegularReason(mode_t mode) {
    const char* kind = S_ISREG(mode)    ? nullptr
                       : S_ISDIR(mode)  ? "a folder"
                       : S_ISFIFO(mode) ? "a FIFO"
                       : S_ISCHR(mode)  ? "a character device"
                       : S_ISBLK(mode)  ? "a block device"
                       : S_ISSOCK(mode) ? "a socket"
                                        : "of an unknown kind";
    return kind ? std::string("not a regular file (") + kind + ")" : std::string();
}

File::~File() { closeQuietly(); }

void File::closeQuietly() noexcept {
    // The descriptor is forgotten before the close, so it cannot be closed twice. A failed close
    // is reported only after a write or a change of mode or owner, when it may mean lost data.
    const int fd = std::exchange(fd_, -1);
    if (fd < 0 || calls.close(fd) == 0 || errno == EINTR || !written_)
        return;
    // Nobody is left to raise it to: the writer is already unwinding.
    const int err = errno;
    try {
        std::fprintf(stderr, "cannot write %s: %s\n", pathForMessage(path_).c_str(),
                     systemErrorText(err).c_str());
    } catch (...) {
    }
}

// The source is left with -1 and unwritten, so its destructor does nothing.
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

void File::fail(const char* verb, int err) const { raiseErrno(verb, path_, err); }

File File::openForReading(const std::string& path) {
    // The type is checked before the open (a device's open may act), and
    // again on what was opened, in case the name changed in between; the
    // open does not wait for a FIFO's writer either way.
    struct stat st {};
    if (calls.stat(path.c_str(), &st) != 0)
        raiseErrno("read", path, errno);
    if (const std::string reason = notRegularReason(st.st_mode); !reason.empty())
        raiseError("read", path, reason);
    int fd;
    do
        fd = calls.open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        raiseErrno("read", path, errno);
    // From here f owns the descriptor and a throw closes it. errno is read as an argument to fail,
    // before that close can change it.
    File f(fd, path);
    if (calls.fstat(fd, &f.status_) != 0)
        f.fail("read", errno);
    if (const std::string reason = notRegularReason(f.status_.st_mode); !reason.empty())
        raiseError("read", path, reason);
    return f;
}

// O_EXCL makes an existing name, even a dangling link, fail with EEXIST instead of being opened.
// The umask still reduces the mode.
File File::create(const std::string& path, mode_t mode) {
    int fd;
    do
        fd = calls.open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        raiseErrno("create", path, errno);
    File f(fd, path);
    if (calls.fstat(fd, &f.status_) != 0)
        f.fail("create", errno);
    return f;
}

// May return fewer bytes than asked; for a nonzero n, 0 means the end of the file.
std::size_t File::read(char* buffer, std::size_t n) {
    for (;;) {
        const ssize_t r = calls.read(fd_, buffer, n);
        if (r >= 0)
            return std::size_t(r);
        if (errno != EINTR)
            fail("read", errno);
    }
}

void File::write(std::string_view bytes) {
    written_ = true;
    while (!bytes.empty()) {
        const ssize_t r = calls.write(fd_, bytes.data(), bytes.size());
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            fail("write", errno);
        // A write that takes nothing and reports no error would otherwise loop forever.
        if (r == 0)
            fail("write", EIO);
        bytes.remove_prefix(std::size_t(r));
    }
}

void File::sync() {
    if (calls.fsync(fd_) != 0)
        fail("write", errno);
}

void File::changeMode(mode_t mode) {
    written_ = true;
    if (calls.fchmod(fd_, mode) != 0)
        fail("write", errno);
}

void File::changeOwner(uid_t uid, gid_t gid) {
    written_ = true;
    if (calls.fchown(fd_, uid, gid) != 0)
        fail("write", errno);
}

void File::close() {
    // Cleared first, so that the destructor does not close a number the system may already have
    // given to another file.
    const int fd = std::exchange(fd_, -1);
    // Linux frees the descriptor even when close fails: never retried.
    if (fd >= 0 && calls.close(fd) != 0 && errno != EINTR)
        fail("write", errno);
}

std::string readWholeFile(const std::string& path, std::size_t maxBytes) {
    File f = File::openForReading(path);
    const auto sizeGuess = std::size_t(f.status().st_size);
    if (sizeGuess > maxBytes)
        raiseError("read", path,
              "it holds " + std::to_string(sizeGuess) + " bytes, more than " + std::to_string(maxBytes));
    // The size is a guess (the file may change while it is read): read to
    // the end, and refuse a file that grew past the bound meanwhile.
    std::string contents(sizeGuess, '\0');
    std::size_t got = 0;
    for (;;) {
        if (got == contents.size()) {
            if (contents.size() >= maxBytes)
                break;
            // Happens at most once, since got passes sizeGuess as soon as the probe finds a byte.
            // A file that reports size 0 but has contents, as many in /proc do, starts here.
            if (got == sizeGuess) {
                // Where the file should end: a probe on the stack finds the
                // end without doubling the text (and zeroing the new half).
                char probe[4096];
                const std::size_t n = f.read(probe, std::min(sizeof probe, maxBytes - got));
                if (n == 0)
                    break;
                contents.append(probe, n);
                got += n;
                continue;
            }
            // With a limit of 100000, a file of 10 bytes that has grown to 15 gets a buffer of
            // 4096, then 8192, and so on, never past the limit.
            contents.resize(std::min(maxBytes, std::max<std::size_t>(contents.size() * 2, 4096)));
        }
        const std::size_t n = f.read(contents.data() + got, contents.size() - got);
        if (n == 0)
            break;
        got += n;
    }
    contents.resize(got);
    // Exactly maxBytes bytes are allowed; only one more byte, found here, makes the file too long.
    if (got == maxBytes && maxBytes != kNoLimit) {
        char extra;
        if (f.read(&extra, 1) != 0)
            raiseError("read", path, "it holds more than " + std::to_string(maxBytes) + " bytes");
    }
    return contents;
}

void writeWholeFile(const std::string& path, std::string_view bytes) {
    // A rename onto a link would replace the link itself, so the file it leads to is the one
    // replaced.
    const std::string target = resolveLinks(path);
    struct stat previous {};
    bool exists = calls.stat(target.c_str(), &previous) == 0;
    if (!exists && errno != ENOENT)
        raiseErrno("write", path, errno);
    if (exists)
        if (const std::string reason = notRegularReason(previous.st_mode); !reason.empty())
            raiseError("write", path, reason);

    // A new file takes the umask's mode; a replaced one is private until
    // it has the old one's owner and mode.
    const std::string folder = ExtractFileDir(target);
    // Declared before fresh, so on a throw the descriptor is closed first and the temporary file
    // removed after.
    std::optional<TempFile> temp;
    File fresh;
    for (int attempt = 0; !fresh.isOpen(); ++attempt) {
        // Placed in the target's own folder because rename cannot cross file systems.
        const std::string name = target + "." + suffix();
        try {
            fresh = File::create(name, exists ? 0600 : 0666);
        } catch (const EFileError& e) {
            // Only a name already taken is worth another try, and the 101st such failure gives up
            // too.
            if (e.code() != EEXIST || attempt == 100)
                raiseError("write", path,
                      "cannot make a temporary file in " +
                          pathForMessage(folder.empty() ? "." : folder) + ": " + e.reason(),
                      e.code());
            continue;
        }
        // Set only after create succeeds, so a file that someone else made under that name is
        // never removed.
        temp.emplace(name);
    }
    try {
        if (exists) {
            if (fresh.status().st_uid != previous.st_uid || fresh.status().st_gid != previous.st_gid) {
                try {
                    fresh.changeOwner(previous.st_uid, previous.st_gid);
                } catch (const EFileError& e) {
                    // The handler below catches this as well and raises it again with the same
                    // reason and code.
                    raiseError("write", path,
                          "cannot keep its owner " + std::to_string(previous.st_uid) + ":" +
                              std::to_string(previous.st_gid) + " (" + e.reason() + ")",
                          e.code());
                }
            }
            // Comes after the owner, so that group bits such as those of 0640 never apply to the
            // wrong group. The mask drops the file type: 0100640 becomes 0640.
            fresh.changeMode(previous.st_mode & 07777);
        }
        fresh.write(bytes);
        fresh.sync();
        // Closed explicitly so that a failure stops the rename; the destructor could only print
        // it.
        fresh.close();
    } catch (const EFileError& e) {
        // The temporary file's errors are told as the target's.
        raiseError("write", path, e.reason(), e.code());
    }
    if (calls.rename(temp->path().c_str(), target.c_str()) != 0)
        raiseErrno("write", path, errno);
    temp->delivered();
    // The rename itself reaches the disk with the folder.
    int fd = calls.open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    // The new contents are already in place under the target name, so a failure from here on
    // raises nothing.
    if (fd >= 0) {
        calls.fsync(fd);
        calls.close(fd);
    }
}

} // namespace zel
