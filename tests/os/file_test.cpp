// The file seam: what it refuses to read, how it reports a failing call,
// and the atomic replace -- mode, owner, links, and nothing left behind on
// any failure. Calls are made to fail through the seam's call table.

#include "platform/os/File.h"

#include "NomesNaPasta.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using zel::EFileError;

namespace {

// Runs the file seam against real files in a fresh folder per test and compares exact error texts,
// file contents and folder listings. A test swaps entries of the global call table that
// zel::fileCalls() returns by reference, calls the seam inside erroDe, and matches the text that
// comes back. The helpers that prepare and inspect files use plain streams and system calls, so a
// broken table does not disturb them. The table is saved before a test starts and put back when it
// ends; loops over several failures also restore it between cases.
class Pasta : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the six X, so this has to be a writable array and
        // not a pointer to a literal.
        char modelo[] = "/tmp/zel-file-XXXXXX";
        ASSERT_NE(::mkdtemp(modelo), nullptr);
        dir_ = modelo;
        salvas_ = zel::fileCalls();
    }
    void TearDown() override {
        // The table outlives the fixture; without this, a call broken here would still fail in the
        // next test of the same process.
        zel::fileCalls() = salvas_;
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    std::string em(const std::string& nome) const { return dir_ + "/" + nome; }
    void grava(const std::string& nome, const std::string& bytes, mode_t modo = 0644) {
        // The unnamed stream is destroyed at the end of this statement, so the bytes are on file
        // before chmod. The chmod then sets the mode exactly, whatever the umask took away at
        // creation.
        std::ofstream(em(nome), std::ios::binary) << bytes;
        ::chmod(em(nome).c_str(), modo);
    }
    // A missing file gives an empty text, the same as an empty file, so compare with contents that
    // are not empty.
    std::string le(const std::string& nome) const {
        std::ifstream f(em(nome), std::ios::binary);
        std::ostringstream s;
        s << f.rdbuf();
        return s.str();
    }
    std::string nomes() const { return nomesNaPasta(dir_); }
    // Catches the seam's own error type alone: any other exception escapes and fails the test. A
    // call that succeeds gives "(no error)", which matches none of the expected messages.
    std::string erroDe(const std::function<void()>& f) {
        try {
            f();
        } catch (const EFileError& e) {
            return e.what();
        }
        return "(no error)";
    }

    std::string dir_;
    zel::FileCalls salvas_{};
};

using file_read = Pasta;
using file_write = Pasta;

TEST_F(file_read, what_is_not_a_regular_file_is_refused_without_blocking) {
    // Opening a FIFO for reading waits for a writer, and there is none here: a reader that opened
    // it in blocking mode would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(em("fifo").c_str(), 0644), 0);
    ::mkdir(em("pasta").c_str(), 0755);
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un end{};
    end.sun_family = AF_UNIX;
    // The path has 27 characters, 20 for the folder and 7 for "/socket", well within the 108 bytes
    // Linux gives sun_path. A longer folder pattern must keep it so.
    std::strcpy(end.sun_path, em("socket").c_str());
    // It is bind that makes the socket's entry in the folder; nobody needs to listen or connect.
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&end), sizeof end), 0);
    ::symlink("/dev/zero", em("zero").c_str());
    // The symbolic link is expected to be reported as what it points to, a character device, and
    // under the name the caller gave.
    const struct { std::string path; const char* kind; } casos[] = {
        {em("fifo"), "a FIFO"},
        {"/dev/null", "a character device"},
        {em("zero"), "a character device"},
        {em("pasta"), "a folder"},
        {em("socket"), "a socket"},
    };
    for (const auto& c : casos) {
        errno = ENOENT; // a stale errno must not become the reason
        EXPECT_EQ(erroDe([&] { zel::readWholeFile(c.path); }),
                  "cannot read " + c.path + ": not a regular file (" + c.kind + ")");
    }
    ::close(s);
}

TEST_F(file_read, errors_come_from_the_failing_call) {
    grava("p", "conteudo");
    // The four errno values differ, so the text shows which call's error was reported, not merely
    // that reading failed.
    const struct { const char* call; std::function<void(zel::FileCalls&)> breaks; const char* why; } casos[] = {
        {"stat", [](zel::FileCalls& c) { c.stat = [](const char*, struct stat*) { errno = EACCES; return -1; }; },
         "Permission denied"},
        {"open", [](zel::FileCalls& c) { c.open = [](const char*, int, mode_t) { errno = EMFILE; return -1; }; },
         "Too many open files"},
        {"fstat", [](zel::FileCalls& c) { c.fstat = [](int, struct stat*) { errno = EOVERFLOW; return -1; }; },
         "Value too large for defined data type"},
        {"read", [](zel::FileCalls& c) { c.read = [](int, void*, std::size_t) -> ssize_t { errno = EIO; return -1; }; },
         "Input/output error"},
    };
    for (const auto& c : casos) {
        // Starts from the real table again, so that one case has one broken call and not those of
        // the cases before it.
        zel::fileCalls() = salvas_;
        c.breaks(zel::fileCalls());
        EXPECT_EQ(erroDe([&] { zel::readWholeFile(em("p")); }), "cannot read " + em("p") + ": " + c.why)
            << c.call;
    }
    zel::fileCalls() = salvas_;
    EXPECT_EQ(erroDe([&] { zel::readWholeFile(em("nada")); }),
              "cannot read " + em("nada") + ": No such file or directory");
}

TEST_F(file_read, interrupted_reads_are_retried_and_a_size_bound_is_kept) {
    grava("p", std::string(5000, 'x'));
    static int interrupcoes;
    // Set here and not in the declaration, because a static is initialised once per process and a
    // repeated run would start with the count used up. The lambda reaches it without a capture
    // because it is static.
    interrupcoes = 3;
    zel::fileCalls().read = [](int fd, void* b, std::size_t n) -> ssize_t {
        if (interrupcoes-- > 0) {
            errno = EINTR;
            return -1;
        }
        // At most 7 bytes a call makes 715 reads that bring data: 714 full ones for 4998 bytes and
        // one for the last 2. A reader that took a short read for the end would return 7 bytes.
        return ::read(fd, b, std::min<std::size_t>(n, 7)); // short reads too
    };
    EXPECT_EQ(zel::readWholeFile(em("p")), std::string(5000, 'x'));
    zel::fileCalls() = salvas_;
    // The bound is inclusive: 5000 bytes pass a limit of 5000 and fail one of 4999.
    EXPECT_EQ(zel::readWholeFile(em("p"), 5000).size(), 5000u);
    EXPECT_EQ(erroDe([&] { zel::readWholeFile(em("p"), 4999); }),
              "cannot read " + em("p") + ": it holds 5000 bytes, more than 4999");
}

TEST_F(file_write, an_existing_file_keeps_its_mode_a_new_one_follows_the_umask) {
    grava("privado", "velho", 0600);
    zel::writeWholeFile(em("privado"), "novo");
    struct stat st {};
    ::stat(em("privado").c_str(), &st);
    // The mask drops the file type and keeps the permission and set-id bits. 0600 is narrower than
    // the usual umask would give a new file, so a replacement that lost the old mode would show.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(le("privado"), "novo");

    // The umask belongs to the whole process, so it is put back right after the write. A new file
    // asks for 0666, and 027 takes away group write and all of other, which leaves 0640.
    const mode_t antes = ::umask(027);
    zel::writeWholeFile(em("novo"), "x");
    ::umask(antes);
    ::stat(em("novo").c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(nomes(), "novo privado ");
}

TEST_F(file_write, a_symbolic_link_is_followed_and_a_hard_link_broken) {
    ::mkdir(em("real").c_str(), 0755);
    grava("real/P.CDS", "velho", 0640);
    ::symlink("real/P.CDS", em("link").c_str());     // relative, into another folder
    ::symlink("link", em("link2").c_str());          // a link to a link
    ::symlink("real/NOVO.CDS", em("pendente").c_str()); // to a file not yet there
    // The chain is link2, link, real/P.CDS. The relative target counts from the folder of the
    // link, not from the working directory.
    zel::writeWholeFile(em("link2"), "novo");
    struct stat st {};
    // lstat looks at the link itself where stat would follow it. A rename onto the link's own name
    // would have left a regular file here.
    ASSERT_EQ(::lstat(em("link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(le("real/P.CDS"), "novo");
    ::stat(em("real/P.CDS").c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    zel::writeWholeFile(em("pendente"), "criado");
    EXPECT_EQ(le("real/NOVO.CDS"), "criado");

    ::link(em("real/P.CDS").c_str(), em("duro").c_str());
    // The replace puts a new file under this name, while the hard link still names the old one
    // with its earlier text.
    zel::writeWholeFile(em("real/P.CDS"), "outro");
    EXPECT_EQ(le("duro"), "novo"); // the other name keeps the old file
    EXPECT_EQ(nomes(), "duro link link2 pendente real ");

    ::symlink("laco", em("laco").c_str());
    EXPECT_EQ(erroDe([&] { zel::writeWholeFile(em("laco"), "x"); }),
              "cannot write " + em("laco") + ": Too many levels of symbolic links");
}

TEST_F(file_write, what_is_not_a_regular_file_is_refused_and_left_as_it_is) {
    ASSERT_EQ(::mkfifo(em("fifo").c_str(), 0644), 0);
    ::symlink("/dev/null", em("nulo").c_str());
    // Nobody reads this FIFO, so opening it for writing could block as well. The refusal has to
    // come before that, and before a rename could replace it.
    EXPECT_EQ(erroDe([&] { zel::writeWholeFile(em("fifo"), "x"); }),
              "cannot write " + em("fifo") + ": not a regular file (a FIFO)");
    EXPECT_EQ(erroDe([&] { zel::writeWholeFile(em("nulo"), "x"); }),
              "cannot write " + em("nulo") + ": not a regular file (a character device)");
    struct stat st {};
    ::lstat(em("fifo").c_str(), &st);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(nomes(), "fifo nulo ");
}

TEST_F(file_write, every_failing_call_leaves_the_old_file_and_no_temporary_one) {
    // DIR and OWNER stand for text filled in by the loop below, since the folder's name is known
    // at run time only. The close case really closes the descriptor, to leak none, and sets errno
    // last so that the real call cannot change it.
    const struct { const char* call; std::function<void(zel::FileCalls&)> breaks; const char* why; } casos[] = {
        {"open", [](zel::FileCalls& c) { c.open = [](const char*, int, mode_t) { errno = EACCES; return -1; }; },
         "cannot make a temporary file in DIR: Permission denied"},
        {"fchown", [](zel::FileCalls& c) { c.fchown = [](int, uid_t, gid_t) { errno = EPERM; return -1; }; },
         "cannot keep its owner OWNER (Operation not permitted)"},
        {"fchmod", [](zel::FileCalls& c) { c.fchmod = [](int, mode_t) { errno = EPERM; return -1; }; },
         "Operation not permitted"},
        {"write", [](zel::FileCalls& c) { c.write = [](int, const void*, std::size_t) -> ssize_t { errno = ENOSPC; return -1; }; },
         "No space left on device"},
        {"fsync", [](zel::FileCalls& c) { c.fsync = [](int) { errno = EIO; return -1; }; },
         "Input/output error"},
        {"close", [](zel::FileCalls& c) { c.close = [](int fd) { ::close(fd); errno = EDQUOT; return -1; }; },
         "Disk quota exceeded"},
        {"rename", [](zel::FileCalls& c) { c.rename = [](const char*, const char*) { errno = EXDEV; return -1; }; },
         "Invalid cross-device link"},
    };
    grava("P.CDS", "velho", 0644);
    // An owner that differs from the writer's, so that fchown is called.
    ASSERT_EQ(::chown(em("P.CDS").c_str(), 0, 65534), 0) << "the test runs as root";
    for (const auto& c : casos) {
        zel::fileCalls() = salvas_;
        c.breaks(zel::fileCalls());
        std::string why = c.why;
        if (auto at = why.find("DIR"); at != std::string::npos)
            why.replace(at, 3, dir_);
        if (auto at = why.find("OWNER"); at != std::string::npos)
            why.replace(at, 5, "0:65534");
        EXPECT_EQ(erroDe([&] { zel::writeWholeFile(em("P.CDS"), "novo"); }),
                  "cannot write " + em("P.CDS") + ": " + why)
            << c.call;
        zel::fileCalls() = salvas_;
        EXPECT_EQ(le("P.CDS"), "velho") << c.call;
        // A temporary file left behind would add a second name to this listing.
        EXPECT_EQ(nomes(), "P.CDS ") << c.call;
    }
}

TEST_F(file_write, a_close_error_is_reported_never_dropped) {
    zel::fileCalls().close = [](int fd) { ::close(fd); errno = EIO; return -1; };
    {
        zel::File f = zel::File::create(em("A"), 0600);
        f.write("x");
        EXPECT_EQ(erroDe([&] { f.close(); }), "cannot write " + em("A") + ": Input/output error")
            << "the writer's close raises";
    }
    ::testing::internal::CaptureStderr();
    {
        // The destructor makes the failing close here. It cannot raise as close() does, so the
        // error is expected on stderr.
        zel::File f = zel::File::create(em("B"), 0600);
        f.write("x"); // and left unclosed, as by a writer unwinding from an error
    }
    {
        zel::File f = zel::File::openForReading(em("A")); // only read: nothing to tell
    }
    const std::string dito = ::testing::internal::GetCapturedStderr();
    zel::fileCalls() = salvas_;
    // The whole captured text is compared, so a line about the reader's failed close would fail
    // the test too.
    EXPECT_EQ(dito, "cannot write " + em("B") + ": Input/output error\n");
}

} // namespace
