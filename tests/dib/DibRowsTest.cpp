// Reading a BMP row by row (for a picture that is fitted) against reading it whole: the same
// colours and alpha for every kind of file, the same refusals, and the budgets of a picture used
// as it is and of one that is fitted, checked from the header before anything is allocated.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "dib/NkDIB.h"
#include "platform/Budgets.h"
#include "platform/Exceptions.h"
#include "platform/Graphics.h"
#include "tests/support/TestBmp.h"

namespace qv {
namespace {

using test::Bmp;
using test::GreyTable;
using test::PackRows;

// A picture as red, green, blue (and alpha) top row first, or the refusal's failure.
struct Pixels {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
    std::vector<uint8_t> alpha;
    std::optional<Failure> refusal;
    int32_t rowsGiven = 0;
};

// Whole: TNkDIB's picture assigned to a bitmap made 24-bit, as a part is converted.
Pixels Whole(const std::vector<uint8_t>& file) {
    Pixels p;
    try {
        TReadOnlyMemoryStream stream(file.data(), static_cast<int64_t>(file.size()));
        TNkDIB dib;
        dib.LoadFromStream(stream);
        TBitmap bitmap;
        bitmap.Assign(dib);
        bitmap.SetPixelFormat(TPixelFormat::pf24bit);
        p.width = bitmap.GetWidth();
        p.height = bitmap.GetHeight();
        for (int32_t y = 0; y < p.height; ++y) {
            const uint8_t* row = bitmap.ScanLine(y);
            for (int32_t x = 0; x < p.width; ++x) p.rgb.insert(p.rgb.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
        }
        p.alpha = dib.Alpha();
    } catch (const Exception& e) {
        p.refusal = e.Data();
    }
    return p;
}

// Larger pictures are read for their rows' count only.
constexpr int64_t kKeptPixels = int64_t{1} << 22;

// Row by row: the rows never given are black (transparent).
Pixels Rows(const std::vector<uint8_t>& file) {
    Pixels p;
    bool hasAlpha = false;
    std::vector<bool> given;
    try {
        TReadOnlyMemoryStream stream(file.data(), static_cast<int64_t>(file.size()));
        ReadBmpRows(stream, {[&](int32_t width, int32_t height, bool alpha) {
                                 p.width = width;
                                 p.height = height;
                                 hasAlpha = alpha;
                                 given.assign(static_cast<size_t>(height), false);
                                 if (int64_t{width} * height > kKeptPixels) return;  // rows only counted
                                 p.rgb.assign(static_cast<size_t>(width) * height * 3, 0);
                                 if (alpha) p.alpha.assign(static_cast<size_t>(width) * height, 0);
                             },
                             [&](int32_t y, const uint8_t* rgb, const uint8_t* alpha) {
                                 ASSERT_TRUE(y >= 0 && y < p.height);
                                 EXPECT_FALSE(given[static_cast<size_t>(y)]) << "row " << y << " given twice";
                                 given[static_cast<size_t>(y)] = true;
                                 ++p.rowsGiven;
                                 if (p.rgb.empty()) return;
                                 const auto w = static_cast<size_t>(p.width);
                                 std::copy(rgb, rgb + 3 * w, p.rgb.begin() + static_cast<ptrdiff_t>(3 * w * y));
                                 EXPECT_EQ(alpha != nullptr, hasAlpha);
                                 if (alpha != nullptr) std::copy(alpha, alpha + w, p.alpha.begin() + static_cast<ptrdiff_t>(w * y));
                             }});
    } catch (const Exception& e) {
        p.refusal = e.Data();
    }
    return p;
}

void ExpectSame(const std::vector<uint8_t>& file) {
    const Pixels whole = Whole(file);
    const Pixels rows = Rows(file);
    ASSERT_EQ(rows.refusal.has_value(), whole.refusal.has_value())
        << (whole.refusal ? Summary(*whole.refusal) : Summary(*rows.refusal));
    if (whole.refusal) {
        // A picture over the part budget may still be fitted; over the fitted one it is refused.
        Failure expected = *whole.refusal;
        if (expected.kind == FailureKind::PictureTooLarge) expected.limit = budget::kMaxFittedPixels;
        EXPECT_EQ(Summary(*rows.refusal), Summary(expected));
        return;
    }
    EXPECT_EQ(rows.width, whole.width);
    EXPECT_EQ(rows.height, whole.height);
    EXPECT_TRUE(rows.rgb == whole.rgb) << "colours differ";
    EXPECT_EQ(rows.alpha, whole.alpha);
}

// RLE data: runs as (count, value) pairs and escapes as written.
Bmp Rle(int bits, int32_t width, int32_t height, std::vector<uint8_t> data, std::vector<uint32_t> colors) {
    const auto count = static_cast<uint32_t>(colors.size());
    return Bmp{.width = width, .height = height, .bitCount = static_cast<uint16_t>(bits),
               .compression = static_cast<uint32_t>(bits == 8 ? 1 : 2), .clrUsed = count,
               .colors = std::move(colors), .pixels = std::move(data)};
}

struct Case {
    std::string name;
    std::vector<uint8_t> file;
};

std::vector<Case> Cases() {
    const auto ramp = [](int x, int y) { return static_cast<uint32_t>(x * 7 + y * 3); };
    const std::vector<uint32_t> red0 = {0x0000FF, 0x00FF00, 0xFF0000, 0x808080};  // index 0 not black
    std::vector<Case> cases;
    for (int bits : {1, 4, 8, 24}) {
        for (bool topDown : {false, true}) {
            Bmp b{.width = 13, .height = topDown ? -5 : 5, .bitCount = static_cast<uint16_t>(bits),
                  .pixels = PackRows(13, 5, bits, [&](int x, int y) {
                      return bits == 24 ? ramp(x, y) * 0x010305u : ramp(x, y) % (1u << bits);
                  }, topDown)};
            if (bits <= 8) b.colors = GreyTable(1 << bits);
            cases.push_back({std::to_string(bits) + (topDown ? " bits top-down" : " bits"), b.Build()});
        }
    }
    // Indices past a short colour table, whose entry 0 is not black; shared and transferred.
    for (bool topDown : {false, true}) {
        Bmp b{.width = 9, .height = topDown ? -3 : 3, .bitCount = 8, .clrUsed = 4, .colors = red0,
              .pixels = PackRows(9, 3, 8, [](int x, int y) { return static_cast<uint32_t>(x * 3 + y); }, topDown)};
        cases.push_back({topDown ? "8 bits past the table top-down" : "8 bits past the table", b.Build()});
    }
    // A block shorter than the rows: the rows it does not hold whole read as index 0.
    {
        Bmp b{.width = 6, .height = 4, .bitCount = 4, .clrUsed = 4, .colors = red0,
              .pixels = PackRows(6, 4, 4, [](int x, int) { return static_cast<uint32_t>(x % 4); })};
        b.pixels.resize(b.pixels.size() - 5);
        cases.push_back({"short block, index 0 red", b.Build()});
        b.colors = GreyTable(4);
        cases.push_back({"short block, index 0 black", b.Build()});
    }
    // RLE: runs, an absolute run (padded), end of line, a delta across rows and columns,
    // data past a row's end, end of bitmap; rows never reached.
    const std::vector<uint8_t> rle8 = {3, 1, 0, 3, 2, 3, 1, 0, 0, 0, 0, 2, 2, 1, 2, 9, 9, 2,
                                       0, 0, 4, 3, 0, 2, 0, 1, 1, 1, 0, 1};
    const std::vector<uint8_t> rle4 = {3, 0x12, 0, 5, 0x31, 0x23, 0x10, 0, 0, 0, 0, 2, 1, 1, 7, 0x32, 0, 1};
    for (bool black : {true, false}) {
        const std::vector<uint32_t> table = black ? GreyTable(4) : red0;
        const std::string suffix = black ? ", index 0 black" : ", index 0 red";
        cases.push_back({"RLE8" + suffix, Rle(8, 7, 6, rle8, table).Build()});
        cases.push_back({"RLE4" + suffix, Rle(4, 7, 6, rle4, table).Build()});
        cases.push_back({"RLE8 cut short" + suffix, Rle(8, 7, 6, {3, 1, 0, 5, 1, 2}, table).Build()});
        Bmp topDown = Rle(8, 7, -6, rle8, table);
        cases.push_back({"RLE8 top-down" + suffix, topDown.Build()});
    }
    // 16 and 32 bits with masks, with alpha, with an alpha of 0 everywhere (opaque).
    cases.push_back({"16 bits", Bmp{.width = 5, .height = 3, .bitCount = 16,
                                    .pixels = PackRows(5, 3, 16, [](int x, int y) { return 0x1234u * (x + 1) + y; })}.Build()});
    for (uint32_t alphaBits : {0x80u, 0u}) {
        Bmp b{.width = 5, .height = 3, .bitCount = 32, .compression = 3,
              .headerMasks = {0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000}, .pixels = PackRows(5, 3, 32, [&](int x, int y) {
                  return (alphaBits * static_cast<uint32_t>(x)) << 24 | static_cast<uint32_t>(0x102030 * (x + y + 1));
              })};
        b.headerSize = 56;
        cases.push_back({alphaBits != 0 ? "32 bits with alpha" : "32 bits, alpha 0 everywhere", b.Build()});
    }
    // Refusals: the reader's own, and the conversion's for a compression that does not go
    // with the bit count.
    Bmp mismatched = Rle(4, 7, 6, rle8, GreyTable(4));
    mismatched.compression = 1;
    cases.push_back({"RLE8 with 4 bits", mismatched.Build()});
    cases.push_back({"cut short", [] {
                         auto f = Bmp{.width = 4, .height = 4, .pixels = std::vector<uint8_t>(10, 1)}.Build();
                         test::Set32(f, test::kOffBfSize, static_cast<uint32_t>(f.size() + 100));
                         return f;
                     }()});
    cases.push_back({"zero masks", Bmp{.width = 2, .height = 2, .bitCount = 16, .compression = 3, .masks = {0, 0, 0},
                                       .pixels = std::vector<uint8_t>(8, 0)}.Build()});
    return cases;
}

TEST(DibRows, GiveTheColoursAndRefusalsOfTheWholePicture) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        ExpectSame(c.file);
    }
}

// Every file of the public BMP suite, where it is present.
TEST(DibRows, GiveTheColoursOfTheWholePictureForTheBmpSuite) {
    namespace fs = std::filesystem;
    const fs::path suite = fs::path(QV_SHARED_DIR) / "peer" / "bmpsuite";
    if (!fs::is_directory(suite / "g")) GTEST_SKIP() << "BMP suite not found at " << suite;
    for (const char* folder : {"g", "q", "b", "x"}) {
        if (!fs::is_directory(suite / folder)) continue;
        for (const auto& entry : fs::directory_iterator(suite / folder)) {
            if (entry.path().extension() != ".bmp") continue;
            SCOPED_TRACE(entry.path().string());
            std::ifstream in(entry.path(), std::ios::binary);
            ExpectSame(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
        }
    }
}

// The budgets, from headers alone (no pixel data follows): a picture used as it is may have
// 2^24 pixels, a fitted one may declare 2^28; an RLE picture that is only an end-of-bitmap
// code gives no rows at all.
TEST(DibRows, BudgetsAreCheckedFromTheHeader) {
    struct Budget {
        std::string name;
        int32_t width, height;
        bool fitted;
        bool refused;
    };
    const Budget budgets[] = {
        {"part at the budget", 4096, 4096, false, false},
        {"part over the budget", 4096, 4097, false, true},
        {"part over the budget, top-down", 16384, -16384, false, true},
        {"fitted at the budget", 16384, 16384, true, false},
        {"fitted over the budget", 16385, 16384, true, true},
        {"fitted over the budget, top-down", 16384, -16385, true, true},
    };
    for (const Budget& b : budgets) {
        SCOPED_TRACE(b.name);
        const auto file = Rle(4, b.width, b.height, {0, 1}, std::vector<uint32_t>(16, 0)).Build();
        const int64_t limit = b.fitted ? budget::kMaxFittedPixels : budget::kMaxPartPixels;
        const Pixels p = b.fitted ? Rows(file) : [&] {
            Pixels whole;
            try {
                TReadOnlyMemoryStream stream(file.data(), static_cast<int64_t>(file.size()));
                TNkDIB dib;
                dib.LoadFromStream(stream);
            } catch (const Exception& e) {
                whole.refusal = e.Data();
            }
            return whole;
        }();
        if (b.refused) {
            ASSERT_TRUE(p.refusal.has_value());
            EXPECT_EQ(*p.refusal, PictureTooLargeFailure(b.width, std::abs(b.height), limit));
        } else {
            EXPECT_FALSE(p.refusal.has_value()) << Summary(*p.refusal);
            EXPECT_EQ(p.rowsGiven, 0);
        }
    }
}

}  // namespace
}  // namespace qv
