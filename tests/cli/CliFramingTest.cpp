// --turn and --crop frame the background by hand: the clock file (and the preview) built from
// the photo turned and cropped by the options is, byte for byte, the one built from the photo
// turned and cropped by another tool (netpbm, tests/cli/fixtures/README) and fitted the same
// way. A project the tool writes keeps the framing; wrong values are refused with what is wrong.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "project/ProjectFile.h"
#include "tests/cli/CliTestSupport.h"

namespace qv::test {
namespace {

const std::string kFixtures = std::string(QV_SOURCE_DIR) + "/tests/cli/fixtures/";

// The output of the command with the background and the options, written under `name` in a
// folder of its own (a clock file's title is its base name, the same for both sides).
Bytes Output(const ScratchDir& dir, const std::string& folder, const std::string& command, const std::string& name,
             const std::string& background, const std::vector<std::string>& options) {
    std::filesystem::create_directory(dir.Path() / folder);
    const std::string out = dir / (folder + "/" + name);
    std::vector<std::string> args = {command, out, "--background", kFixtures + background};
    args.insert(args.end(), options.begin(), options.end());
    const CliResult r = RunTool(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return ReadFile(out);
}

TEST(CliFraming, TurnAndCropGiveWhatThePhotoTurnedAndCroppedByAnotherToolGives) {
    struct Case {
        std::vector<std::string> framing;
        const char* prepared;
    } cases[] = {
        {{"--turn", "90"}, "photo-turn90.png"},
        {{"--turn", "180"}, "photo-turn180.png"},
        {{"--turn", "270"}, "photo-turn270.png"},
        {{"--turn", "90", "--crop", "5,7,30,40"}, "photo-turn90-crop.png"},
        {{"--crop", "20,3,33,44"}, "photo-crop.png"},
    };
    ScratchDir dir;
    int n = 0;
    for (const Case& c : cases) {
        for (const char* mode : {"cover", "contain"}) {
            SCOPED_TRACE(std::string(c.prepared) + " " + mode);
            std::vector<std::string> framed = {"--fit-background", mode};
            framed.insert(framed.end(), c.framing.begin(), c.framing.end());
            const std::string a = "a" + std::to_string(n), b = "b" + std::to_string(n);
            ++n;
            const Bytes want = Output(dir, b, "build", "face.scl", c.prepared, {"--fit-background", mode});
            EXPECT_EQ(Output(dir, a, "build", "face.scl", "photo.png", framed), want);
            EXPECT_NE(Output(dir, a, "build", "plain.scl", "photo.png", {"--fit-background", mode}),
                      Output(dir, b, "build", "plain.scl", c.prepared, {"--fit-background", mode}))
                << "the photo and its prepared copy differ unframed";
            EXPECT_EQ(Output(dir, a, "preview", "face.png", "photo.png", framed),
                      Output(dir, b, "preview", "face.png", c.prepared, {"--fit-background", mode}));
        }
    }
}

TEST(CliFraming, AProjectTheToolWritesKeepsTheFramingAndBuildsTheSameClockFile) {
    ScratchDir dir;
    const std::vector<std::string> framed = {"--fit-background", "cover", "--turn", "90", "--crop", "5,7,30,40"};
    const Bytes projectBytes = Output(dir, "p", "build", "face.quorvane", "photo.png", framed);
    const project::Project p = project::ReadProject(projectBytes);
    const PartSource& source = p.design.Part(Background).source;
    EXPECT_EQ(source.framing, (import::Framing{90, import::PixelRect{5, 7, 30, 40}}));
    EXPECT_EQ(source.fit, import::FitMode::Cover);
    // inspect tells the framing, in words and as face.json writes it.
    const CliResult text = RunTool({"inspect", dir / "p/face.quorvane"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("fit cover, turned 90 degrees, crop 5,7,30,40\n"), std::string::npos) << text.out;
    const CliResult json = RunTool({"inspect", "--json", dir / "p/face.quorvane"});
    ASSERT_EQ(json.status, 0) << json.err;
    const Json root = ParseJson(json.out);
    const Json& background = root["parts"][0];
    EXPECT_EQ(background["framing"]["turn"].number, 90);
    EXPECT_EQ(background["framing"]["crop"]["height"].number, 40);
    // Built from the project, the clock file is the one built from the photo directly.
    std::filesystem::create_directory(dir.Path() / "q");
    const CliResult r = RunTool({"build", dir / "q/face.scl", "--from", dir / "p/face.quorvane"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir / "q/face.scl"), Output(dir, "r", "build", "face.scl", "photo.png", framed));
    // A turn given with --from and no background frames the project's photo anew.
    std::filesystem::create_directory(dir.Path() / "s");
    const CliResult again = RunTool({"build", dir / "s/face.scl", "--from", dir / "p/face.quorvane",
                                     "--fit-background", "contain", "--turn", "180"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(ReadFile(dir / "s/face.scl"),
              Output(dir, "t", "build", "face.scl", "photo-turn180.png", {"--fit-background", "contain"}));
}

TEST(CliFraming, WrongFramingsAreRefusedSayingWhatIsWrong) {
    ScratchDir dir;
    const std::string photo = kFixtures + "photo.png";
    const std::string help = "Try 'quorvane-cli --help' for more information.\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"--background", photo, "--fit-background", "cover", "--turn", "45"}, 2,
         "bad turn \"45\" for --turn: expected 90, 180 or 270 (degrees clockwise)\n" + help},
        {{"--background", photo, "--fit-background", "cover", "--turn", "-90"}, 2,
         "bad turn \"-90\" for --turn: expected 90, 180 or 270 (degrees clockwise)\n" + help},
        {{"--background", photo, "--fit-background", "cover", "--crop", "1,2,3"}, 2,
         "bad crop \"1,2,3\" for --crop: expected X,Y,W,H with decimal numbers 0 or more, W and H 1 or more\n" + help},
        {{"--background", photo, "--fit-background", "cover", "--crop", "0,0,0,9"}, 2,
         "bad crop \"0,0,0,9\" for --crop: expected X,Y,W,H with decimal numbers 0 or more, W and H 1 or more\n" + help},
        {{"--background", photo, "--turn", "90"}, 2, "--turn needs --fit-background cover or contain\n" + help},
        {{"--background", photo, "--fit-background", "none", "--crop", "0,0,5,5"}, 2,
         "--crop needs --fit-background cover or contain\n" + help},
        {{"--fit-background", "cover", "--crop", "0,0,5,5"}, 2,
         "--crop needs a background picture file: --background F (or --from a project whose background is one)\n" + help},
        // The photo is 61 x 47: 47 x 61 turned by a quarter.
        {{"--background", photo, "--fit-background", "cover", "--turn", "90", "--crop", "0,0,61,47"}, 1,
         "--background " + photo + ": The crop 0,0,61,47 reaches beyond the picture, which is 47 x 61 pixels as "
         "turned by 90 degrees.\n"},
        {{"--background", photo, "--fit-background", "contain", "--crop", "60,46,2,1"}, 1,
         "--background " + photo + ": The crop 60,46,2,1 reaches beyond the picture, which is 61 x 47 pixels.\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"build", dir / "face.scl"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.args.back());
        const CliResult r = RunTool(args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, "quorvane-cli: " + c.err);
        EXPECT_FALSE(std::filesystem::exists(dir / "face.scl"));
    }
}

}  // namespace
}  // namespace qv::test
