// zelparam on the files a station really has: FIFOs and devices where a
// parameter file should be, files of other users and modes, links, folders
// it may not write. Where permissions matter it runs as "nobody".

#include "platform/cds/CdsWriter.h"
#include "platform/cds/DataPacket.h"
#include "platform/cds/TClientDataSet.h"

#include "../../platform/os/FolderNames.h"
#include "../../support/OutroUsuario.h"

#include <filesystem>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The usual number of "nobody" on Linux, used here as a group number too.
constexpr uid_t kNobody = 65534;

// The result of one run; rc stays -1 when the program was ended by a signal.
struct Output {
    int rc = -1;
    std::string out, err;
};

// Reads the bytes unchanged. A file that cannot be opened gives an empty string.
std::string readBack(const std::string& pathName) {
    std::ifstream f(pathName, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// zelparam with the arguments, as root or as nobody (a copy of its own,
// made once, that nobody may run wherever the build lies).
Output zelparam(std::vector<std::string> args, bool asNobody = false) {
    std::vector<std::string> argv{ZELPARAM_BIN};
    if (asNobody) {
        static const zel::teste::ProgramaParaOutroUsuario nobodyCopy(ZELPARAM_BIN);
        argv = nobodyCopy.Comando();
    }
    argv.insert(argv.end(), args.begin(), args.end());
    // These pointers go into the strings of argv, which must not change from here until the spawn.
    // The list needs a null pointer at its end.
    std::vector<char*> ptrs;
    for (auto& a : argv)
        ptrs.push_back(a.data());
    ptrs.push_back(nullptr);
    // The process number keeps test programs running side by side apart. Calls within one program
    // reuse the names, which works because each call waits for its child.
    const std::string out = "/tmp/zelparam-arquivos-out-" + std::to_string(::getpid());
    const std::string err = "/tmp/zelparam-arquivos-err-" + std::to_string(::getpid());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child opens both files before argv[0] starts, still as the user of this test, so a run
    // as nobody needs no right to create them.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    pid_t pid = 0;
    Output s;
    EXPECT_EQ(posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, ptrs.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // There is no time limit here: a zelparam that blocks would hang the test rather than fail it.
    if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        s.rc = WEXITSTATUS(status);
    s.out = readBack(out);
    s.err = readBack(err);
    ::unlink(out.c_str());
    ::unlink(err.c_str());
    return s;
}

// Gives each test an empty folder of its own and the means to put files of a chosen mode and owner
// in it.
class ZelparamFiles : public ::testing::Test {
protected:
    // Skipping here keeps the test body from running, but TearDown still runs, which is why it
    // checks for an empty dir_.
    void SetUp() override {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root, to make files of other users and run as nobody";
        // A writable array, because mkdtemp puts the final name in place of the X's.
        char pattern[] = "/tmp/zelparam-arquivos-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        // mkdtemp makes the folder with mode 0700. The wider mode set next lets nobody reach the
        // files inside, though not create any there.
        dir_ = pattern;
        ::chmod(dir_.c_str(), 0755);
    }
    void TearDown() override {
        if (!dir_.empty())
            {
            // With an error code remove_all reports failure without throwing, so cleaning up
            // cannot fail the test.
            std::error_code ec;
            std::filesystem::remove_all(dir_, ec);
        }
    }
    std::string inDir(const std::string& n) const { return dir_ + "/" + n; }
    // A parameter file written by zelparam itself, of the given mode and owner.
    void params(const std::string& n, mode_t mode, uid_t owner, gid_t group,
                    const std::string& branch = "0001") {
        // Mode and owner are set after the write, so neither the umask nor the user running
        // zelparam decides them. A failed ASSERT ends this helper but not the test that called it.
        ASSERT_EQ(zelparam({"write", inDir(n), "CDFILIAL=" + branch}).rc, 0);
        ::chmod(inDir(n).c_str(), mode);
        ASSERT_EQ(::chown(inDir(n).c_str(), owner, group), 0);
    }
    // Read by this process, which is root, so the file's mode does not get in the way.
    std::string branch(const std::string& n) {
        zel::TClientDataSet cds;
        cds.LoadFromFile(inDir(n));
        return cds.FieldByName("CDFILIAL").AsString();
    }
    // The names in the folder, each followed by a space. Comparing the whole string also shows a
    // temporary file left behind.
    std::string names() const { return namesInFolder(dir_); }
    struct stat state(const std::string& n) const {
        // lstat describes a link itself and not its target, so the tests can see whether a link is
        // still a link. If the call fails, the zeroed result matches no file type.
        struct stat st {};
        ::lstat(inDir(n).c_str(), &st);
        return st;
    }

    std::string dir_;
};

// The type must be checked before reading: opening a FIFO that has no writer can block, and
// /dev/zero never ends.
TEST_F(ZelparamFiles, show_refuses_what_is_not_a_regular_file_at_once) {
    ASSERT_EQ(::mkfifo(inDir("fifo").c_str(), 0644), 0);
    ::mkdir(inDir("pasta").c_str(), 0755);
    const struct { std::string path; const char* kind; } cases[] = {
        {inDir("fifo"), "a FIFO"}, {"/dev/null", "a character device"}, {"/dev/zero", "a character device"},
        {inDir("pasta"), "a folder"},
    };
    for (const auto& c : cases) {
        const Output s = zelparam({"show", c.path});
        EXPECT_EQ(s.rc, 1) << c.path;
        EXPECT_EQ(s.err, "zelparam: cannot read the data packet " + c.path + ": not a regular file (" +
                             c.kind + ")\n");
    }
}

TEST_F(ZelparamFiles, show_says_why_a_file_cannot_be_read) {
    params("P.CDS", 0600, 0, 0);
    // The link names itself, so resolving it fails with the system's error for too many links.
    ASSERT_EQ(::symlink("laco", inDir("laco").c_str()), 0);
    // Run as nobody because root reads a 0600 file regardless of its mode.
    const Output privateFile = zelparam({"show", inDir("P.CDS")}, true);
    EXPECT_EQ(privateFile.err, "zelparam: cannot read the data packet " + inDir("P.CDS") + ": Permission denied\n");
    const Output loop = zelparam({"show", inDir("laco")});
    EXPECT_EQ(loop.err,
              "zelparam: cannot read the data packet " + inDir("laco") + ": Too many levels of symbolic links\n");
}

// zelparam runs as root here, so a newly made file would belong to 0:0. The file of nobody shows
// that the owner is carried over, the two modes that the permissions are.
TEST_F(ZelparamFiles, write_keeps_the_mode_and_owner_of_the_file_it_replaces) {
    params("privado.CDS", 0600, 0, 0);
    params("grupo.CDS", 0660, kNobody, kNobody);
    ASSERT_EQ(zelparam({"write", inDir("privado.CDS"), "CDFILIAL=0002"}).rc, 0);
    ASSERT_EQ(zelparam({"write", inDir("grupo.CDS"), "CDFILIAL=0002"}).rc, 0);
    // The mask drops the file type bits and keeps the permission bits with setuid, setgid and
    // sticky.
    EXPECT_EQ(state("privado.CDS").st_mode & 07777, 0600u);
    EXPECT_EQ(state("grupo.CDS").st_mode & 07777, 0660u);
    EXPECT_EQ(state("grupo.CDS").st_uid, kNobody);
    EXPECT_EQ(state("grupo.CDS").st_gid, kNobody);
    EXPECT_EQ(branch("grupo.CDS"), "0002");
    EXPECT_EQ(names(), "grupo.CDS privado.CDS ");
}

TEST_F(ZelparamFiles, write_follows_a_link_and_refuses_what_is_not_a_regular_file) {
    ::mkdir(inDir("real").c_str(), 0755);
    params("real/P.CDS", 0644, 0, 0);
    // The target is relative to the folder of the link, not to the working directory of zelparam.
    ASSERT_EQ(::symlink("real/P.CDS", inDir("link.CDS").c_str()), 0);
    ASSERT_EQ(zelparam({"write", inDir("link.CDS"), "CDFILIAL=0003"}).rc, 0);
    // Replacing the link with a regular file would leave real/P.CDS with its old value.
    EXPECT_TRUE(S_ISLNK(state("link.CDS").st_mode));
    EXPECT_EQ(branch("real/P.CDS"), "0003");

    ASSERT_EQ(::mkfifo(inDir("fifo").c_str(), 0644), 0);
    // The link is followed before the type is judged, so a link to a device is refused like the
    // device.
    ASSERT_EQ(::symlink("/dev/null", inDir("nulo").c_str()), 0);
    for (const char* n : {"fifo", "nulo"}) {
        const Output s = zelparam({"write", inDir(n), "CDFILIAL=0004"});
        EXPECT_EQ(s.rc, 1);
        EXPECT_NE(s.err.find("cannot write the data packet " + inDir(n) + ": not a regular file ("),
                  std::string::npos)
            << s.err;
    }
    // A refused write must leave the FIFO and the link in place, not put a regular file under
    // their names.
    EXPECT_TRUE(S_ISFIFO(state("fifo").st_mode));
    EXPECT_TRUE(S_ISLNK(state("nulo").st_mode));
    EXPECT_EQ(names(), "fifo link.CDS nulo real ");
}

TEST_F(ZelparamFiles, write_refuses_and_changes_nothing_where_it_may_not_keep_the_file_as_it_was) {
    // nobody may write the file but not give the new one root's ownership.
    const std::string nobodyDir = inDir("de-nobody");
    ::mkdir(nobodyDir.c_str(), 0755);
    ASSERT_EQ(::chown(nobodyDir.c_str(), kNobody, kNobody), 0);
    // Mode 0666 and a folder owned by nobody leave the file's ownership as the one obstacle.
    params("de-nobody/P.CDS", 0666, 0, 0);
    // nobody may write the file but make no file in root's folder.
    params("P.CDS", 0666, kNobody, kNobody);
    const struct { std::string file; std::string why; } cases[] = {
        {inDir("de-nobody/P.CDS"), "cannot keep its owner 0:0 (Operation not permitted)"},
        {inDir("P.CDS"), "cannot make a temporary file in " + dir_ + ": Permission denied"},
    };
    for (const auto& c : cases) {
        const Output s = zelparam({"write", c.file, "CDFILIAL=0009"}, true);
        EXPECT_EQ(s.rc, 1);
        EXPECT_EQ(s.err, "zelparam: cannot write the data packet " + c.file + ": " + c.why + "\n");
    }
    // 0001 is the branch that params wrote, so the refused 0009 never reached either file.
    EXPECT_EQ(branch("de-nobody/P.CDS"), "0001");
    EXPECT_EQ(branch("P.CDS"), "0001");
    EXPECT_EQ(names(), "P.CDS de-nobody ");
    // This folder is where nobody could create a temporary file, so it must be shown to hold none
    // after the failure.
    EXPECT_EQ(namesInFolder(nobodyDir), "P.CDS ");
}

TEST_F(ZelparamFiles, show_reads_a_large_packet_and_help_tells_of_hard_links) {
    // Far larger than any parameter file: only the keypad bounds its file.
    std::vector<zel::FieldDef> fields(1);
    fields[0].name = "TEXTO";
    fields[0].type = zel::FieldType::String;
    fields[0].varying = true;
    fields[0].size = 2;
    zel::DataPacketBuilder b(fields, {});
    // 3000 rows of 1000 characters make 3,000,000 bytes of text, above the 2,097,152 checked
    // below.
    for (int i = 0; i < 3000; ++i) {
        b.addRow();
        b.setBytes(0, std::string(1000, 'x'));
    }
    zel::CdsWriter::writeFile(inDir("grande.cds"), b.finish());
    // Makes sure the file really is large; if the packet came out small, the run below would prove
    // nothing.
    ASSERT_GT(state("grande.cds").st_size, 2 * 1024 * 1024);
    EXPECT_EQ(zelparam({"show", "--json", inDir("grande.cds")}).rc, 0);
    EXPECT_NE(zelparam({"--help"}).out.find("hard link"), std::string::npos);
}

} // namespace
