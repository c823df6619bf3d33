// The public BMP suite (folders g, q, b and x beside the project): every file loads or is
// refused with one of the reader's messages, every loaded picture can be read, drawn and
// converted, and the good files with 40- or 12-byte headers show the reference colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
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
#include "platform/Budgets.h"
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

// The refusal of the one file whose size is over the budget of a picture used as it is.
const std::string kReallyBig = Summary(PictureTooLargeFailure(3000000, 2000000, budget::kMaxPartPixels));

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
        EReadError().Message(),
        kReallyBig,
    };
    return messages;
}

// What the reader's rules give for the files that it refuses; every other file loads.
const std::map<std::string, std::string>& ExpectedRefusals() {
    static const std::map<std::string, std::string> refusals = {
        {"b/badbitcount.bmp", "TNkInternalDIB.LoadFromStream: Invalid BitCout"},
        {"b/badfilesize.bmp", EReadError().Message()},  // bfSize far beyond the file
        {"b/badheadersize.bmp", "TNkInternalDIB.LoadFromStream: Invalid Bitmap Header Size"},
        {"b/badpalettesize.bmp", "TNkInternalDIB.LoadFromFile: bfOffBits is too small"},
        {"b/badwidth.bmp", "TNkInternalDIB.LoadFromStream: Invalid Width or Height"},
        {"b/reallybig.bmp", kReallyBig},  // 3000000 x 2000000: over the budget
        {"b/rgb16-880.bmp", "TNkInternalDIB.LoadFromStream: Invalid Masks"},
        {"b/shortfile.bmp", EReadError().Message()},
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
        {"q/rgb24jpeg.bmp", "TNkInternalDIB.LoadFromStream: Invalid BitCout"},  // bit count 0
        {"q/rgb24png.bmp", "TNkInternalDIB.LoadFromStream: Invalid BitCout"},
        {"q/rgb24rle24.bmp", "TNkInternalDIB.LoadFromStream: Invalid Bitmap Header Size"},
        {"q/rgb32h52.bmp", "TNkInternalDIB.LoadFromStream: Invalid Bitmap Header Size"},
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
        // A value is an index of the picture's bit count, or a 24-bit colour.
        const uint16_t bits = dib.Header().biBitCount;
        const uint32_t limit = bits <= 8 ? (1u << bits) - 1 : 0xFFFFFFu;
        try {
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) ASSERT_LE(dib.GetPixels(x, y), limit);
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

uint32_t Field32(const fs::path& file, std::streamoff at) {
    std::ifstream in(file, std::ios::binary);
    in.seekg(at);
    uint8_t b[4] = {};
    in.read(reinterpret_cast<char*>(b), sizeof(b));
    return b[0] | (b[1] << 8) | (b[2] << 16) | static_cast<uint32_t>(b[3] << 24);
}
uint32_t Compression(const fs::path& file) { return Field32(file, 30); }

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
// - pal8v4, pal8v5: compared in LaterHeaderFilesShowTheReferencePixels.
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
        if (Compression(file) == 6) continue;  // compared with the later headers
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

// ---- Later headers (56, 108, 124 bytes) and alpha bit fields ----

// The reference at full precision: each channel as a fraction of its maximum, alpha 1 where
// the reference has none.
struct PreciseReference {
    uint32_t width = 0, height = 0;
    int depth = 8;
    std::vector<double> rgba;  // 4 per pixel, top row first
    double At(uint32_t x, uint32_t y, int channel) const {
        return rgba[(static_cast<size_t>(y) * width + x) * 4 + static_cast<size_t>(channel)];
    }
};

bool ReadPrecise(const fs::path& path, PreciseReference* out) {
    FILE* file = std::fopen(path.string().c_str(), "rb");
    if (file == nullptr) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (info != nullptr && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, file);
        png_read_png(png, info, PNG_TRANSFORM_EXPAND | PNG_TRANSFORM_GRAY_TO_RGB, nullptr);
        const png_uint_32 w = png_get_image_width(png, info);
        const png_uint_32 h = png_get_image_height(png, info);
        const int channels = png_get_channels(png, info);
        const int depth = png_get_bit_depth(png, info);
        png_bytepp rows = png_get_rows(png, info);
        if ((channels == 3 || channels == 4) && (depth == 8 || depth == 16)) {
            out->width = w;
            out->height = h;
            out->depth = depth;
            out->rgba.assign(static_cast<size_t>(w) * h * 4, 1.0);
            const double max = depth == 16 ? 65535.0 : 255.0;
            for (png_uint_32 y = 0; y < h; ++y) {
                for (png_uint_32 x = 0; x < w; ++x) {
                    for (int c = 0; c < channels; ++c) {
                        const size_t i = (static_cast<size_t>(x) * channels + static_cast<size_t>(c)) * (depth / 8);
                        const unsigned v = depth == 16 ? (rows[y][i] << 8) | rows[y][i + 1] : rows[y][i];
                        out->rgba[(static_cast<size_t>(y) * w + x) * 4 + static_cast<size_t>(c)] = v / max;
                    }
                }
            }
            ok = true;
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return ok;
}

// The byte that a channel whose field is given by mask holds for the fraction f: the field's
// value c of n bits is round(f x (2^n - 1)); the reader moves the field so that its highest bit
// lies on bit 7 and gives (c' x 255) div top, as stated for 16- and 32-bit pictures.
uint8_t FieldByte(double f, uint32_t mask) {
    int low = 0;
    while (((mask >> low) & 1) == 0) ++low;
    const uint32_t width = static_cast<uint32_t>(std::popcount(mask));
    const uint64_t c = static_cast<uint64_t>(std::lround(f * static_cast<double>((uint64_t{1} << width) - 1)));
    // The field's top bits (or the field shifted up) with its highest bit on bit 7.
    const int shift = static_cast<int>(width) - 8;
    const uint64_t top = shift >= 0 ? ((uint64_t{1} << width) - 1) >> shift : ((uint64_t{1} << width) - 1) << -shift;
    const uint64_t v = shift >= 0 ? c >> shift : c << -shift;
    return static_cast<uint8_t>(v * 255 / top);
}

TEST(DibSuite, LaterHeaderFilesShowTheReferencePixels) {
    SKIP_WITHOUT_SUITE();
    // Every suite file with a 56-, 108- or 124-byte header or with alpha bit fields that loads,
    // with the reference that shows it. Not compared: rgb24prof2 (its pixels have red and green
    // swapped for an embedded profile to swap back; profiles are ignored).
    const std::map<std::string, std::string> refs = {
        {"g/pal8v4.bmp", "pal8.png"},           {"g/pal8v5.bmp", "pal8.png"},
        {"q/rgb24prof.bmp", "rgb24.png"},       {"q/rgb24lprof.bmp", "rgb24.png"},
        {"q/rgb32-xbgr.bmp", "rgb24.png"},      {"q/rgba16-1924.bmp", "rgba16-1924.png"},
        {"q/rgba16-4444.bmp", "rgba16-4444.png"}, {"q/rgba16-5551.bmp", "rgba16-5551.png"},
        {"q/rgba32-1.bmp", "rgba32.png"},       {"q/rgba32-2.bmp", "rgba32.png"},
        {"q/rgba32abf.bmp", "rgba32.png"},      {"q/rgba32h56.bmp", "rgba32.png"},
        {"q/rgba32-1010102.bmp", "rgba32-1010102.png"},
        {"q/rgba32-61754.bmp", "rgba32-61754.png"}, {"q/rgba32-81284.bmp", "rgba32-81284.png"},
    };
    int compared = 0;
    for (const fs::path& file : SuiteFiles()) {
        const std::string name = SuiteName(file);
        const uint32_t headerSize = HeaderSize(file);
        const bool later = headerSize == 56 || headerSize == 108 || headerSize == 124;
        if (!later && !(headerSize == 40 && Compression(file) == 6)) continue;
        SCOPED_TRACE(name);
        TNkDIB dib;
        try {
            dib.LoadFromFile(file.string());
        } catch (const Exception& e) {
            EXPECT_EQ(ExpectedRefusals().count(name), 1u) << e.Message();
            continue;
        }
        const auto ref = refs.find(name);
        if (name == "q/rgb24prof2.bmp") continue;
        ASSERT_NE(ref, refs.end()) << "loads, but no reference is named for it";
        PreciseReference png;
        ASSERT_TRUE(ReadPrecise(SuiteDir() / "reference" / ref->second, &png));
        ASSERT_EQ(static_cast<uint32_t>(dib.GetWidth()), png.width);
        ASSERT_EQ(static_cast<uint32_t>(dib.GetHeight()), png.height);

        // Bit-field files: the masks from the header (or after the 40-byte header).
        const uint32_t compression = Compression(file);
        const bool bitFields = compression == 3 || compression == 6;
        uint32_t masks[4] = {};
        for (int i = 0; i < 4 && bitFields; ++i) masks[i] = Field32(file, 54 + 4 * i);
        const bool alpha = bitFields && masks[3] != 0;
        EXPECT_EQ(dib.Alpha().empty(), !alpha);

        TBitmap bitmap;
        bitmap.Assign(dib);
        int mismatches = 0;
        for (uint32_t y = 0; y < png.height; ++y) {
            for (uint32_t x = 0; x < png.width; ++x) {
                uint8_t expected[3];
                for (int c = 0; c < 3; ++c) {
                    expected[c] = bitFields ? FieldByte(png.At(x, y, c), masks[c])
                                            : static_cast<uint8_t>(std::lround(png.At(x, y, c) * 255));
                }
                bool opaque = true;
                if (alpha) {
                    const uint8_t a = FieldByte(png.At(x, y, 3), masks[3]);
                    const uint8_t got = dib.Alpha()[static_cast<size_t>(y) * png.width + x];
                    if (got != a && ++mismatches <= 3) ADD_FAILURE() << "alpha at " << x << "," << y << ": " << int(got) << " instead of " << int(a);
                    opaque = a >= 128;  // only these keep their colour when flattened
                }
                if (!opaque) continue;
                const TColor want = RGB(expected[0], expected[1], expected[2]);
                const TColor shown = bitmap.Canvas().GetPixel(static_cast<int32_t>(x), static_cast<int32_t>(y));
                // A field wider than the reference's samples cannot be recovered exactly from
                // them (10-bit fields against an 8-bit reference): one step either way.
                bool close = true;
                for (int c = 0; c < 3; ++c) {
                    const int got = static_cast<int>((shown >> (8 * c)) & 0xFF);
                    const int slack = bitFields && std::popcount(masks[c]) > png.depth ? 1 : 0;
                    close = close && std::abs(got - expected[c]) <= slack;
                }
                if (!close && ++mismatches <= 3) {
                    ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << shown << " instead of " << want;
                }
            }
        }
        EXPECT_EQ(mismatches, 0);
        ++compared;
    }
    EXPECT_EQ(compared, static_cast<int>(refs.size()));
}

}  // namespace
}  // namespace qv
