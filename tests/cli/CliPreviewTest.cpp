// quorvane-cli preview: the command's plumbing. The options reach the drawing (the PNG holds
// exactly what the preview drawing makes of the design the options describe), and the output
// is a 240 x 320 PNG that replaces an old file without leaving anything beside it. How the
// preview is drawn is the preview tests' subject (tests/clock/PreviewTest.cpp); usage errors,
// refused inputs and their exit codes are in CliTest.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clock/ClockDesign.h"
#include "clock/FaceStyle.h"
#include "clock/Preview.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/support/PngDecode.h"
#include "tests/support/TestBmp.h"

namespace qv::test {
namespace {

struct PartFile {
    const char* option;
    PartSlot slot;
    int32_t width, height;
};

// Every part with a size of its own and pixels that tell the parts apart.
const PartFile kParts[] = {
    {"--background", Background, 200, 300}, {"--time-digits", TimeDigits, 66, 9},
    {"--time-colon", TimeColon, 4, 9},      {"--date-digits", DateDigits, 44, 7},
    {"--date-slash", DateSlash, 3, 7},      {"--weekday", Weekday, 48, 8},
};

std::vector<uint8_t> PartBmp(const PartFile& p) {
    const auto tag = static_cast<uint8_t>(0x20 * (static_cast<int>(p.slot) + 1));
    return MakeBmp(p.width, p.height, 24, [tag](int32_t x, int32_t y) {
        return RGB(uint8_t(x * 3), uint8_t(y * 5), tag);
    });
}

// The preview that the drawing makes of the design, as 0x00BBGGRR values row by row.
std::vector<TColor> Drawn(const ClockDesign& design) {
    TBitmap swatch, preview;
    swatch.SetSize(kSwatchSize, kSwatchSize);
    preview.SetPixelFormat(TPixelFormat::pf24bit);
    preview.SetSize(kScreenWidth, kScreenHeight);
    UpdatePreview(design, swatch, preview);
    std::vector<TColor> out;
    for (int32_t y = 0; y < kScreenHeight; ++y)
        for (int32_t x = 0; x < kScreenWidth; ++x) out.push_back(preview.Canvas().GetPixel(x, y));
    return out;
}

std::vector<TColor> Pixels(const DecodedPng& png) {
    std::vector<TColor> out;
    for (uint32_t y = 0; y < png.height; ++y)
        for (uint32_t x = 0; x < png.width; ++x) out.push_back(png.At(x, y));
    return out;
}

TEST(CliPreview, OptionsReachTheDrawing) {
    struct Case {
        const char* name;
        bool withParts;
        std::vector<std::string> options;
        TColor transparent;
        int32_t timeX, timeY, dateX, dateY;
    };
    const Case cases[] = {
        {"no options: the text from the default style (English names under LANGUAGE=en), offsets 0,0", false, {},
         kDefaultStripKey, 0, 0, 0, 0},
        {"every part and option", true,
         {"--transparent", "406080", "--time", "30,40", "--date", "50,250"}, RGB(0x40, 0x60, 0x80),
         30, 40, 50, 250},
        {"parts, transparent colour taken from a part's pixel", true,
         {"--transparent", "0000A0", "--time", "200,300"}, RGB(0, 0, 0xA0), 200, 300, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        std::vector<std::string> args = {"preview", dir / "preview.png"};
        ClockDesign expected;
        if (c.withParts) {
            for (const PartFile& p : kParts) {
                const std::string file = dir / (std::string(p.option + 2) + ".bmp");
                WriteFile(file, PartBmp(p));
                args.insert(args.end(), {p.option, file});
                expected.LoadPart(p.slot, file);
            }
        }
        args.insert(args.end(), c.options.begin(), c.options.end());
        if (!c.withParts) ApplyFaceStyle(expected, DefaultFaceStyle(WeekdayNames::EnglishUpper));
        expected.TransparentColor = c.transparent;
        expected.Time.x = c.timeX; expected.Time.y = c.timeY;
        expected.Date.x = c.dateX; expected.Date.y = c.dateY;

        const CliResult r = RunTool(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "");
        const DecodedPng png = DecodePng(ReadFile(dir / "preview.png"));
        ASSERT_TRUE(png.ok) << png.message;
        ASSERT_EQ(png.width, 240u);
        ASSERT_EQ(png.height, 320u);
        EXPECT_TRUE(Pixels(png) == Drawn(expected)) << "the PNG differs from the drawn preview";
    }
}

// --parts DIR finds the parts by their file names, as the single options do.
TEST(CliPreview, PartsFolderEqualsSingleOptions) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.Path() / "parts");
    std::vector<std::string> single = {"preview", dir / "single.png", "--time", "10,20"};
    for (const PartFile& p : kParts) {
        const std::string name = std::string(p.option + 2) + ".bmp";
        WriteFile(dir / ("parts/" + name), PartBmp(p));
        single.insert(single.end(), {p.option, dir / ("parts/" + name)});
    }
    ASSERT_EQ(RunTool(single).status, 0);
    const CliResult r = RunTool({"preview", dir / "folder.png", "--parts", dir / "parts", "--time", "10,20"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir / "folder.png"), ReadFile(dir / "single.png"));
}

// An old output is replaced whole and nothing is left beside it (failing runs leave the old
// output alone: CliRefusedInput in CliTest.cpp).
TEST(CliPreview, ReplacesAnOldOutputLeavingNothingBeside) {
    ScratchDir dir;
    WriteFile(dir / "preview.png", Bytes(50000, 0x55));
    const CliResult r = RunTool({"preview", dir / "preview.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    const DecodedPng png = DecodePng(ReadFile(dir / "preview.png"));
    ASSERT_TRUE(png.ok) << png.message;
    EXPECT_EQ(png.width, 240u);
    EXPECT_EQ(png.height, 320u);
    EXPECT_EQ(dir.List(), std::vector<std::string>{"preview.png"});
}

// --at: the preview shows that date and time. Every glyph of every strip is a solid colour of
// its own, so the glyph of each drawn cell reads back from the decoded PNG; and every pixel is
// compared with the layout built here (cells side by side from the offsets on a grey screen).
TEST(CliPreview, AtDrawsThatDateAndTime) {
    // Cells: time digits 35 div 11 = 3 wide, colon 2, date digits 23 div 11 = 2, slash 1,
    // weekday 35 div 8 = 4; the strips' spare columns are never drawn.
    struct Strip {
        const char* option;
        int32_t glyphs, cell, width, height;
        TColor (*colour)(int32_t glyph);
        char symbol;  // read back as this, or as the glyph's number for 0
    };
    const Strip strips[] = {
        {"--time-digits", 11, 3, 35, 4, [](int32_t g) { return RGB(uint8_t(0x20 + g), 0x40, 0x60); }, 0},
        {"--time-colon", 1, 2, 2, 4, [](int32_t) { return RGB(0x11, 0x22, 0x33); }, ':'},
        {"--date-digits", 11, 2, 23, 3, [](int32_t g) { return RGB(0x40, uint8_t(0x20 + g), 0x60); }, 0},
        {"--date-slash", 1, 1, 1, 3, [](int32_t) { return RGB(0x44, 0x55, 0x66); }, '/'},
        {"--weekday", 8, 4, 35, 5, [](int32_t g) { return RGB(0x60, 0x40, uint8_t(0x20 + g)); }, 0},
    };
    constexpr TColor grey = RGB(0xC0, 0xC0, 0xC0);
    constexpr int32_t timeX = 17, timeY = 29, dateX = 201, dateY = 315;  // the date reaches the bottom

    ScratchDir dir;
    std::vector<std::string> base = {"preview", dir / "out.png", "--time", "17,29", "--date", "201,315"};
    WriteFile(dir / "bg.bmp", MakeBmp(240, 320, 24, [](int32_t, int32_t) { return grey; }));
    base.insert(base.end(), {"--background", dir / "bg.bmp"});
    for (const Strip& s : strips) {
        const std::string file = dir / (std::string(s.option + 2) + ".bmp");
        WriteFile(file, MakeBmp(s.width, s.height, 24, [&s](int32_t x, int32_t) {
            return x < s.glyphs * s.cell ? s.colour(x / s.cell) : RGB(0xFF, 0, 0);
        }));
        base.insert(base.end(), {s.option, file});
    }

    struct Case {
        const char* at;  // nullptr: no --at
        const char* shown;  // "HH:MM MM/DDwN"
    };
    const Case cases[] = {
        {nullptr, "12:34 12/14w0"},
        {"2027-01-10 23:59", "23:59 01/10w0"},  // Sunday
        {"2027-01-11 00:00", "00:00 01/11w1"},
        {"2027-01-05 03:07", "03:07 01/05w2"},
        {"2026-12-16 16:46", "16:46 12/16w3"},
        {"2027-01-07 09:09", "09:09 01/07w4"},
        {"2027-01-08 10:10", "10:10 01/08w5"},
        {"2027-01-09 20:45", "20:45 01/09w6"},  // Saturday
        {"2028-02-29 18:30", "18:30 02/29w2"},  // leap day
        {"0001-01-01 00:01", "00:01 01/01w1"},
        {"9999-12-31 12:00", "12:00 12/31w5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at ? c.at : "no --at");
        std::vector<std::string> args = base;
        if (c.at) args.insert(args.end(), {"--at", c.at});
        const CliResult r = RunTool(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const DecodedPng png = DecodePng(ReadFile(dir / "out.png"));
        ASSERT_TRUE(png.ok) << png.message;
        ASSERT_EQ(png.width, 240u);
        ASSERT_EQ(png.height, 320u);

        // The expected picture, and the text read back cell by cell from the PNG.
        std::vector<TColor> expected(240 * 320, grey);
        std::string read;
        int32_t x = timeX, y = timeY;
        const auto cell = [&](const Strip& s, int32_t glyph) {
            for (int32_t row = 0; row < s.height; ++row)
                for (int32_t k = 0; k < s.cell; ++k)
                    if (y + row < 320) expected[static_cast<size_t>((y + row) * 240 + x + k)] = s.colour(glyph);
            // Which glyph the PNG shows at the cell's top-left corner.
            const TColor got = png.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
            char shown = '?';
            for (int32_t g = 0; g < s.glyphs; ++g)
                if (s.colour(g) == got) shown = s.symbol ? s.symbol : static_cast<char>('0' + g);
            read += shown;
            x += s.cell;
        };
        const std::string at = c.shown;  // glyph numbers by position, as written
        const auto digit = [&at](size_t i) { return at[i] - '0'; };
        cell(strips[0], digit(0)); cell(strips[0], digit(1)); cell(strips[1], 0);
        cell(strips[0], digit(3)); cell(strips[0], digit(4));
        read += ' ';
        x = dateX; y = dateY;
        cell(strips[2], digit(6)); cell(strips[2], digit(7)); cell(strips[3], 0);
        cell(strips[2], digit(9)); cell(strips[2], digit(10));
        read += 'w';
        cell(strips[4], digit(12));
        EXPECT_EQ(read, c.shown);
        int mismatches = 0;
        for (uint32_t py = 0; py < 320; ++py)
            for (uint32_t px = 0; px < 240; ++px)
                if (png.At(px, py) != expected[py * 240 + px] && ++mismatches <= 3)
                    ADD_FAILURE() << "pixel " << px << "," << py << ": " << std::hex << png.At(px, py) << " where "
                                  << expected[py * 240 + px] << " is due";
        EXPECT_EQ(mismatches, 0);
    }
}

}  // namespace
}  // namespace qv::test
