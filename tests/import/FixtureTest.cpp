// The pictures people bring, as their tools write them (fixtures/, made by
// fixtures/make_fixtures.py with ImageMagick, Pillow, netpbm, libjpeg-turbo's cjpeg, tiffcp and
// the producers' BMP and PNG rules): each loads through the one loading path with the pixels its
// .pam file holds (the synthetic content it was made from, or for GIF, TIFF and pictures with
// a colour profile what Pillow decodes, turned into sRGB by ImageCms where there is a profile).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "clock/PartLoader.h"
#include "import/Picture.h"
#include "import/PictureFormats.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// The folder is found in the source tree through QV_SOURCE_DIR, so the tests need that tree when
// they run, not only when they are built.
fs::path Fixtures() { return fs::path(QV_SOURCE_DIR) / "tests" / "import" / "fixtures"; }

// A decoded .pam: four bytes a pixel in the order red, green, blue, alpha, row after row. The size
// stays 0 x 0 if the file could not be read, which the pixel test checks for.
struct Pam {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// The expected pixels: a P7 RGB_ALPHA file of 8-bit samples.
Pam ReadPam(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    Pam pam;
    std::string line;
    // Reading line by line stops right after ENDHDR, which leaves the stream at the first pixel
    // byte. If the file did not open, the loop ends at once. Header lines other than the size are
    // passed over, as the samples are taken to be 8-bit RGBA.
    while (std::getline(in, line) && line != "ENDHDR") {
        std::istringstream fields(line);
        std::string key;
        fields >> key;
        if (key == "WIDTH") fields >> pam.width;
        if (key == "HEIGHT") fields >> pam.height;
    }
    // The buffer is sized from the header and zeroed before the read, so it always matches width
    // and height, even if the file holds fewer bytes.
    pam.rgba.resize(static_cast<size_t>(pam.width) * static_cast<size_t>(pam.height) * 4);
    in.read(reinterpret_cast<char*>(pam.rgba.data()), static_cast<std::streamsize>(pam.rgba.size()));
    return pam;
}

struct FixtureCase {
    const char* file;
    const char* expected;  // .pam
    enum Form { Palette, Colour, ColourWithAlpha } form;
    int tolerance;  // per channel; lossy JPEG away from the quadrant edges
    // The expected pixels are another decoder's of the same file: compared everywhere.
    bool decodedReference = false;
    bool converted = false;  // from an embedded profile into sRGB (a build with lcms2)
};

// GoogleTest finds this function through the argument's namespace and prints the file name where
// it would otherwise dump the bytes of the struct. It has to stay in the same namespace as
// FixtureCase.
void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.file; }

const FixtureCase kCases[] = {
    // BMP: ImageMagick's defaults (124 bytes; 108 for grey, as RLE8, and for bilevel).
    {"magick-v5-rgb24.bmp", "magick-v5-rgb24.pam", FixtureCase::Colour, 0},
    {"magick-v5-rgba32.bmp", "magick-v5-rgba32.pam", FixtureCase::ColourWithAlpha, 0},
    {"magick-v4-grey.bmp", "magick-v4-grey.pam", FixtureCase::Colour, 0},
    {"magick-v4-bilevel.bmp", "magick-v4-bilevel.pam", FixtureCase::Colour, 0},
    // GIMP: 124 bytes with masks; RGBA as bit fields in 124 and (compatibility) 56 bytes.
    {"gimp-v5-rgb24.bmp", "gimp-v5-rgb24.pam", FixtureCase::Colour, 0},
    {"gimp-v5-rgba32.bmp", "gimp-v5-rgba32.pam", FixtureCase::ColourWithAlpha, 0},
    {"gimp-v3-rgba32.bmp", "gimp-v3-rgba32.pam", FixtureCase::ColourWithAlpha, 0},
    {"gimp-v5-rgb565.bmp", "gimp-v5-rgb565.pam", FixtureCase::Colour, 0},
    {"v4-pal4.bmp", "v4-pal4.pam", FixtureCase::Colour, 0},
    // Pillow (40 bytes; its 32-bit RGBA is uncompressed, so the fourth byte is not alpha).
    {"pillow-rgb24.bmp", "pillow-rgb24.pam", FixtureCase::Colour, 0},
    {"pillow-rgba32.bmp", "pillow-rgba32.pam", FixtureCase::Colour, 0},
    {"pillow-grey8.bmp", "pillow-grey8.pam", FixtureCase::Colour, 0},
    // ffmpeg (16-bit bit fields after a 40-byte header) and netpbm (Windows and OS/2).
    {"ffmpeg-rgb565.bmp", "ffmpeg-rgb565.pam", FixtureCase::Colour, 0},
    {"netpbm-rgb24.bmp", "netpbm-rgb24.pam", FixtureCase::Colour, 0},
    {"netpbm-os2.bmp", "netpbm-os2.pam", FixtureCase::Colour, 0},
    // PNG: every colour type and depth, interlaced too, with tRNS.
    {"grey1.png", "grey1.pam", FixtureCase::Colour, 0},
    {"grey2.png", "grey2.pam", FixtureCase::Colour, 0},
    {"grey4.png", "grey4.pam", FixtureCase::Colour, 0},
    {"grey8.png", "grey8.pam", FixtureCase::Colour, 0},
    {"grey16.png", "grey16.pam", FixtureCase::Colour, 0},
    {"grey1-interlaced.png", "grey1-interlaced.pam", FixtureCase::Colour, 0},
    {"grey2-interlaced.png", "grey2-interlaced.pam", FixtureCase::Colour, 0},
    {"grey4-interlaced.png", "grey4-interlaced.pam", FixtureCase::Colour, 0},
    {"grey8-interlaced.png", "grey8-interlaced.pam", FixtureCase::Colour, 0},
    {"grey16-interlaced.png", "grey16-interlaced.pam", FixtureCase::Colour, 0},
    {"grey1-trns.png", "grey1-trns.pam", FixtureCase::ColourWithAlpha, 0},
    {"grey2-trns.png", "grey2-trns.pam", FixtureCase::ColourWithAlpha, 0},
    {"grey4-trns.png", "grey4-trns.pam", FixtureCase::ColourWithAlpha, 0},
    {"grey8-trns.png", "grey8-trns.pam", FixtureCase::ColourWithAlpha, 0},
    {"grey16-trns.png", "grey16-trns.pam", FixtureCase::ColourWithAlpha, 0},
    {"rgb8.png", "rgb8.pam", FixtureCase::Colour, 0},
    {"rgb16.png", "rgb16.pam", FixtureCase::Colour, 0},
    {"rgb8-interlaced.png", "rgb8-interlaced.pam", FixtureCase::Colour, 0},
    {"rgb16-interlaced.png", "rgb16-interlaced.pam", FixtureCase::Colour, 0},
    {"rgb8-trns.png", "rgb8-trns.pam", FixtureCase::ColourWithAlpha, 0},
    {"rgb16-trns.png", "rgb16-trns.pam", FixtureCase::ColourWithAlpha, 0},
    {"rgba8.png", "rgba8.pam", FixtureCase::ColourWithAlpha, 0},
    {"rgba16.png", "rgba16.pam", FixtureCase::ColourWithAlpha, 0},
    {"rgba8-interlaced.png", "rgba8-interlaced.pam", FixtureCase::ColourWithAlpha, 0},
    {"rgba16-interlaced.png", "rgba16-interlaced.pam", FixtureCase::ColourWithAlpha, 0},
    {"greyalpha8.png", "greyalpha8.pam", FixtureCase::ColourWithAlpha, 0},
    {"greyalpha16.png", "greyalpha16.pam", FixtureCase::ColourWithAlpha, 0},
    {"greyalpha8-interlaced.png", "greyalpha8-interlaced.pam", FixtureCase::ColourWithAlpha, 0},
    {"greyalpha16-interlaced.png", "greyalpha16-interlaced.pam", FixtureCase::ColourWithAlpha, 0},
    {"palette1.png", "palette1.pam", FixtureCase::Palette, 0},
    {"palette2.png", "palette2.pam", FixtureCase::Palette, 0},
    {"palette4.png", "palette4.pam", FixtureCase::Palette, 0},
    {"palette8.png", "palette8.pam", FixtureCase::Palette, 0},
    {"palette1-interlaced.png", "palette1-interlaced.pam", FixtureCase::Palette, 0},
    {"palette2-interlaced.png", "palette2-interlaced.pam", FixtureCase::Palette, 0},
    {"palette4-interlaced.png", "palette4-interlaced.pam", FixtureCase::Palette, 0},
    {"palette8-interlaced.png", "palette8-interlaced.pam", FixtureCase::Palette, 0},
    {"palette1-trns.png", "palette1-trns.pam", FixtureCase::ColourWithAlpha, 0},
    {"palette2-trns.png", "palette2-trns.pam", FixtureCase::ColourWithAlpha, 0},
    {"palette4-trns.png", "palette4-trns.pam", FixtureCase::ColourWithAlpha, 0},
    {"palette8-trns.png", "palette8-trns.pam", FixtureCase::ColourWithAlpha, 0},
    // JPEG: baseline, progressive, grey, CMYK (Adobe, inverted) and EXIF orientations.
    {"cjpeg-baseline.jpg", "quadrants.pam", FixtureCase::Colour, 12},
    {"pillow-baseline.jpg", "quadrants.pam", FixtureCase::Colour, 12},
    {"cjpeg-progressive.jpg", "quadrants.pam", FixtureCase::Colour, 12},
    {"cjpeg-grey.jpg", "quadrants-grey.pam", FixtureCase::Colour, 12},
    {"magick-cmyk.jpg", "quadrants.pam", FixtureCase::Colour, 24},
    {"pillow-cmyk.jpg", "quadrants.pam", FixtureCase::Colour, 24},
    {"exif-orientation2.jpg", "quadrants.pam", FixtureCase::Colour, 12},
    {"exif-orientation3.jpg", "quadrants.pam", FixtureCase::Colour, 12},
    {"exif-orientation5.jpg", "quadrants.pam", FixtureCase::Colour, 12},
    {"exif-orientation6.jpg", "quadrants.pam", FixtureCase::Colour, 12},
    {"exif-orientation7.jpg", "quadrants.pam", FixtureCase::Colour, 12},
    {"exif-orientation8.jpg", "quadrants.pam", FixtureCase::Colour, 12},
    // HEIF and AVIF (heif-enc; x265 and aom) against heif-convert, and WebP (cwebp, img2webp)
    // against dwebp: from make_heif_webp_fixtures.py. All the same to the level: the 10 and
    // 12-bit pictures too (heif-convert's 16-bit output scaled to 8 bits), the rotated and
    // mirrored ones, and the first frame of the animation.
    {"heic-8bit.heic", "heic-8bit.pam", FixtureCase::Colour, 0, true},
    {"heic-10bit.heic", "heic-10bit.pam", FixtureCase::Colour, 0, true},
    {"heic-12bit.heic", "heic-12bit.pam", FixtureCase::Colour, 0, true},
    {"heic-alpha.heic", "heic-alpha.pam", FixtureCase::ColourWithAlpha, 0, true},
    {"heic-grey.heic", "heic-grey.pam", FixtureCase::Colour, 0, true},
    {"heic-icc.heic", "heic-icc.pam", FixtureCase::Colour, 1, true, true},
    {"heic-irot1.heic", "heic-irot1.pam", FixtureCase::Colour, 0, true},
    {"heic-imir-irot2.heic", "heic-imir-irot2.pam", FixtureCase::Colour, 0, true},
    {"avif-8bit.avif", "avif-8bit.pam", FixtureCase::Colour, 0, true},
    {"avif-alpha.avif", "avif-alpha.pam", FixtureCase::ColourWithAlpha, 0, true},
    {"avif-grey.avif", "avif-grey.pam", FixtureCase::Colour, 0, true},
    // An image sequence (brand avis, a track of samples): its first frame, the same coded
    // picture as avif-8bit.avif's.
    {"avif-sequence.avif", "avif-8bit.pam", FixtureCase::Colour, 0, true},
    {"webp-lossy.webp", "webp-lossy.pam", FixtureCase::Colour, 0, true},
    {"webp-lossless.webp", "webp-lossless.pam", FixtureCase::Colour, 0, true},
    {"webp-alpha.webp", "webp-alpha.pam", FixtureCase::ColourWithAlpha, 0, true},
    {"webp-grey.webp", "webp-grey.pam", FixtureCase::Colour, 0, true},
    {"webp-icc.webp", "webp-icc.pam", FixtureCase::Colour, 1, true, true},
    {"webp-animated.webp", "webp-animated.pam", FixtureCase::ColourWithAlpha, 0, true},
    // GIF: the first frame on the logical screen, the screen around it and the transparent
    // index transparent.
    {"pillow-palette.gif", "pillow-palette-gif.pam", FixtureCase::Colour, 0, true},
    {"pillow-transparent.gif", "pillow-transparent-gif.pam", FixtureCase::ColourWithAlpha, 0, true},
    {"pillow-animated.gif", "pillow-animated-gif.pam", FixtureCase::Colour, 0, true},
    {"magick-offset-interlaced.gif", "magick-offset-interlaced-gif.pam", FixtureCase::ColourWithAlpha, 0, true},
    // TIFF: RGB, alpha (unassociated, associated), grey, palette, 16 bits, tiles, LZW, Deflate.
    {"pillow-rgb.tif", "pillow-rgb-tif.pam", FixtureCase::Colour, 0, true},
    {"pillow-rgb-lzw.tif", "pillow-rgb-lzw-tif.pam", FixtureCase::Colour, 0, true},
    {"pillow-rgba-deflate.tif", "pillow-rgba-deflate-tif.pam", FixtureCase::ColourWithAlpha, 1, true},
    {"magick-rgba-associated.tif", "magick-rgba-associated-tif.pam", FixtureCase::ColourWithAlpha, 2, true},
    {"pillow-grey.tif", "pillow-grey-tif.pam", FixtureCase::Colour, 0, true},
    {"pillow-palette.tif", "pillow-palette-tif.pam", FixtureCase::Colour, 0, true},
    {"magick-rgb16.tif", "magick-rgb16-tif.pam", FixtureCase::Colour, 1, true},
    {"magick-grey16.tif", "magick-grey16-tif.pam", FixtureCase::Colour, 1, true},
    {"tiffcp-tiled-lzw.tif", "tiffcp-tiled-lzw-tif.pam", FixtureCase::Colour, 0, true},
    {"magick-bottom-left.tif", "magick-bottom-left-tif.pam", FixtureCase::Colour, 0, true},
    // From the "reference" group, against libvips: orientations 5 to 8 (the sides swapped, as
    // EXIF's), BigTIFF, a GIF whose LZW code size is 11; against lcms2: CIE L*a*b* (transicc
    // through its D50 Lab profile), CMYK TIFF and JPEG with a CMYK profile (tificc).
    {"tiffset-orientation5.tif", "tiffset-orientation5-tif.pam", FixtureCase::Colour, 0, true},
    {"tiffset-orientation6.tif", "tiffset-orientation6-tif.pam", FixtureCase::Colour, 0, true},
    {"tiffset-orientation7.tif", "tiffset-orientation7-tif.pam", FixtureCase::Colour, 0, true},
    {"tiffset-orientation8.tif", "tiffset-orientation8-tif.pam", FixtureCase::Colour, 0, true},
    {"tiffcp-bigtiff.tif", "tiffcp-bigtiff-tif.pam", FixtureCase::Colour, 0, true},
    {"lzw11.gif", "lzw11-gif.pam", FixtureCase::Colour, 0, true},
    // (Colours at the edge of sRGB's gamut differ by up to 19: lcms2's table for 8-bit input
    // against transicc's exact arithmetic.)
    {"magick-lab.tif", "magick-lab-tif.pam", FixtureCase::Colour, 20, true, true},
    {"pillow-lab.tif", "pillow-lab-tif.pam", FixtureCase::Colour, 20, true, true},
    {"pillow-cmyk-profile.tif", "pillow-cmyk-profile-tif.pam", FixtureCase::Colour, 2, true, true},
    {"pillow-cmyk-profile.jpg", "pillow-cmyk-profile-jpg.pam", FixtureCase::Colour, 2, true, true},
    // Embedded profiles (Display P3, Adobe RGB) turned into sRGB.
    {"pillow-p3.tif", "pillow-p3-tif.pam", FixtureCase::Colour, 2, true, true},
    {"pillow-p3.jpg", "pillow-p3-jpg.pam", FixtureCase::Colour, 2, true, true},
    {"pillow-adobergb.png", "pillow-adobergb-png.pam", FixtureCase::ColourWithAlpha, 2, true, true},
};

// Holds no state; it only hands a row of the table to the test.
class Fixture : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(Fixture, LoadsWithTheExpectedPixels) {
    const FixtureCase& c = GetParam();
    const std::string extension = fs::path(c.file).extension().string().substr(1);
    if (!import::IsLoadableExtension(extension)) GTEST_SKIP() << "this build does not load ." << extension;
#ifndef QV_HAVE_LCMS2
    if (c.converted) GTEST_SKIP() << "this build does not convert colour profiles";
#endif
    const Pam expected = ReadPam(Fixtures() / c.expected);
    ASSERT_GT(expected.width, 0);
    const import::Picture p = DecodePictureFile((Fixtures() / c.file).string(), import::FitMode::None);
    ASSERT_EQ(p.width, expected.width);
    ASSERT_EQ(p.height, expected.height);
    EXPECT_EQ(p.IsPalette(), c.form == FixtureCase::Palette);
    EXPECT_EQ(!p.alpha.empty(), c.form == FixtureCase::ColourWithAlpha);
    int mismatches = 0;
    int most = 0;
    double sum = 0;
    for (int32_t y = 0; y < p.height; ++y) {
        for (int32_t x = 0; x < p.width; ++x) {
            // Lossy pictures are compared away from the edges between their quadrants.
            if (c.tolerance > 0 && !c.decodedReference && (std::abs(2 * x + 1 - p.width) < 8 || std::abs(2 * y + 1 - p.height) < 8)) continue;
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x);
            const uint8_t* e = &expected.rgba[4 * i];
            const uint8_t alpha = p.alpha.empty() ? 255 : p.alpha[i];
            const import::Rgb got = p.ColourAt(i);
            bool same = alpha == e[3];
            // The colour of a pixel that flattening turns into the key does not matter.
            if (e[3] >= 128) {
                for (const int d : {got.red - e[0], got.green - e[1], got.blue - e[2]}) {
                    most = std::max(most, std::abs(d));
                    sum += std::abs(d);
                }
                same = same && std::abs(got.red - e[0]) <= c.tolerance && std::abs(got.green - e[1]) <= c.tolerance &&
                       std::abs(got.blue - e[2]) <= c.tolerance;
            }
            if (!same && ++mismatches <= 3) {
                ADD_FAILURE() << "at " << x << "," << y << ": " << int(got.red) << " " << int(got.green) << " "
                              << int(got.blue) << " alpha " << int(alpha) << " instead of " << int(e[0]) << " "
                              << int(e[1]) << " " << int(e[2]) << " alpha " << int(e[3]);
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    // The difference from the other decoder, for the record.
    if (c.decodedReference)
        std::printf("fixture: %-28s max %d mean %.3f\n", c.file, most, sum / (3.0 * p.width * p.height));
}

INSTANTIATE_TEST_SUITE_P(Producers, Fixture, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FixtureCase>& param) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so grey1-trns.png becomes grey1_trns_png. Names must also be
                             // unique, so two files that differ only in punctuation cannot both be
                             // in the table.
                             std::string name = param.param.file;
                             // The cast to unsigned char matters because isalnum is undefined for
                             // negative values, which a plain char can hold.
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// The readers that fit as they decode (GIF by rows of the screen, TIFF by strips or rows of
// tiles, bottom row first when so stored) give what fitting the whole picture gives.
TEST(Fixtures, FittedWhileReadIsTheWholePictureFitted) {
    for (const char* file : {"magick-offset-interlaced.gif", "pillow-animated.gif", "tiffcp-tiled-lzw.tif",
                             "magick-bottom-left.tif", "pillow-rgba-deflate.tif", "tiffset-orientation5.tif",
                             "tiffset-orientation6.tif", "tiffset-orientation7.tif", "tiffset-orientation8.tif",
                             "magick-lab.tif", "pillow-cmyk-profile.tif", "lzw11.gif"}) {
        SCOPED_TRACE(file);
        std::ifstream in(Fixtures() / file, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const import::PictureFormat* format = import::SniffPicture(bytes.data(), bytes.size());
        ASSERT_NE(format, nullptr);
        if (!format->loads) continue;  // a build without the reader
        for (const import::FitMode mode : {import::FitMode::Cover, import::FitMode::Contain}) {
            const import::FitRequest fit{mode, 5, 3};
            const import::Picture streamed = format->decode(bytes.data(), bytes.size(), fit);
            const import::Picture whole = import::Fit(format->decode(bytes.data(), bytes.size(), {}), fit);
            EXPECT_EQ(streamed.width, whole.width);
            EXPECT_EQ(streamed.height, whole.height);
            EXPECT_EQ(streamed.pixels, whole.pixels);
            EXPECT_EQ(streamed.alpha, whole.alpha);
        }
    }
}

// Every fixture file is in the table, and every table row has its files.
TEST(Fixtures, TableCoversTheFolder) {
    std::vector<std::string> listed;
    // First direction, from the table to the folder: the expected files are looked up here, while
    // the picture files themselves are opened by the pixel test.
    for (const FixtureCase& c : kCases) {
        listed.push_back(c.file);
        EXPECT_TRUE(fs::exists(Fixtures() / c.expected)) << c.expected;
    }
    // Second direction, from the folder to the table: a picture added without a row would
    // otherwise never be tested, and nothing would say so.
    for (const auto& entry : fs::directory_iterator(Fixtures())) {
        const std::string ext = entry.path().extension().string();
        // The expected pixels and the generating script are not pictures to load. Any other entry
        // needs a row, so a new kind of helper file in this folder has to be excluded here.
        if (ext == ".pam" || ext == ".py") continue;
        EXPECT_NE(std::find(listed.begin(), listed.end(), entry.path().filename().string()), listed.end())
            << entry.path().filename() << " is not in the table";
    }
}

}  // namespace
}  // namespace qv
