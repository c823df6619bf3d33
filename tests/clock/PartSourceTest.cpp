// Every loading path keeps how the part was made: a picture file's whole bytes, leaf name and
// fit; a clock file part's PNG stream; a font's recipe. A picture part is fitted again from its
// kept bytes without its file, and framed (turned and cropped) from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "clock/ClockDesign.h"
#include "clock/ClockFile.h"
#include "clock/ClockFileDesign.h"
#include "clock/PartLoader.h"
#include "import/PictureFormats.h"
#include "tests/support/CpuTime.h"
#include "tests/support/JpegEncode.h"
#include "tests/support/PngEncode.h"
#include "tests/support/TestBmp.h"
#include "tests/support/TestDesign.h"
#include "tests/support/TestFiles.h"

namespace qv {
namespace {

// Exercises the ways a ClockDesign part gets its picture and checks the PartSource record each one
// leaves behind. Picture files go through LoadPart with a path, bitmaps through LoadPart with or
// without a recipe, and whole clock files through BuildClockFile and ReadClockDesign. The record's
// kind tells which other fields hold something: bytes for Picture and ClockFile, text for Text.
// Refit depends on that record, so it works after a picture file load and throws for the other
// parts tried here. Each test builds its own designs, and files go into a ScratchDir.
uint32_t Pattern(int32_t x, int32_t y) { return test::PatternPixel(x, y, 0xC0FFEE); }

// Every pixel of the part as it shows (RGB), top row first.
std::vector<uint8_t> Pixels(const ClockDesign& design, PartSlot slot) { return PartPixels(design.Picture(slot)).pixels; }

TEST(PartSource, PictureFilesKeepTheirWholeBytesLeafNameAndFit) {
    test::ScratchDir dir;
    struct Case {
        std::string file;
        // Written to disk as they are and later expected back unchanged, so a loader that encoded
        // the picture anew would fail.
        std::vector<uint8_t> bytes;
        import::FitMode fit;
    } cases[] = {
        {"photo.jpg", test::EncodeJpeg(300, 200, Pattern), import::FitMode::Cover},
        {"alpha.png", test::EncodePng(9, 4, [](int32_t x, int32_t y) { return (x ? 0xFF000000u : 0u) | Pattern(x, y); }),
         import::FitMode::None},
        {"palette.bmp", test::MakeBmp(8, 3, 4, [](int32_t x, int32_t) { return static_cast<uint32_t>(x % 3); }, test::GreyTable(3)),
         import::FitMode::Contain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        test::WriteFile(dir / c.file, c.bytes);
        ClockDesign design;
        design.LoadPart(Background, dir / c.file, c.fit);
        const PartSource& source = design.Part(Background).source;
        EXPECT_EQ(source.kind, PartSource::Kind::Picture);
        // Stops the test here if nothing was kept, because the next line dereferences it.
        ASSERT_TRUE(source.bytes);
        EXPECT_EQ(*source.bytes, c.bytes);
        EXPECT_EQ(source.name, c.file);
        EXPECT_EQ(source.fit, c.fit);
        EXPECT_FALSE(source.text);
        EXPECT_EQ(design.Part(Background).file, dir / c.file);
    }
}

TEST(PartSource, ABmpPartShowsItsKeptBytesWhereTheyLieAndWritesToACopy) {
    // A 24-bit BMP read once: the part's pixel rows are the kept file's own bytes, not a copy.
    test::ScratchDir dir;
    const std::vector<uint8_t> file = test::MakeBmp(5, 4, 24, Pattern);
    test::WriteFile(dir / "part.bmp", file);
    ClockDesign design;
    design.LoadPart(Background, dir / "part.bmp");
    const std::vector<uint8_t>& kept = *design.Part(Background).source.bytes;
    const TNkDIB& picture = design.Picture(Background);
    const uint8_t* bits = picture.Bits();
    EXPECT_GE(bits, kept.data());
    EXPECT_EQ(bits + picture.BitsSize(), kept.data() + kept.size());
    const std::vector<uint8_t> shown = Pixels(design, Background);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 5; ++x) {
            const uint32_t p = Pattern(x, y);
            const size_t at = 3 * static_cast<size_t>(y * 5 + x);
            EXPECT_EQ((uint32_t{shown[at + 2]} << 16) | (uint32_t{shown[at + 1]} << 8) | shown[at], p & 0xFFFFFF);
        }

    // A bitmap that shares the rows and draws on them gets rows of its own; the file's bytes and
    // the part stay as they were.
    TBitmap bitmap;
    bitmap.Assign(*SharedPicture(picture));
    EXPECT_EQ(static_cast<const TBitmap&>(bitmap).ScanLine(0), bits + 3 * 16);  // bottom-up rows of 16 bytes
    bitmap.ScanLine(0)[0] ^= 0xFF;
    EXPECT_EQ(kept, file);
    EXPECT_EQ(Pixels(design, Background), shown);
    EXPECT_EQ(picture.Bits(), bits);
}

TEST(PartSource, RefitUsesTheKeptBytesNotTheFile) {
    test::ScratchDir dir;
    const std::string file = dir / "photo.jpg";
    // At 480 x 200 the picture differs from the 240 x 320 screen in both directions, so Cover and
    // None give different sizes.
    test::WriteFile(file, test::EncodeJpeg(480, 200, Pattern, 90));
    ClockDesign expected;
    expected.LoadPart(Background, file, import::FitMode::Cover);
    ClockDesign design;
    design.LoadPart(Background, file, import::FitMode::None);
    // Taken before the refit, to show afterwards that the part still holds the same block.
    const auto bytes = design.Part(Background).source.bytes;
    // With the file gone, a refit that opened the path again could not succeed.
    std::filesystem::remove(file);

    design.Refit(Background, import::FitMode::Cover);
    EXPECT_EQ(design.Picture(Background).GetWidth(), 240);
    EXPECT_EQ(design.Picture(Background).GetHeight(), 320);
    EXPECT_EQ(Pixels(design, Background), Pixels(expected, Background));
    EXPECT_EQ(design.Part(Background).source.fit, import::FitMode::Cover);
    EXPECT_EQ(design.Part(Background).source.bytes, bytes) << "the same bytes, shared";
    EXPECT_EQ(design.Part(Background).file, file);

    // Going back to 480 wide works only from the kept bytes: the picture now shown is already
    // reduced to 240.
    design.Refit(Background, import::FitMode::None);
    EXPECT_EQ(design.Picture(Background).GetWidth(), 480);
}

TEST(PartSource, ReframeTurnsAndCropsFromTheKeptBytesAsAPreparedFileWouldLoad) {
    test::ScratchDir dir;
    const std::string file = dir / "photo.png";
    test::WriteFile(file, test::EncodePng(300, 200, Pattern, false));
    // The photo turned a quarter clockwise (200 x 300), then its crop 10,20,150,200, written
    // as a file of its own: turned pixel (u, v) is the photo's (v, 199 - u).
    const std::string prepared = dir / "prepared.png";
    test::WriteFile(prepared, test::EncodePng(150, 200, [](int32_t x, int32_t y) {
        const int32_t u = 10 + x, v = 20 + y;
        return Pattern(v, 199 - u);
    }, false));
    ClockDesign expected;
    expected.LoadPart(Background, prepared, import::FitMode::Cover);

    ClockDesign design;
    design.LoadPart(Background, file, import::FitMode::Contain);
    const ClockDesign before = design;  // an undo step
    const import::Framing framing{90, import::PixelRect{10, 20, 150, 200}};
    design.Reframe(Background, framing, import::FitMode::Cover);
    EXPECT_EQ(Pixels(design, Background), Pixels(expected, Background));
    EXPECT_EQ(design.Part(Background).source.framing, framing);
    EXPECT_EQ(design.Part(Background).source.fit, import::FitMode::Cover);
    EXPECT_EQ(design.Part(Background).source.bytes, before.Part(Background).source.bytes) << "the same bytes, shared";
    EXPECT_NE(design, before);
    const ClockDesign framed = design;
    EXPECT_EQ(framed, design);

    // A framing that does not fit the photo leaves the design as it was.
    const ClockDesign kept = design;
    try {
        design.Reframe(Background, {0, import::PixelRect{0, 0, 301, 200}}, import::FitMode::Cover);
        ADD_FAILURE() << "not refused";
    } catch (const import::EPictureError& e) {
        EXPECT_EQ(e.Data().kind, FailureKind::CropOutsidePicture);
        EXPECT_EQ(e.Data().number, 300);
        EXPECT_EQ(e.Data().second, 200);
    }
    EXPECT_EQ(design, kept);
    EXPECT_THROW(design.Reframe(Background, {90, {}}, import::FitMode::None), import::EPictureError);
    EXPECT_EQ(design, kept);

    // Undo puts the step back; a refit fits the whole photo again.
    design = before;
    EXPECT_EQ(design, before);
    design = framed;
    design.Refit(Background, import::FitMode::Contain);
    EXPECT_TRUE(design.Part(Background).source.framing.IsPlain());
    EXPECT_EQ(Pixels(design, Background), Pixels(before, Background));
}

TEST(PartSource, TheFramingPreviewKnowsThePhotosFullSize) {
    PartSource source;
    source.kind = PartSource::Kind::Picture;
    for (const auto& [bytes, size] : {std::pair{test::EncodePng(300, 200, Pattern, false), import::Size{300, 200}},
                                      std::pair{test::EncodeJpeg(64, 2000, Pattern), import::Size{64, 2000}}}) {
        source.bytes = std::make_shared<const std::vector<uint8_t>>(bytes);
        const import::FramingPreview preview = MakeFramingPreview(source);
        EXPECT_EQ(preview.Geometry().Photo(), size);
        // The copy: contained in the copy box, so that 4 x contain needs no more than it has.
        const import::Size box = import::FramingPreview::CopyBox({240, 320});
        EXPECT_EQ(std::max<int64_t>(preview.Copy().width, preview.Copy().height), box.width);
        // ... and of the photo's shape, without the black that contain puts beside it.
        const double scale = static_cast<double>(box.width) / static_cast<double>(std::max(size.width, size.height));
        EXPECT_NEAR(preview.Copy().width, static_cast<double>(size.width) * scale, 1.0);
        EXPECT_NEAR(preview.Copy().height, static_cast<double>(size.height) * scale, 1.0);
        EXPECT_EQ(preview.Copy().pixels.size(), static_cast<size_t>(preview.Copy().width) * preview.Copy().height * 3);
    }
}

// The quick copy's drawing goes into the preview as a part picture of the same colours, the
// colours of pixels that alpha would make transparent too.
TEST(PartSource, ADecodedPictureBecomesAPartPictureOfItsColours) {
    import::Picture picture;
    picture.width = 3;
    picture.height = 2;
    picture.pixels = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 40, 50, 60, 70, 80, 90};
    picture.alpha = {255, 255, 255, 0, 0, 255};
    const std::shared_ptr<const TNkDIB> part = PictureAsPart(picture);
    ASSERT_EQ(part->GetWidth(), 3);
    ASSERT_EQ(part->GetHeight(), 2);
    const import::Picture shown = PartPixels(*part);
    EXPECT_EQ(shown.pixels, picture.pixels);
}

TEST(PartSource, RefitIsOnlyForPictureFiles) {
    ClockDesign design;
    TBitmap strip;
    strip.SetPixelFormat(TPixelFormat::pf24bit);
    strip.SetSize(11, 2);
    design.LoadPart(TimeDigits, strip);
    // A copy to compare with, since a refused refit must leave the whole design as it was.
    const ClockDesign before = design;
    // One part was loaded from a bitmap without a recipe, the other was never loaded; neither has
    // a picture file's bytes to fit again.
    EXPECT_THROW(design.Refit(TimeDigits, import::FitMode::Cover), EAssertionFailed);
    EXPECT_THROW(design.Refit(Background, import::FitMode::Cover), EAssertionFailed);
    EXPECT_EQ(design, before);
}

TEST(PartSource, BitmapsKeepTheirRecipeOrNone) {
    TBitmap strip;
    strip.SetPixelFormat(TPixelFormat::pf24bit);
    strip.SetSize(22, 5);
    auto recipe = std::make_shared<TextRecipe>();
    recipe->font = "DejaVu Sans";
    recipe->kind = StripKind::DateDigits;
    ClockDesign design;
    design.LoadPart(DateDigits, strip, recipe);
    design.LoadPart(TimeDigits, strip);
    EXPECT_EQ(design.Part(DateDigits).source.kind, PartSource::Kind::Text);
    // Compares pointers: the part holds the caller's recipe object, not an equal copy.
    EXPECT_EQ(design.Part(DateDigits).source.text, recipe);
    EXPECT_FALSE(design.Part(DateDigits).source.bytes);
    EXPECT_EQ(design.Part(TimeDigits).source.kind, PartSource::Kind::None);
    EXPECT_FALSE(design.Part(TimeDigits).source.text);
    EXPECT_EQ(design.Part(Weekday).source.kind, PartSource::Kind::None) << "a fresh part";
}

TEST(PartSource, ClockFilePartsKeepTheirPngStreams) {
    ClockDesign original;
    // Height, bit depth and pattern vary with the slot, so streams stored under the wrong slot
    // would not match. Slot 3, for example, gets 33 x 7 pixels at 8 bits, slot 4 gets 33 x 8 at 24
    // bits.
    for (const PartSlotInfo& slot : kPartSlots)
        test::LoadPattern(test::Into(original, slot.slot), 11 * 3, 4 + slot.slot,
                          static_cast<uint16_t>(slot.slot % 2 ? 8 : 24), 7, 5u * static_cast<uint32_t>(slot.slot));
    const ClockDesign design = ReadClockDesign(BuildClockFile(original, "face.scl"));
    for (const PartSlotInfo& slot : kPartSlots) {
        SCOPED_TRACE(slot.name);
        const PartSource& source = design.Part(slot.slot).source;
        EXPECT_EQ(source.kind, PartSource::Kind::ClockFile);
        ASSERT_TRUE(source.bytes);
        // Encoded from the original design, not the one read back, so the check relies on the
        // encoder giving the same bytes each time for the same part.
        EXPECT_EQ(*source.bytes, EncodePartAsPng(original, slot.slot)) << "the stream the file holds";
    }
}

// A HEIF or AVIF photo is decoded whole once and every fit and framing of it is made from that
// decode: the part's pixels and its transparency are the reader's own fitted decode of the
// same bytes (its colour profile applied at the fitted size), for each turn, crop and mode, in
// any order, also after another photo was decoded in between.
TEST(PartSource, AHeifPhotoIsFramedFromItsWholeDecodeAsItsReaderFitsIt) {
    const std::filesystem::path fixtures = std::filesystem::path(QV_SOURCE_DIR) / "tests" / "import" / "fixtures";
    struct Step {
        import::Framing framing;
        import::FitMode fit;
    };
    const Step steps[] = {
        {{}, import::FitMode::None},
        {{}, import::FitMode::Cover},
        {{90, import::PixelRect{3, 1, 5, 6}}, import::FitMode::Cover},
        {{180, import::PixelRect{0, 0, 8, 5}}, import::FitMode::Contain},
        {{270, std::nullopt}, import::FitMode::Contain},
        {{0, import::PixelRect{3, 0, 4, 7}}, import::FitMode::Cover},
    };
    // A photo in Display P3 (its profile far from sRGB), made here from the JPEG fixture.
    test::ScratchDir made;
    const std::string p3 = made / "p3.heic";
    const std::string encode = "heif-enc -q 90 -o '" + p3 + "' '" + (fixtures / "pillow-p3.jpg").string() + "' >/dev/null";
    if (std::system(encode.c_str()) != 0) GTEST_SKIP() << "no heif-enc (libheif-examples) to make the photo";
    for (const std::string& name : {p3, (fixtures / "avif-alpha.avif").string(), (fixtures / "heic-irot1.heic").string(),
                                   (fixtures / "heic-10bit.heic").string()}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = test::ReadFile(name);
        const import::PictureFormat* format = import::SniffPicture(bytes.data(), bytes.size());
        ASSERT_NE(format, nullptr);
        if (!format->loads) GTEST_SKIP() << format->name << " does not load in this build";
        ASSERT_TRUE(format->fitsWhole);
        test::ScratchDir dir;
        test::WriteFile(dir / "photo", bytes);
        ClockDesign design;
        design.LoadPart(Background, dir / "photo");
        std::filesystem::remove(dir / "photo");
        for (const Step& step : steps) {
            SCOPED_TRACE(std::to_string(step.framing.turn) + " " + import::FitModeName(step.fit));
            design.Reframe(Background, step.framing, step.fit);
            // The reader's decode of a copy of the bytes, which no part keeps.
            PartSource source = design.Part(Background).source;
            const std::vector<uint8_t> copy = *source.bytes;
            ClockDesign expected;
            LoadPartSource(expected, Background, copy, source, std::string());
            EXPECT_EQ(Pixels(design, Background), Pixels(expected, Background));
            ASSERT_EQ(design.Part(Background).keyMask == nullptr, expected.Part(Background).keyMask == nullptr);
            if (expected.Part(Background).keyMask) {
                EXPECT_EQ(*design.Part(Background).keyMask, *expected.Part(Background).keyMask);
            }
            // Another photo decoded between two framings of this one.
            ClockDesign other;
            other.LoadPart(Background, (fixtures / "heic-8bit.heic").string(), import::FitMode::Cover);
        }
    }
}

// The photo is decoded once for all its framings: the quick copy for framing it by hand and
// eight framings after the load take less CPU time than three loads would (each decode, done
// again, would take about as much as the load; from memory they take less than one).
TEST(PartSource, AHeifPhotoIsDecodedOnceForItsQuickCopyAndAllItsFramings) {
    test::ScratchDir dir;
    const std::string png = dir / "photo.png";
    const std::string heic = dir / "photo.heic";
    test::WriteFile(png, test::EncodePng(2048, 1536, Pattern, false));
    const std::string encode = "heif-enc -q 60 -o '" + heic + "' '" + png + "' >/dev/null";
    if (std::system(encode.c_str()) != 0) GTEST_SKIP() << "no heif-enc (libheif-examples) to make the photo";
    const std::vector<uint8_t> bytes = test::ReadFile(heic);
    const import::PictureFormat* format = import::SniffPicture(bytes.data(), bytes.size());
    ASSERT_NE(format, nullptr);
    if (!format->loads) GTEST_SKIP() << format->name << " does not load in this build";

    ClockDesign design;
    const test::CpuStopwatch load;
    design.LoadPart(Background, heic, import::FitMode::Cover);
    const double loadSeconds = load.Seconds();
    const test::CpuStopwatch framings;
    const import::FramingPreview quick = MakeFramingPreview(design.Part(Background).source);
    EXPECT_EQ(quick.Geometry().Photo(), (import::Size{2048, 1536}));
    for (int32_t i = 0; i < 8; ++i) {
        design.Reframe(Background, {90 * (i % 4), import::PixelRect{40 * i, 30 * i, 1000 - 50 * i, 1000 - 60 * i}},
                       i % 2 ? import::FitMode::Cover : import::FitMode::Contain);
    }
    EXPECT_LT(framings.Seconds(), 3 * loadSeconds) << "the load took " << loadSeconds << " s of CPU time";
}

}  // namespace
}  // namespace qv
