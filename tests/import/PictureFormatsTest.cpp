// The table of picture formats: what the first bytes of a file make it, the lists made from
// the table, and the completion and manual pages, which are written by hand, naming the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "import/PictureFormats.h"
#include "tests/support/LoadableNames.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes Of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// An 18-byte TGA header: id length 0, the colour map type and the picture type, a colour map
// of `mapLength` entries of `mapBits` bits, the size and bits a pixel, descriptor 0x08 (eight
// alpha bits) when the pixel has 32.
Bytes Tga(uint8_t mapType, uint8_t type, uint16_t width, uint16_t height, uint8_t depth,
          uint16_t mapLength = 0, uint8_t mapBits = 0, uint8_t descriptor = 0) {
    Bytes h(18, 0);
    h[1] = mapType;
    h[2] = type;
    h[5] = static_cast<uint8_t>(mapLength);
    h[6] = static_cast<uint8_t>(mapLength >> 8);
    h[7] = mapBits;
    h[12] = static_cast<uint8_t>(width);
    h[13] = static_cast<uint8_t>(width >> 8);
    h[14] = static_cast<uint8_t>(height);
    h[15] = static_cast<uint8_t>(height >> 8);
    h[16] = depth;
    h[17] = descriptor;
    h.resize(18 + 4 * 3, 0x40);  // some pixels
    return h;
}

// An ISO base media file's start: an "ftyp" box with the brands, then the start of a "meta" box.
Bytes Ftyp(const std::string& major, const std::vector<std::string>& compatible) {
    const size_t size = 16 + 4 * compatible.size();
    Bytes b = {0, 0, 0, static_cast<uint8_t>(size)};
    for (const std::string& part : {std::string("ftyp"), major, std::string(4, '\0')}) b.insert(b.end(), part.begin(), part.end());
    for (const std::string& brand : compatible) b.insert(b.end(), brand.begin(), brand.end());
    const Bytes meta = {0, 0, 0, 32, 'm', 'e', 't', 'a', 'h', 'e', 'i', 'c', 'a', 'v', 'i', 'f'};
    b.insert(b.end(), meta.begin(), meta.end());
    return b;
}

std::string FormatOf(const Bytes& bytes) {
    const import::PictureFormat* format = import::SniffPicture(bytes.data(), bytes.size());
    return format != nullptr ? format->name : "not a picture";
}

TEST(PictureFormats, FirstBytesNameTheFormat) {
    Bytes emf(60, 0);
    emf[0] = 1;
    std::copy_n(" EMF", 4, emf.begin() + 40);
    Bytes ftypTooShort = Ftyp("isom", {"heic"});
    ftypTooShort[3] = 12;  // the box ends before its compatible brands: "heic" there is not one
    const struct {
        const char* what;
        Bytes bytes;
        const char* format;
    } cases[] = {
        {"BMP", Of("BM\x36\0\0\0"), "BMP"},
        {"one byte goes to the BMP reader", Of("B"), "BMP"},
        {"PNG", Bytes{0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0}, "PNG"},
        {"PNG signature cut short", Bytes{0x89, 'P', 'N', 'G', 13, 10, 26}, "not a picture"},
        {"JPEG", Bytes{0xFF, 0xD8, 0xFF, 0xE0}, "JPEG"},
        {"GIF87a", Of("GIF87a\1\0"), "GIF"},
        {"GIF89a", Of("GIF89a\1\0"), "GIF"},
        {"GIF90a", Of("GIF90a\1\0"), "not a picture"},
        {"TIFF little-endian", Of(std::string_view("II*\0\x08\0\0\0", 8)), "TIFF"},
        {"TIFF big-endian", Of(std::string_view("MM\0*\0\0\0\x08", 8)), "TIFF"},
        {"WebP", Of(std::string_view("RIFF\x24\0\0\0WEBPVP8 ", 16)), "WebP"},
        {"WAVE is no picture", Of(std::string_view("RIFF\x24\0\0\0WAVEfmt ", 16)), "not a picture"},
        // HEIF and AVIF by the brands of the ftyp box, AVIF winning when both are there.
        {"HEIF heic", Ftyp("heic", {"mif1", "heic"}), "HEIF"},
        {"HEIF heix", Ftyp("heix", {"mif1"}), "HEIF"},
        {"HEIF image sequence hevc", Ftyp("hevc", {"msf1"}), "HEIF"},
        {"HEIF mif1 with a heim brand", Ftyp("mif1", {"heim"}), "HEIF"},
        {"HEIF msf1 alone", Ftyp("msf1", {}), "HEIF"},
        {"HEIF brand only among the compatible ones", Ftyp("isom", {"mp41", "heis"}), "HEIF"},
        {"AVIF", Ftyp("avif", {"mif1", "miaf"}), "AVIF"},
        {"AVIF behind mif1", Ftyp("mif1", {"avif", "miaf"}), "AVIF"},
        {"AVIF sequence", Ftyp("avis", {"msf1"}), "AVIF"},
        {"MP4 video", Ftyp("isom", {"iso2", "mp41"}), "not a picture"},
        {"brand beyond the ftyp box", ftypTooShort, "not a picture"},
        {"JPEG XL codestream", Bytes{0xFF, 0x0A, 0xFA}, "JPEG XL"},
        {"Photoshop", Of("8BPS\0\1"), "PSD"},
        {"WMF", Bytes{0xD7, 0xCD, 0xC6, 0x9A, 0, 0}, "WMF"},
        {"EMF", emf, "EMF"},
        {"PDF", Of("%PDF-1.7\n"), "PDF"},
        {"icon", Of(std::string_view("\0\0\1\0\1\0\x10\x10", 8)), "ICO"},
        {"cursor", Of(std::string_view("\0\0\2\0\1\0\x20\x20", 8)), "CUR"},
        // SVG: <svg after a byte order mark and blanks, or after an XML declaration.
        {"SVG", Of("<svg xmlns=\"http://www.w3.org/2000/svg\"/>"), "SVG"},
        {"SVG after BOM and blanks", Of("\xEF\xBB\xBF \n\t<svg width=\"1\"/>"), "SVG"},
        {"SVG after XML declaration", Of("<?xml version=\"1.0\"?>\n<!-- x -->\n<svg/>"), "SVG"},
        {"other XML", Of("<?xml version=\"1.0\"?>\n<html/>"), "not a picture"},
        {"text mentioning svg", Of("hello <svg"), "not a picture"},
        // Netpbm: P1..P7 and white space.
        {"PBM plain", Of("P1\n1 1\n0\n"), "PBM"},
        {"PBM raw", Of("P4 1 1\n"), "PBM"},
        {"PGM", Of("P5\n1 1\n255\n"), "PGM"},
        {"PPM plain", Of("P3\r\n1 1 255\n"), "PPM"},
        {"PPM raw", Of("P6\t1 1 255\n"), "PPM"},
        {"PAM", Of("P7\nWIDTH 1\n"), "PAM"},
        {"P8", Of("P8\n1 1\n"), "not a picture"},
        {"P6 without white space", Of("P6x"), "not a picture"},
        {"Plain text beginning with P", Of("Picture of a cat"), "not a picture"},
        // TGA has no magic number: its header is checked field by field.
        {"TGA true colour", Tga(0, 2, 4, 3, 24), "TGA"},
        {"TGA true colour with alpha", Tga(0, 2, 4, 3, 32, 0, 0, 0x28), "TGA"},
        {"TGA 16-bit RLE", Tga(0, 10, 4, 3, 16), "TGA"},
        {"TGA grey", Tga(0, 3, 4, 3, 8), "TGA"},
        {"TGA grey RLE", Tga(0, 11, 4, 3, 8), "TGA"},
        {"TGA colour-mapped", Tga(1, 1, 4, 3, 8, 256, 24), "TGA"},
        {"TGA colour-mapped RLE", Tga(1, 9, 4, 3, 8, 16, 32), "TGA"},
        {"TGA with an image id", [] { Bytes b = Tga(0, 2, 4, 3, 24); b[0] = 5; return b; }(), "TGA"},
        {"TGA type 4", Tga(0, 4, 4, 3, 24), "not a picture"},
        {"TGA colour map type 2", Tga(2, 2, 4, 3, 24), "not a picture"},
        {"TGA width 0", Tga(0, 2, 0, 3, 24), "not a picture"},
        {"TGA height 0", Tga(0, 2, 4, 0, 24), "not a picture"},
        {"TGA true colour of 8 bits", Tga(0, 2, 4, 3, 8), "not a picture"},
        {"TGA grey of 24 bits", Tga(0, 3, 4, 3, 24), "not a picture"},
        {"TGA colour-mapped without a map", Tga(0, 1, 4, 3, 8), "not a picture"},
        {"TGA map of 0 entries", Tga(1, 1, 4, 3, 8, 0, 24), "not a picture"},
        {"TGA map entries of 8 bits", Tga(1, 1, 4, 3, 8, 16, 8), "not a picture"},
        {"TGA interleaving bits", Tga(0, 2, 4, 3, 24, 0, 0, 0x40), "not a picture"},
        {"TGA header cut short", [] { Bytes b = Tga(0, 2, 4, 3, 24); b.resize(17); return b; }(), "not a picture"},
        // Text and other bytes.
        {"text", Of("hello, world: not a picture at all"), "not a picture"},
        {"text with a tab", Of("a\tb\tc\n1\t2\t3\n4\t5\t6\n7\t8\t9\n"), "not a picture"},
        {"zeros", Bytes(64, 0), "not a picture"},
        {"empty", Bytes{}, "BMP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FormatOf(c.bytes), c.format);
    }
}

// The names in a list worded "A, B and C".
std::multiset<std::string> NamesIn(std::string list) {
    std::multiset<std::string> names;
    for (size_t at = 0; at < list.size();) {
        const size_t comma = list.find(", ", at);
        const size_t last = list.find(" and ", at);
        const size_t end = std::min(comma, last);
        names.insert(list.substr(at, end - at));
        at = end == std::string::npos ? list.size() : end + (end == comma ? 2 : 5);
    }
    return names;
}

using test::kLoadableNames;

TEST(PictureFormats, TheListsOfWhatLoadsComeFromTheTable) {
    EXPECT_EQ(import::LoadableFormatNames(), kLoadableNames);
    std::vector<std::string> loads = {"bmp", "dib", "png", "jpg", "jpeg"};
    std::vector<std::string> refused = {"tga", "jxl", "ico", "wmf", "emf", "BMP", ".png", ""};
#ifdef QV_HAVE_GIF
    loads.push_back("gif");
#else
    refused.push_back("gif");
#endif
#ifdef QV_HAVE_TIFF
    loads.insert(loads.end(), {"tif", "tiff"});
#else
    refused.insert(refused.end(), {"tif", "tiff"});
#endif
#ifdef QV_HAVE_WEBP
    loads.push_back("webp");
#else
    refused.push_back("webp");
#endif
#ifdef QV_HAVE_HEIF
    loads.insert(loads.end(), {"heic", "heif", "hif", "avif"});
#else
    refused.insert(refused.end(), {"heic", "heif", "hif", "avif"});
#endif
    EXPECT_EQ(import::LoadableExtensions(), loads);
    for (const std::string& e : loads) EXPECT_TRUE(import::IsLoadableExtension(e)) << e;
    for (const std::string& e : refused) EXPECT_FALSE(import::IsLoadableExtension(e)) << e;
    // Every known format is named once: in what this build reads or in what it does not.
    std::multiset<std::string> named = NamesIn(import::LoadableFormatNames());
    named.merge(NamesIn(import::UnloadableFormatNames()));
    std::multiset<std::string> known;
    for (const import::PictureFormat& f : import::PictureFormats()) known.insert(f.name);
    EXPECT_EQ(named, known);
    // Every extension belongs to one format; every loadable format other than BMP (which dib/
    // reads) has a decoder.
    std::set<std::string> seen;
    for (const import::PictureFormat& f : import::PictureFormats()) {
        for (const std::string& e : f.extensions) EXPECT_TRUE(seen.insert(e).second) << e;
        if (f.loads && std::string(f.name) != "BMP") {
            EXPECT_NE(f.decode, nullptr) << f.name;
        }
        if (!f.loads) {
            EXPECT_EQ(f.decode, nullptr) << f.name;
        }
    }
}

TEST(PictureFormats, RefusalNamesTheFormatAndWhatLoads) {
    const Bytes tga = Tga(0, 2, 4, 3, 24);
    const import::PictureFormat* format = import::SniffPicture(tga.data(), tga.size());
    ASSERT_NE(format, nullptr);
    const import::EUnsupportedPicture named(format);
    EXPECT_EQ(named.Format(), format);
    EXPECT_EQ(named.Message(), std::string("TGA picture: only ") + kLoadableNames + " pictures load");
    const import::EUnsupportedPicture unnamed(nullptr);
    EXPECT_EQ(unnamed.Message(), std::string("not a picture: only ") + kLoadableNames + " pictures load");
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The completion offers part pictures by the extensions of the formats that load, and the
// manual pages name those formats and, for --parts, those extensions (as the build fills them in).
TEST(PictureFormats, CompletionAndManualPagesNameWhatLoads) {
#ifdef _WIN32
    GTEST_SKIP() << "the manual pages and the bash completion belong to the Linux build";
#endif
    const fs::path source(QV_BINARY_DIR);
    std::string expectedPattern;
    for (const std::string& e : import::LoadableExtensions()) expectedPattern += (expectedPattern.empty() ? "" : "|") + e;

    const std::string completion = ReadText(source / "desktop" / "quorvane-cli.bash-completion");
    const std::regex filedir(R"(_filedir '@\(([a-z|]+)\)')");
    int pictureCompletions = 0;
    for (auto it = std::sregex_iterator(completion.begin(), completion.end(), filedir); it != std::sregex_iterator(); ++it) {
        const std::string pattern = (*it)[1];
        if (pattern.find("png") == std::string::npos) continue;  // fonts and the like
        EXPECT_EQ(pattern, expectedPattern);
        ++pictureCompletions;
    }
    EXPECT_EQ(pictureCompletions, 2);  // part options and png's INPUT

    // "BMP, PNG or JPEG" as the pages write it.
    std::string names;
    const std::vector<const import::PictureFormat*> loadable = import::LoadableFormats();
    for (size_t i = 0; i < loadable.size(); ++i)
        names += (i == 0 ? "" : i + 1 == loadable.size() ? " or " : ", ") + std::string(loadable[i]->name);
    for (const char* page : {"quorvane-cli.1.in", "quorvane.1.in"}) {
        SCOPED_TRACE(page);
        const fs::path path = source / "man" / fs::path(page).stem();
        if (std::string(page) == "quorvane.1.in" && !fs::exists(path)) continue;  // a build without the editor
        const std::string text = ReadText(path);
        EXPECT_NE(text.find(names), std::string::npos);
        for (const import::PictureFormat& f : import::PictureFormats()) {
            if (!f.loads) {
                EXPECT_FALSE(std::regex_search(text, std::regex(std::string("\\b") + f.name + "\\b"))) << f.name;
            }
        }
    }
    const std::string cli = ReadText(source / "man" / "quorvane-cli.1");
    const size_t parts = cli.find(".BI \\-\\-parts \" DIR\"");
    ASSERT_NE(parts, std::string::npos);
    const std::string paragraph = cli.substr(parts, cli.find(".TP", parts) - parts);
    std::vector<std::string> named;
    const std::regex extension(R"(\.I[R]? \.([a-z]+))");
    for (auto it = std::sregex_iterator(paragraph.begin(), paragraph.end(), extension); it != std::sregex_iterator(); ++it)
        named.push_back((*it)[1]);
    std::vector<std::string> others = import::LoadableExtensions();
    others.erase(others.begin());  // the names themselves end in .bmp
    EXPECT_EQ(named, others);
}

}  // namespace
}  // namespace qv
