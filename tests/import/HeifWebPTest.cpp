// The HEIF/AVIF and WebP readers beyond their pixels (FixtureTest): the ICC profile each file
// embeds, hostile files refused at once (a huge declared size, a cut file, a grid of thousands
// of tiles), and a fitted WebP decoded by libwebp's scaling close to the fitting's own average.
#include <gtest/gtest.h>

#include <webp/encode.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "import/Fit.h"
#include "import/HeifReader.h"
#include "import/WebPReader.h"
#include "platform/Budgets.h"
#include "platform/ByteOrder.h"
#include "tests/support/CpuTime.h"
#include "tests/support/ExpectError.h"
#include "tests/support/TestFiles.h"

namespace qv::import {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadBytes(const fs::path& path) { return test::ReadFile(sys::Utf8Of(path)); }

const fs::path kSource(QV_SOURCE_DIR);
const fs::path kFixtures = kSource / "tests" / "import" / "fixtures";
const fs::path kRegressions = kSource / "fuzz" / "regressions";

Picture Read(const fs::path& path, const FitRequest& fit = {}) {
    const std::vector<uint8_t> bytes = ReadBytes(path);
    if (path.extension() == ".webp") return ReadWebP(bytes.data(), bytes.size(), fit);
    return ReadHeif(bytes.data(), bytes.size(), fit);
}

// The profile is the file's ICC bytes: an ICC header whose size field is the profile's size
// and whose signature is "acsp" (Pillow's sRGB profile, 588 bytes: webpinfo reports the ICCP
// chunk as 596 with its header, and the HEIF file's colr box holds it).
TEST(HeifWebP, TheEmbeddedIccProfileIsKept) {
    const struct {
        const char* file;
        size_t size;  // 0: none (an nclx description counts as none)
    } cases[] = {
        {"heic-icc.heic", 588}, {"webp-icc.webp", 588}, {"heic-8bit.heic", 0},
        {"avif-8bit.avif", 0},  {"webp-lossy.webp", 0}, {"webp-animated.webp", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Picture p = Read(kFixtures / c.file);
        ASSERT_EQ(p.iccProfile.size(), c.size);
        if (c.size == 0) continue;
        EXPECT_EQ(GetBE32(p.iccProfile.data()), c.size);
        EXPECT_EQ(std::string(p.iccProfile.begin() + 36, p.iccProfile.begin() + 40), "acsp");
    }
}

TEST(HeifWebP, HostileFilesAreRefusedAtOnce) {
    const FitRequest none{};
    const FitRequest cover{FitMode::Cover, 240, 320};
    Failure huge(FailureKind::PictureTooLarge);
    huge.number = 60000;
    huge.second = 60000;
    huge.limit = budget::kMaxFittedPixels;
    Failure tiles(FailureKind::PictureTooManyTiles);
    tiles.number = 4096;
    tiles.limit = 1024;
    const struct {
        const char* file;
        FitRequest fit;
        Failure refusal;  // test::SameFault; the kind alone for a PictureTooLarge without its numbers
    } cases[] = {
        {"heif/huge-declared-size.heic", cover, huge},
        {"heif/thousands-of-tiles.heic", cover, tiles},
        {"heif/cut-short.heic", none, test::Fault(FailureKind::PictureDamaged, "HEIF")},
        // 850 cells naming one 256 x 256 tile (2 KB): used as it is, 8704 x 6400 is refused for
        // its size; fitted, for the 55705600 pixels its decode would make.
        {"heif/grid-850-cells-one-tile.heic", none, PictureTooLargeFailure(8704, 6400, budget::kMaxPartPixels)},
        {"heif/grid-850-cells-one-tile.heic", cover,
         DecodeTooLargeFailure(FailureKind::PictureDecodeTooLarge, 8704 * 6400, 850, kMaxHeifDecodePixels)},
        // A grid whose ispe says 32768 x 128 and whose grid box says 32768 x 22912 (found by
        // the fuzzer: libheif made the grid's canvas of 4.4 GB before the size was seen).
        {"heif/grid-canvas-larger-than-its-ispe.heic", cover,
         DecodeTooLargeFailure(FailureKind::PictureDecodeTooLarge, 32768 * 22912, 512, kMaxHeifDecodePixels)},
        // A canvas of 8192 x 8192 around a 1 x 1 frame (92 bytes), used as it is.
        {"webp/animated-8192-canvas-one-pixel.webp", none, PictureTooLargeFailure(8192, 8192, budget::kMaxPartPixels)},
        {"webp/huge-declared-size.webp", none, Failure(FailureKind::PictureTooLarge)},
        {"webp/huge-declared-size.webp", cover, test::Fault(FailureKind::PictureEndsEarly, "WebP")},
        {"webp/cut-short.webp", cover, test::Fault(FailureKind::PictureEndsEarly, "WebP")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const test::CpuStopwatch cpu;
        try {
            (void)Read(kRegressions / c.file, c.fit);
            ADD_FAILURE() << "read";
        } catch (const EPictureError& e) {
            if (c.refusal.kind == FailureKind::PictureTooLarge && c.refusal.number == 0)
                EXPECT_EQ(e.Data().kind, FailureKind::PictureTooLarge) << e.Message();
            else
                EXPECT_TRUE(test::SameFault(e.Data(), c.refusal)) << e.Message();
        }
        EXPECT_LT(cpu.Seconds(), 1.0);
    }
}

// A box: its size, type and body.
std::vector<uint8_t> Box(const char* type, const std::vector<uint8_t>& body, bool full = false) {
    const size_t size = 8 + (full ? 4 : 0) + body.size();
    std::vector<uint8_t> box;
    for (int shift = 24; shift >= 0; shift -= 8) box.push_back(static_cast<uint8_t>(size >> shift));
    for (int i = 0; i < 4; ++i) box.push_back(static_cast<uint8_t>(type[i]));
    if (full) box.resize(box.size() + 4, 0);  // version 0, no flags
    for (const uint8_t b : body) box.push_back(b);
    return box;
}

// A dimg reference from item `from` to `count` listings of item `to` (16-bit ids).
std::vector<uint8_t> Dimg(uint16_t from, uint16_t count, uint16_t to) {
    std::vector<uint8_t> body;
    for (const uint16_t v : {from, count}) {
        body.push_back(static_cast<uint8_t>(v >> 8));
        body.push_back(static_cast<uint8_t>(v));
    }
    for (uint16_t i = 0; i < count; ++i) {
        body.push_back(static_cast<uint8_t>(to >> 8));
        body.push_back(static_cast<uint8_t>(to));
    }
    return Box("dimg", body);
}

// Tiles are counted as decodes: a grid of grids costs the product, a loop is too many, and
// references are counted no further than they are listed.
TEST(HeifWebP, TilesAreCountedAsTheDecodesTheyCost) {
    const auto file = [](std::vector<std::vector<uint8_t>> references) {
        std::vector<uint8_t> iref;
        for (const auto& r : references)
            for (const uint8_t b : r) iref.push_back(b);
        return Box("meta", Box("iref", iref, true), true);
    };
    std::vector<uint8_t> cut = file({Dimg(1, 40, 2)});
    cut.resize(cut.size() - 20);  // 10 of the 40 listings gone: the boxes end early
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        int64_t tiles;
    } cases[] = {
        {"one grid", file({Dimg(1, 40, 2)}), 40},
        {"a grid of 40 grids of 40", file({Dimg(1, 40, 2), Dimg(2, 40, 3)}), 1600},
        {"two grids side by side", file({Dimg(1, 40, 3), Dimg(2, 30, 3)}), 40},
        {"a loop", file({Dimg(1, 2, 2), Dimg(2, 2, 1)}), int64_t{1} << 40},
        {"cut short", cut, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(HeifTileCount(c.bytes.data(), c.bytes.size()), c.tiles);
    }
}

// A grid of many tiles loads, its tiles in place: 512 copies of the one 128 x 64 picture.
TEST(HeifWebP, AGridOfManyTilesLoads) {
    EXPECT_EQ(HeifTileCount(nullptr, 0), 0);
    const std::vector<uint8_t> bytes = ReadBytes(kRegressions / "heif" / "many-tiles.heic");
    EXPECT_EQ(HeifTileCount(bytes.data(), bytes.size()), 512);
    const Picture grid = ReadHeif(bytes.data(), bytes.size());
    const Picture tile = Read(kFixtures / "heic-8bit.heic");
    ASSERT_EQ(tile.width, 128);
    ASSERT_EQ(tile.height, 64);
    ASSERT_EQ(grid.width, 256 * 128);
    ASSERT_EQ(grid.height, 2 * 64);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{128 * 37 + 5, 64 + 7}, std::pair{32767, 127}}) {
        const size_t at = static_cast<size_t>(y) * 32768 + static_cast<size_t>(x);
        const size_t in = static_cast<size_t>(y % 64) * 128 + static_cast<size_t>(x % 128);
        EXPECT_EQ(grid.ColourAt(at), tile.ColourAt(in)) << x << "," << y;
    }
}

// Pictures decoded whole and fitted row by row as they are handed over (HEIF, AVIF, an animated
// WebP's first frame) are exactly the fitting of the whole picture, alpha included.
TEST(HeifWebP, RowsFittedAsDecodedAreTheFittedWholePicture) {
    for (const char* file : {"heic-alpha.heic", "heic-irot1.heic", "avif-alpha.avif", "heic-10bit.heic", "webp-animated.webp"}) {
        for (const FitRequest fit : {FitRequest{FitMode::Cover, 40, 30}, FitRequest{FitMode::Contain, 50, 70}}) {
            SCOPED_TRACE(std::string(file) + " " + FitModeName(fit.mode));
            const Picture fitted = Read(kFixtures / file, fit);
            const Picture whole = Fit(Read(kFixtures / file), fit);
            EXPECT_EQ(fitted.width, fit.width);
            EXPECT_EQ(fitted.pixels, whole.pixels);
            EXPECT_EQ(fitted.alpha, whole.alpha);
        }
    }
}

// The scaled decode of a fitted WebP against the fitting of the whole picture, on smooth content
// as photographs are: within 10 levels at any pixel and 1 on average (measured: 8 and 0.77 for
// lossy cover, 3 and 0.29 lossless). libwebp's scaler averages areas too, but in fixed point and
// on the YUV planes of a lossy picture, and the crop of the scaled picture is placed to a
// scaled pixel: at a hard edge the two differ by up to half the step.
TEST(HeifWebP, AFittedWebPIsCloseToTheFittedWholePicture) {
    constexpr int kW = 1000, kH = 700;
    std::vector<uint8_t> rgba(static_cast<size_t>(kW) * kH * 4);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            uint8_t* p = &rgba[(static_cast<size_t>(y) * kW + static_cast<size_t>(x)) * 4];
            // Smooth, as photographs are: gradients, waves a hundred pixels long, an alpha ramp.
            p[0] = static_cast<uint8_t>(x * 255 / kW);
            p[1] = static_cast<uint8_t>(128 + 100 * std::sin(x / 16.0) * std::cos(y / 20.0));
            p[2] = static_cast<uint8_t>(y * 255 / kH);
            p[3] = static_cast<uint8_t>(std::min(255, (kW - x) * 255 / (kW / 2)));
        }
    }
    for (const bool lossless : {false, true}) {
        uint8_t* out = nullptr;
        const size_t size = lossless ? WebPEncodeLosslessRGBA(rgba.data(), kW, kH, kW * 4, &out)
                                     : WebPEncodeRGBA(rgba.data(), kW, kH, kW * 4, 90, &out);
        const std::vector<uint8_t> webp(out, out + size);
        WebPFree(out);
        for (const FitRequest fit : {FitRequest{FitMode::Cover, 240, 320}, FitRequest{FitMode::Contain, 240, 320}}) {
            SCOPED_TRACE(std::string(lossless ? "lossless " : "lossy ") + FitModeName(fit.mode));
            const Picture scaled = ReadWebP(webp.data(), webp.size(), fit);
            const Picture whole = Fit(ReadWebP(webp.data(), webp.size()), fit);
            ASSERT_EQ(scaled.width, fit.width);
            ASSERT_EQ(scaled.height, fit.height);
            ASSERT_EQ(scaled.alpha.size(), whole.alpha.size());
            // Colour where the pixel stays (alpha 128 or more once flattened), and alpha.
            int worst = 0;
            double sum = 0;
            size_t compared = 0;
            for (size_t i = 0; i < scaled.pixels.size() / 3; ++i) {
                if (!whole.alpha.empty()) {
                    const int da = std::abs(scaled.alpha[i] - whole.alpha[i]);
                    worst = std::max(worst, da);
                    if (whole.alpha[i] < 128) continue;
                }
                for (size_t c = 3 * i; c < 3 * i + 3; ++c) {
                    const int d = std::abs(scaled.pixels[c] - whole.pixels[c]);
                    worst = std::max(worst, d);
                    sum += d;
                    ++compared;
                }
            }
            std::printf("%s %s: max difference %d, mean %.3f\n", lossless ? "lossless" : "lossy", FitModeName(fit.mode),
                        worst, sum / static_cast<double>(compared));
            EXPECT_LE(worst, 10);
            EXPECT_LE(sum / static_cast<double>(compared), 1.0);
        }
    }
}

// A turned and cropped photo is framed from the whole decoded picture, whichever reader decodes
// it: the WebP reader's own scaling is for the plain fit only.
TEST(HeifWebP, AFramedPictureIsTheFramingOfTheWholePicture) {
    for (const char* file : {"webp-lossless.webp", "webp-alpha.webp", "heic-8bit.heic"}) {
        const Picture plain = Read(kFixtures / file);
        for (const int32_t turn : {0, 90, 270}) {
            const bool across = turn == 90 || turn == 270;
            const int32_t w = across ? plain.height : plain.width;
            const int32_t h = across ? plain.width : plain.height;
            Framing framing;
            framing.turn = turn;
            framing.crop = PixelRect{1, 2, w - 3, h - 4};
            for (const FitMode mode : {FitMode::Cover, FitMode::Contain}) {
                SCOPED_TRACE(std::string(file) + " turn " + std::to_string(turn) + " " + FitModeName(mode));
                const FitRequest fit{mode, 24, 32, framing};
                const Picture framed = Read(kFixtures / file, fit);
                const Picture whole = Fit(plain, fit);
                EXPECT_EQ(framed.width, 24);
                EXPECT_EQ(framed.pixels, whole.pixels);
                EXPECT_EQ(framed.alpha, whole.alpha);
                EXPECT_EQ(framed.sourceWidth, plain.width);
            }
        }
    }
}

}  // namespace
}  // namespace qv::import

namespace qv::import {
namespace {

// What a HEIF decode costs is counted from the boxes: the grid's tiles as listed, the pixels of
// their ispe and the bytes of their iloc extents, each as often as the tile is listed.
TEST(HeifWebP, TheDecodeCostIsCountedFromTheBoxes) {
    const std::vector<uint8_t> grid = ReadBytes(kRegressions / "heif" / "grid-850-cells-one-tile.heic");
    const HeifCost cost = HeifDecodeCost(grid.data(), grid.size());
    EXPECT_EQ(cost.tiles, 850);
    EXPECT_EQ(cost.pixels, 850 * 256 * 256);
    const std::vector<uint8_t> tile = ReadBytes(kFixtures / "heic-8bit.heic");
    const HeifCost one = HeifDecodeCost(tile.data(), tile.size());
    // heif-enc's own file: one 128 x 64 picture (no tiles), coded in a few hundred bytes.
    EXPECT_EQ(one.tiles, 0);
    EXPECT_EQ(one.pixels, 128 * 64);
    EXPECT_GT(one.bytes, 100);
    EXPECT_LT(one.bytes, static_cast<int64_t>(tile.size()));
    EXPECT_EQ(cost.bytes % 850, 0);
}

// A HEIF above the pixels of a picture used as it is loads when fitted, within the decode's
// budget (a grid of 16 x 20 cells of one tile: 4096 x 5120), and is refused with its own size
// when used as it is.
TEST(HeifWebP, AFittedHeifMayBeLargerThanAPart) {
    const fs::path file = kRegressions / "heif" / "grid-320-cells-one-tile.heic";
    try {
        (void)Read(file);
        ADD_FAILURE() << "read";
    } catch (const EPictureError& e) {
        EXPECT_EQ(e.Data(), PictureTooLargeFailure(4096, 5120, budget::kMaxPartPixels));
    }
    const Picture fitted = Read(file, FitRequest{FitMode::Cover, 240, 320});
    EXPECT_EQ(fitted.width, 240);
    EXPECT_EQ(fitted.height, 320);
    EXPECT_EQ(fitted.sourceWidth, 4096);
    EXPECT_EQ(fitted.sourceHeight, 5120);
    // The tile is one colour (90, 120, 200 through HEVC): so is the fitted picture.
    EXPECT_NEAR(fitted.pixels[3 * (160 * 240 + 120)], 90, 4);
    EXPECT_NEAR(fitted.pixels[3 * (160 * 240 + 120) + 2], 200, 4);
}

// The first frame of an animation sits at its offset on a transparent canvas, and only it is
// decoded: the 92-byte file's canvas made 6 x 4 and its 1 x 1 red frame moved to (2, 2).
TEST(HeifWebP, AnAnimationsFirstFrameSitsWhereItIsOnTheCanvas) {
    std::vector<uint8_t> bytes = ReadBytes(kRegressions / "webp" / "animated-8192-canvas-one-pixel.webp");
    ASSERT_EQ(bytes.size(), 92u);
    // VP8X: canvas width - 1 and height - 1 at 24 and 27; ANMF: the frame's x / 2 and y / 2 at 52 and 55.
    const auto put24 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 3; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    ASSERT_EQ(std::string(bytes.begin() + 44, bytes.begin() + 48), "ANMF");
    put24(24, 5);
    put24(27, 3);
    put24(52, 1);
    put24(55, 1);
    const Picture p = ReadWebP(bytes.data(), bytes.size());
    ASSERT_EQ(p.width, 6);
    ASSERT_EQ(p.height, 4);
    ASSERT_EQ(p.alpha.size(), 24u);
    for (size_t i = 0; i < 24; ++i) EXPECT_EQ(p.alpha[i], i == 2 * 6 + 2 ? 255 : 0) << i;
    EXPECT_EQ(p.ColourAt(2 * 6 + 2), (Rgb{255, 0, 0}));
    // Fitted: the canvas covers the screen, the frame's pixel in its part of it.
    const Picture fitted = ReadWebP(bytes.data(), bytes.size(), FitRequest{FitMode::Contain, 6, 4});
    EXPECT_EQ(fitted.alpha, p.alpha);
    EXPECT_EQ(fitted.ColourAt(2 * 6 + 2), (Rgb{255, 0, 0}));
}

// A long thin WebP covering the screen is scaled up by the fitting, not by the decoder: it
// loads, and tells its own size (it was refused as "1310640 x 320" pixels).
TEST(HeifWebP, ALongThinWebPCoversTheScreen) {
    constexpr int kW = 16383, kH = 4;
    std::vector<uint8_t> rgb(static_cast<size_t>(kW) * kH * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) rgb[i] = static_cast<uint8_t>(i / 3 % 251);
    uint8_t* out = nullptr;
    const size_t size = WebPEncodeLosslessRGB(rgb.data(), kW, kH, kW * 3, &out);
    ASSERT_GT(size, 0u);
    const std::vector<uint8_t> webp(out, out + size);
    WebPFree(out);
    const Picture p = ReadWebP(webp.data(), webp.size(), FitRequest{FitMode::Cover, 240, 320});
    EXPECT_EQ(p.width, 240);
    EXPECT_EQ(p.height, 320);
    EXPECT_EQ(p.sourceWidth, kW);
    EXPECT_EQ(p.sourceHeight, kH);
    const Picture whole = Fit(ReadWebP(webp.data(), webp.size()), FitRequest{FitMode::Cover, 240, 320});
    EXPECT_EQ(p.pixels, whole.pixels);
}

}  // namespace
}  // namespace qv::import
