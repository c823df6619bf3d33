// The public BMP suite (folders g, q, b and x beside the project): every file loads or is
// refused with one of the reader's messages, every loaded picture can be read, drawn and
// converted, and the good files with 40- or 12-byte headers show the reference colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dib/NkDIB.h"
#include "dib/NkInternalDIB.h"
#include "platform/Exceptions.h"
#include "tests/support/PngDecode.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

fs::path SuiteDir() { return fs::path(QV_SHARED_DIR) / "peer" / "bmpsuite"; }

#define SKIP_WITHOUT_SUITE()                                                                       \
    if (!fs::is_directory(SuiteDir() / "g")) {                                                     \
        GTEST_SKIP() << "BMP suite not found at " << SuiteDir().string()                            \
                     << " (set QV_SHARED_DIR to the folder that holds peer/bmpsuite)";               \
    }

std::vector<fs::path> SuiteFiles() {
    std::vector<fs::path> files;
    for (const char* folder : {"g", "q", "b", "x"}) {
        const fs::path dir = SuiteDir() / folder;
        if (!fs::is_directory(dir)) continue;
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (entry.path().extension() == ".bmp") files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string SuiteName(const fs::path& file) {
    return file.parent_path().filename().string() + "/" + file.filename().string();
}

// Every message that loading may raise.
const std::set<std::string>& ReaderMessages() {
    static const std::set<std::string> messages = {
        "TNkInternalDIB.LoadFromFile: File type is invalid",
        "TNkInternalDIB.LoadFromStream: Invalid Bitmap Header Size",
        "TNkInternalDIB.LoadFromStream: Invalid BitCout",
        "TNkInternalDIB.LoadFromStream: Invalid BitCount",
        "TNkInternalDIB.LoadFromFile: bfOffBits is too small",
        "TNkInternalDIB.LoadFromStream: Invalid Width or Height",
        "GetMemory: Cannot Make File Mapping Object",
        "GetMemory: Cannot Make View of File Map",
        "TNkInternalDIB.LoadFromStream: Invalid Masks",
        kReadErrorText,
    };
    return messages;
}

// What the reader's rules give for the files that it refuses; every other file loads.
const std::map<std::string, std::string>& ExpectedRefusals() {
    static const std::map<std::string, std::string> refusals = {
        {"b/badbitcount.bmp", "TNkInternalDIB.LoadFromStream: Invalid BitCout"},
        {"b/badfilesize.bmp", kReadErrorText},  // bfSize far beyond the file
        {"b/badheadersize.bmp", "TNkInternalDIB.LoadFromStream: Invalid Bitmap Header Size"},
        {"b/badpalettesize.bmp", "TNkInternalDIB.LoadFromFile: bfOffBits is too small"},
        {"b/badwidth.bmp", "TNkInternalDIB.LoadFromStream: Invalid Width or Height"},
        {"b/reallybig.bmp", kReadErrorText},
        {"b/rgb16-880.bmp", "TNkInternalDIB.LoadFromStream: Invalid Masks"},
        {"b/shortfile.bmp", kReadErrorText},
        {"g/pal8v4.bmp", "TNkInternalDIB.LoadFromStream: Invalid Bitmap Header Size"},
        {"g/pal8v5.bmp", "TNkInternalDIB.LoadFromStream: Invalid Bitmap Header Size"},
        {"q/pal1huffmsb.bmp", "TNkInternalDIB.LoadFromStream: Invalid Bitmap Header Size"},
        {"q/pal2.bmp", "TNkInternalDIB.LoadFromStream: Invalid BitCout"},
        {"q/pal2color.bmp", "TNkInternalDIB.LoadFromStream: Invalid BitCout"},
        {"q/pal8os2-hs.bmp", "GetMemory: Cannot Make File Mapping Object"},  // bfSize 26
        {"q/pal8os2-sz.bmp", "GetMemory: Cannot Make File Mapping Object"},  // bfSize 26
        {"q/pal8os2sp.bmp", "TNkInternalDIB.LoadFromFile: bfOffBits is too small"},
        {"q/pal8os2v2-16.bmp", "TNkInternalDIB.LoadFromStream: Invalid Bitmap Header Size"},
        {"q/pal8os2v2-40sz.bmp", "GetMemory: Cannot Make File Mapping Object"},  // bfSize 54
        {"q/pal8os2v2-sz.bmp", "TNkInternalDIB.LoadFromStream: Invalid Bitmap Header Size"},
        {"q/pal8os2v2.bmp", "TNkInternalDIB.LoadFromStream: Invalid Bitmap Header Size"},
        {"q/rgb24jpeg.bmp", "TNkInternalDIB.LoadFromStream: Invalid Bitmap Header Size"},
        {"q/rgb24lprof.bmp", "TNkInternalDIB.LoadFromStream: Invalid Bitmap Header Size"},
        {"q/rgb24png.bmp", "TNkInternalDIB.LoadFromStream: Invalid Bitmap Header Size"},
        {"q/rgb24prof.bmp", "TNkInternalDIB.LoadFromStream: Invalid Bitmap Header Size"},
        {"q/rgb24prof2.bmp", "TNkInternalDIB.LoadFromStream: Invalid Bitmap Header Size"},
        {"q/rgb24rle24.bmp", "TNkInternalDIB.LoadFromStream: Invalid Bitmap Header Size"},
        {"q/rgb32-xbgr.bmp", "TNkInternalDIB.LoadFromStream: Invalid Bitmap Header Size"},
        {"q/rgb32h52.bmp", "TNkInternalDIB.LoadFromStream: Invalid Bitmap Header Size"},
        {"q/rgba16-1924.bmp", "TNkInternalDIB.LoadFromStream: Invalid Bitmap Header Size"},
        {"q/rgba16-4444.bmp", "TNkInternalDIB.LoadFromStream: Invalid Bitmap Header Size"},
        {"q/rgba16-5551.bmp", "TNkInternalDIB.LoadFromStream: Invalid Bitmap Header Size"},
        {"q/rgba32-1.bmp", "TNkInternalDIB.LoadFromStream: Invalid Bitmap Header Size"},
        {"q/rgba32-1010102.bmp", "TNkInternalDIB.LoadFromStream: Invalid Bitmap Header Size"},
        {"q/rgba32-2.bmp", "TNkInternalDIB.LoadFromStream: Invalid Bitmap Header Size"},
        {"q/rgba32-61754.bmp", "TNkInternalDIB.LoadFromStream: Invalid Bitmap Header Size"},
        {"q/rgba32-81284.bmp", "TNkInternalDIB.LoadFromStream: Invalid Bitmap Header Size"},
        {"q/rgba32abf.bmp", "TNkInternalDIB.LoadFromStream: Invalid Masks"},  // compression 6, no table
        {"q/rgba32h56.bmp", "TNkInternalDIB.LoadFromStream: Invalid Bitmap Header Size"},
        {"q/rgba64.bmp", "TNkInternalDIB.LoadFromStream: Invalid BitCout"},
        {"x/ba-bm.bmp", "TNkInternalDIB.LoadFromFile: File type is invalid"},
    };
    return refusals;
}

// Messages that reading, drawing and converting a loaded picture may raise.
const std::set<std::string>& ReadBackMessages() {
    static const std::set<std::string> messages = {
        "TNkDIB.GetPixels: Bad DIB Type",
        "TNkInternalDIB.GetPixelFormat: Invalid DIB(1Bit)",
        "TNkInternalDIB.GetPixelFormat: Invalid DIB(4Bit)",
        "TNkInternalDIB.GetPixelFormat: Invalid DIB(8Bit)",
        "TNkInternalDIB.GetPixelFormat: Invalid DIB(24Bit)",
        "GetPaletteFromDIBInfos: Cannot Make Palette",
    };
    return messages;
}

TEST(DibSuite, EveryFileLoadsOrIsRefusedWithAReaderMessage) {
    SKIP_WITHOUT_SUITE();
    const std::vector<fs::path> files = SuiteFiles();
    ASSERT_FALSE(files.empty());
    std::set<std::string> seen;
    for (const fs::path& file : files) {
        const std::string name = SuiteName(file);
        SCOPED_TRACE(name);
        seen.insert(name);
        const auto refusal = ExpectedRefusals().find(name);
        TNkDIB dib;
        try {
            dib.LoadFromFile(file.string());
        } catch (const Exception& e) {
            EXPECT_TRUE(ReaderMessages().count(e.Message())) << e.Message();
            if (refusal != ExpectedRefusals().end()) {
                EXPECT_EQ(e.Message(), refusal->second);
            } else {
                ADD_FAILURE() << "refused: " << e.Message();
            }
            EXPECT_EQ(dib.GetWidth(), 1);  // the new picture stays
            continue;
        }
        EXPECT_EQ(refusal, ExpectedRefusals().end()) << "loaded, expected: " << refusal->second;

        const int32_t w = dib.GetWidth();
        const int32_t h = dib.GetHeight();
        ASSERT_GT(w, 0);
        ASSERT_GT(h, 0);
        ASSERT_LE(int64_t{w} * h, 1 << 20);  // the suite's pictures are small

        // Every pixel, or the compressed picture's refusal.
        const bool compressed = dib.Header().biCompression != 0;
        uint64_t sum = 0;
        try {
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) sum += dib.GetPixels(x, y);
            }
            EXPECT_FALSE(compressed);
        } catch (const ENkDIBBadDIBType& e) {
            EXPECT_TRUE(compressed) << e.Message();
        }

        // Drawn at its natural size onto a 24-bit canvas, and converted.
        TBitmap drawn;
        drawn.SetSize(w, h);
        TBitmap converted;
        bool convertedOk = false;
        try {
            drawn.Canvas().Draw(0, 0, dib);
            converted.Assign(dib);
            convertedOk = true;
        } catch (const Exception& e) {
            EXPECT_TRUE(ReadBackMessages().count(e.Message())) << e.Message();
        }
        if (!convertedOk) continue;
        ASSERT_EQ(converted.GetWidth(), w);
        ASSERT_EQ(converted.GetHeight(), h);

        // Drawing and conversion show the same colours, and an uncompressed picture's pixel
        // reader agrees with them.
        const TBitmapInfoHeader& hd = dib.Header();
        int mismatches = 0;
        for (int y = 0; y < h && mismatches < 5; ++y) {
            for (int x = 0; x < w && mismatches < 5; ++x) {
                const TColor shown = converted.Canvas().GetPixel(x, y);
                if (drawn.Canvas().GetPixel(x, y) != shown) {
                    ++mismatches;
                    ADD_FAILURE() << "drawn and converted differ at " << x << "," << y;
                }
                if (compressed) continue;
                const uint32_t value = dib.GetPixels(x, y);
                if (hd.biBitCount == 24) {
                    if (value != shown) {
                        ++mismatches;
                        ADD_FAILURE() << "pixel " << x << "," << y << " reads " << value << ", shows " << shown;
                    }
                } else if (value < hd.biClrUsed) {
                    const TRGBQuad& q = dib.Colors()[value];
                    if (RGB(q.rgbRed, q.rgbGreen, q.rgbBlue) != shown) {
                        ++mismatches;
                        ADD_FAILURE() << "index " << value << " at " << x << "," << y << " shows " << shown;
                    }
                }
            }
        }
    }
    // The refusal table names only files that exist.
    for (const auto& [name, message] : ExpectedRefusals()) EXPECT_TRUE(seen.count(name)) << name;
}

// ---- Reference colours ----

uint32_t HeaderSize(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    uint8_t b[18] = {};
    in.read(reinterpret_cast<char*>(b), sizeof(b));
    return b[14] | (b[15] << 8) | (b[16] << 16) | static_cast<uint32_t>(b[17] << 24);
}

struct Reference {
    const char* png;
    // Bits of red, green and blue for 16-bit files: their channels are compared through the
    // conversion's own scaling (see below); 0 for an exact comparison.
    int red = 0, green = 0, blue = 0;
};

// The reference picture of each good file (as the suite's description pairs them).
// Exceptions, with their reasons:
// - rgb16, rgb16bfdef (5-5-5) and rgb16-565, rgb16-565pal (5-6-5): a channel value c of n bits
//   becomes (c x 255) div top, that is floor(c x 255 / (2^n - 1)), where the reference rounds;
//   c is recovered from the reference byte and put through that formula.
// - pal8nonsquare: compared with the unstretched reference (-e); the picture keeps its pixels
//   and is not resized for its pixel aspect.
// - pal8v4, pal8v5: not compared; their 108- and 124-byte headers are refused.
const std::map<std::string, Reference>& References() {
    static const std::map<std::string, Reference> refs = {
        {"pal1.bmp", {"pal1.png"}},         {"pal1bg.bmp", {"pal1bg.png"}},
        {"pal1wb.bmp", {"pal1.png"}},       {"pal4.bmp", {"pal4.png"}},
        {"pal4gs.bmp", {"pal4gs.png"}},     {"pal4rle.bmp", {"pal4.png"}},
        {"pal8-0.bmp", {"pal8.png"}},       {"pal8.bmp", {"pal8.png"}},
        {"pal8gs.bmp", {"pal8gs.png"}},     {"pal8nonsquare.bmp", {"pal8nonsquare-e.png"}},
        {"pal8os2.bmp", {"pal8.png"}},      {"pal8rle.bmp", {"pal8.png"}},
        {"pal8topdown.bmp", {"pal8.png"}},  {"pal8w124.bmp", {"pal8w124.png"}},
        {"pal8w125.bmp", {"pal8w125.png"}}, {"pal8w126.bmp", {"pal8w126.png"}},
        {"rgb16.bmp", {"rgb16.png", 5, 5, 5}},
        {"rgb16bfdef.bmp", {"rgb16.png", 5, 5, 5}},
        {"rgb16-565.bmp", {"rgb16-565.png", 5, 6, 5}},
        {"rgb16-565pal.bmp", {"rgb16-565.png", 5, 6, 5}},
        {"rgb24.bmp", {"rgb24.png"}},       {"rgb24pal.bmp", {"rgb24.png"}},
        {"rgb32.bmp", {"rgb24.png"}},       {"rgb32bf.bmp", {"rgb24.png"}},
        {"rgb32bfdef.bmp", {"rgb24.png"}},
    };
    return refs;
}

// The byte that the conversion gives for the channel whose reference byte is ref.
uint8_t Scaled(uint8_t ref, int bits) {
    const int top = (1 << bits) - 1;
    const int c = static_cast<int>(std::lround(ref * top / 255.0));
    return static_cast<uint8_t>(c * 255 / top);
}

TEST(DibSuite, GoodFilesShowTheReferenceColours) {
    SKIP_WITHOUT_SUITE();
    int compared = 0;
    for (const auto& entry : fs::directory_iterator(SuiteDir() / "g")) {
        const fs::path file = entry.path();
        if (file.extension() != ".bmp") continue;
        const uint32_t headerSize = HeaderSize(file);
        if (headerSize != 40 && headerSize != 12) continue;
        const std::string name = file.filename().string();
        SCOPED_TRACE(name);
        const auto ref = References().find(name);
        ASSERT_NE(ref, References().end()) << "no reference named for this file";
        const test::DecodedPng png = test::DecodePngFile((SuiteDir() / "reference" / ref->second.png).string());
        ASSERT_TRUE(png.ok) << png.message;

        TNkDIB dib;
        dib.LoadFromFile(file.string());
        TBitmap bitmap;
        bitmap.Assign(dib);
        ASSERT_EQ(static_cast<uint32_t>(bitmap.GetWidth()), png.width);
        ASSERT_EQ(static_cast<uint32_t>(bitmap.GetHeight()), png.height);
        int mismatches = 0;
        for (uint32_t y = 0; y < png.height; ++y) {
            for (uint32_t x = 0; x < png.width; ++x) {
                TColor expected = png.At(x, y);
                if (ref->second.red != 0) {
                    expected = RGB(Scaled(GetRValue(expected), ref->second.red),
                                   Scaled(GetGValue(expected), ref->second.green),
                                   Scaled(GetBValue(expected), ref->second.blue));
                }
                const TColor shown = bitmap.Canvas().GetPixel(static_cast<int32_t>(x), static_cast<int32_t>(y));
                if (shown != expected && ++mismatches <= 3) {
                    ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << shown << " instead of " << expected;
                }
            }
        }
        EXPECT_EQ(mismatches, 0);
        ++compared;
    }
    EXPECT_EQ(compared, static_cast<int>(References().size()));
}

}  // namespace
}  // namespace qv
