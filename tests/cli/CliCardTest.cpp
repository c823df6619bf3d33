// copy and cards: a clock file written to a card's handset folder and listed there, a clash
// refused without --force, a damaged clock file kept off the card.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/cli/CliTestSupport.h"

namespace qv::test {
namespace {

TEST(CliCard, CopyWritesTheFaceToTheCardAndReplacesItOnlyWithForce) {
    const std::string parts = std::string(QV_SOURCE_DIR) + "/samples/night";
    if (!std::filesystem::exists(parts + "/background.bmp")) GTEST_SKIP() << "no samples in " << parts;
    ScratchDir dir;
    const std::string face = dir / "night.scl";
    ASSERT_EQ(RunTool({"build", face, "--parts", parts, "--transparent", "FF00FF", "--time", "70,100", "--date",
                       "70,150"}).status, 0);
    std::filesystem::create_directory(dir.Path() / "card");
    const std::string card = dir / "card";
    const std::string onCard = dir / "card/PRIVATE/AU_INOUT/night.scl";

    const CliResult first = RunTool({"copy", face, "--card", card});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, "written to " + onCard + " (14.8 kB)\n");
    EXPECT_EQ(ReadFile(onCard), ReadFile(face));

    const CliResult clash = RunTool({"copy", face, "--card", card});
    EXPECT_EQ(clash.status, 1);
    EXPECT_EQ(clash.err, "quorvane-cli: " + onCard +
                             " is on the card already; give --force to replace it, or give the face another name.\n");
    EXPECT_EQ(RunTool({"copy", face, "--card", card, "--force"}).status, 0);

    // A clock file cut short is refused before anything reaches the card.
    const std::string cut = dir / "cut.scl";
    const Bytes bytes = ReadFile(face);
    WriteFile(cut, Bytes(bytes.begin(), bytes.begin() + 100));
    const CliResult damaged = RunTool({"copy", cut, "--card", card});
    EXPECT_EQ(damaged.status, 1);
    EXPECT_NE(damaged.err.find(cut), std::string::npos) << damaged.err;
    EXPECT_EQ(ScratchDir::ListOf(dir.Path() / "card/PRIVATE/AU_INOUT"), std::vector<std::string>{"night.scl"});
}

TEST(CliCard, CardsSaysSoWhenNoCardIsMountedOrListsEach) {
    const CliResult r = RunTool({"cards"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Either line form, whatever this machine has mounted: a card's line names its space.
    EXPECT_TRUE(r.out == "no memory card is mounted\n" || r.out.find(" free of ") != std::string::npos) << r.out;
}

}  // namespace
}  // namespace qv::test
