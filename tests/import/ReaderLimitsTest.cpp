// The readers' budgets: pictures that declare more pixels than are read (as they are, or
// fitted), or more than their data can hold, are refused before their rows are allocated; a
// progressive JPEG with too many scans or corrupt data is refused; reading stops at the end of
// the picture. Hostile GIF and TIFF files (empty or misplaced frames, absurd strip and tile
// tables, files cut short) are refused at once with what is wrong.
#include <gtest/gtest.h>

#include <zlib.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "import/Fit.h"
#include "import/GifReader.h"
#include "import/JpegReader.h"
#include "import/PngReader.h"
#include "import/TiffReader.h"
#include "platform/Budgets.h"
#include "tests/support/CpuTime.h"
#include "tests/support/ExpectError.h"
#include "tests/support/JpegEncode.h"
#include "tests/support/PngEncode.h"

namespace qv::import {
namespace {

// A grey JPEG of the size.
std::vector<uint8_t> Jpeg(int width, int height, bool progressive) {
    return test::EncodeJpeg(width, height, [](int32_t, int32_t) { return 0x808080u; }, 75, progressive);
}

// The frame header's size replaced.
std::vector<uint8_t> WithJpegSize(std::vector<uint8_t> jpeg, int width, int height) {
    for (size_t i = 0; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            jpeg[i + 5] = static_cast<uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<uint8_t>(height);
            jpeg[i + 7] = static_cast<uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<uint8_t>(width);
            break;
        }
    }
    return jpeg;
}

// PictureTooLarge for width x height over limit.
Failure TooLarge(int64_t width, int64_t height, int64_t limit) {
    Failure f(FailureKind::PictureTooLarge);
    f.number = width;
    f.second = height;
    f.limit = limit;
    return f;
}

TEST(ReaderLimits, DeclaredSizesBeyondTheBudgetsOrTheDataAreRefusedAtOnce) {
    const std::vector<uint8_t> png = test::EncodePng(8, 8, [](int32_t, int32_t) { return 0xFF000000u; }, false);
    test::RawPng raw;
    raw.width = 8;
    raw.height = 8;
    raw.interlaced = true;
    raw.rows.assign(8, std::vector<uint8_t>(24, 0x40));
    const std::vector<uint8_t> interlaced = test::EncodeRawPng(raw);
    test::RawPng deep;
    deep.width = 8;
    deep.height = 8;
    deep.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    deep.bitDepth = 16;
    deep.rows.assign(8, std::vector<uint8_t>(64, 0x40));
    const std::vector<uint8_t> rgba16 = test::EncodeRawPng(deep);
    const std::vector<uint8_t> jpeg = Jpeg(16, 16, false);
    const std::vector<uint8_t> progressive = Jpeg(16, 16, true);
    constexpr int64_t kPart = budget::kMaxPartPixels;
    constexpr int64_t kFitted = budget::kMaxFittedPixels;
    const FitRequest none{};
    const FitRequest cover{FitMode::Cover, 240, 320};
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool isPng;
        FitRequest fit;
        Failure refusal;  // the refusal (test::SameFault)
    } cases[] = {
        {"png 100000 x 100000", test::WithPngSize(png, 100000, 100000), true, none, TooLarge(100000, 100000, kPart)},
        {"png 8193 x 8192 used as it is", test::WithPngSize(png, 8193, 8192), true, none, TooLarge(8193, 8192, kPart)},
        {"png 16385 x 16384 fitted", test::WithPngSize(png, 16385, 16384), true, cover, TooLarge(16385, 16384, kFitted)},
        {"png 16000 x 16000 fitted", test::WithPngSize(png, 16000, 16000), true, cover,
         test::TooShortFault(16000, 16000)},
        // 64 bits a pixel: the rows' 1 GiB of data holds 2^27 pixels.
        {"16-bit RGBA png 16384 x 8193 fitted", test::WithPngSize(rgba16, 16384, 8193), true, cover,
         TooLarge(16384, 8193, budget::kMaxFittedDataBytes / 8)},
        {"interlaced png 8193 x 8192 fitted", test::WithPngSize(interlaced, 8193, 8192), true, cover,
         TooLarge(8193, 8192, budget::kMaxWholeDecodePixels)},
        {"jpeg 60000 x 60000", WithJpegSize(jpeg, 60000, 60000), false, cover, TooLarge(60000, 60000, kFitted)},
        {"jpeg 9000 x 9000 used as it is", WithJpegSize(jpeg, 9000, 9000), false, none, TooLarge(9000, 9000, kPart)},
        {"jpeg 16000 x 16000 fitted", WithJpegSize(jpeg, 16000, 16000), false, cover,
         test::TooShortFault(16000, 16000)},
        {"progressive jpeg 20000 x 20000 fitted", WithJpegSize(progressive, 20000, 20000), false, cover,
         TooLarge(20000, 20000, kFitted)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.bytes.size(), 1000u);
        const test::CpuStopwatch cpu;
        try {
            if (c.isPng) (void)ReadPng(c.bytes.data(), c.bytes.size(), c.fit);
            else (void)ReadJpeg(c.bytes.data(), c.bytes.size(), c.fit);
            ADD_FAILURE() << "read";
        } catch (const EPictureError& e) {
            EXPECT_TRUE(test::SameFault(e.Data(), c.refusal)) << e.Message() << ", expected: " << Summary(c.refusal);
        }
        EXPECT_LT(cpu.Seconds(), 0.5);
    }
}

// A progressive JPEG whose scans each carry one coefficient of one component, with
// `refinements` successive-approximation passes after the first: 1 + 3 x 63 x (1 + refinements)
// scans of a picture any decoder shows.
std::vector<uint8_t> ManyScanJpeg(int refinements) {
    jpeg_compress_struct c{};
    jpeg_error_mgr error{};
    c.err = jpeg_std_error(&error);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = 64;
    c.image_height = 48;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    std::vector<jpeg_scan_info> scans;
    scans.push_back({3, {0, 1, 2, 0}, 0, 0, 0, 0});
    for (int al = refinements; al >= 0; --al) {
        for (int component = 0; component < 3; ++component) {
            for (int k = 1; k < 64; ++k)
                scans.push_back({1, {component, 0, 0, 0}, k, k, al == refinements ? 0 : al + 1, al});
        }
    }
    c.scan_info = scans.data();
    c.num_scans = static_cast<int>(scans.size());
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(64 * 3);
    while (c.next_scanline < c.image_height) {
        for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i * 5 + c.next_scanline * 3);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<uint8_t> bytes(out, out + size);
    jpeg_destroy_compress(&c);
    std::free(out);
    return bytes;
}

TEST(ReaderLimits, ProgressiveJpegWithTooManyScansOrCorruptDataIsRefused) {
    const std::vector<uint8_t> fewScans = ManyScanJpeg(0);    // 190 scans
    const std::vector<uint8_t> manyScans = ManyScanJpeg(1);   // 379 scans
    const std::vector<uint8_t> progressive = test::EncodeJpeg(
        256, 256, [](int32_t x, int32_t y) { return static_cast<uint32_t>(x ^ y) * 0x010101u; }, 90, true);
    const std::vector<uint8_t> baseline = test::EncodeJpeg(
        256, 256, [](int32_t x, int32_t y) { return static_cast<uint32_t>(x ^ y) * 0x010101u; }, 90, false);
    const auto cut = [](const std::vector<uint8_t>& v) { return std::vector<uint8_t>(v.begin(), v.begin() + static_cast<ptrdiff_t>(v.size() * 2 / 3)); };
    Failure scanLimit = test::Fault(FailureKind::PictureTooManyScans, "JPEG");
    scanLimit.limit = 256;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::optional<Failure> refusal;  // none: read
    } cases[] = {
        {"190 scans", fewScans, std::nullopt},
        {"379 scans", manyScans, scanLimit},
        {"baseline cut short", cut(baseline), std::nullopt},
        {"progressive cut short", cut(progressive), test::Fault(FailureKind::PictureDamaged, "JPEG")},
    };
    for (const Case& c : cases) {
        for (FitMode mode : {FitMode::None, FitMode::Cover}) {
            SCOPED_TRACE(std::string(c.name) + (mode == FitMode::None ? "" : " fitted"));
            const test::CpuStopwatch cpu;
            try {
                const Picture p = ReadJpeg(c.bytes.data(), c.bytes.size(), FitRequest{mode, 240, 320});
                EXPECT_FALSE(c.refusal);
                EXPECT_EQ(p.width, mode == FitMode::None ? static_cast<int32_t>(c.bytes == fewScans ? 64 : 256) : 240);
            } catch (const EPictureError& e) {
                ASSERT_TRUE(c.refusal) << e.Message();
                EXPECT_TRUE(test::SameFault(e.Data(), *c.refusal)) << e.Message();
            }
            EXPECT_LT(cpu.Seconds(), 1.0);
        }
    }
}

// A PNG of 240 x 320 whose compressed stream goes on past the last row with `megabytes` MB of
// zeros deflated: the block that holds 1 MB is made once and repeated (each starts afresh after
// a full flush), so the file is quick to make. Reading stops at the last row, so the time does
// not grow with what follows.
std::vector<uint8_t> PngWithTrailingData(int megabytes) {
    std::vector<uint8_t> raw;
    for (int y = 0; y < 320; ++y) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < 240; ++x) {
            raw.push_back(static_cast<uint8_t>(x));
            raw.push_back(static_cast<uint8_t>(y));
            raw.push_back(static_cast<uint8_t>(x ^ y));
        }
    }
    z_stream z{};
    deflateInit(&z, 9);
    std::vector<uint8_t> buffer(1 << 20);
    const auto run = [&](uint8_t* in, size_t size, int flush) {
        z.next_in = in;
        z.avail_in = static_cast<uInt>(size);
        z.next_out = buffer.data();
        z.avail_out = static_cast<uInt>(buffer.size());
        deflate(&z, flush);
        return std::vector<uint8_t>(buffer.data(), z.next_out);
    };
    std::vector<uint8_t> idat = run(raw.data(), raw.size(), Z_FULL_FLUSH);
    const std::vector<uint8_t> end = run(nullptr, 0, Z_FINISH);
    deflateEnd(&z);
    // The zeros' block from a raw stream of its own: the picture's stream's checksum leaves them
    // out, as a reader that stops at the last row never gets to it.
    z = z_stream{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> zeros(1 << 20, 0);
    const std::vector<uint8_t> block = run(zeros.data(), zeros.size(), Z_FULL_FLUSH);
    deflateEnd(&z);
    for (int i = 0; i < megabytes; ++i) idat.insert(idat.end(), block.begin(), block.end());
    idat.insert(idat.end(), end.begin(), end.end());
    std::vector<uint8_t> png = test::EncodePng(1, 1, [](int32_t, int32_t) { return 0xFF000000u; }, false);
    png.resize(33);  // signature and header
    png = test::WithPngSize(png, 240, 320);
    const auto chunk = [&](const char* type, const std::vector<uint8_t>& body) {
        for (int i = 0; i < 4; ++i) png.push_back(static_cast<uint8_t>(body.size() >> (24 - 8 * i)));
        const size_t at = png.size();
        png.insert(png.end(), type, type + 4);
        png.insert(png.end(), body.begin(), body.end());
        const auto crc = static_cast<uint32_t>(crc32(0, &png[at], static_cast<uInt>(png.size() - at)));
        for (int i = 0; i < 4; ++i) png.push_back(static_cast<uint8_t>(crc >> (24 - 8 * i)));
    };
    chunk("IDAT", idat);
    chunk("IEND", {});
    return png;
}

TEST(ReaderLimits, PngReadingStopsAtTheLastRow) {
    const std::vector<uint8_t> plain = PngWithTrailingData(0);
    const std::vector<uint8_t> trailing = PngWithTrailingData(1024);  // 1 GB deflated
    ASSERT_LT(trailing.size(), size_t{2} << 20);
    for (FitMode mode : {FitMode::None, FitMode::Cover}) {
        const FitRequest fit{mode, 240, 320};
        const Picture want = ReadPng(plain.data(), plain.size(), fit);
        const test::CpuStopwatch cpu;
        const Picture got = ReadPng(trailing.data(), trailing.size(), fit);
        EXPECT_LT(cpu.Seconds(), 0.3);
        EXPECT_TRUE(got.pixels == want.pixels);
        EXPECT_EQ(got.pixels[3 * (5 * 240 + 7) + 2], 7 ^ 5);
    }
}

TEST(ReaderLimits, ExifOrientationIsReadFromEitherByteOrder) {
    const uint8_t little[] = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0};
    const uint8_t big[] = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 8, 0, 0};
    EXPECT_EQ(ExifOrientation(little, sizeof little), 6);
    EXPECT_EQ(ExifOrientation(big, sizeof big), 8);
    EXPECT_EQ(ExifOrientation(little, 12), 1);  // cut inside the entry
    const uint8_t badOffset[] = {'I', 'I', 42, 0, 0xFF, 0xFF, 0, 0};
    EXPECT_EQ(ExifOrientation(badOffset, sizeof badOffset), 1);
}

// ---- GIF and TIFF ----

#if defined(QV_HAVE_GIF) || defined(QV_HAVE_TIFF)

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
[[maybe_unused]] void Put32(Bytes& b, uint32_t v) {  // TIFF only
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

struct HostileCase {
    const char* name;
    Bytes bytes;
    FitRequest fit;
    Failure refusal;  // the refusal (test::SameFault)
};

void ExpectRefusedAtOnce(const std::vector<HostileCase>& cases, Picture (*read)(const uint8_t*, size_t, const FitRequest&)) {
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        const test::CpuStopwatch cpu;
        try {
            (void)read(c.bytes.data(), c.bytes.size(), c.fit);
            ADD_FAILURE() << "read";
        } catch (const EPictureError& e) {
            EXPECT_TRUE(test::SameFault(e.Data(), c.refusal)) << e.Message() << ", expected: " << Summary(c.refusal);
        }
        EXPECT_LT(cpu.Seconds(), 0.5);
    }
}

const FitRequest kNone{};
const FitRequest kCover{FitMode::Cover, 240, 320};

#endif

#ifdef QV_HAVE_GIF

// A GIF of one frame: a screen, a global table of two colours (black, white), the frame at
// (left, top) of width x height whose data is one black pixel (clear, 0, end in 3-bit codes),
// or two (clear, 0, 0, end).
Bytes Gif(uint32_t screenWidth, uint32_t screenHeight, uint32_t left, uint32_t top, uint32_t width, uint32_t height,
          bool twoPixels = false) {
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    Put16(b, screenWidth);
    Put16(b, screenHeight);
    b.insert(b.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255});
    b.push_back(0x2C);
    for (uint32_t v : {left, top, width, height}) Put16(b, v);
    if (twoPixels) b.insert(b.end(), {0, 2, 2, 0x04, 0x0A, 0, 0x3B});
    else b.insert(b.end(), {0, 2, 2, 0x44, 0x01, 0, 0x3B});
    return b;
}

TEST(GifLimits, HostileFilesAreRefusedAtOnce) {
    const Bytes one = Gif(1, 1, 0, 0, 1, 1);
    Bytes cut = one;
    cut.resize(cut.size() - 4);  // inside the frame's data
    Bytes noFrame(one.begin(), one.begin() + 19);
    noFrame.push_back(0x3B);
    ExpectRefusedAtOnce(
        {
            {"frame of width 0", Gif(4, 4, 0, 0, 0, 4), kNone, test::Fault(FailureKind::PictureDamaged, "GIF", "the first frame is empty")},
            {"frame of height 0", Gif(4, 4, 0, 0, 4, 0), kCover, test::Fault(FailureKind::PictureDamaged, "GIF", "the first frame is empty")},
            {"frame right of the screen", Gif(4, 4, 10, 0, 1, 1), kNone,
             test::Fault(FailureKind::PictureDamaged, "GIF", "the first frame lies outside the picture")},
            {"frame below the screen", Gif(4, 4, 0, 4, 1, 1), kNone,
             test::Fault(FailureKind::PictureDamaged, "GIF", "the first frame lies outside the picture")},
            {"frame 65535 x 65535", Gif(65535, 65535, 0, 0, 65535, 65535), kNone,
             TooLarge(65535, 65535, budget::kMaxPartPixels)},
            {"frame 65535 x 65535 fitted", Gif(65535, 65535, 0, 0, 65535, 65535), kCover,
             TooLarge(65535, 65535, budget::kMaxFittedPixels)},
            {"frame 4000 x 4000 in a few bytes", Gif(4000, 4000, 0, 0, 4000, 4000), kNone,
             test::TooShortFault(4000, 4000)},
            {"screen 65535 x 65535 around a pixel", Gif(65535, 65535, 0, 0, 1, 1), kNone,
             TooLarge(65535, 65535, budget::kMaxPartPixels)},
            {"screen 4000 x 4000 around a pixel", Gif(4000, 4000, 0, 0, 1, 1), kNone,
             test::TooShortFault(4000, 4000)},
            {"cut inside the frame", cut, kNone, test::Fault(FailureKind::PictureEndsEarly, "GIF")},
            {"cut in the header", Bytes(one.begin(), one.begin() + 8), kNone, test::Fault(FailureKind::PictureEndsEarly, "GIF")},
            {"no frame", noFrame, kNone, test::Fault(FailureKind::PictureNoImage, "GIF")},
        },
        ReadGif);
}

// The screen around the first frame is transparent, the frame's pixels where they are.
TEST(GifLimits, TheFirstFrameSitsAtItsOffsetOnTheScreen) {
    const Bytes offset = Gif(3, 2, 2, 1, 1, 1);
    const Picture p = ReadGif(offset.data(), offset.size());
    ASSERT_EQ(p.width, 3);
    ASSERT_EQ(p.height, 2);
    EXPECT_EQ(p.alpha, (Bytes{0, 0, 0, 0, 0, 255}));
    // A frame reaching past the screen is cut at its edge.
    const Bytes wide = Gif(1, 1, 0, 0, 2, 1, true);
    const Picture cut = ReadGif(wide.data(), wide.size());
    EXPECT_EQ(cut.width, 1);
    EXPECT_EQ(cut.pixels, (Bytes{0, 0, 0}));
    EXPECT_EQ(cut.alpha, Bytes{});
}

#endif

#ifdef QV_HAVE_TIFF

// A grey TIFF of 8 bits, little-endian: the entries (tag, type, count, value) after the
// header, the strips' offsets and counts pointing at `data` bytes after the directory.
Bytes Tiff(std::vector<std::array<uint32_t, 4>> entries, size_t data) {
    Bytes b = {'I', 'I', 42, 0};
    Put32(b, 8);
    Put16(b, static_cast<uint32_t>(entries.size()));
    const uint32_t dataAt = 8 + 2 + 12 * static_cast<uint32_t>(entries.size()) + 4;
    for (auto& e : entries) {
        if (e[0] == 273 && e[3] == 0) e[3] = dataAt;
        Put16(b, e[0]);
        Put16(b, e[1]);
        Put32(b, e[2]);
        if (e[1] == 3) {
            Put16(b, e[3]);
            Put16(b, 0);
        } else {
            Put32(b, e[3]);
        }
    }
    Put32(b, 0);
    b.resize(b.size() + data, 0x80);
    return b;
}

std::vector<std::array<uint32_t, 4>> GreyEntries(uint32_t width, uint32_t height, uint32_t rowsPerStrip, uint32_t strips,
                                                uint32_t compression = 1) {
    return {{256, 4, 1, width}, {257, 4, 1, height}, {258, 3, 1, 8}, {259, 3, 1, compression}, {262, 3, 1, 1},
            {273, 4, strips, 0}, {277, 3, 1, 1}, {278, 4, 1, rowsPerStrip}, {279, 4, strips, width * rowsPerStrip}};
}

TEST(TiffLimits, HostileFilesAreRefusedAtOnce) {
    const Bytes good = Tiff(GreyEntries(4, 2, 2, 1), 8);
    Bytes cut = good;
    cut.resize(cut.size() - 6);
    ExpectRefusedAtOnce(
        {
            {"100000 x 100000", Tiff(GreyEntries(100000, 100000, 1, 1), 8), kNone,
             TooLarge(100000, 100000, budget::kMaxPartPixels)},
            {"20000 x 20000 fitted", Tiff(GreyEntries(20000, 20000, 1, 1), 8), kCover,
             TooLarge(20000, 20000, budget::kMaxFittedPixels)},
            {"a million strips listed in a few bytes", Tiff(GreyEntries(1, 1000000, 1, 1000000), 300), kNone,
             test::Fault(FailureKind::PictureEndsEarly, "TIFF", "the file is too short for its strips or tiles")},
            {"4000 x 4000 Deflate in a few bytes", Tiff(GreyEntries(4000, 4000, 4000, 1, 8), 8), kNone,
             test::TooShortFault(4000, 4000)},
            // (Deflate: libtiff would cut an uncompressed strip into many; 270 KB: as much as
            // Deflate needs for the strip's 256 MB.)
            {"one strip of 16384 x 16384 fitted", Tiff(GreyEntries(16384, 16384, 16384, 1, 8), 270000), kCover,
             TooLarge(16384, 16384, budget::kMaxWholeDecodePixels)},
            {"cut inside the strip", cut, kNone, test::TooShortFault(4, 2)},
            {"cut in the header", Bytes(good.begin(), good.begin() + 6), kNone,
             test::Fault(FailureKind::PictureNoImage, "TIFF")},
        },
        ReadTiff);
    // The good one reads: grey spread to red, green and blue.
    const Picture p = ReadTiff(good.data(), good.size());
    EXPECT_EQ(p.width, 4);
    EXPECT_EQ(p.pixels, Bytes(24, 0x80));
}

// A 16384 x 16384 TIFF of three 8-bit samples, Deflate, in four strips of 4096 rows (each
// within the pixels of a strip decoded whole), each strip 200 KB of bytes: as many as Deflate
// needs for its 192 MB of samples (the bytes are no Deflate data).
Bytes FourStripTiff(uint32_t photometric) {
    constexpr uint32_t kStrips = 4, kStripBytes = 200000;
    const std::vector<std::array<uint32_t, 4>> entries = {
        {256, 4, 1, 16384}, {257, 4, 1, 16384}, {258, 3, 1, 8},      {259, 3, 1, 8}, {262, 3, 1, photometric},
        {273, 4, kStrips, 0}, {277, 3, 1, 3},    {278, 4, 1, 4096}, {279, 4, kStrips, 0}};
    const uint32_t tables = 8 + 2 + 12 * static_cast<uint32_t>(entries.size()) + 4;
    const uint32_t data = tables + 2 * 4 * kStrips;
    Bytes b = {'I', 'I', 42, 0};
    Put32(b, 8);
    Put16(b, static_cast<uint32_t>(entries.size()));
    for (const auto& e : entries) {
        Put16(b, e[0]);
        Put16(b, e[1]);
        Put32(b, e[2]);
        if (e[1] == 3) {
            Put16(b, e[3]);
            Put16(b, 0);
        } else {
            Put32(b, e[0] == 273 ? tables : e[0] == 279 ? tables + 4 * kStrips : e[3]);
        }
    }
    Put32(b, 0);
    for (uint32_t i = 0; i < kStrips; ++i) Put32(b, data + i * kStripBytes);
    for (uint32_t i = 0; i < kStrips; ++i) Put32(b, kStripBytes);
    b.resize(b.size() + kStrips * kStripBytes, 0x80);
    return b;
}

// Samples that lcms2 converts pixel by pixel before the fitting (L*a*b*, CMYK with a profile)
// may have the pixels of a picture decoded whole: a fitted 16384 x 16384 L*a*b* TIFF is refused
// for its size where the same RGB one is read (and found damaged).
TEST(TiffLimits, AConvertedPictureHasThePixelsOfOneDecodedWhole) {
    ExpectRefusedAtOnce({{"L*a*b*", FourStripTiff(8), kCover, TooLarge(16384, 16384, budget::kMaxWholeDecodePixels)},
                         {"RGB", FourStripTiff(2), kCover, test::Fault(FailureKind::PictureDamaged, "TIFF")}},
                        ReadTiff);
}

// libtiff says nothing on the terminal, whatever the file.
TEST(TiffLimits, LibtiffPrintsNothing) {
    testing::internal::CaptureStderr();
    Bytes odd = Tiff(GreyEntries(4, 2, 2, 1), 8);
    odd[10 + 12 * 4 + 8] = 9;  // an unknown photometric interpretation
    try {
        (void)ReadTiff(odd.data(), odd.size());
    } catch (const EPictureError&) {
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

#endif

}  // namespace
}  // namespace qv::import
