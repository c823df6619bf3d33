// quorvane-cli preview: the command's plumbing. The options reach the drawing (the PNG holds
// exactly what the preview drawing makes of the design the options describe), and the output
// is a 240 x 320 PNG that replaces an old file without leaving anything beside it. How the
// preview is drawn is the preview tests' subject (tests/clock/PreviewTest.cpp); usage errors,
// refused inputs and their exit codes are in CliTest.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clock/ClockDesign.h"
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
    preview.SetSize(kPreviewWidth, kPreviewHeight);
    UpdatePreview(design, swatch, preview);
    std::vector<TColor> out;
    for (int32_t y = 0; y < kPreviewHeight; ++y)
        for (int32_t x = 0; x < kPreviewWidth; ++x) out.push_back(preview.Canvas().GetPixel(x, y));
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
        {"no options: fresh design, white transparent, offsets 0,0", false, {}, clWhite, 0, 0, 0, 0},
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
        expected.TransparentColor = c.transparent;
        expected.TimeX = c.timeX; expected.TimeY = c.timeY;
        expected.DateX = c.dateX; expected.DateY = c.dateY;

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

}  // namespace
}  // namespace qv::test
