// The file seam: what it refuses to read, how it reports a failing call,
// and the atomic replace -- mode, owner, links, and nothing left behind on
// any failure. Calls are made to fail through the seam's call table.

#include "platform/os/File.h"

#include "FolderNames.h"

#include <filesystem>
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

class Folder : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name into the array, so it cannot be a string constant.
        char pattern[] = "/tmp/zel-file-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // fileCalls gives access to one table shared by the whole process; the copy is what each
        // test goes back to after breaking a call.
        saved_ = zel::fileCalls();
    }
    void TearDown() override {
        // The real calls come back first, so a call broken by one test cannot reach the next.
        zel::fileCalls() = saved_;
        {
            std::error_code ec;
            std::filesystem::remove_all(dir_, ec);
        }
    }
    std::string inDir(const std::string& name) const { return dir_ + "/" + name; }
    // The stream is closed at the end of its statement, and chmod then sets the exact mode, which
    // the umask would otherwise reduce.
    void put(const std::string& name, const std::string& bytes, mode_t mode = 0644) {
        std::ofstream(inDir(name), std::ios::binary) << bytes;
        ::chmod(inDir(name).c_str(), mode);
    }
    std::string readBack(const std::string& name) const {
        std::ifstream f(inDir(name), std::ios::binary);
        std::ostringstream s;
        s << f.rdbuf();
        return s.str();
    }
    std::string names() const { return namesInFolder(dir_); }
    // Catches EFileError alone; an exception of another type escapes and fails the test.
    std::string errorOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const EFileError& e) {
            return e.what();
        }
        return "(no error)";
    }

    std::string dir_;
    zel::FileCalls saved_{};
};

using file_read = Folder;
using file_write = Folder;

TEST_F(file_read, what_is_not_a_regular_file_is_refused_without_blocking) {
    // Opening a FIFO for reading waits for a writer, and there is none here: a reader that opened
    // it plainly before looking at its kind would hang the test.
    ASSERT_EQ(::mkfifo(inDir("fifo").c_str(), 0644), 0);
    ::mkdir(inDir("pasta").c_str(), 0755);
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un end{};
    end.sun_family = AF_UNIX;
    std::strcpy(end.sun_path, inDir("socket").c_str());
    // bind is what makes the socket's entry in the folder.
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&end), sizeof end), 0);
    // The link is followed, so the kind reported is that of /dev/zero, which would otherwise be
    // read without end.
    ASSERT_EQ(::symlink("/dev/zero", inDir("zero").c_str()), 0);
    const struct { std::string path; const char* kind; } cases[] = {
        {inDir("fifo"), "a FIFO"},
        {"/dev/null", "a character device"},
        {inDir("zero"), "a character device"},
        {inDir("pasta"), "a folder"},
        {inDir("socket"), "a socket"},
    };
    for (const auto& c : cases) {
        errno = ENOENT; // a stale errno must not become the reason
        EXPECT_EQ(errorOf([&] { zel::readWholeFile(c.path); }),
                  "cannot read " + c.path + ": not a regular file (" + c.kind + ")");
    }
    ::close(s);
}

TEST_F(file_read, errors_come_from_the_failing_call) {
    put("p", "conteudo");
    // Each entry replaces one call by one that sets errno and fails; the message must end in the
    // system's text for that errno.
    const struct { const char* call; std::function<void(zel::FileCalls&)> breaks; const char* why; } cases[] = {
        {"stat", [](zel::FileCalls& c) { c.stat = [](const char*, struct stat*) { errno = EACCES; return -1; }; },
         "Permission denied"},
        {"open", [](zel::FileCalls& c) { c.open = [](const char*, int, mode_t) { errno = EMFILE; return -1; }; },
         "Too many open files"},
        {"fstat", [](zel::FileCalls& c) { c.fstat = [](int, struct stat*) { errno = EOVERFLOW; return -1; }; },
         "Value too large for defined data type"},
        {"read", [](zel::FileCalls& c) { c.read = [](int, void*, std::size_t) -> ssize_t { errno = EIO; return -1; }; },
         "Input/output error"},
    };
    for (const auto& c : cases) {
        // Starts from the real table again, so that one call at a time is broken.
        zel::fileCalls() = saved_;
        c.breaks(zel::fileCalls());
        EXPECT_EQ(errorOf([&] { zel::readWholeFile(inDir("p")); }), "cannot read " + inDir("p") + ": " + c.why)
            << c.call;
    }
    zel::fileCalls() = saved_;
    EXPECT_EQ(errorOf([&] { zel::readWholeFile(inDir("nada")); }),
              "cannot read " + inDir("nada") + ": No such file or directory");
}

TEST_F(file_read, interrupted_reads_are_retried_and_a_size_bound_is_kept) {
    put("p", std::string(5000, 'x'));
    // Static, so that the lambda can reach it without a capture.
    static int interruptions;
    interruptions = 3;
    zel::fileCalls().read = [](int fd, void* b, std::size_t n) -> ssize_t {
        // The first three calls fail with EINTR; from the fourth on the counter is below 1 and
        // reading goes ahead.
        if (interruptions-- > 0) {
            errno = EINTR;
            return -1;
        }
        // At most 7 bytes a call: the 5000 bytes need 714 full reads and one of 2, so a reader
        // that took a short read for the end of the file would return too little.
        return ::read(fd, b, std::min<std::size_t>(n, 7)); // short reads too
    };
    EXPECT_EQ(zel::readWholeFile(inDir("p")), std::string(5000, 'x'));
    zel::fileCalls() = saved_;
    // The bound is inclusive: 5000 bytes pass a limit of 5000 and are refused at 4999.
    EXPECT_EQ(zel::readWholeFile(inDir("p"), 5000).size(), 5000u);
    EXPECT_EQ(errorOf([&] { zel::readWholeFile(inDir("p"), 4999); }),
              "cannot read " + inDir("p") + ": it holds 5000 bytes, more than 4999");
}

TEST_F(file_write, an_existing_file_keeps_its_mode_a_new_one_follows_the_umask) {
    // The replacement is a new file, so the old mode has to be carried over; without that, private
    // contents could become readable to others.
    put("privado", "velho", 0600);
    zel::writeWholeFile(inDir("privado"), "novo");
    struct stat st {};
    ::stat(inDir("privado").c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(readBack("privado"), "novo");

    // The umask belongs to the process and is put back right after the write. A new file gets 0666
    // without the bits of 027, which is 0640.
    const mode_t before = ::umask(027);
    zel::writeWholeFile(inDir("novo"), "x");
    ::umask(before);
    ::stat(inDir("novo").c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(names(), "novo privado ");
}

TEST_F(file_write, a_symbolic_link_is_followed_and_a_hard_link_broken) {
    ::mkdir(inDir("real").c_str(), 0755);
    put("real/P.CDS", "velho", 0640);
    // A relative target counts from the link's own folder, not from the current one.
    ASSERT_EQ(::symlink("real/P.CDS", inDir("link").c_str()), 0);     // relative, into another folder
    ASSERT_EQ(::symlink("link", inDir("link2").c_str()), 0);          // a link to a link
    ASSERT_EQ(::symlink("real/NOVO.CDS", inDir("pendente").c_str()), 0); // to a file not yet there
    // Two links are followed, link2 to link to real/P.CDS. Renaming over the name that was given
    // would replace link2 by a regular file and leave P.CDS old.
    zel::writeWholeFile(inDir("link2"), "novo");
    struct stat st {};
    // lstat looks at the link itself, where stat would show the file behind it.
    ASSERT_EQ(::lstat(inDir("link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(readBack("real/P.CDS"), "novo");
    ::stat(inDir("real/P.CDS").c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // The link points at nothing yet: the target must be created and the link kept.
    zel::writeWholeFile(inDir("pendente"), "criado");
    EXPECT_EQ(readBack("real/NOVO.CDS"), "criado");

    // Both names share one file until the write. The rename then puts a new file under P.CDS, and
    // duro keeps the former contents, "novo".
    ASSERT_EQ(::link(inDir("real/P.CDS").c_str(), inDir("duro").c_str()), 0);
    zel::writeWholeFile(inDir("real/P.CDS"), "outro");
    EXPECT_EQ(readBack("duro"), "novo"); // the other name keeps the old file
    EXPECT_EQ(names(), "duro link link2 pendente real ");

    // A link to itself has no end to follow, and must produce an error instead of a loop.
    ASSERT_EQ(::symlink("laco", inDir("laco").c_str()), 0);
    EXPECT_EQ(errorOf([&] { zel::writeWholeFile(inDir("laco"), "x"); }),
              "cannot write " + inDir("laco") + ": Too many levels of symbolic links");
}

TEST_F(file_write, what_is_not_a_regular_file_is_refused_and_left_as_it_is) {
    // A rename would replace the FIFO by a regular file, and writing into it would wait for a
    // reader; so the kind must be checked first.
    ASSERT_EQ(::mkfifo(inDir("fifo").c_str(), 0644), 0);
    // The writer follows links, so without the check the target /dev/null itself would be at
    // stake.
    ASSERT_EQ(::symlink("/dev/null", inDir("nulo").c_str()), 0);
    EXPECT_EQ(errorOf([&] { zel::writeWholeFile(inDir("fifo"), "x"); }),
              "cannot write " + inDir("fifo") + ": not a regular file (a FIFO)");
    EXPECT_EQ(errorOf([&] { zel::writeWholeFile(inDir("nulo"), "x"); }),
              "cannot write " + inDir("nulo") + ": not a regular file (a character device)");
    struct stat st {};
    ::lstat(inDir("fifo").c_str(), &st);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(names(), "fifo nulo ");
}

TEST_F(file_write, every_failing_call_leaves_the_old_file_and_no_temporary_one) {
    // DIR and OWNER stand for texts known at run time, and are filled in inside the loop.
    const struct { const char* call; std::function<void(zel::FileCalls&)> breaks; const char* why; } cases[] = {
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
    put("P.CDS", "velho", 0644);
    // An owner that differs from the writer's, so that fchown is called.
    ASSERT_EQ(::chown(inDir("P.CDS").c_str(), 0, 65534), 0) << "the test runs as root";
    for (const auto& c : cases) {
        zel::fileCalls() = saved_;
        c.breaks(zel::fileCalls());
        std::string why = c.why;
        if (auto at = why.find("DIR"); at != std::string::npos)
            why.replace(at, 3, dir_);
        if (auto at = why.find("OWNER"); at != std::string::npos)
            why.replace(at, 5, "0:65534");
        EXPECT_EQ(errorOf([&] { zel::writeWholeFile(inDir("P.CDS"), "novo"); }),
                  "cannot write " + inDir("P.CDS") + ": " + why)
            << c.call;
        zel::fileCalls() = saved_;
        // The old contents must survive even a failure in the last step, the rename.
        EXPECT_EQ(readBack("P.CDS"), "velho") << c.call;
        // A temporary file left behind would add a second name to this text.
        EXPECT_EQ(names(), "P.CDS ") << c.call;
    }
}

TEST_F(file_write, a_close_error_is_reported_never_dropped) {
    // Stays in force for the three files below; the descriptors are still closed for real.
    zel::fileCalls().close = [](int fd) { ::close(fd); errno = EIO; return -1; };
    {
        zel::File f = zel::File::create(inDir("A"), 0600);
        f.write("x");
        // An explicit close can raise, so the caller learns that the data may not have reached the
        // disk.
        EXPECT_EQ(errorOf([&] { f.close(); }), "cannot write " + inDir("A") + ": Input/output error")
            << "the writer's close raises";
    }
    ::testing::internal::CaptureStderr();
    {
        // Here the destructor does the closing. It cannot raise while an error is unwinding, so it
        // writes the same message to stderr.
        zel::File f = zel::File::create(inDir("B"), 0600);
        f.write("x"); // and left unclosed, as by a writer unwinding from an error
    }
    {
        // Its close fails as well, but a file that was read has lost nothing, so this failure
        // stays silent.
        zel::File f = zel::File::openForReading(inDir("A")); // only read: nothing to tell
    }
    const std::string told = ::testing::internal::GetCapturedStderr();
    zel::fileCalls() = saved_;
    // Comparing the whole text proves both points: B is reported once, and the file opened for
    // reading is not mentioned.
    EXPECT_EQ(told, "cannot write " + inDir("B") + ": Input/output error\n");
}

} // namespace
