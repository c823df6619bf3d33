// Hand-made hostile part pictures through the whole path a part takes: the reader, the pixel
// reader, drawing, the layout preview and the PNG encoding of an export. Each file either
// loads or is refused with one of the reader's messages, never holds a pixel block beyond a
// small multiple of the file's size, and no later step fails other than with a stated message.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "clock/ClockFile.h"
#include "clock/Preview.h"
#include "platform/Budgets.h"
#include "platform/Exceptions.h"
#include "tests/clock/PreviewMatchesPng.h"
#include "tests/support/TestBmp.h"
#include "tests/support/TestDesign.h"

namespace qv {
namespace {

using test::Bmp;

constexpr const char* kLoads = "";
// Read from a default-built exception, so the expected text follows the class's own wording, while
// the messages written out below fail the test if the reader's text changes.
const std::string kReadError = EReadError().Message();
// Over the pixels of a picture used as it is: refused from the header.
std::string TooLarge(int64_t width, int64_t height) {
    // Built from the same kind of failure data as the reader's refusal, so size and limit have to
    // match as well as the wording. Sizes are passed as positive numbers, also for top-down
    // pictures.
    return Summary(PictureTooLargeFailure(width, height, budget::kMaxPartPixels));
}
constexpr const char* kWidthHeight = "TNkInternalDIB.LoadFromStream: Invalid Width or Height";
constexpr const char* kOffBitsSmall = "TNkInternalDIB.LoadFromFile: bfOffBits is too small";
constexpr const char* kNoMapping = "GetMemory: Cannot Make File Mapping Object";
constexpr const char* kMasks = "TNkInternalDIB.LoadFromStream: Invalid Masks";

// The name also becomes the test's name, with everything but letters and digits turned into '_',
// so two names must still differ after that.
struct HostileCase {
    std::string name;
    std::vector<uint8_t> file;
    std::string expected;  // the reader's message, or kLoads
};

// Changes nothing; it only marks the bytes at the call as run-length data.
std::vector<uint8_t> Rle(std::vector<uint8_t> data) { return data; }

// Each case copies a small picture and breaks a few fields; whatever it doesn't set keeps the
// value from Bmp or from the case it was copied from.
std::vector<HostileCase> Cases() {
    std::vector<HostileCase> c;
    auto add = [&](const std::string& name, const Bmp& bmp, const std::string& expected) {
        c.push_back({name, bmp.Build(), expected});
    };
    // The base is 1 x 1 at 24 bits. Its row needs 4 bytes with padding, so the 16 given here are
    // more than enough and a refusal comes from the changed field.
    Bmp b;
    b.pixels = std::vector<uint8_t>(16, 0x7F);

    Bmp wide = b; wide.width = 0x7FFFFFFF;
    add("width 2^31-1, rows missing", wide, TooLarge(0x7FFFFFFF, 1));
    Bmp tall = b; tall.height = 0x7FFFFFFF;
    add("height 2^31-1, rows missing", tall, TooLarge(1, 0x7FFFFFFF));
    // A negative height means rows stored top first. This one can still be negated, so it is
    // refused for its size, with the height reported as positive.
    Bmp tallTop = b; tallTop.height = -0x7FFFFFFF;
    add("height -(2^31-1) top-down", tallTop, TooLarge(1, 0x7FFFFFFF));
    Bmp neg = b; neg.width = INT32_MIN;
    add("width -2^31", neg, kWidthHeight);
    // -2^31 has no positive counterpart in 32 bits, so it is refused as an invalid height and not
    // as too large.
    Bmp minH = b; minH.height = INT32_MIN;
    add("height -2^31", minH, kWidthHeight);

    Bmp bigSize = b; bigSize.bfSize = 0x7FFFFFFF;
    add("bfSize 2^31-1: block the file cannot hold", bigSize, kReadError);
    Bmp wrapSize = b; wrapSize.bfSize = 0xFFFFFFFF;
    add("bfSize 2^32-1: block size wraps negative", wrapSize, kNoMapping);
    Bmp bigOff = b; bigOff.bfOffBits = 0xFFFFFFF0;
    add("bfOffBits near 2^32: skip past the end", bigOff, kReadError);
    // The two fields differ by only 255, so a block size taken from their difference looks
    // harmless; the offset itself still lies far past the end of the file.
    Bmp bigBoth = b; bigBoth.bfOffBits = 0xFFFFFF00; bigBoth.bfSize = 0xFFFFFFFF;
    add("bfOffBits and bfSize near 2^32", bigBoth, kReadError);

    Bmp clrShort = b; clrShort.bitCount = 8; clrShort.clrUsed = 0xFFFFFFFF;
    add("biClrUsed 2^32-1, file ends in the colour table", clrShort, kReadError);
    Bmp clr = clrShort; clr.colors = test::GreyTable(256);
    add("biClrUsed 2^32-1", clr, kOffBitsSmall);
    // 2^32-1 entries of 4 bytes take almost 16 GiB, so even the largest offset the field can hold
    // falls before the end of the table.
    Bmp clrFit = clr; clrFit.bfOffBits = 0xFFFFFFFF;
    add("biClrUsed 2^32-1, bfOffBits 2^32-1", clrFit, kOffBitsSmall);

    // RLE8: a run past the row, a delta past the picture, runs past the block.
    Bmp rle; rle.width = 4; rle.height = 3; rle.bitCount = 8; rle.compression = 1;
    rle.colors = test::GreyTable(4); rle.clrUsed = 4;
    // Bad runs are no reason to refuse: the file must load, and the later steps then work on
    // whatever picture came out.
    rle.pixels = Rle({200, 1, 0, 0, 0, 2, 100, 100, 9, 2, 0, 3, 1, 2, 3, 0});
    add("RLE8 runs and deltas past row and picture", rle, kLoads);
    Bmp rleCut = rle; rleCut.pixels = Rle({0, 200, 1, 2});
    add("RLE8 absolute run past the block", rleCut, kLoads);
    Bmp rle4; rle4.width = 5; rle4.height = 2; rle4.bitCount = 4; rle4.compression = 2;
    rle4.colors = test::GreyTable(16);
    rle4.pixels = Rle({255, 0x12, 0, 2, 255, 255, 0, 9, 0x34, 0x56});
    add("RLE4 runs and deltas past row, picture and block", rle4, kLoads);

    // Bit fields belong to 16 and 32 bits. The odd pairing is still expected to load, which leaves
    // the later steps to cope with it.
    Bmp bf8; bf8.bitCount = 8; bf8.compression = 3; bf8.clrUsed = 1;
    bf8.masks = {0xFF, 0xFF00, 0xFF0000}; bf8.colors = {0}; bf8.pixels = {1, 0, 0, 0};
    add("bit fields with 8 bits", bf8, kLoads);
    Bmp jpeg = b; jpeg.compression = 4;
    add("24 bits with the JPEG code", jpeg, kLoads);
    Bmp png8 = b; png8.bitCount = 8; png8.compression = 5; png8.colors = test::GreyTable(256);
    add("8 bits with the PNG code", png8, kLoads);

    Bmp bf16; bf16.bitCount = 16; bf16.compression = 3; bf16.width = 2; bf16.height = 2;
    bf16.pixels = std::vector<uint8_t>(16, 0xFF);
    add("16-bit bit fields, masks missing (pixels read as masks)", bf16, kOffBitsSmall);
    Bmp bf16Short = bf16; bf16Short.masks = {0xF800}; bf16Short.pixels = {};
    add("16-bit bit fields, file ends in the masks", bf16Short, kReadError);
    Bmp c32; c32.bitCount = 32; c32.compression = 4; c32.width = 2; c32.pixels = std::vector<uint8_t>(8, 1);
    add("32 bits, other compression, no colour table", c32, kMasks);

    Bmp core0; core0.headerSize = 12; core0.width = 0; core0.pixels = {0, 0, 0, 0};
    add("core header, width 0", core0, kWidthHeight);

    // 1.6 thousand million pixels of 2 bytes make 3.2 thousand million bytes, more than a signed
    // 32-bit size can hold.
    Bmp huge16; huge16.bitCount = 16; huge16.width = 40000; huge16.height = 40000;
    huge16.pixels = std::vector<uint8_t>(64, 0x55);
    add("16 bits, 40000 x 40000 in a small file", huge16, TooLarge(40000, 40000));
    // The pixel count, just under 2^62, fits in 64 bits, but at 4 bytes each the byte count comes
    // to nearly 2^64 and would overflow a signed 64-bit size.
    Bmp huge32 = huge16; huge32.bitCount = 32; huge32.width = 0x7FFFFFFF; huge32.height = -0x7FFFFFFF;
    add("32 bits, 2^31-1 square in a small file", huge32, TooLarge(0x7FFFFFFF, 0x7FFFFFFF));
    return c;
}

class HostileInput : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileInput, RefusedOrSoundAndEveryLaterStepCopes) {
    const HostileCase& c = GetParam();
    ClockDesign design;
    std::string message;
    try {
        test::LoadBmp(test::Into(design, Background), c.file);
    } catch (const Exception& e) {
        message = e.Message();
    }
    const std::unique_ptr<TNkDIB> shared = SharedPicture(design.Picture(Background));
    TNkDIB& dib = *shared;
    // Stops here on a wrong outcome, since the checks below depend on whether the file was loaded
    // or refused.
    ASSERT_EQ(message, c.expected);
    if (!message.empty()) {
        EXPECT_EQ(dib.GetWidth(), 1);  // a refused file leaves the picture as it was
        return;
    }
    // Ties memory to the bytes really present and not to the header's claims: a file of 70 bytes
    // may hold a block of at most 204.
    EXPECT_LE(dib.BitsSize(), 2 * static_cast<int64_t>(c.file.size()) + 64);

    // Later steps: success, or one of the messages the pixel reader and conversion state.
    const std::set<std::string> allowed = {
        "TNkDIB.GetPixels: Bad DIB Type",
        "TNkInternalDIB.GetPixelFormat: Invalid DIB(1Bit)",
        "TNkInternalDIB.GetPixelFormat: Invalid DIB(4Bit)",
        "TNkInternalDIB.GetPixelFormat: Invalid DIB(8Bit)",
        "TNkInternalDIB.GetPixelFormat: Invalid DIB(24Bit)",
        EOutOfMemory().Message(),
    };
    // A failure with a listed message counts as coping, and the test goes on to the next step.
    // Exceptions of other types are not caught here and fail the test.
    auto expectAllowed = [&](const char* step, auto&& f) {
        try {
            f();
        } catch (const Exception& e) {
            EXPECT_TRUE(allowed.count(e.Message())) << step << ": " << e.Message();
        }
    };
    // Opposite corners, so that both ends of the pixel block are reached.
    expectAllowed("pixels", [&] {
        (void)dib.GetPixels(0, 0);
        (void)dib.GetPixels(dib.GetWidth() - 1, dib.GetHeight() - 1);
    });
    expectAllowed("draw", [&] {
        TBitmap viewer;
        viewer.SetSize(297, 193);
        viewer.Canvas().Draw(0, 0, dib);
    });
    expectAllowed("preview", [&] {
        TBitmap swatch, preview;
        swatch.SetSize(kSwatchSize, kSwatchSize);
        preview.SetSize(kScreenWidth, kScreenHeight);
        UpdatePreview(design, swatch, preview);
    });
    // Encoding is tried up to 2^22 pixels, which bounds the work for one case. The width is
    // widened first so that the product can't overflow 32 bits.
    if (int64_t{dib.GetWidth()} * dib.GetHeight() <= (int64_t{1} << 22)) {
        bool encoded = false;
        expectAllowed("encode", [&] {
            (void)EncodePartAsPng(design, Background);
            // Reached only when encoding did not throw; a picture refused with an allowed message
            // has no PNG to compare.
            encoded = true;
        });
        // What the preview shows of a picture that encodes is what its PNG holds.
        if (encoded) test::ExpectPreviewShowsPng(design);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, HostileInput, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<HostileCase>& p) {
                             std::string n;
                             // Test names may hold only letters, digits and '_'. The cast is
                             // needed because isalnum is undefined for negative char values.
                             for (char ch : p.param.name) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return n;
                         });

}  // namespace
}  // namespace qv
