// quorvane-cli and project files: build writes one for OUTPUT.quorvane; --from, inspect and
// extract take one wherever they take a clock file, told apart by the bytes, not the name; the
// clock file exported from a project is the one built directly from the same inputs.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "clock/ClockFile.h"
#include "clock/FaceStyle.h"
#include "project/ProjectFile.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/support/PngEncode.h"
#include "tests/support/TestBmp.h"
#include "tests/support/TestDesign.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// Lead of the error output. The damaged-project test requires it at position 0 of stderr, so text
// printed ahead of it fails that test.
const std::string kPrefix = "quorvane-cli: ";

// Fixes the seed at 7, so the same coordinates give the same pixel wherever a picture is made from
// it. The two-argument shape lets it be passed straight to both EncodePng and MakeBmp.
uint32_t Pattern(int32_t x, int32_t y) { return PatternPixel(x, y, 7); }

// The inputs the cases below build from, in the folder `in`: a photo larger than the screen (a
// PNG), one with alpha, and BMP parts under the names --parts looks for.
struct Inputs {
    // Writes the files as soon as the object is made, so a test creates its Inputs before the
    // first run that names them. The ScratchDir must outlive the use of these paths, because the
    // struct keeps strings and no hold on the folder.
    explicit Inputs(const ScratchDir& dir) : folder(dir / "in") {
        fs::create_directories(folder);
        WriteFile(photo, EncodePng(300, 420, Pattern, false));
        WriteFile(alphaPhoto, EncodePng(24, 32, [](int32_t x, int32_t y) {
                      // The high byte carries the alpha: columns 0 to 11 get 0xFF and columns 12
                      // to 23 get 0x20, so one photo has both opaque and mostly transparent
                      // pixels. The lower bits come from the pattern.
                      return (x < 12 ? 0xFF000000u : 0x20000000u) | Pattern(x, y);
                  }));
        // The strip widths divide evenly by their glyph counts: 55 is 11 time digits of 5, 44 is
        // 11 date digits of 4, and 64 is 8 weekday cells of 8. Keep that when changing a size, or
        // spare columns come into play.
        const std::map<std::string, std::pair<int32_t, int32_t>> sizes = {
            {"background", {40, 60}}, {"time-digits", {55, 9}}, {"time-colon", {3, 9}},
            {"date-digits", {44, 7}},  {"date-slash", {2, 7}},   {"weekday", {64, 7}}};
        // The seed is the length of the file's stem, such as 11 for both time-digits and
        // date-digits. Parts whose stems are equally long therefore share a pattern and are told
        // apart by their sizes.
        for (const auto& [stem, size] : sizes)
            WriteFile(folder + "/" + stem + ".bmp",
                      MakeBmp(size.first, size.second, 24, [seed = stem.size()](int32_t x, int32_t y) {
                          return PatternPixel(x, y, static_cast<uint32_t>(seed));
                      }));
    }
    // Must stay declared before the two photo paths. Members are initialised in declaration order
    // and both paths are built from this one, and the constructor body then writes to them.
    std::string folder;
    std::string photo = folder + "/photo.png";
    std::string alphaPhoto = folder + "/alpha.png";
};

// A part loaded from a file: the slot, the file and the fit asked for.
struct FilePart {
    // The slot whose source is looked up in the project that was read back.
    PartSlot slot;
    // The path as passed on the command line. The project is expected to hold just its last
    // component, so the check compares file names and then the bytes.
    std::string file;
    import::FitMode fit;
};

// One set of inputs that is run through several commands. The options go unchanged to a clock file
// build and to a project build, so a difference between the results comes from the output kind and
// not from the inputs.
struct BuildCase {
    // Shown by SCOPED_TRACE, so a failure inside the loop names the case it belongs to.
    const char* label;
    std::vector<std::string> options;
    std::vector<FilePart> files;  // the parts the options load from files
};

// The cases range from a full folder of parts to no options at all. The last one has an empty file
// list, so the check of kept sources has nothing to visit there, while the byte comparisons still
// run.
std::vector<BuildCase> BuildCases(const Inputs& in) {
    std::vector<FilePart> folderParts;
    // Follows kPartOptions, the table of part options, so the expected files match the stems
    // written by Inputs. No fit is requested with a folder, hence FitMode::None for each part.
    for (const PartOption& p : kPartOptions)
        folderParts.push_back({p.slot, in.folder + "/" + p.fileStem + ".bmp", import::FitMode::None});
    return {
        {"the parts of a folder, a colour and offsets",
         {"--parts", in.folder, "--transparent", "FF00FF", "--time", "10,20", "--date", "30,40"},
         folderParts},
        {"a photo fitted with cover and one strip",
         {"--background", in.photo, "--fit-background", "cover", "--time-digits", in.folder + "/time-digits.bmp",
          "--transparent", "00ff00", "--time", "240,320"},
         {{Background, in.photo, import::FitMode::Cover},
          {TimeDigits, in.folder + "/time-digits.bmp", import::FitMode::None}}},
        {"a photo with alpha and no colour chosen", {"--background", in.alphaPhoto}, {{Background, in.alphaPhoto, import::FitMode::None}}},
        {"nothing given", {}, {}},
    };
}

// Takes the arguments by value because it appends to them: the caller's command and output come
// first and the case's options follow.
CliResult RunWith(std::vector<std::string> args, const std::vector<std::string>& options) {
    args.insert(args.end(), options.begin(), options.end());
    return RunTool(args);
}

// Takes two routes to the same clock file: inputs straight to face.scl, and inputs to
// face.quorvane and from there to face.scl. The files must match byte for byte, so anything a
// project loses or alters that affects the export shows up here.
TEST(CliProject, BuildWritesAProjectThatExportsTheClockFileBuiltDirectly) {
    ScratchDir dir;
    const Inputs in(dir);
    for (const BuildCase& c : BuildCases(in)) {
        SCOPED_TRACE(c.label);
        for (const char* sub : {"direct", "project", "exported"}) fs::create_directories(dir.Path() / sub);
        // The same base name everywhere: a clock file's name and title come from it.
        const CliResult direct = RunWith({"build", dir / "direct/face.scl"}, c.options);
        ASSERT_EQ(direct.status, 0) << direct.err;
        const CliResult saved = RunWith({"build", dir / "project/face.quorvane"}, c.options);
        ASSERT_EQ(saved.status, 0) << saved.err;
        EXPECT_EQ(saved.err, "");  // a project is no export: nothing to warn about
        EXPECT_EQ(saved.out, "");
        const Bytes projectBytes = ReadFile(dir / "project/face.quorvane");
        // Checked on the bytes, since a clock file written under the project's name would also
        // have exited with status 0.
        ASSERT_TRUE(project::IsProjectData(projectBytes));

        const CliResult exported = RunTool({"build", dir / "exported/face.scl", "--from", dir / "project/face.quorvane"});
        ASSERT_EQ(exported.status, 0) << exported.err;
        EXPECT_EQ(ReadFile(dir / "exported/face.scl"), ReadFile(dir / "direct/face.scl"));
        EXPECT_EQ(exported.err, direct.err);  // the same warnings as the direct export

        // Opened and saved again: the same bytes.
        const CliResult again = RunTool({"build", dir / "project/again.quorvane", "--from", dir / "project/face.quorvane"});
        // The second save has another base name, again instead of face, so equal bytes also show
        // that a project does not record the name of the file it is written to.
        ASSERT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(ReadFile(dir / "project/again.quorvane"), projectBytes);

        // The project keeps each picture file as it was given, with its name and fit.
        const project::Project p = project::ReadProject(projectBytes);
        // Goes through the parts that came from files. Parts the options left out are not looked
        // at here; their effect is covered by the comparison of the exported clock files.
        for (const FilePart& f : c.files) {
            SCOPED_TRACE(f.file);
            const PartSource& s = p.design.Part(f.slot).source;
            EXPECT_EQ(s.kind, PartSource::Kind::Picture);
            EXPECT_EQ(s.name, fs::path(f.file).filename().string());
            EXPECT_EQ(s.fit, f.fit);
            // Must be an ASSERT: the next line dereferences the pointer, and an EXPECT would carry
            // on into a null one.
            ASSERT_TRUE(s.bytes);
            EXPECT_EQ(*s.bytes, ReadFile(f.file));
        }
        // None of the cases sets a preview time, so the project must hold the default choice.
        EXPECT_EQ(p.preview, project::PreviewChoice{});
        // Removes the results of this case, so that a file left from it cannot satisfy a
        // comparison in the next one. The inputs in their own folder stay for the whole test.
        for (const char* sub : {"direct", "project", "exported"}) fs::remove_all(dir.Path() / sub);
    }
}

// The same build runs under seven names, and the extension alone decides what is written. Upper
// and mixed case count as the project extension; another extension, or none as in "g", gives a
// clock file.
TEST(CliProject, OutputsNamedQuorvaneInAnyCaseGetAProjectAndOthersAClockFile) {
    ScratchDir dir;
    const Inputs in(dir);
    struct Case {
        std::string name;
        bool project;
    } cases[] = {{"a.quorvane", true}, {"b.QUORVANE", true}, {"c.QuorVane", true},
                 {"d.scl", false},     {"e.SCL", false},     {"f.data", false}, {"g", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult r = RunTool({"build", dir / c.name, "--parts", in.folder});
        ASSERT_EQ(r.status, 0) << r.err;
        const Bytes written = ReadFile(dir / c.name);
        EXPECT_EQ(project::IsProjectData(written), c.project);
        if (!c.project) {
            // Not being a project is not enough: the bytes must also parse as a clock file, which
            // a half-written or foreign format would not.
            EXPECT_NO_THROW(ReadClockFile(written));
        }
    }
}

// --from reads a clock file or a project by its bytes, whatever it is named; a project's parts
// keep how they were made when options change other things.
TEST(CliProject, FromTellsAProjectFromAClockFileByItsBytes) {
    // Roles of the folders: a holds the two originals, b holds copies under swapped extensions, c
    // takes the results being checked, and d takes the preview made from the original clock file
    // for comparison.
    ScratchDir dir;
    const Inputs in(dir);
    // The folder holds a background.bmp too, yet the checks further down expect the photo. A
    // single part option therefore wins over the folder, even though --parts comes after it on
    // this command line.
    const std::vector<std::string> options = {"--background", in.photo, "--fit-background", "contain",
                                              "--parts", in.folder, "--time", "5,6", "--date", "7,8"};
    for (const char* sub : {"a", "b", "c", "d"}) fs::create_directories(dir.Path() / sub);
    ASSERT_EQ(RunWith({"build", dir / "a/face.scl"}, options).status, 0);
    ASSERT_EQ(RunWith({"build", dir / "a/face.quorvane"}, options).status, 0);
    // Each under the other's name.
    fs::copy_file(dir / "a/face.scl", dir / "b/clock.quorvane");
    // With this copy a project carries a clock file's extension. A reader that went by the name
    // would fail on it and on the clock file copied just above.
    fs::copy_file(dir / "a/face.quorvane", dir / "b/project.scl");

    // The three sources are a project under its own name, a clock file named as a project and a
    // project named as a clock file. They all describe one design, so they must give the same
    // clock file and the same preview.
    for (const char* from : {"a/face.quorvane", "b/clock.quorvane", "b/project.scl"}) {
        SCOPED_TRACE(from);
        const CliResult r = RunTool({"build", dir / "c/face.scl", "--from", dir / from});
        ASSERT_EQ(r.status, 0) << r.err;
        // The output keeps the base name face, because a clock file's name and title come from it
        // and another name would make the bytes differ.
        EXPECT_EQ(ReadFile(dir / "c/face.scl"), ReadFile(dir / "a/face.scl"));
        const CliResult shown = RunTool({"preview", dir / "c/shown.png", "--from", dir / from});
        ASSERT_EQ(shown.status, 0) << shown.err;
        ASSERT_EQ(RunTool({"preview", dir / "d/shown.png", "--from", dir / "a/face.scl"}).status, 0);
        EXPECT_EQ(ReadFile(dir / "c/shown.png"), ReadFile(dir / "d/shown.png"));
    }

    // A project moved by --time: the offset changes, the photo stays the one given with its fit.
    const CliResult moved =
        RunTool({"build", dir / "c/moved.quorvane", "--from", dir / "b/project.scl", "--time", "9,10"});
    ASSERT_EQ(moved.status, 0) << moved.err;
    const project::Project p = project::ReadProject(ReadFile(dir / "c/moved.quorvane"));
    EXPECT_EQ(p.design.Time, (Point{9, 10}));
    // The date offset was not named on the command line, so it must still be the 7,8 stored in the
    // project, while the time has gone from 5,6 to 9,10.
    EXPECT_EQ(p.design.Date, (Point{7, 8}));
    const PartSource& bg = p.design.Part(Background).source;
    EXPECT_EQ(bg.kind, PartSource::Kind::Picture);
    EXPECT_EQ(bg.fit, import::FitMode::Contain);
    ASSERT_TRUE(bg.bytes);
    EXPECT_EQ(*bg.bytes, ReadFile(in.photo));
    // A clock file turned into a project keeps its parts as the clock file held them.
    ASSERT_EQ(RunTool({"build", dir / "c/from-clock.quorvane", "--from", dir / "b/clock.quorvane"}).status, 0);
    const project::Project fromClock = project::ReadProject(ReadFile(dir / "c/from-clock.quorvane"));
    for (const PartOption& o : kPartOptions)
        EXPECT_EQ(fromClock.design.Part(o.slot).source.kind, PartSource::Kind::ClockFile) << o.option;
}

// extract writes the parts a project exports: the files extracted from the clock file built
// directly, and the same line of options.
TEST(CliProject, ExtractFromAProjectWritesThePartsItsClockFileHolds) {
    // Builds both kinds of file from each case, extracts both and compares the folders. The clock
    // file side is the reference, so the test relies on extract working for clock files.
    ScratchDir dir;
    const Inputs in(dir);
    for (const BuildCase& c : BuildCases(in)) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(RunWith({"build", dir / "face.scl"}, c.options).status, 0);
        ASSERT_EQ(RunWith({"build", dir / "face.quorvane"}, c.options).status, 0);
        const CliResult fromClock = RunTool({"extract", dir / "face.scl", dir / "from-clock"});
        const CliResult fromProject = RunTool({"extract", dir / "face.quorvane", dir / "from-project"});
        ASSERT_EQ(fromClock.status, 0) << fromClock.err;
        ASSERT_EQ(fromProject.status, 0) << fromProject.err;
        EXPECT_EQ(fromProject.out, fromClock.out);
        EXPECT_EQ(fromProject.err, "");
        for (const PartOption& p : kPartOptions) {
            // Starts with a slash so that it can be appended to either folder's name.
            const std::string name = std::string("/") + p.fileStem + ".bmp";
            EXPECT_EQ(ReadFile(dir / ("from-project" + name)), ReadFile(dir / ("from-clock" + name))) << name;
        }
        // A default-made directory_iterator is the end marker, so this counts the entries. Six is
        // one per part, which means that nothing else was written next to them.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "from-project"), fs::directory_iterator()), 6);
        for (const char* name : {"face.scl", "face.quorvane", "from-clock", "from-project"})
            fs::remove_all(dir.Path() / name);
    }
}

// A project with a part of every kind of source, written by the project writer.
struct InspectedProject {
    // The project together with the raw files it was made from. The tests need those bytes to work
    // out the sizes that inspect has to report.
    project::Project project;
    Bytes photo, dateBmp, colonPng;
};

// Gives the part the source, as a loading path would (the part loaded).
void SetSource(ClockDesign& d, PartSlot slot, PartSource source) {
    // Works on a copy and puts it back, so the picture already in the slot stays and just the
    // source and the loaded flag change. Call it after the pixels are in place, since loading a
    // picture may set a source of its own.
    DesignPart part = d.Part(slot);
    part.loaded = true;
    part.source = std::move(source);
    d.SetPart(slot, std::move(part));
}

// Loads the picture file into the slot, fitted, and keeps its bytes as the part's source.
void LoadPicture(ClockDesign& d, PartSlot slot, const ScratchDir& dir, const std::string& name, const Bytes& bytes,
                 import::FitMode fit) {
    WriteFile(dir / name, bytes);
    d.LoadPart(slot, dir / name, fit);
    SetSource(d, slot, {.kind = PartSource::Kind::Picture, .bytes = std::make_shared<const Bytes>(bytes), .name = name,
                        .fit = fit, .text = nullptr, .framing = {}});
}

InspectedProject MakeInspectedProject(const ScratchDir& dir) {
    InspectedProject ip;
    ClockDesign& d = ip.project.design;
    ip.photo = EncodePng(300, 420, Pattern, false);
    LoadPicture(d, Background, dir, "photo.png", ip.photo, import::FitMode::Cover);
    ip.dateBmp = MakeBmp(44, 7, 24, Pattern);
    LoadPicture(d, DateDigits, dir, "date.bmp", ip.dateBmp, import::FitMode::None);

    const auto text = [&d](PartSlot slot, int32_t width, TextRecipe recipe) {
        LoadPattern(Into(d, slot), width, 9, 24, 0, static_cast<uint32_t>(slot));
        SetSource(d, slot, {.kind = PartSource::Kind::Text, .bytes = nullptr, .name = {},
                            .fit = import::FitMode::None, .text = std::make_shared<const TextRecipe>(std::move(recipe)), .framing = {}});
    };
    TextRecipe digits{.font = "DejaVu Sans:style=Bold", .kind = StripKind::TimeDigits, .style = {}};
    digits.style.sizePx = 40;
    digits.style.fill = RGB(0xFF, 0xEE, 0xDD);
    digits.style.outlineWidth = 2;
    digits.style.outline = RGB(0x01, 0x02, 0x03);
    digits.style.key = RGB(0xFF, 0x00, 0xFF);
    digits.style.matte = RGB(0x20, 0x30, 0x40);
    digits.style.eleventh = "-";
    text(TimeDigits, 55, digits);
    // A recipe that names a font file: the project names the font by the file's name.
    TextRecipe weekday{.font = "fonts/Face.ttf", .kind = StripKind::Weekday, .style = {}};
    weekday.style.sizePx = 12;
    weekday.style.names = {"日", "月", "火", "水", "木", "金", "土"};
    text(Weekday, 64, weekday);

    LoadPattern(Into(d, TimeColon), 3, 9, 8, 5, 11);
    ip.colonPng = EncodePartAsPng(d, TimeColon);
    SetSource(d, TimeColon, {.kind = PartSource::Kind::ClockFile, .bytes = std::make_shared<const Bytes>(ip.colonPng),
                             .name = {}, .fit = import::FitMode::None, .text = nullptr, .framing = {}});

    d.TransparentColor = RGB(0x12, 0x34, 0x56);
    d.TransparentChosen = true;
    d.Time = {3, 4};
    d.Date = {50, 60};
    ip.project.preview = {.mode = project::PreviewChoice::Mode::At, .year = 2028, .month = 2, .day = 29, .hour = 23,
                          .minute = 59};
    return ip;
}

TEST(CliProject, InspectJsonHoldsThePartsTheirSourcesAndTheDesign) {
    ScratchDir dir;
    const InspectedProject ip = MakeInspectedProject(dir);
    const Bytes file = project::WriteProject(ip.project);
    WriteFile(dir / "face.quorvane", file);
    const CliResult r = RunTool({"inspect", "--json", dir / "face.quorvane"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    ASSERT_FALSE(r.out.empty());
    ASSERT_EQ(r.out.back(), '\n');
    const Json j = ParseJson(r.out);
    EXPECT_EQ(j["type"].string, "application/x-quorvane-project");
    EXPECT_EQ(j["size"].number, static_cast<double>(file.size()));

    const Json& parts = j["parts"];
    ASSERT_EQ(parts.array.size(), 6u);
    const ClockDesign& d = ip.project.design;
    for (const PartSlotInfo& slot : kPartSlots) {
        const Json& p = parts[static_cast<size_t>(slot.slot)];
        SCOPED_TRACE(slot.name);
        EXPECT_EQ(p["slot"].string, slot.name);
        EXPECT_EQ(p["width"].number, d.Picture(slot.slot).GetWidth());
        EXPECT_EQ(p["height"].number, d.Picture(slot.slot).GetHeight());
        EXPECT_EQ(p["loaded"].boolean, slot.slot != DateSlash);
    }
    EXPECT_EQ(parts[0]["width"].number, 240);  // the photo covers the screen
    EXPECT_EQ(parts[0]["height"].number, 320);
    EXPECT_EQ(parts[2]["bitDepth"].number, 8);

    const Json& photo = parts[0];
    EXPECT_EQ(photo["source"].string, "picture");
    EXPECT_EQ(photo["name"].string, "photo.png");
    EXPECT_EQ(photo["size"].number, static_cast<double>(ip.photo.size()));
    EXPECT_EQ(photo["fit"].string, "cover");
    const Json& date = parts[3];
    EXPECT_EQ(date["source"].string, "picture");
    EXPECT_EQ(date["name"].string, "date.bmp");
    EXPECT_EQ(date["size"].number, static_cast<double>(ip.dateBmp.size()));
    EXPECT_EQ(date["fit"].string, "none");
    EXPECT_EQ(parts[2]["source"].string, "clock-file");
    EXPECT_EQ(parts[2]["size"].number, static_cast<double>(ip.colonPng.size()));
    EXPECT_EQ(parts[4]["source"].string, "none");

    const Json& digits = parts[1];
    EXPECT_EQ(digits["source"].string, "text");
    EXPECT_EQ(digits["font"].string, "DejaVu Sans:style=Bold");
    EXPECT_EQ(digits["kind"].string, "time-digits");
    const Json& style = digits["style"];
    EXPECT_EQ(style["sizePx"].number, 40);
    EXPECT_EQ(style["fill"].string, "FFEEDD");
    EXPECT_EQ(style["outline"].string, "010203");
    EXPECT_EQ(style["outlineWidth"].number, 2);
    EXPECT_EQ(style["key"].string, "FF00FF");
    EXPECT_EQ(style["matte"].string, "203040");
    EXPECT_TRUE(style["names"].array.empty());
    EXPECT_EQ(style["eleventh"].string, "-");
    const Json& weekday = parts[5];
    EXPECT_EQ(weekday["font"].string, "Face");
    EXPECT_EQ(weekday["kind"].string, "weekday");
    EXPECT_EQ(weekday["style"]["outlineWidth"].number, 0);
    EXPECT_EQ(weekday["style"]["matte"].type, Json::Type::Null);
    ASSERT_EQ(weekday["style"]["names"].array.size(), 7u);
    EXPECT_EQ(weekday["style"]["names"][0].string, "日");
    EXPECT_EQ(weekday["style"]["names"][6].string, "土");

    EXPECT_EQ(j["key"]["colour"].string, "123456");
    EXPECT_TRUE(j["key"]["chosen"].boolean);
    EXPECT_EQ(j["time"]["x"].number, 3);
    EXPECT_EQ(j["time"]["y"].number, 4);
    EXPECT_EQ(j["date"]["x"].number, 50);
    EXPECT_EQ(j["date"]["y"].number, 60);
    const Json& preview = j["preview"];
    EXPECT_EQ(preview["mode"].string, "at");
    EXPECT_EQ(preview["year"].number, 2028);
    EXPECT_EQ(preview["month"].number, 2);
    EXPECT_EQ(preview["day"].number, 29);
    EXPECT_EQ(preview["hour"].number, 23);
    EXPECT_EQ(preview["minute"].number, 59);
    EXPECT_EQ(j["style"].type, Json::Type::Null);
}

// The line of the text that starts with `lead`; empty when there is none.
std::string LineStarting(const std::string& text, const std::string& lead) {
    // Walks line by line and returns the first match without its newline. For "a\nb" the second
    // find gives npos, substr then takes the rest, "b", and the loop ends after testing it. Text
    // that ends in a newline stops at the loop condition.
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        if (line.rfind(lead, 0) == 0) return line;
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return {};
}

TEST(CliProject, InspectTextNamesEachPartsSourceAndTheDesign) {
    ScratchDir dir;
    const InspectedProject ip = MakeInspectedProject(dir);
    WriteFile(dir / "face.quorvane", project::WriteProject(ip.project));
    const CliResult r = RunTool({"inspect", dir / "face.quorvane"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Each line, found by its lead, holds the values a person looks for.
    const std::map<std::string, std::vector<std::string>> lines = {
        {"part Background:", {"240 x 320", "\"photo.png\"", std::to_string(ip.photo.size()) + " bytes", "fit cover"}},
        {"part TimeDigits:", {"55 x 9", "\"DejaVu Sans:style=Bold\"", "time-digits", "40 px", "FFEEDD",
                              "010203 2 px", "FF00FF", "203040", "\"-\""}},
        {"part TimeColon:", {"3 x 9", "8 bits", "clock file", std::to_string(ip.colonPng.size()) + " bytes"}},
        {"part DateDigits:", {"44 x 7", "\"date.bmp\"", std::to_string(ip.dateBmp.size()) + " bytes", "fit none"}},
        {"part DateSlash:", {"1 x 1", "not loaded"}},
        {"part Weekday:", {"64 x 9", "font \"Face\",", "weekday", "12 px", "\"日,月,火,水,木,金,土\"", "crisp"}},
        {"transparent colour:", {"123456", "chosen"}},
        {"time:", {"3,4"}},
        {"date:", {"50,60"}},
        {"preview:", {"2028-02-29 23:59"}},
        {"style:", {"none"}},
    };
    for (const auto& [lead, values] : lines) {
        const std::string line = LineStarting(r.out, lead);
        ASSERT_FALSE(line.empty()) << lead << " in\n" << r.out;
        for (const std::string& v : values) EXPECT_NE(line.find(v), std::string::npos) << v << " in " << line;
    }
    EXPECT_EQ(LineStarting(r.out, "part Weekday:").find("outline 0"), std::string::npos);
}

// A project changed from the command line keeps what it cannot make itself: the picture files,
// the clock file part, the preview choice; only what the options name changes. The text part it
// did not hold is made from the text style, and with it the parts made from a font (so that each
// line's parts share one height).
TEST(CliProject, BuildFromAProjectKeepsTheSourcesItDoesNotChange) {
    // Changes one thing, the date offset, and compares the rest of the project with the one it
    // came from.
    ScratchDir dir;
    const InspectedProject ip = MakeInspectedProject(dir);
    WriteFile(dir / "face.quorvane", project::WriteProject(ip.project));
    const CliResult r = RunTool({"build", dir / "moved.quorvane", "--from", dir / "face.quorvane", "--date", "1,2"});
    ASSERT_EQ(r.status, 0) << r.err;
    const project::Project moved = project::ReadProject(ReadFile(dir / "moved.quorvane"));
    EXPECT_EQ(moved.design.Date, (Point{1, 2}));
    EXPECT_EQ(moved.design.Time, ip.project.design.Time);
    EXPECT_EQ(moved.preview, ip.project.preview);
    for (const PartSlotInfo& slot : kPartSlots) {
        SCOPED_TRACE(slot.name);
        const PartSource& was = ip.project.design.Part(slot.slot).source;
        const PartSource& is = moved.design.Part(slot.slot).source;
        // TimeDigits and Weekday were text and DateSlash had no source, so these three must come
        // back as made from the style. The two pictures and the clock file colon go on to the
        // comparison field by field.
        if (slot.slot != Background && (was.kind == PartSource::Kind::None || was.kind == PartSource::Kind::Text)) {
            EXPECT_EQ(is.kind, PartSource::Kind::Style);
            continue;
        }
        EXPECT_EQ(is.kind, was.kind);
        EXPECT_EQ(is.name, was.name);
        EXPECT_EQ(is.fit, was.fit);
        // Compares whether the bytes are present before comparing their contents, so a source that
        // lost its bytes is reported and not dereferenced.
        EXPECT_EQ(is.bytes == nullptr, was.bytes == nullptr);
        if (is.bytes && was.bytes) {
            EXPECT_EQ(*is.bytes, *was.bytes);
        }
        // An ASSERT, because the block below reads both recipes after testing just one pointer.
        ASSERT_EQ(is.text == nullptr, was.text == nullptr);
        if (is.text) {
            EXPECT_EQ(is.text->font, was.text->font);
            EXPECT_EQ(is.text->kind, was.text->kind);
            EXPECT_EQ(is.text->style.sizePx, was.text->style.sizePx);
            EXPECT_EQ(is.text->style.fill, was.text->style.fill);
            EXPECT_EQ(is.text->style.matte, was.text->style.matte);
            EXPECT_EQ(is.text->style.names, was.text->style.names);
        }
    }
}

// A damaged project (cut short after its `mimetype` entry) is refused by every command that reads
// it, naming the file; nothing is printed or written.
TEST(CliProject, ADamagedProjectIsRefusedNamingTheFile) {
    ScratchDir dir;
    const Inputs in(dir);
    ASSERT_EQ(RunTool({"build", dir / "whole.quorvane", "--parts", in.folder}).status, 0);
    Bytes cut = ReadFile(dir / "whole.quorvane");
    // Half of the file keeps the start, by which it is still recognised as a project, but loses
    // the end. The refusal therefore comes from reading the project and not from taking the file
    // for something else.
    cut.resize(cut.size() / 2);
    WriteFile(dir / "cut.scl", cut);  // named as a clock file: the bytes decide
    const std::vector<std::vector<std::string>> commands = {
        {"inspect", dir / "cut.scl"},
        {"inspect", "--json", dir / "cut.scl"},
        {"build", dir / "out.scl", "--from", dir / "cut.scl"},
        {"build", dir / "out.quorvane", "--from", dir / "cut.scl"},
        {"extract", dir / "cut.scl", dir / "parts"},
    };
    // Taken after the damaged file is written and before the first command. Comparing with it
    // after each run shows that no output, parts folder or temporary file was left behind.
    const std::vector<std::string> before = dir.List();
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const CliResult r = RunTool(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind(kPrefix, 0), 0u) << r.err;
        // Looks for the path as it was passed, so the message must name the damaged input and not
        // the output of the command.
        EXPECT_NE(r.err.find(dir / "cut.scl"), std::string::npos) << r.err;
        EXPECT_EQ(dir.List(), before);
    }
}

// A face made from the face style: inspect shows the style on its line and in the JSON's
// "style", and the parts it made as such.
TEST(CliProject, InspectShowsTheFaceStyle) {
    ScratchDir dir;
    project::Project p;
    FaceStyle style = DefaultFaceStyle(WeekdayNames::EnglishTitle);
    // The offsets have different sizes and opposite signs, so a swap of the two or a lost minus
    // sign shows in "shadow 3,-2".
    style.shadow = TextShadow{3, -2, RGB(0x44, 0x55, 0x66)};
    style.matte = RGB(0x10, 0x20, 0x30);
    style.weekdayGap = 7;
    ApplyFaceStyle(p.design, style);
    WriteFile(dir / "styled.quorvane", project::WriteProject(p));

    const CliResult text = RunTool({"inspect", dir / "styled.quorvane"});
    ASSERT_EQ(text.status, 0) << text.err;
    const std::string line = LineStarting(text.out, "style:");
    // Shadow, matte and weekday gap were set above; the font, sizes, colours and names come from
    // DefaultFaceStyle, so changing those defaults means changing these strings. The names end in
    // a comma because there are eight of them and the last is empty.
    for (const std::string v : {"\"DejaVu Sans:style=Bold\"", "time 48 px", "date 24 px", "colour FFFFFF",
                                "outline 000000 2 px", "shadow 3,-2 445566", "smoothed toward 102030",
                                "\"Sun,Mon,Tue,Wed,Thu,Fri,Sat,\"", "weekday gap 7 px"})
        EXPECT_NE(line.find(v), std::string::npos) << v << " in " << line;
    EXPECT_NE(LineStarting(text.out, "part DateSlash:").find("made from the face style"), std::string::npos) << text.out;

    const CliResult json = RunTool({"inspect", "--json", dir / "styled.quorvane"});
    ASSERT_EQ(json.status, 0) << json.err;
    const Json j = ParseJson(json.out);
    EXPECT_EQ(j["style"]["font"].string, "DejaVu Sans:style=Bold");
    EXPECT_EQ(j["style"]["shadow"]["dx"].number, 3);
    EXPECT_EQ(j["style"]["shadow"]["colour"].string, "445566");
    EXPECT_EQ(j["style"]["matte"].string, "102030");
    EXPECT_EQ(j["style"]["weekdayGap"].number, 7);
    EXPECT_EQ(j["style"]["names"].array.size(), 8u);
    // Index 5 is the weekday strip, which ApplyFaceStyle made, so its source reads "style" and not
    // "text".
    EXPECT_EQ(j["parts"][5]["source"].string, "style");
}

}  // namespace
}  // namespace qv::test
