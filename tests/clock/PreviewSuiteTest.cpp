// The preview shows every part exactly as the clock file stores it: over the public BMP suite
// beside the project, and for a picture whose pixel data ends part-way through a row.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/Exceptions.h"
#include "tests/clock/PreviewMatchesPng.h"
#include "tests/support/TestBmp.h"
#include "tests/support/TestDesign.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

TEST(PreviewShowsPng, ShortLastRowReadsAsTheFileStoresIt) {
    // 4 x 2 at 24 bits: rows of 12 bytes, but only 18 bytes of pixels. The bottom row is whole,
    // the top row is cut after two pixels.
    std::vector<uint8_t> file = test::MakeBmp(4, 2, 24, [](int32_t x, int32_t y) {
        return RGB(static_cast<uint8_t>(40 * x + 10), static_cast<uint8_t>(100 + y), 200);
    });
    const size_t offBits = 54;
    file.resize(offBits + 18);
    file[2] = static_cast<uint8_t>(file.size());  // bfSize
    file[34] = 18;                                 // biSizeImage
    ClockDesign design;
    TMemoryStream stream;
    stream.WriteBuffer(file.data(), static_cast<int64_t>(file.size()));
    stream.SetPosition(0);
    static_cast<TNkDIB&>(test::Into(design, Background)).LoadFromStream(stream);
    ASSERT_EQ(design.Picture(Background).GetHeight(), 2);
    test::ExpectPreviewShowsPng(design);
    // The row the block does not hold whole reads as black, as in the viewer and GetPixels.
    EXPECT_EQ(design.Picture(Background).GetPixels(0, 0), 0u);
}

TEST(PreviewShowsPng, EveryPictureOfThePublicSuite) {
    const fs::path suite = fs::path(QV_SHARED_DIR) / "peer" / "bmpsuite";
    if (!fs::is_directory(suite / "g")) GTEST_SKIP() << "BMP suite not found at " << suite;
    std::vector<fs::path> files;
    for (const char* folder : {"g", "q", "b", "x"}) {
        if (!fs::is_directory(suite / folder)) continue;
        for (const auto& entry : fs::directory_iterator(suite / folder))
            if (entry.path().extension() == ".bmp") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    int compared = 0;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        ClockDesign design;
        try {
            design.LoadPart(Background, file.string());
            (void)EncodePartAsPng(design, Background);
        } catch (const Exception&) {
            continue;  // refused, or a picture whose pixels cannot be read
        }
        test::ExpectPreviewShowsPng(design, 4096);
        ++compared;
    }
    EXPECT_GT(compared, 50);
}

}  // namespace
}  // namespace qv
