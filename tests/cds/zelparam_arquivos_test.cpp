// zelparam on the files a station really has: FIFOs and devices where a
// parameter file should be, files of other users and modes, links, folders
// it may not write. Where permissions matter it runs as "nobody".

#include "platform/cds/CdsWriter.h"
#include "platform/cds/DataPacket.h"
#include "platform/cds/TClientDataSet.h"

#include "../os/NomesNaPasta.h"
#include "../support/OutroUsuario.h"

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

// Serves as both user and group number. zelparam is run by the name "nobody" but files are given
// away by this number, so the account must have it on the machine that runs the tests.
constexpr uid_t kNobody = 65534;

// rc stays -1 unless the program ends by a normal exit, so a death by signal cannot pass for one
// of its own codes.
struct Saida {
    int rc = -1;
    std::string out, err;
};

// Reads the bytes as they are; a file that cannot be opened gives an empty string.
std::string le(const std::string& caminho) {
    std::ifstream f(caminho, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// zelparam with the arguments, as root or as nobody (a copy of its own,
// made once, that nobody may run wherever the build lies).
Saida zelparam(std::vector<std::string> args, bool comoNobody = false) {
    std::vector<std::string> argv{ZELPARAM_BIN};
    if (comoNobody) {
        static const zel::teste::ProgramaParaOutroUsuario copia(ZELPARAM_BIN);
        argv = copia.Comando();
    }
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> ptrs;
    for (auto& a : argv)
        ptrs.push_back(a.data());
    ptrs.push_back(nullptr);
    const std::string out = "/tmp/zelparam-arquivos-out-" + std::to_string(::getpid());
    const std::string err = "/tmp/zelparam-arquivos-err-" + std::to_string(::getpid());
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    posix_spawn_file_actions_addopen(&acoes, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    pid_t pid = 0;
    Saida s;
    EXPECT_EQ(posix_spawn(&pid, argv[0].c_str(), &acoes, nullptr, ptrs.data(), environ), 0);
    posix_spawn_file_actions_destroy(&acoes);
    int status = 0;
    if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        s.rc = WEXITSTATUS(status);
    s.out = le(out);
    s.err = le(err);
    ::unlink(out.c_str());
    ::unlink(err.c_str());
    return s;
}

// Gives each test a folder of its own. Files are made in it through parametros, changed by running
// zelparam, and checked with filial, estado and nomes; the last shows any temporary file left
// behind.
class ZelparamArquivos : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test's body from running, and dir_ stays empty, so TearDown
        // has nothing to remove.
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root, to make files of other users and run as nobody";
        // mkdtemp writes the final name over the X's, so this must be a writable array. It makes
        // the folder with mode 0700; the chmod to 0755 lets nobody reach files in it but still not
        // create any.
        char modelo[] = "/tmp/zelparam-arquivos-XXXXXX";
        ASSERT_NE(::mkdtemp(modelo), nullptr);
        dir_ = modelo;
        ::chmod(dir_.c_str(), 0755);
    }
    void TearDown() override {
        // Without this check a skipped or failed SetUp would still run rm, with an empty name.
        if (!dir_.empty())
            std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    std::string em(const std::string& n) const { return dir_ + "/" + n; }
    // A parameter file written by zelparam itself, of the given mode and owner.
    void parametros(const std::string& n, mode_t modo, uid_t dono, gid_t grupo,
                    const std::string& filial = "0001") {
        // Run as root, so the file starts out as root's and gets its mode and owner afterwards.
        // Tests that pass a name such as real/P.CDS make the folder first.
        ASSERT_EQ(zelparam({"write", em(n), "CDFILIAL=" + filial}).rc, 0);
        ::chmod(em(n).c_str(), modo);
        ASSERT_EQ(::chown(em(n).c_str(), dono, grupo), 0);
    }
    // Reads in the test's own process, as root, so a mode of 0600 does not stand in the way.
    std::string filial(const std::string& n) {
        zel::TClientDataSet cds;
        cds.LoadFromFile(em(n));
        return cds.FieldByName("CDFILIAL").AsString();
    }
    // As the expectations below show, each name is followed by a space, and upper case sorts
    // before lower case.
    std::string nomes() const { return nomesNaPasta(dir_); }
    struct stat estado(const std::string& n) const {
        // Zeroed first, so a failed lstat gives mode 0, which is neither a link nor a FIFO. lstat
        // does not follow links, so a link is reported as itself.
        struct stat st {};
        ::lstat(em(n).c_str(), &st);
        return st;
    }

    std::string dir_;
};

// An ordinary open of a FIFO for reading waits for a writer, and /dev/zero has no end. The wait in
// zelparam() has no time limit, so a show that read these plainly would hang the test, not just
// fail it.
TEST_F(ZelparamArquivos, show_refuses_what_is_not_a_regular_file_at_once) {
    ASSERT_EQ(::mkfifo(em("fifo").c_str(), 0644), 0);
    ::mkdir(em("pasta").c_str(), 0755);
    const struct { std::string path; const char* kind; } casos[] = {
        {em("fifo"), "a FIFO"}, {"/dev/null", "a character device"}, {"/dev/zero", "a character device"},
        {em("pasta"), "a folder"},
    };
    for (const auto& c : casos) {
        const Saida s = zelparam({"show", c.path});
        EXPECT_EQ(s.rc, 1) << c.path;
        EXPECT_EQ(s.err, "zelparam: cannot read the data packet " + c.path + ": not a regular file (" +
                             c.kind + ")\n");
    }
}

TEST_F(ZelparamArquivos, show_says_why_a_file_cannot_be_read) {
    // Root may read a file of any mode, so the refusal shows only when run as nobody. The link
    // made next points to its own name, which can never be resolved.
    parametros("P.CDS", 0600, 0, 0);
    ::symlink("laco", em("laco").c_str());
    const Saida privado = zelparam({"show", em("P.CDS")}, true);
    EXPECT_EQ(privado.err, "zelparam: cannot read the data packet " + em("P.CDS") + ": Permission denied\n");
    const Saida laco = zelparam({"show", em("laco")});
    EXPECT_EQ(laco.err,
              "zelparam: cannot read the data packet " + em("laco") + ": Too many levels of symbolic links\n");
}

// Runs as root on files whose modes and owners differ, so a replacement left with one fixed mode,
// or simply as root's, would fail on at least one of them.
TEST_F(ZelparamArquivos, write_keeps_the_mode_and_owner_of_the_file_it_replaces) {
    parametros("privado.CDS", 0600, 0, 0);
    parametros("grupo.CDS", 0660, kNobody, kNobody);
    ASSERT_EQ(zelparam({"write", em("privado.CDS"), "CDFILIAL=0002"}).rc, 0);
    ASSERT_EQ(zelparam({"write", em("grupo.CDS"), "CDFILIAL=0002"}).rc, 0);
    // 07777 cuts off the file type bits and keeps the permissions together with the set-id and
    // sticky bits.
    EXPECT_EQ(estado("privado.CDS").st_mode & 07777, 0600u);
    EXPECT_EQ(estado("grupo.CDS").st_mode & 07777, 0660u);
    EXPECT_EQ(estado("grupo.CDS").st_uid, kNobody);
    EXPECT_EQ(estado("grupo.CDS").st_gid, kNobody);
    EXPECT_EQ(filial("grupo.CDS"), "0002");
    // The two files and nothing else: no temporary file remains.
    EXPECT_EQ(nomes(), "grupo.CDS privado.CDS ");
}

TEST_F(ZelparamArquivos, write_follows_a_link_and_refuses_what_is_not_a_regular_file) {
    ::mkdir(em("real").c_str(), 0755);
    // The link's target is relative, so it resolves from the folder that holds the link, dir_,
    // wherever the tests are run.
    parametros("real/P.CDS", 0644, 0, 0);
    ::symlink("real/P.CDS", em("link.CDS").c_str());
    ASSERT_EQ(zelparam({"write", em("link.CDS"), "CDFILIAL=0003"}).rc, 0);
    // The link must still be a link and the new value must be in its target; a file put in place
    // of the link itself would fail both checks.
    EXPECT_TRUE(S_ISLNK(estado("link.CDS").st_mode));
    EXPECT_EQ(filial("real/P.CDS"), "0003");

    ASSERT_EQ(::mkfifo(em("fifo").c_str(), 0644), 0);
    ::symlink("/dev/null", em("nulo").c_str());
    // nulo is a link to a device, so the kind has to be judged after following it.
    for (const char* n : {"fifo", "nulo"}) {
        const Saida s = zelparam({"write", em(n), "CDFILIAL=0004"});
        EXPECT_EQ(s.rc, 1);
        // Stops at the opening bracket, so one check serves both the FIFO and the device.
        EXPECT_NE(s.err.find("cannot write the data packet " + em(n) + ": not a regular file ("),
                  std::string::npos)
            << s.err;
    }
    // Neither may have been replaced by a regular file, nor removed.
    EXPECT_TRUE(S_ISFIFO(estado("fifo").st_mode));
    EXPECT_TRUE(S_ISLNK(estado("nulo").st_mode));
    EXPECT_EQ(nomes(), "fifo link.CDS nulo real ");
}

TEST_F(ZelparamArquivos, write_refuses_and_changes_nothing_where_it_may_not_keep_the_file_as_it_was) {
    // nobody may write the file but not give the new one root's ownership.
    const std::string nobodyDir = em("de-nobody");
    ::mkdir(nobodyDir.c_str(), 0755);
    ASSERT_EQ(::chown(nobodyDir.c_str(), kNobody, kNobody), 0);
    parametros("de-nobody/P.CDS", 0666, 0, 0);
    // nobody may write the file but make no file in root's folder.
    parametros("P.CDS", 0666, kNobody, kNobody);
    // Both files have mode 0666, so nobody could write them in place; what fails is making a new
    // file to take their place. In its own folder nobody can create one but not give it to 0:0; in
    // root's folder, of mode 0755, it cannot create one at all.
    const struct { std::string file; std::string why; } casos[] = {
        {em("de-nobody/P.CDS"), "cannot keep its owner 0:0 (Operation not permitted)"},
        {em("P.CDS"), "cannot make a temporary file in " + dir_ + ": Permission denied"},
    };
    for (const auto& c : casos) {
        const Saida s = zelparam({"write", c.file, "CDFILIAL=0009"}, true);
        EXPECT_EQ(s.rc, 1);
        EXPECT_EQ(s.err, "zelparam: cannot write the data packet " + c.file + ": " + c.why + "\n");
    }
    // The old value is still there, and both folders hold only what the test put in them, so the
    // failed attempts cleaned up after themselves.
    EXPECT_EQ(filial("de-nobody/P.CDS"), "0001");
    EXPECT_EQ(filial("P.CDS"), "0001");
    EXPECT_EQ(nomes(), "P.CDS de-nobody ");
    EXPECT_EQ(nomesNaPasta(nobodyDir), "P.CDS ");
}

TEST_F(ZelparamArquivos, show_reads_a_large_packet_and_help_tells_of_hard_links) {
    // Far larger than any parameter file: only the keypad bounds its file.
    std::vector<zel::FieldDef> campos(1);
    campos[0].name = "TEXTO";
    campos[0].type = zel::FieldType::String;
    campos[0].varying = true;
    campos[0].size = 2;
    zel::DataPacketBuilder b(campos, {});
    // 3000 rows of 1000 bytes make 3,000,000 bytes of text, above the 2 * 1024 * 1024 = 2,097,152
    // asserted below.
    for (int i = 0; i < 3000; ++i) {
        b.addRow();
        b.setBytes(0, std::string(1000, 'x'));
    }
    zel::CdsWriter::writeFile(em("grande.cds"), b.finish());
    ASSERT_GT(estado("grande.cds").st_size, 2 * 1024 * 1024);
    EXPECT_EQ(zelparam({"show", "--json", em("grande.cds")}).rc, 0);
    // Looks for these words alone, so the rest of the help can be reworded freely.
    EXPECT_NE(zelparam({"--help"}).out.find("hard link"), std::string::npos);
}

} // namespace
