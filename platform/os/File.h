#pragma once
// The one way the module and its tools touch files: a file owned by one
// object, closed by its destructor, and the whole-file read and the atomic
// replace built on it. Every system call goes through FileCalls, so that a
// test can make any of them fail.
//
// A file to be read must be a regular file: a FIFO, device, socket or
// folder is refused before any read, and the open itself never waits (a
// FIFO with no writer would block it for good). Errors say what could not be
// done with which file and why, the why from the failing call's own errno:
// "cannot read /x/PARAMETROSZEL.CDS: Permission denied".

#include "platform/core/Exception.h"

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

namespace zel {

class ZELPLATAFORMA_EXPORT EFileError : public Exception {
public:
    // "cannot VERB PATH: REASON", the path as text for a message.
    EFileError(const std::string& verb, const std::string& path, const std::string& reason,
               int code = 0);
    ~EFileError() override;
    const std::string& reason() const { return reason_; }
    // The errno of the failing call; 0 when the refusal is the module's own.
    int code() const { return code_; }

private:
    std::string reason_;
    int code_;
};

// The system calls beneath File. A test replaces one and puts it back; the
// real ones are the default.
struct FileCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    int (*stat)(const char* path, struct stat* st);
    int (*lstat)(const char* path, struct stat* st);
    int (*fstat)(int fd, struct stat* st);
    ssize_t (*read)(int fd, void* buf, std::size_t n);
    ssize_t (*write)(int fd, const void* buf, std::size_t n);
    ssize_t (*readlink)(const char* path, char* buf, std::size_t n);
    int (*fchmod)(int fd, mode_t mode);
    int (*fchown)(int fd, uid_t uid, gid_t gid);
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
};
ZELPLATAFORMA_EXPORT FileCalls& fileCalls();

// "not a regular file (a FIFO)"; empty for a regular file.
ZELPLATAFORMA_EXPORT std::string notRegularReason(mode_t mode);

class ZELPLATAFORMA_EXPORT File {
public:
    File() noexcept = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens a regular file for reading (see above).
    static File openForReading(const std::string& path);
    // Creates a new file that must not exist yet, for writing.
    static File create(const std::string& path, mode_t mode);

    bool isOpen() const noexcept { return fd_ >= 0; }
    int descriptor() const noexcept { return fd_; }
    const std::string& path() const noexcept { return path_; }
    // The file's status, as fstat found it when it was opened.
    const struct stat& status() const noexcept { return status_; }

    // Reads up to n bytes; 0 at the end of the file. Retries on EINTR.
    std::size_t read(char* buffer, std::size_t n);
    // Writes all the bytes.
    void write(std::string_view bytes);
    void sync();
    void changeMode(mode_t mode);
    void changeOwner(uid_t uid, gid_t gid);
    // Closes, raising when the close reports an error (a write that failed
    // late). A file written to is closed this way by its writer, which
    // reports the error where the file was written; the destructor closes a
    // file only read without a word, and one written to but not closed
    // (a writer unwinding from an earlier error) says a close error on
    // standard error rather than drop it.
    void close();

private:
    File(int fd, std::string path) noexcept : fd_(fd), path_(std::move(path)) {}
    [[noreturn]] void fail(const char* verb, int err) const;
    void closeQuietly() noexcept;

    int fd_ = -1;
    std::string path_;
    struct stat status_ {};
    bool written_ = false; // written to, its mode or owner changed
};

constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

// The whole of a regular file. A file longer than maxBytes is refused
// before it is read: "cannot read X: it holds N bytes, more than M".
ZELPLATAFORMA_EXPORT std::string readWholeFile(const std::string& path, std::size_t maxBytes = kNoLimit);

// Replaces the file whole or not at all: the bytes go to a temporary file in
// the target's own folder, which is renamed over it once complete. An
// existing file keeps its mode and owner (a new one follows the umask); when
// they cannot be kept the write is refused and nothing changes. A symbolic
// link is followed and its target replaced; a hard link is broken, as with
// any replace by rename. A target that is not a regular file is refused.
// The temporary file is removed on every error.
ZELPLATAFORMA_EXPORT void writeWholeFile(const std::string& path, std::string_view bytes);

} // namespace zel
