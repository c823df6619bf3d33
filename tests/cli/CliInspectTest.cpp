// quorvane-cli inspect: the structure of a clock file as text and JSON, and the offset of the
// first fault in a damaged file.
#include <gtest/gtest.h>

#include <cstring>

#include <algorithm>

#include "cli/Inspect.h"
#include "clock/ClockFile.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/support/TestBmp.h"
#include "tests/support/TestDesign.h"

namespace qv::test {
namespace {

// A small clock file (name "clock", parts of a few pixels) and where its records stand,
// worked out from the record sizes: part record 24 + P, groups 20 + their parts, groups from
// offset 151.
struct SmallFile {
    Bytes bytes;
    int64_t group[3] = {};
    int64_t part[6] = {};
    int64_t end = 0;
};

SmallFile MakeSmallFile(const ScratchDir& dir) {
    ClockDesign design;
    LoadSolid(test::Into(design, Background), 3, 2, 0x204060);
    LoadSolid(test::Into(design, TimeDigits), 23, 2, 0xFFFFFF);
    design.Time.x = 2;
    design.Time.y = 1;
    design.Date.x = 3;
    design.Date.y = 2;
    WriteClockFile(design, dir / "clock.scl");
    SmallFile f;
    f.bytes = ReadFile(dir / "clock.scl");
    int64_t p[6];
    for (int32_t s = 0; s < kPartSlotCount; ++s)
        p[s] = static_cast<int64_t>(EncodePartAsPng(design, static_cast<PartSlot>(s)).size());
    f.group[0] = 151;
    f.part[0] = 171;
    f.group[1] = f.group[0] + 44 + p[0];
    f.part[1] = f.group[1] + 20;
    f.part[2] = f.part[1] + 24 + p[1];
    f.group[2] = f.group[1] + 68 + p[1] + p[2];
    f.part[3] = f.group[2] + 20;
    f.part[4] = f.part[3] + 24 + p[3];
    f.part[5] = f.part[4] + 24 + p[4];
    f.end = f.group[2] + 92 + p[3] + p[4] + p[5];
    EXPECT_EQ(f.end, static_cast<int64_t>(f.bytes.size()));
    return f;
}

// Runs inspect on the bytes and returns the offset its message names; -1 when the file reads.
int64_t InspectOffset(const ScratchDir& dir, const Bytes& bytes) {
    WriteFile(dir / "damaged.scl", bytes);
    const CliResult r = RunTool({"inspect", dir / "damaged.scl"});
    // Removed rather than truncated by the next write: truncating flushes on some file systems.
    std::filesystem::remove(dir / "damaged.scl");
    if (r.status == 0) return -1;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // The plain sentence first, the reader's detail in parentheses after it (English here).
    const std::string prefix = "quorvane-cli: Cannot read the file " + dir / "damaged.scl" +
                               ": the clock file is damaged (offset ";
    EXPECT_EQ(r.err.rfind(prefix, 0), 0u) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - 3), ").\n") << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    return std::stoll(r.err.substr(prefix.size()));
}

TEST(CliInspect, EveryTruncationNamesTheCutField) {
    ScratchDir dir;
    const SmallFile f = MakeSmallFile(dir);
    // Starts of the fields before the clock data; from 132 bytes on the SCLD length (at 128)
    // no longer matches the rest of the file.
    const int64_t starts[] = {0, 12, 16, 20, 32, 48, 52, 56, 96, 100, 104, 116, 120, 124, 128};
    for (int64_t length = 0; length < f.end; ++length) {
        int64_t expected = 0;
        for (const int64_t s : starts)
            if (s <= length) expected = s;
        const Bytes cut(f.bytes.begin(), f.bytes.begin() + length);
        ASSERT_EQ(InspectOffset(dir, cut), expected) << "length " << length;
    }
}

enum Anchor { File, Group1, Group2, Group3, Part0, Part1, Part2, Part3, Part4, Part5, End };
int64_t At(const SmallFile& f, Anchor a) {
    switch (a) {
        case File: return 0;
        case Group1: case Group2: case Group3: return f.group[a - Group1];
        case End: return f.end;
        default: return f.part[a - Part0];
    }
}

struct Mutation {
    Anchor anchor;
    int64_t delta;
    enum { Flip, Set32, AppendByte } op;
    int32_t value;  // for Set32
    Anchor expectedAnchor;
    int64_t expectedDelta;  // ignored when accepted
    bool accepted;
};
constexpr Mutation Flip(Anchor a, int64_t d, Anchor ea, int64_t ed) {
    return {a, d, Mutation::Flip, 0, ea, ed, false};
}
constexpr Mutation Set(Anchor a, int64_t d, int32_t v, Anchor ea, int64_t ed) {
    return {a, d, Mutation::Set32, v, ea, ed, false};
}
constexpr Mutation Accepted(Anchor a, int64_t d) { return {a, d, Mutation::Flip, 0, a, d, true}; }

const Mutation kMutations[] = {
    // Magic, DLDH block, name field (its text is "clock"), TITL block, title.
    Flip(File, 0, File, 0), Flip(File, 11, File, 11), Flip(File, 12, File, 12), Flip(File, 15, File, 12),
    Flip(File, 17, File, 17), Flip(File, 21, File, 21), Flip(File, 31, File, 31),
    Flip(File, 33, File, 57),  // the name no longer begins the title
    Flip(File, 40, File, 40), Flip(File, 47, File, 47), Flip(File, 48, File, 48),
    Flip(File, 52, File, 52), Flip(File, 58, File, 58), Flip(File, 70, File, 70), Flip(File, 95, File, 95),
    // SCLH block; the background's size must match its picture.
    Flip(File, 96, File, 96), Flip(File, 103, File, 103), Flip(File, 104, File, 104),
    Flip(File, 115, File, 115), Flip(File, 116, File, 116), Flip(File, 119, File, 119),
    Flip(File, 120, File, 120), Flip(File, 123, File, 120), Flip(File, 127, File, 124),
    // SCLD block head; the colour bytes take any value.
    Flip(File, 128, File, 128), Flip(File, 131, File, 128), Flip(File, 132, File, 132),
    Flip(File, 136, File, 136), Flip(File, 140, File, 140), Flip(File, 143, File, 140),
    Accepted(File, 144), Accepted(File, 145), Accepted(File, 146),
    Flip(File, 147, File, 147), Flip(File, 150, File, 147),
    // Group records.
    Flip(Group1, 0, Group1, 0), Set(Group1, 0, 19, Group1, 0), Set(Group1, 0, 9999, Group1, 0),
    Flip(Group1, 4, Group1, 4), Flip(Group1, 11, Group1, 8), Flip(Group1, 15, Group1, 12),
    Flip(Group1, 16, Group1, 16), Set(Group2, 4, 3, Group2, 4), Set(Group3, 4, 2, Group3, 4),
    Flip(Group2, 8, Group2, 8), Flip(Group2, 12, Group2, 12), Accepted(Group2, 11), Accepted(Group3, 15),
    Set(Group2, 0, 20, Group2, 20),  // no room for its part records
    Flip(Group3, 19, Group3, 16),
    // Part records.
    Set(Part0, 0, 23, Part0, 0), Set(Part0, 0, 9999, Part0, 0), Flip(Part0, 4, Part0, 4),
    Flip(Part0, 8, Part0, 8), Flip(Part0, 15, Part0, 12), Flip(Part0, 19, Part0, 16),
    Flip(Part0, 20, Part0, 20), Set(Part5, 4, 33, Part5, 4), Set(Part3, 8, 8, Part3, 8),
    Flip(Part1, 15, Part1, 12),  // glyph width 2 of the 23-pixel strip
    // PNG stream of slot 0: signature, IHDR fields and CRC, IEND.
    Flip(Part0, 24, Part0, 24), Flip(Part0, 31, Part0, 31), Flip(Part0, 32, Part0, 32),
    Flip(Part0, 36, Part0, 36), Flip(Part0, 40, Part0, 40), Flip(Part0, 44, Part0, 44),
    Flip(Part0, 43, Part0, 53),  // a width that the CRC does not cover
    Flip(Part0, 48, Part0, 48), Flip(Part0, 49, Part0, 49), Flip(Part0, 50, Part0, 50),
    Flip(Part0, 51, Part0, 51), Flip(Part0, 52, Part0, 52), Flip(Part0, 56, Part0, 53),
    Flip(Group2, -12, Group2, -12), Flip(Group2, -8, Group2, -8), Flip(Group2, -1, Group2, -4),
    Flip(End, -1, End, -4),
    // A byte after the last group record (with the SCLD length grown to match).
    {End, 0, Mutation::AppendByte, 0, End, 0, false},
};

TEST(CliInspect, DamagedFilesNameTheOffsetOfTheFirstFault) {
    ScratchDir dir;
    const SmallFile f = MakeSmallFile(dir);
    for (const Mutation& m : kMutations) {
        Bytes b = f.bytes;
        const auto at = static_cast<size_t>(At(f, m.anchor) + m.delta);
        switch (m.op) {
            case Mutation::Flip: b[at] ^= 0xFF; break;
            case Mutation::Set32: {
                const Bytes v = PackBE32(m.value);
                std::copy(v.begin(), v.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
                break;
            }
            case Mutation::AppendByte: {
                b.push_back(0);
                const Bytes v = PackBE32(static_cast<int32_t>(b.size() - 128));
                std::copy(v.begin(), v.end(), b.begin() + 128);
                break;
            }
        }
        const int64_t expected = m.accepted ? -1 : At(f, m.expectedAnchor) + m.expectedDelta;
        EXPECT_EQ(InspectOffset(dir, b), expected)
            << "anchor " << m.anchor << " + " << m.delta << " (file offset " << at << ")";
    }
}

TEST(CliInspect, TextAndJsonDescribeTheFile) {
    ScratchDir dir;
    const SmallFile f = MakeSmallFile(dir);

    const CliResult text = RunTool({"inspect", dir / "clock.scl"});
    ASSERT_EQ(text.status, 0) << text.err;
    for (const std::string& line :
         {"file size: " + std::to_string(f.end) + " bytes", std::string("block DLDH at 12, length 20"),
          std::string("name field at 32: \"clock\""), std::string("title at 56: \"clock\""),
          std::string("background size: 3 x 2"),
          "block SCLD at 128, length " + std::to_string(f.end - 128),
          std::string("transparent colour: FFFFFF"),
          "group 2 (time) at " + std::to_string(f.group[1]) + ", length " +
              std::to_string(f.group[2] - f.group[1]) + ", x 2, y 1"})
        EXPECT_NE(text.out.find(line + "\n"), std::string::npos) << line << "\n" << text.out;
    EXPECT_EQ(std::count(text.out.begin(), text.out.end(), '\n'), 19);  // 10 + 3 groups + 6 parts

    const CliResult json = RunTool({"inspect", dir / "clock.scl", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const Json j = ParseJson(json.out);
    EXPECT_EQ(j["size"].number, static_cast<double>(f.end));
    EXPECT_EQ(j["name"].string, "clock");
    EXPECT_EQ(j["title"].string, "clock");
    EXPECT_EQ(j["width"].number, 3);
    EXPECT_EQ(j["transparent"].string, "FFFFFF");
    ASSERT_EQ(j["blocks"].array.size(), 4u);
    EXPECT_EQ(j["blocks"][3]["tag"].string, "SCLD");
    EXPECT_EQ(j["blocks"][3]["length"].number, static_cast<double>(f.end - 128));
    ASSERT_EQ(j["groups"].array.size(), 3u);
    for (size_t g = 0; g < 3; ++g) {
        EXPECT_EQ(j["groups"][g]["number"].number, static_cast<double>(g + 1));
        EXPECT_EQ(j["groups"][g]["offset"].number, static_cast<double>(f.group[g]));
    }
    EXPECT_EQ(j["groups"][2]["x"].number, 3);
    EXPECT_EQ(j["groups"][2]["y"].number, 2);
    const Json& digits = j["groups"][1]["parts"][0];
    EXPECT_EQ(digits["slot"].string, "TimeDigits");
    EXPECT_EQ(digits["offset"].number, static_cast<double>(f.part[1]));
    EXPECT_EQ(digits["kind"].number, 21);
    EXPECT_EQ(digits["glyphCount"].number, 11);
    EXPECT_EQ(digits["glyphWidth"].number, 2);
    EXPECT_EQ(digits["png"]["width"].number, 23);
    EXPECT_EQ(digits["png"]["height"].number, 2);
    EXPECT_EQ(j["groups"][2]["parts"][2]["kind"].number, 34);
}

TEST(CliInspect, JsonStringEscapes) {
    EXPECT_EQ(JsonString("a\"b\\c\n\r\t\x01\x1F\x7F時"),
              "\"a\\\"b\\\\c\\n\\r\\t\\u0001\\u001F\\u007F時\"");
    EXPECT_EQ(JsonString(""), "\"\"");
}

// A name with a quote and control characters stays valid JSON, and one line in the text.
TEST(CliInspect, NamesAreEscaped) {
#if !__has_include(<sys/wait.h>)  // no POSIX system
    GTEST_SKIP() << "a file name with a quote, a tab and a control character exists on POSIX only";
#endif
    ScratchDir dir;
    const std::string name = "a\"b\td\x01\xE6\x99\x82";  // ends with 時
    const CliResult build = RunTool({"build", dir / (name + ".scl")});
    ASSERT_EQ(build.status, 0) << build.err;
    const CliResult json = RunTool({"inspect", dir / (name + ".scl"), "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(ParseJson(json.out)["name"].string, name);
    EXPECT_EQ(ParseJson(json.out)["title"].string, name);
    const CliResult text = RunTool({"inspect", dir / (name + ".scl")});
    EXPECT_NE(text.out.find("name field at 32: \"a\\\"b\\td\\u0001時\"\n"), std::string::npos)
        << text.out;
}

// A project whose entry name holds terminal commands and a bidi override: the refusal
// of inspect, in text and with --json, carries them as escapes, every byte of the message
// printable and the message one line.
TEST(CliInspect, AnEntryNameReachesTheTerminalEscaped) {
    ScratchDir dir;
    ASSERT_EQ(RunTool({"build", dir / "p.quorvane", "--background", std::string(QV_SOURCE_DIR) + "/samples/night/background.bmp"})
                  .status,
              0);
    Bytes bytes = ReadFile(dir / "p.quorvane");
    // "thumbnail.png" renamed, in its local and central headers, to a name of the same length.
    const std::string from = "thumbnail.png", to = "\x1b]0;x\x07\x1b[2J\u202e";
    ASSERT_EQ(to.size(), from.size());
    for (size_t at = 0; at + from.size() <= bytes.size(); ++at)
        if (std::memcmp(&bytes[at], from.data(), from.size()) == 0) std::memcpy(&bytes[at], to.data(), to.size());
    WriteFile(dir / "hostile.quorvane", bytes);
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "--json" : "text");
        std::vector<std::string> args = {"inspect", dir / "hostile.quorvane"};
        if (json) args.push_back("--json");
        const CliResult r = RunTool(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("\"\\x1b]0;x\\x07\\x1b[2J\\u{202e}\""), std::string::npos) << r.err;
        ASSERT_FALSE(r.err.empty());
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1);
        for (const char c : r.err.substr(0, r.err.size() - 1)) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << r.err;
        EXPECT_EQ(r.err.find("\u202e"), std::string::npos);
    }
}

}  // namespace
}  // namespace qv::test
