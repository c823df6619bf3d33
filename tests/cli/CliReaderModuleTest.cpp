// The picture readers built as modules: the program finds them beside itself (in the build tree
// and wherever it is copied or installed with them), opens one only for a picture of its format,
// and refuses that format plainly, naming the module, when it is missing or broken, while every
// other format still loads.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/CliTestSupport.h"
#include "tests/support/TestBmp.h"

#if QV_MODULE_HEIF

namespace qv::test {
namespace {

namespace fs = std::filesystem;

const std::string kHeic = std::string(QV_SOURCE_DIR) + "/tests/import/fixtures/heic-10bit.heic";

// The built program copied into dir/bin, with the modules copied beside it as they install
// (dir/<the module folder>) when `modules`.
std::string CopyProgram(const ScratchDir& dir, bool modules) {
    const fs::path bin = dir.Path() / "bin";
    fs::create_directories(bin);
    fs::copy_file(QV_CLI_PROGRAM, bin / "quorvane-cli");
    if (modules) {
        const fs::path to = bin / QV_READER_MODULE_DIR;
        fs::create_directories(to);
        fs::copy(fs::path(QV_CLI_PROGRAM).parent_path() / QV_READER_MODULE_DIR, to);
    }
    return (bin / "quorvane-cli").string();
}

// Where the copied program looks for a module.
std::string ModuleFile(const ScratchDir& dir, const std::string& module) {
    return (dir.Path() / "bin" / QV_READER_MODULE_DIR / (module + ".so")).lexically_normal().string();
}

TEST(ReaderModules, AMissingOrBrokenModuleRefusesItsFormatAndNothingElse) {
    ScratchDir dir;
    const std::string program = CopyProgram(dir, false);
    const std::string module = ModuleFile(dir, "heif");
    WriteFile(dir / "in.bmp", MakeBmp(4, 3, 24, [](int32_t x, int32_t y) { return 0x0A1B2Cu * static_cast<uint32_t>(1 + x + 4 * y); }));
    const std::vector<std::string> english = {"LANGUAGE=en"};

    const ProgramResult missing = RunProgram(program, {"png", kHeic, dir / "heic.png"}, {{}, english});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "quorvane-cli: HEIF pictures do not load: their reader " + module +
                               " cannot be opened (cannot open shared object file: No such file or directory); "
                               "install Quorvane again.\n");
    const ProgramResult japanese = RunProgram(program, {"png", kHeic, dir / "heic.png"}, {{}, {"LANGUAGE=ja"}});
    EXPECT_EQ(japanese.err, "quorvane-cli: HEIF 画像は読み込めません。読み込むためのモジュール " + module +
                                " を開けません (cannot open shared object file: No such file or directory)。"
                                "Quorvane をインストールし直してください\n");

    fs::create_directories(fs::path(module).parent_path());
    WriteFile(module, Bytes{'n', 'o', 't', ' ', 'a', 'n', ' ', 'E', 'L', 'F'});
    const ProgramResult broken = RunProgram(program, {"png", kHeic, dir / "heic.png"}, {{}, english});
    EXPECT_EQ(broken.status, 1);
    EXPECT_EQ(broken.err.rfind("quorvane-cli: HEIF pictures do not load: their reader " + module + " cannot be opened (", 0), 0u)
        << broken.err;

    // A BMP needs no module: the same bytes as from the program in the build tree.
    EXPECT_EQ(RunProgram(program, {"png", dir / "in.bmp", dir / "copy.png"}).status, 0);
    EXPECT_EQ(RunProgram(QV_CLI_PROGRAM, {"png", dir / "in.bmp", dir / "built.png"}).status, 0);
    EXPECT_EQ(ReadFile(dir / "copy.png"), ReadFile(dir / "built.png"));
    EXPECT_FALSE(fs::exists(dir / "heic.png"));
}

TEST(ReaderModules, AProgramFindsItsModulesBesideItselfAndOpensOnlyTheOneAFileNeeds) {
    ScratchDir dir;
    const std::string program = CopyProgram(dir, true);
    WriteFile(dir / "in.bmp", MakeBmp(4, 3, 24, [](int32_t x, int32_t y) { return 0x0A1B2Cu * static_cast<uint32_t>(1 + x + 4 * y); }));
    // The dynamic loader's own record of the files it opens.
    const ProgramOptions traced{{}, {"LD_DEBUG=files"}};
    const ProgramResult bmp = RunProgram(program, {"png", dir / "in.bmp", dir / "bmp.png"}, traced);
    ASSERT_EQ(bmp.status, 0) << bmp.err;
    for (const char* library : {"libheif", "libde265", "libx265", "libaom", "libdav1d", "libtiff", "libwebp", "heif.so"})
        EXPECT_EQ(bmp.err.find(library), std::string::npos) << library;

    const ProgramResult heic = RunProgram(program, {"png", kHeic, dir / "heic.png"}, traced);
    ASSERT_EQ(heic.status, 0) << heic.err;
    EXPECT_NE(heic.err.find(ModuleFile(dir, "heif")), std::string::npos);
    EXPECT_NE(heic.err.find("libheif"), std::string::npos);
    EXPECT_EQ(heic.err.find("libtiff"), std::string::npos);
    // The same picture as from the program in the build tree.
    ASSERT_EQ(RunProgram(QV_CLI_PROGRAM, {"png", kHeic, dir / "built.png"}).status, 0);
    EXPECT_EQ(ReadFile(dir / "heic.png"), ReadFile(dir / "built.png"));
}

}  // namespace
}  // namespace qv::test

#endif
