// The one loading path: what a file is, alpha flattened against the transparent colour, the
// automatic choice of that colour and its arrival in the clock file, fitting to the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "clock/ClockDesign.h"
#include "clock/ClockFile.h"
#include "clock/PartLoader.h"
#include "import/PictureFormats.h"
#include "platform/Streams.h"
#include "tests/support/PngDecode.h"
#include "tests/support/PngEncode.h"
#include "tests/support/TestBmp.h"
#include "tests/support/TestDesign.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

class TempFiles {
public:
    TempFiles() {
        static int counter = 0;
        dir_ = fs::temp_directory_path() / ("qv-loader-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(dir_);
    }
    ~TempFiles() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        const std::string path = (dir_ / name).string();
        TFileStream f(path, FileMode::Create);
        f.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        return path;
    }

private:
    fs::path dir_;
};

constexpr uint32_t kOpaque = 0xFF000000u;

// 0x00BBGGRR of a part's pixel.
TColor PixelOf(const TNkDIB& dib, int32_t x, int32_t y) {
    const import::Picture p = PartPixels(dib);
    const import::Rgb c = p.ColourAt(static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x));
    return RGB(c.red, c.green, c.blue);
}

// ---- What a file is ----

TEST(PartLoader, OtherFormatsSayWhatTheyAreAndChangeNothing) {
    // message: the refusal's message; for the readers' own refusals the start of their summary,
    // the kind and the format (a decoding library's text follows).
    struct Case { std::vector<uint8_t> bytes; std::string message; };
    auto bytes = [](std::initializer_list<int> b, size_t pad = 48) {
        std::vector<uint8_t> v;
        for (int x : b) v.push_back(static_cast<uint8_t>(x));
        v.resize(std::max(v.size(), pad), 0);
        return v;
    };
    std::vector<uint8_t> emf = bytes({1, 0, 0, 0}, 60);
    std::copy_n(" EMF", 4, emf.begin() + 40);
    // The formats that load are those of the table (PictureFormatsTest holds the list).
    const std::string only = ": only " + import::LoadableFormatNames() + " pictures load";
    const Case cases[] = {
        {bytes({'8', 'B', 'P', 'S'}), "Photoshop picture" + only},
        {bytes({0xFF, 0x0A}), "JPEG XL picture" + only},
        {bytes({0, 0, 1, 0, 1, 0, 16, 16}), "icon" + only},
        {bytes({0xD7, 0xCD, 0xC6, 0x9A}), "WMF picture" + only},
        {emf, "EMF picture" + only},
        {bytes({'B', 'A', 40, 0}), "OS/2 bitmap array" + only},
        // A true-colour TGA 4 x 3, 24 bits.
        {bytes({0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 3, 0, 24, 0}), "TGA picture" + only},
        {bytes({'h', 'e', 'l', 'l', 'o'}), "not a picture" + only},
        // A BMP keeps its reader's texts, also for a file cut after its first byte.
        {bytes({'B'}, 1), EReadError().Message()},
        {bytes({'B', 'M', 0, 0}, 18), "TNkInternalDIB.LoadFromStream: Invalid Bitmap Header Size"},
        // PNG and JPEG readers' own refusals.
        {bytes({0x89, 'P', 'N', 'G', 13, 10, 26, 10}, 8), "PictureEndsEarly value=PNG"},
        // The optional readers' own refusals; a build without one names the format.
#ifdef QV_HAVE_GIF
        {bytes({'G', 'I', 'F', '8', '9', 'a'}, 6), "PictureEndsEarly value=GIF"},
#endif
#ifdef QV_HAVE_TIFF
        {bytes({'I', 'I', '*', 0}, 8), "PictureNoImage value=TIFF"},
#endif
        // WebP, HEIF and AVIF are told by their brands.
#ifdef QV_HAVE_WEBP
        {bytes({'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'}), "PictureDamaged value=WebP"},
#else
        {bytes({'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'}), "WebP picture" + only},
#endif
#ifdef QV_HAVE_HEIF
        {bytes({0, 0, 0, 24, 'f', 't', 'y', 'p', 'm', 'i', 'f', '1', 0, 0, 0, 0, 'm', 'i', 'f', '1', 'h', 'e', 'i', 'c'}),
         "PictureDamaged value=HEIF"},
        {bytes({0, 0, 0, 24, 'f', 't', 'y', 'p', 'm', 'i', 'f', '1', 0, 0, 0, 0, 'm', 'i', 'f', '1', 'a', 'v', 'i', 'f'}),
         "PictureDamaged value=HEIF"},
#else
        {bytes({0, 0, 0, 24, 'f', 't', 'y', 'p', 'm', 'i', 'f', '1', 0, 0, 0, 0, 'm', 'i', 'f', '1', 'h', 'e', 'i', 'c'}),
         "HEIF picture" + only},
#endif
    };
    TempFiles files;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ClockDesign d;
        test::LoadSolid(test::Into(d, Background), 3, 2, 0x123456);
        const std::string path = files.Write("part", c.bytes);
        try {
            d.LoadPart(Background, path);
            ADD_FAILURE() << "loaded";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message().substr(0, c.message.size()), c.message);
        }
        EXPECT_EQ(d.Picture(Background).GetWidth(), 3);
        EXPECT_EQ(d.Part(Background).file, "");
    }
}

// ---- Alpha and the transparent colour ----

// A 4 x 2 RGBA picture: alpha 0, 127, 128, 255 on the top row; the bottom row opaque in
// `bottom`.
std::vector<uint8_t> AlphaPng(uint32_t bottom) {
    return test::EncodePng(4, 2, [bottom](int32_t x, int32_t y) -> uint32_t {
        static const uint32_t alphas[4] = {0, 127, 128, 255};
        return y == 0 ? (alphas[x] << 24) | 0x204060u : kOpaque | bottom;
    });
}

TEST(PartLoader, AlphaBelow128BecomesTheAutomaticKey) {
    TempFiles files;
    ClockDesign d;
    EXPECT_EQ(d.TransparentColor, clWhite);
    d.LoadPart(TimeColon, files.Write("a.png", AlphaPng(0x00102030)));
    EXPECT_EQ(d.TransparentColor, RGB(0xFF, 0x00, 0xFF));
    EXPECT_FALSE(d.TransparentChosen);
    const TNkDIB& part = d.Picture(TimeColon);
    EXPECT_EQ(part.Header().biBitCount, 24);
    EXPECT_EQ(PixelOf(part, 0, 0), RGB(0xFF, 0, 0xFF));
    EXPECT_EQ(PixelOf(part, 1, 0), RGB(0xFF, 0, 0xFF));
    EXPECT_EQ(PixelOf(part, 2, 0), RGB(0x20, 0x40, 0x60));
    EXPECT_EQ(PixelOf(part, 3, 0), RGB(0x20, 0x40, 0x60));
    ASSERT_NE(d.Part(TimeColon).keyMask, nullptr);
    EXPECT_EQ(*d.Part(TimeColon).keyMask, (std::vector<uint8_t>{1, 1, 0, 0, 0, 0, 0, 0}));
}

TEST(PartLoader, KeyIsAColourNoOpaquePixelUses) {
    struct Case { std::vector<uint32_t> used; TColor key; };
    // 0xRRGGBB colours of the opaque pixels; the key as 0x00BBGGRR.
    const Case cases[] = {
        {{0x000000}, RGB(0xFF, 0x00, 0xFF)},
        {{0xFF00FF}, RGB(0x00, 0xFF, 0x00)},
        {{0xFF00FF, 0x00FF00}, RGB(0x00, 0xFF, 0xFF)},
        {{0xFF00FF, 0x00FF00, 0x00FFFF}, RGB(0xFF, 0x00, 0x00)},
        {{0xFF00FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0x000000, 0x000001}, RGB(0, 0, 0x02)},
    };
    TempFiles files;
    for (const Case& c : cases) {
        const std::vector<uint8_t> png = test::EncodePng(static_cast<int32_t>(c.used.size()) + 1, 1,
            [&](int32_t x, int32_t) { return x == 0 ? 0u : kOpaque | c.used[static_cast<size_t>(x - 1)]; });
        ClockDesign d;
        d.LoadPart(Weekday, files.Write("k.png", png));
        EXPECT_EQ(d.TransparentColor, c.key) << std::hex << c.key;
        EXPECT_EQ(PixelOf(d.Picture(Weekday), 0, 0), c.key);
    }
}

TEST(PartLoader, LaterPartUsingTheAutomaticKeyMovesItAndRecoloursEarlierParts) {
    TempFiles files;
    ClockDesign d;
    d.LoadPart(Background, files.Write("bg.png", AlphaPng(0x00102030)));
    ASSERT_EQ(d.TransparentColor, RGB(0xFF, 0, 0xFF));
    // Digits without alpha whose opaque pixels are FF00FF.
    d.LoadPart(TimeDigits, files.Write("digits.png", test::EncodePng(2, 1, [](int32_t, int32_t) {
        return kOpaque | 0xFF00FFu;
    }, false)));
    EXPECT_EQ(d.TransparentColor, RGB(0, 0xFF, 0));
    EXPECT_EQ(PixelOf(d.Picture(Background), 0, 0), RGB(0, 0xFF, 0));
    EXPECT_EQ(PixelOf(d.Picture(Background), 2, 0), RGB(0x20, 0x40, 0x60));
    EXPECT_EQ(PixelOf(d.Picture(TimeDigits), 0, 0), RGB(0xFF, 0, 0xFF));
    // A part that does not use the key keeps it.
    d.LoadPart(DateSlash, files.Write("slash.png", AlphaPng(0x000000FF)));
    EXPECT_EQ(d.TransparentColor, RGB(0, 0xFF, 0));
    EXPECT_EQ(PixelOf(d.Picture(DateSlash), 0, 0), RGB(0, 0xFF, 0));
}

TEST(PartLoader, UsersKeyStaysAndAPictureUsingItIsReported) {
    TempFiles files;
    ClockDesign d;
    d.LoadPart(Background, files.Write("bg.png", AlphaPng(0x00102030)));
    ChooseTransparentColour(d, RGB(0x20, 0x40, 0x60));
    EXPECT_TRUE(d.TransparentChosen);
    // The pixels alpha made transparent follow the chosen colour.
    EXPECT_EQ(PixelOf(d.Picture(Background), 0, 0), RGB(0x20, 0x40, 0x60));
    // A new part whose opaque pixels have the chosen colour: loaded with it, and reported.
    const PartLoadReport report = d.LoadPart(TimeColon, files.Write("c.png", AlphaPng(0x00604020)));
    EXPECT_TRUE(report.chosenKeyInPicture);
    EXPECT_EQ(d.TransparentColor, RGB(0x20, 0x40, 0x60));
    EXPECT_EQ(PixelOf(d.Picture(TimeColon), 0, 0), RGB(0x20, 0x40, 0x60));
    // A picture without alpha is never reported: its pixels of that colour are meant to vanish.
    EXPECT_FALSE(d.LoadPart(DateSlash, files.Write("s.png", test::EncodePng(1, 1, [](int32_t, int32_t) {
        return kOpaque | 0x204060u;
    }, false))).chosenKeyInPicture);
}

TEST(PartLoader, WithoutAlphaTheDefaultWhiteStaysAndABmpIsKeptAsRead) {
    TempFiles files;
    ClockDesign d;
    const std::vector<uint8_t> bmp = test::MakeBmp(3, 2, 8, [](int32_t x, int32_t) { return static_cast<uint32_t>(x); },
                                                   {0x0000FF, 0x00FF00, 0xFF0000});
    d.LoadPart(TimeColon, files.Write("p.bmp", bmp));
    EXPECT_EQ(d.TransparentColor, clWhite);
    EXPECT_EQ(d.Picture(TimeColon).Header().biBitCount, 8);
    EXPECT_EQ(d.Picture(TimeColon).Header().biClrUsed, 3u);
    EXPECT_EQ(d.Picture(TimeColon).GetPixels(2, 0), 2u);
}

// A bit-field BMP with alpha (124-byte header, A8R8G8B8) as GIMP writes it.
std::vector<uint8_t> AlphaBmp() {
    std::vector<uint8_t> f;
    auto u16 = [&](uint32_t v) { f.push_back(uint8_t(v)); f.push_back(uint8_t(v >> 8)); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
    const uint32_t pixels[2] = {0x7F0000FFu, 0x80FF0000u};  // blue at alpha 127, red at 128
    f = {'B', 'M'};
    u32(14 + 124 + 8); u32(0); u32(14 + 124);
    u32(124); u32(2); u32(1); u16(1); u16(32); u32(3); u32(8); u32(2835); u32(2835); u32(0); u32(0);
    u32(0xFF0000); u32(0xFF00); u32(0xFF); u32(0xFF000000u);
    f.resize(14 + 124, 0);
    for (uint32_t p : pixels) u32(p);
    return f;
}

TEST(PartLoader, BmpAlphaIsFlattenedAndReachesTheClockFile) {
    TempFiles files;
    ClockDesign d;
    d.LoadPart(Background, files.Write("bg.bmp", AlphaBmp()));
    EXPECT_EQ(d.TransparentColor, RGB(0xFF, 0, 0xFF));
    EXPECT_EQ(PixelOf(d.Picture(Background), 0, 0), RGB(0xFF, 0, 0xFF));
    EXPECT_EQ(PixelOf(d.Picture(Background), 1, 0), RGB(0xFF, 0, 0));

    // The clock file names the key as its transparent colour, and the background's PNG
    // (decoded with libpng) shows the key where alpha was below 128.
    const Bytes file = BuildClockFile(d, "face.scl");
    const ClockFileInfo info = ReadClockFile(file);
    EXPECT_EQ(info.red, 0xFF);
    EXPECT_EQ(info.green, 0x00);
    EXPECT_EQ(info.blue, 0xFF);
    const PartRecordInfo& bg = info.groups[0].parts[0];
    const auto start = file.begin() + bg.offset + 24;
    const test::DecodedPng png = test::DecodePng(Bytes(start, start + bg.pngSize));
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.At(0, 0), RGB(0xFF, 0, 0xFF));
    EXPECT_EQ(png.At(1, 0), RGB(0xFF, 0, 0));
}

// ---- Fitting to the screen ----

TEST(PartLoader, CoverAveragesTheAreaAndCropsTheCentre) {
    TempFiles files;
    // 960 x 960, a one-pixel black and white checkerboard with a red band in the middle
    // third of the columns: cover scales by 1/3 (to 320 x 320) and keeps columns 40 .. 279.
    const std::string path = files.Write("big.png", test::EncodePng(960, 960, [](int32_t x, int32_t y) {
        if (x >= 480 - 30 && x < 480 + 30) return kOpaque | 0xFF0000u;
        return kOpaque | (((x + y) % 2) != 0 ? 0xFFFFFFu : 0u);
    }, false));
    const import::Picture p = DecodePictureFile(path, import::FitMode::Cover);
    ASSERT_EQ(p.width, 240);
    ASSERT_EQ(p.height, 320);
    // Area averaging: a 3 x 3 block of the checkerboard is 4 or 5 ninths white, never pure
    // black or white as nearest neighbour would give.
    const import::Rgb grey = p.ColourAt(10);
    EXPECT_GE(grey.red, 255 * 4 / 9 - 1);
    EXPECT_LE(grey.red, 255 * 5 / 9 + 1);
    // The red band (source columns 450 .. 509) lands on target columns 110 .. 129.
    EXPECT_EQ(p.ColourAt(120), (import::Rgb{255, 0, 0}));
    EXPECT_NE(p.ColourAt(105), (import::Rgb{255, 0, 0}));
}

TEST(PartLoader, APictureAboveThePartBudgetLoadsOnlyFitted) {
    // 9000 x 9000 (more than 2^24 pixels), one bit a pixel: the left half white.
    test::RawPng raw;
    raw.width = 9000;
    raw.height = 9000;
    raw.colorType = PNG_COLOR_TYPE_GRAY;
    raw.bitDepth = 1;
    std::vector<uint8_t> row(1125, 0);
    std::fill(row.begin(), row.begin() + 562, uint8_t{0xFF});
    row[562] = 0xF0;  // pixels 4496 .. 4499
    raw.rows.assign(9000, row);
    const std::vector<uint8_t> png = test::EncodeRawPng(raw);
    ASSERT_LT(png.size(), size_t{1} << 20);
    for (import::FitMode fit : {import::FitMode::None, import::FitMode::Cover, import::FitMode::Contain}) {
        SCOPED_TRACE(static_cast<int>(fit));
        ClockDesign design;
        TReadOnlyMemoryStream stream(png.data(), static_cast<int64_t>(png.size()));
        if (fit == import::FitMode::None) {
            try {
                LoadPartStream(design, Background, stream, "big.png", fit);
                ADD_FAILURE() << "loaded";
            } catch (const Exception& e) {
                EXPECT_EQ(e.Data().kind, FailureKind::PictureTooLarge);
                EXPECT_EQ(e.Data().number, 9000);
                EXPECT_EQ(e.Data().second, 9000);
                EXPECT_EQ(e.Data().limit, int64_t{1} << 24);
            }
            EXPECT_FALSE(design.Part(Background).loaded);
            continue;
        }
        LoadPartStream(design, Background, stream, "big.png", fit);
        const TNkDIB& part = *design.Part(Background).picture;
        ASSERT_EQ(part.GetWidth(), 240);
        ASSERT_EQ(part.GetHeight(), 320);
        // Cover keeps the centre 6750 columns: target 10 is white, 230 black. Contain scales
        // to 240 x 240 in the middle: target (10, 160) white, (230, 160) black, (120, 10) the
        // black border.
        EXPECT_EQ(PixelOf(part, 10, 160), RGB(255, 255, 255));
        EXPECT_EQ(PixelOf(part, 230, 160), RGB(0, 0, 0));
        if (fit == import::FitMode::Contain) {
            EXPECT_EQ(PixelOf(part, 10, 10), RGB(0, 0, 0));
        }
    }
}

TEST(PartLoader, ContainCentresOnBlack) {
    TempFiles files;
    const std::string path = files.Write("wide.png", test::EncodePng(480, 160, [](int32_t, int32_t) {
        return kOpaque | 0x336699u;
    }, false));
    ClockDesign d;
    d.LoadPart(Background, path, import::FitMode::Contain);
    ASSERT_EQ(d.Picture(Background).GetWidth(), 240);
    ASSERT_EQ(d.Picture(Background).GetHeight(), 320);
    // 240 x 80 in the middle, black above and below.
    EXPECT_EQ(PixelOf(d.Picture(Background), 120, 119), 0u);
    EXPECT_EQ(PixelOf(d.Picture(Background), 120, 120), RGB(0x33, 0x66, 0x99));
    EXPECT_EQ(PixelOf(d.Picture(Background), 120, 199), RGB(0x33, 0x66, 0x99));
    EXPECT_EQ(PixelOf(d.Picture(Background), 120, 200), 0u);
    EXPECT_EQ(d.TransparentColor, clWhite);
}

TEST(PartLoader, ScalingWorksOnPremultipliedAlphaSoNoKeyFringeIsLeft) {
    TempFiles files;
    // Transparent pixels carry green; opaque ones white. Two columns of each, halved by
    // contain (480 x 640 -> 240 x 320): every target pixel is half covered.
    const std::string path = files.Write("fringe.png", test::EncodePng(480, 640, [](int32_t x, int32_t) {
        return x % 2 == 0 ? 0x0000FF00u : kOpaque | 0xFFFFFFu;
    }));
    const import::Picture p = DecodePictureFile(path, import::FitMode::Contain);
    ASSERT_EQ(p.width, 240);
    ASSERT_EQ(p.alpha.size(), 240u * 320u);
    EXPECT_EQ(p.alpha[500], 128);
    EXPECT_EQ(p.ColourAt(500), (import::Rgb{255, 255, 255}));  // no green mixed in
}

}  // namespace
}  // namespace qv
