// The module as a host loads it: dlopen runs the units' start-up in order,
// and the exports are there under their names, the C entry among them.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <string>

namespace {

// Nothing here closes the handle, so a second call in the same process gets the image already
// loaded, without its start-up running again. EXPECT_NE lets a null through, hence each caller's
// own ASSERT.
void* abreModulo() {
    void* h = dlopen(ZEL_MODULO, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(h, nullptr) << dlerror();
    return h;
}

} // namespace

TEST(modulo, load_sets_the_executable_folder_with_a_trailing_separator) {
    void* h = abreModulo();
    ASSERT_NE(h, nullptr);
    // The symbol is the variable itself, so the cast holds only while test and module share one
    // std::string ABI (the cxx11 tag in the name).
    auto* dir = static_cast<std::string*>(dlsym(h, "_ZN12Cli_Vmk0046110stDsDirCadB5cxx11E"));
    ASSERT_NE(dir, nullptr) << dlerror();
    // The link names the process that loaded the module, not the module: /a/b/prog gives "/a/b/".
    const auto exe = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(*dir, exe.parent_path().string() + "/");
}

TEST(modulo, exports_the_entry_twice_and_the_globals) {
    void* h = abreModulo();
    ASSERT_NE(h, nullptr);
    for (const char* nome : {
             "TecladoNumerico",
             "TecladoNumericoC",
             "_ZN12Cli_Vmk0046115TecladoNumericoERNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEERKS5_S8_S8_ibbbS8_b",
             "_ZN12Cli_Vmk0046118frmTecladoGenericoE",
             "_ZN12Cli_Vmk004618boMifareE",
             "_ZN12Cli_Vmk0046112cartaoMifareE",
             "_ZN12Srv_Vmk0046118rdmTecladoGenericoE",
             "_ZN12Srv_Vmk0046112getConsComanERK7QString",
             "_ZN12Srv_Vmk0046116getComandaMifareERK7QString",
             "_ZTIN12Cli_Vmk0046119TfrmTecladoGenericoE",
             "_ZTIN12Srv_Vmk0046119TrdmTecladoGenericoE",
         })
        EXPECT_NE(dlsym(h, nome), nullptr) << nome;
    // dlsym returns the variable's address: frm tells that it exists, *frm what it holds.
    auto* frm = static_cast<void**>(dlsym(h, "_ZN12Cli_Vmk0046118frmTecladoGenericoE"));
    ASSERT_NE(frm, nullptr);
    EXPECT_EQ(*frm, nullptr) << "nothing is created at load";
}
