// The conversion of pictures with an embedded profile into sRGB, checked against the sRGB
// transfer function worked out here (not lcms2's): linear-light profiles make the expected
// values plain arithmetic. Profiles lcms2 cannot read or of other colour spaces change nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "import/ColourProfile.h"
#include "import/PictureFormats.h"
#include "platform/Streams.h"
#include "tests/support/PngEncode.h"

#ifdef QV_HAVE_LCMS2
#include <lcms2.h>
#endif

namespace qv::import {
namespace {

using Bytes = std::vector<uint8_t>;

#ifdef QV_HAVE_LCMS2

// The sRGB encoding of a linear value 0..255.
int SrgbOfLinear(int v) {
    const double l = v / 255.0;
    const double e = l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
    return static_cast<int>(std::lround(e * 255));
}

Bytes Saved(cmsHPROFILE profile) {
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    Bytes bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// RGB of sRGB's primaries and white, or grey, with linear curves.
Bytes LinearRgbProfile() {
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, 6504);
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    cmsToneCurve* curves[3] = {linear, linear, linear};
    Bytes bytes = Saved(cmsCreateRGBProfile(&white, &primaries, curves));
    cmsFreeToneCurve(linear);
    return bytes;
}
Bytes LinearGreyProfile() {
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    Bytes bytes = Saved(cmsCreateGrayProfile(cmsD50_xyY(), linear));
    cmsFreeToneCurve(linear);
    return bytes;
}

Picture Colour(Bytes rgb, Bytes profile) {
    Picture p;
    p.width = static_cast<int32_t>(rgb.size() / 3);
    p.height = 1;
    p.pixels = std::move(rgb);
    p.alpha.assign(static_cast<size_t>(p.width), 77);
    p.iccProfile = std::move(profile);
    return p;
}

TEST(ColourProfile, PixelsBecomeSrgbOrStayWhenTheProfileCannotBeUsed) {
    const int a = SrgbOfLinear(128), b = SrgbOfLinear(64), c = SrgbOfLinear(200);
    Bytes cmyk = LinearRgbProfile();
    std::copy_n("CMYK", 4, cmyk.begin() + 16);  // the colour space field
    Bytes cut = LinearRgbProfile();
    cut.resize(cut.size() / 2);
    struct Case {
        const char* name;
        Picture picture;
        Bytes expected;
    } cases[] = {
        {"linear RGB", Colour({128, 64, 0, 200, 200, 200}, LinearRgbProfile()),
         {static_cast<uint8_t>(a), static_cast<uint8_t>(b), 0, static_cast<uint8_t>(c), static_cast<uint8_t>(c),
          static_cast<uint8_t>(c)}},
        {"linear grey on a grey picture", Colour({128, 128, 128}, LinearGreyProfile()),
         {static_cast<uint8_t>(a), static_cast<uint8_t>(a), static_cast<uint8_t>(a)}},
        {"linear grey on a colour picture: ignored", Colour({128, 64, 0}, LinearGreyProfile()), {128, 64, 0}},
        {"CMYK: ignored", Colour({128, 64, 0}, cmyk), {128, 64, 0}},
        {"cut short: ignored", Colour({128, 64, 0}, cut), {128, 64, 0}},
        {"not a profile: ignored", Colour({128, 64, 0}, Bytes(200, 0x55)), {128, 64, 0}},
        {"no profile: sRGB", Colour({128, 64, 0}, {}), {128, 64, 0}},
    };
    for (Case& t : cases) {
        SCOPED_TRACE(t.name);
        ConvertToSrgb(t.picture);
        ASSERT_EQ(t.picture.pixels.size(), t.expected.size());
        for (size_t i = 0; i < t.expected.size(); ++i) EXPECT_NEAR(t.picture.pixels[i], t.expected[i], 1) << i;
        EXPECT_TRUE(t.picture.iccProfile.empty());
        EXPECT_EQ(t.picture.alpha, Bytes(t.picture.alpha.size(), 77));
    }
    // A palette picture: its colour table is converted, its indices kept.
    Picture palette;
    palette.width = 2;
    palette.height = 1;
    palette.palette = {Rgb{128, 64, 0}, Rgb{0, 0, 0}};
    palette.pixels = {1, 0};
    palette.iccProfile = LinearRgbProfile();
    ConvertToSrgb(palette);
    EXPECT_NEAR(palette.palette[0].red, a, 1);
    EXPECT_NEAR(palette.palette[0].green, b, 1);
    EXPECT_EQ(palette.pixels, (Bytes{1, 0}));
}

#endif

// sRGB, gAMA and cHRM chunks without iCCP leave the samples as they are, through the loading path.
TEST(ColourProfile, PngColourChunksWithoutAProfileChangeNothing) {
    test::RawPng raw;
    raw.width = 2;
    raw.rows = {{10, 128, 250, 1, 2, 3}};
    raw.colourChunks = true;
    const Bytes png = test::EncodeRawPng(raw);
    TReadOnlyMemoryStream stream(png.data(), static_cast<int64_t>(png.size()));
    const Picture p = DecodeStream(SniffLoadable(stream), stream, {});
    EXPECT_EQ(p.pixels, (Bytes{10, 128, 250, 1, 2, 3}));
}

}  // namespace
}  // namespace qv::import
