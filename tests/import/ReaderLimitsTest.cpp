// The readers' limits and the JPEG decoder's scaling: pictures that declare more pixels than
// are read, or more than their data can hold, are refused before their rows are allocated;
// a JPEG fitted to the screen is decoded at the smallest DCT scale still twice the fitted size.
#include <gtest/gtest.h>

#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "import/Fit.h"
#include "import/JpegReader.h"
#include "import/PngReader.h"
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

TEST(ReaderLimits, DeclaredSizesBeyondTheLimitOrTheDataAreRefusedAtOnce) {
    const std::vector<uint8_t> png = test::EncodePng(8, 8, [](int32_t, int32_t) { return 0xFF000000u; }, false);
    const std::vector<uint8_t> jpeg = Jpeg(16, 16, false);
    const std::vector<uint8_t> progressive = Jpeg(16, 16, true);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool isPng;
        std::string message;
    } cases[] = {
        {"png 100000 x 100000", test::WithPngSize(png, 100000, 100000), true,
         "the picture is too large (100000 x 100000 pixels, at most 268435456)"},
        {"png 16000 x 16000", test::WithPngSize(png, 16000, 16000), true,
         "the file is too short for a picture of 16000 x 16000 pixels"},
        {"jpeg 60000 x 60000", WithJpegSize(jpeg, 60000, 60000), false,
         "the picture is too large (60000 x 60000 pixels, at most 268435456)"},
        {"jpeg 16000 x 16000", WithJpegSize(jpeg, 16000, 16000), false,
         "the file is too short for a picture of 16000 x 16000 pixels"},
        {"progressive jpeg 20000 x 20000", WithJpegSize(progressive, 20000, 20000), false,
         "the picture is too large (20000 x 20000 pixels, at most 268435456)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.bytes.size(), 1000u);
        const auto start = std::chrono::steady_clock::now();
        try {
            if (c.isPng) (void)ReadPng(c.bytes.data(), c.bytes.size());
            else (void)ReadJpeg(c.bytes.data(), c.bytes.size());
            ADD_FAILURE() << "read";
        } catch (const EPictureError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.5);
    }
}

TEST(ReaderLimits, JpegIsDecodedAtTheSmallestScaleStillTwiceTheFittedSize) {
    const std::vector<uint8_t> jpeg = Jpeg(1920, 2560, false);
    struct Case { FitMode mode; int32_t width, height; } cases[] = {
        {FitMode::None, 1920, 2560},
        // cover: fitted 240 x 320; 2/8 gives 480 x 640, exactly twice.
        {FitMode::Cover, 480, 640},
        {FitMode::Contain, 480, 640},
    };
    for (const Case& c : cases) {
        const Picture p = ReadJpeg(jpeg.data(), jpeg.size(), FitRequest{c.mode, 240, 320});
        EXPECT_EQ(p.width, c.width);
        EXPECT_EQ(p.height, c.height);
    }
    // A wide picture: contain fits 240 x 60, so 2/8 (240 x 60) is not enough but 4/8 is.
    const std::vector<uint8_t> wide = Jpeg(960, 240, false);
    const Picture p = ReadJpeg(wide.data(), wide.size(), FitRequest{FitMode::Contain, 240, 320});
    EXPECT_EQ(p.width, 480);
    EXPECT_EQ(p.height, 120);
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

}  // namespace
}  // namespace qv::import
