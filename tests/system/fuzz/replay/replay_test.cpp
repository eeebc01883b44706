// A fuzz target's checks without libFuzzer, in the ordinary build and under
// the sanitizers: on its seed corpus (tests/system/fuzz/corpus/NAME) and on every
// input that once found a fault or was kept as one that would (tests/system/fuzz/faults/NAME:
// for the data packets, counts and lengths that run past the end, which a
// reader trusting them would allocate for). A check that fails
// aborts the program with the rule it broke, after the name of the input.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fs = std::filesystem;

namespace {

fs::path pastaFuzz() {
    const char* dados = std::getenv("ZEL_TEST_DATA");
    return fs::path(dados ? dados : "tests/data") / ".." / "system" / "fuzz";
}

std::size_t reproduz(const fs::path& pasta) {
    std::size_t n = 0;
    if (!fs::is_directory(pasta))
        return n;
    for (const auto& e : fs::directory_iterator(pasta)) {
        if (!e.is_regular_file())
            continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        const std::string b = s.str();
        std::fprintf(stderr, "input %s\n", e.path().string().c_str());
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(b.data()), b.size()), 0)
            << e.path();
        ++n;
    }
    return n;
}

} // namespace

TEST(fuzz_replay, seed_corpus) {
    const fs::path pasta = pastaFuzz() / "corpus" / ZEL_FUZZ_ALVO;
    ASSERT_TRUE(fs::is_directory(pasta)) << pasta;
    EXPECT_GE(reproduz(pasta), 3u) << "a seed corpus of a few inputs in " << pasta;
}

TEST(fuzz_replay, inputs_that_found_faults) { reproduz(pastaFuzz() / "faults" / ZEL_FUZZ_ALVO); }
