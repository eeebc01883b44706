// The fuzz target's checks on its seed corpus and on the inputs kept in
// tests/data/cds/fuzz (counts and lengths that run past the end, which a
// reader trusting them would allocate for, and any input the fuzzer finds a
// fault with), in the ordinary build and under the sanitizers, without
// libFuzzer.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fs = std::filesystem;

namespace {

void replay(const fs::path& dir, std::size_t atLeast) {
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (!e.is_regular_file())
            continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        const std::string b = s.str();
        SCOPED_TRACE(e.path().string());
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(b.data()), b.size()), 0);
        ++n;
    }
    EXPECT_GE(n, atLeast) << dir;
}

std::string data() {
    const char* dir = std::getenv("ZEL_TESTS_DATA");
    return dir ? dir : "tests/data";
}

} // namespace

TEST(cds_fuzz_replay, seed_corpus) { replay(fs::path(data()) / "../fuzz/corpus/fuzz_cds", 6); }

TEST(cds_fuzz_replay, kept_inputs) { replay(fs::path(data()) / "cds/fuzz", 6); }
