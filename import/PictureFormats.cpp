#include "import/PictureFormats.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "import/ColourProfile.h"
#include "import/JpegReader.h"
#include "import/PngReader.h"
#if QV_HAVE_HEIF && !QV_MODULE_HEIF
#include "import/HeifReader.h"
#endif
#if QV_HAVE_WEBP && !QV_MODULE_WEBP
#include "import/WebPReader.h"
#endif
#if QV_HAVE_GIF && !QV_MODULE_GIF
#include "import/GifReader.h"
#endif
#if QV_HAVE_TIFF && !QV_MODULE_TIFF
#include "import/TiffReader.h"
#endif
#include "import/ReaderModules.h"
#include "platform/ByteOrder.h"
#include "platform/FileHeaders.h"

namespace qv::import {

namespace {

// A reader built as a module (QV_MODULE_<NAME>, ReaderModules.h): the module opened on the
// first picture of its format.
template <const char* Module, const char* Format>
Picture ThroughModule(const uint8_t* data, size_t size, const FitRequest& fit) {
    return ModuleDecoder(Module, Format)(data, size, fit);
}
[[maybe_unused]] constexpr char kHeifModule[] = "heif";
[[maybe_unused]] constexpr char kHeifFormat[] = "HEIF";
[[maybe_unused]] constexpr char kAvifFormat[] = "AVIF";
[[maybe_unused]] constexpr char kWebPModule[] = "webp";
[[maybe_unused]] constexpr char kWebPFormat[] = "WebP";
[[maybe_unused]] constexpr char kGifModule[] = "gif";
[[maybe_unused]] constexpr char kGifFormat[] = "GIF";
[[maybe_unused]] constexpr char kTiffModule[] = "tiff";
[[maybe_unused]] constexpr char kTiffFormat[] = "TIFF";

// The readers a build may leave out (CMake's QV_WITH_*): nullptr when left out, and the
// format does not load.
#if QV_MODULE_HEIF
constexpr Decoder kHeifDecoder = ThroughModule<kHeifModule, kHeifFormat>;
constexpr Decoder kAvifDecoder = ThroughModule<kHeifModule, kAvifFormat>;
#elif QV_HAVE_HEIF
constexpr Decoder kHeifDecoder = ReadHeif;
constexpr Decoder kAvifDecoder = ReadHeif;
#else
constexpr Decoder kHeifDecoder = nullptr;
constexpr Decoder kAvifDecoder = nullptr;
#endif
#if QV_MODULE_WEBP
constexpr Decoder kWebPDecoder = ThroughModule<kWebPModule, kWebPFormat>;
#elif QV_HAVE_WEBP
constexpr Decoder kWebPDecoder = ReadWebP;
#else
constexpr Decoder kWebPDecoder = nullptr;
#endif
#if QV_MODULE_GIF
constexpr Decoder kGifDecoder = ThroughModule<kGifModule, kGifFormat>;
#elif QV_HAVE_GIF
constexpr Decoder kGifDecoder = ReadGif;
#else
constexpr Decoder kGifDecoder = nullptr;
#endif
#if QV_MODULE_TIFF
constexpr Decoder kTiffDecoder = ThroughModule<kTiffModule, kTiffFormat>;
#elif QV_HAVE_TIFF
constexpr Decoder kTiffDecoder = ReadTiff;
#else
constexpr Decoder kTiffDecoder = nullptr;
#endif
constexpr bool Loads(Decoder decoder) { return decoder != nullptr; }

bool At(const uint8_t* data, size_t size, size_t at, std::string_view bytes) {
    return size >= at + bytes.size() && std::memcmp(data + at, bytes.data(), bytes.size()) == 0;
}

bool IsBmp(const uint8_t* d, size_t n) { return n < 2 || GetLE16(d) == kBmpFileType; }
bool IsPng(const uint8_t* d, size_t n) {
    return n >= kPngSignature.size() && std::equal(kPngSignature.begin(), kPngSignature.end(), d);
}
bool IsJpeg(const uint8_t* d, size_t n) { return At(d, n, 0, "\xFF\xD8\xFF"); }
bool IsGif(const uint8_t* d, size_t n) { return At(d, n, 0, "GIF87a") || At(d, n, 0, "GIF89a"); }
// Classic TIFF (42) and BigTIFF (43, 64-bit offsets), in either byte order.
bool IsTiff(const uint8_t* d, size_t n) {
    return At(d, n, 0, std::string_view("II*\0", 4)) || At(d, n, 0, std::string_view("MM\0*", 4)) ||
           At(d, n, 0, std::string_view("II+\0", 4)) || At(d, n, 0, std::string_view("MM\0+", 4));
}
bool IsWebP(const uint8_t* d, size_t n) { return At(d, n, 0, "RIFF") && At(d, n, 8, "WEBP"); }
bool IsPsd(const uint8_t* d, size_t n) { return At(d, n, 0, "8BPS"); }
bool IsWmf(const uint8_t* d, size_t n) { return At(d, n, 0, "\xD7\xCD\xC6\x9A"); }
bool IsEmf(const uint8_t* d, size_t n) {
    return At(d, n, 0, std::string_view("\1\0\0\0", 4)) && At(d, n, 40, " EMF");
}
bool IsJpegXl(const uint8_t* d, size_t n) {
    return At(d, n, 0, "\xFF\x0A") || At(d, n, 0, std::string_view("\0\0\0\x0CJXL \r\n\x87\n", 12));
}
bool IsBitmapArray(const uint8_t* d, size_t n) { return At(d, n, 0, "BA"); }
bool IsPdf(const uint8_t* d, size_t n) { return At(d, n, 0, "%PDF"); }
// Icons and cursors: 0, the type (1 icon, 2 cursor), then at least one picture. (A true-colour
// TGA starts 0, 0, 2, 0 too, but holds 0 where the count would be.)
bool IsIconDirectory(const uint8_t* d, size_t n, uint8_t type) {
    return At(d, n, 0, std::string_view("\0\0", 2)) && n >= 6 && GetLE16(d + 2) == type && GetLE16(d + 4) != 0;
}
bool IsIcon(const uint8_t* d, size_t n) { return IsIconDirectory(d, n, 1); }
bool IsCursor(const uint8_t* d, size_t n) { return IsIconDirectory(d, n, 2); }

// ISO base media files (HEIF, AVIF) start with an "ftyp" box: its size, "ftyp", the major
// brand, a minor version and the compatible brands up to the box's end (as far as the first
// bytes hold them).
enum class MediaBrand { None, Heif, Avif };
MediaBrand BrandOf(const uint8_t* d, size_t n) {
    if (!At(d, n, 4, "ftyp") || n < 12) return MediaBrand::None;
    const size_t boxEnd = std::min<size_t>(GetBE32(d), n);
    if (boxEnd < 12) return MediaBrand::None;
    static constexpr std::string_view kHeifBrands[] = {"heic", "heix", "hevc", "hevx", "heim",
                                                       "heis", "hevm", "hevs", "mif1", "msf1"};
    bool heif = false;
    bool avif = false;
    const auto look = [&](size_t at) {
        const std::string_view brand(reinterpret_cast<const char*>(d + at), 4);
        avif = avif || brand == "avif" || brand == "avis";
        heif = heif || std::find(std::begin(kHeifBrands), std::end(kHeifBrands), brand) != std::end(kHeifBrands);
    };
    look(8);
    for (size_t at = 16; at + 4 <= boxEnd; at += 4) look(at);
    return avif ? MediaBrand::Avif : heif ? MediaBrand::Heif : MediaBrand::None;
}
bool IsHeif(const uint8_t* d, size_t n) { return BrandOf(d, n) == MediaBrand::Heif; }
bool IsAvif(const uint8_t* d, size_t n) { return BrandOf(d, n) == MediaBrand::Avif; }

// Netpbm: "P" and the kind's digit, then white space.
bool IsNetpbm(const uint8_t* d, size_t n, std::string_view digits) {
    return n >= 3 && d[0] == 'P' && digits.find(static_cast<char>(d[1])) != std::string_view::npos &&
           std::string_view(" \t\r\n").find(static_cast<char>(d[2])) != std::string_view::npos;
}
bool IsPbm(const uint8_t* d, size_t n) { return IsNetpbm(d, n, "14"); }
bool IsPgm(const uint8_t* d, size_t n) { return IsNetpbm(d, n, "25"); }
bool IsPpm(const uint8_t* d, size_t n) { return IsNetpbm(d, n, "36"); }
bool IsPam(const uint8_t* d, size_t n) { return IsNetpbm(d, n, "7"); }

// SVG: after an optional UTF-8 byte order mark and white space, "<svg", or an XML declaration,
// comment or doctype with "<svg" further on in the first bytes.
bool IsSvg(const uint8_t* d, size_t n) {
    std::string_view text(reinterpret_cast<const char*>(d), n);
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    const size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) return false;
    text.remove_prefix(start);
    if (text.substr(0, 4) == "<svg") return true;
    return (text.substr(0, 5) == "<?xml" || text.substr(0, 2) == "<!") && text.find("<svg") != std::string_view::npos;
}

// TGA has no magic number: its 18-byte header is checked field by field. A colour-mapped
// picture (types 1, 9) has a colour map of 15, 16, 24 or 32-bit entries; a true-colour one
// (2, 10) 15, 16, 24 or 32 bits a pixel; a grey one (3, 11) 8 or 16. The size is not empty,
// and the descriptor's two top bits (once interleaving) are clear.
bool IsTga(const uint8_t* d, size_t n) {
    if (n < 18) return false;
    const uint8_t mapType = d[1];
    const uint8_t type = d[2];
    const uint16_t mapLength = GetLE16(d + 5);
    const uint8_t mapEntryBits = d[7];
    const uint8_t depth = d[16];
    if (mapType > 1 || GetLE16(d + 12) == 0 || GetLE16(d + 14) == 0 || (d[17] & 0xC0) != 0) return false;
    const bool mapEntryOk = mapEntryBits == 15 || mapEntryBits == 16 || mapEntryBits == 24 || mapEntryBits == 32;
    if (mapType == 1 && (mapLength == 0 || !mapEntryOk)) return false;
    switch (type) {
        case 1:
        case 9: return mapType == 1 && (depth == 8 || depth == 16);
        case 2:
        case 10: return depth == 15 || depth == 16 || depth == 24 || depth == 32;
        case 3:
        case 11: return mapType == 0 && (depth == 8 || depth == 16);
        default: return false;
    }
}

}  // namespace

const std::vector<PictureFormat>& PictureFormats() {
    // clang-format off
    static const std::vector<PictureFormat> formats = {
        {"BMP", "BMP picture", {"bmp", "dib"}, IsBmp, true, nullptr, false},
        {"PNG", "PNG picture", {"png"}, IsPng, true, ReadPng, false},
        {"JPEG", "JPEG picture", {"jpg", "jpeg"}, IsJpeg, true, ReadJpeg, false},
        {"GIF", "GIF picture", {"gif"}, IsGif, Loads(kGifDecoder), kGifDecoder, false},
        {"TIFF", "TIFF picture", {"tif", "tiff"}, IsTiff, Loads(kTiffDecoder), kTiffDecoder, false},
        {"WebP", "WebP picture", {"webp"}, IsWebP, Loads(kWebPDecoder), kWebPDecoder, false},
        {"HEIF", "HEIF picture", {"heic", "heif", "hif"}, IsHeif, Loads(kHeifDecoder), kHeifDecoder, true},
        {"AVIF", "AVIF picture", {"avif"}, IsAvif, Loads(kAvifDecoder), kAvifDecoder, true},
        {"JPEG XL", "JPEG XL picture", {"jxl"}, IsJpegXl, false, nullptr, false},
        {"PSD", "Photoshop picture", {"psd"}, IsPsd, false, nullptr, false},
        {"WMF", "WMF picture", {"wmf"}, IsWmf, false, nullptr, false},
        {"EMF", "EMF picture", {"emf"}, IsEmf, false, nullptr, false},
        {"SVG", "SVG picture", {"svg"}, IsSvg, false, nullptr, false},
        {"PBM", "PBM picture", {"pbm"}, IsPbm, false, nullptr, false},
        {"PGM", "PGM picture", {"pgm"}, IsPgm, false, nullptr, false},
        {"PPM", "PPM picture", {"ppm", "pnm"}, IsPpm, false, nullptr, false},
        {"PAM", "PAM picture", {"pam"}, IsPam, false, nullptr, false},
        {"PDF", "PDF document", {"pdf"}, IsPdf, false, nullptr, false},
        {"ICO", "icon", {"ico"}, IsIcon, false, nullptr, false},
        {"CUR", "cursor", {"cur"}, IsCursor, false, nullptr, false},
        {"BA", "OS/2 bitmap array", {}, IsBitmapArray, false, nullptr, false},
        // Last: the weakest test, a header without a magic number.
        {"TGA", "TGA picture", {"tga", "icb", "vda", "vst"}, IsTga, false, nullptr, false},
    };
    // clang-format on
    return formats;
}

const PictureFormat* SniffPicture(const uint8_t* data, size_t size) {
    for (const PictureFormat& format : PictureFormats()) {
        if (format.matches(data, size)) return &format;
    }
    return nullptr;
}

Size DeclaredSize(const uint8_t* data, size_t size) {
    static constexpr uint8_t kPngStart[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    if (size >= 24 && std::memcmp(data, kPngStart, sizeof kPngStart) == 0) return {GetBE32(data + 16), GetBE32(data + 20)};
    if (size >= 26 && data[0] == 'B' && data[1] == 'M' && GetLE32(data + 14) >= 40) {
        const auto height = static_cast<int32_t>(GetLE32(data + 22));
        return {static_cast<int32_t>(GetLE32(data + 18)), height < 0 ? -int64_t{height} : height};
    }
    return {};
}

std::vector<const PictureFormat*> LoadableFormats() {
    std::vector<const PictureFormat*> loadable;
    for (const PictureFormat& format : PictureFormats()) {
        if (format.loads) loadable.push_back(&format);
    }
    return loadable;
}

namespace {

// "BMP, PNG and JPEG": the formats that load (or do not), in table order.
std::string FormatNames(bool loads) {
    std::vector<const char*> chosen;
    for (const PictureFormat& format : PictureFormats())
        if (format.loads == loads) chosen.push_back(format.name);
    std::string names;
    for (size_t i = 0; i < chosen.size(); ++i) {
        if (i > 0) names += i + 1 == chosen.size() ? " and " : ", ";
        names += chosen[i];
    }
    return names;
}

}  // namespace

std::string LoadableFormatNames() { return FormatNames(true); }
std::string UnloadableFormatNames() { return FormatNames(false); }

std::vector<std::string> LoadableExtensions() {
    std::vector<std::string> extensions;
    for (const PictureFormat* format : LoadableFormats())
        extensions.insert(extensions.end(), format->extensions.begin(), format->extensions.end());
    return extensions;
}

bool IsLoadableExtension(const std::string& extension) {
    const std::vector<std::string> extensions = LoadableExtensions();
    return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

namespace {

// The refusal as data: the format's name (none: not a picture) and the names of the formats
// that load, separated by commas, for the front ends to join in their language.
Failure UnsupportedFailure(const PictureFormat* format) {
    Failure failure(FailureKind::UnsupportedPicture);
    if (format != nullptr) failure.value = format->name;
    for (const PictureFormat* loadable : LoadableFormats()) {
        if (!failure.detail.empty()) failure.detail += ',';
        failure.detail += loadable->name;
    }
    return failure;
}

}  // namespace

EUnsupportedPicture::EUnsupportedPicture(const PictureFormat* format)
    : Exception(UnsupportedFailure(format),
                std::string(format != nullptr ? format->what : "not a picture") + ": only " +
                    LoadableFormatNames() + " pictures load"),
      format_(format) {}

const PictureFormat& SniffLoadable(TStream& stream) {
    uint8_t head[kSniffSize] = {};
    const int64_t got = std::max<int64_t>(stream.Read(head, sizeof head), 0);
    stream.Seek(-got, SeekOrigin::Current);
    const PictureFormat* format = SniffPicture(head, static_cast<size_t>(got));
    if (format == nullptr || !format->loads) throw EUnsupportedPicture(format);
    return *format;
}

Picture DecodeStream(const PictureFormat& format, TStream& stream, const FitRequest& fit) {
    const int64_t size = std::max<int64_t>(stream.Size() - stream.Position(), 0);
    // Bytes in memory already (a part's file, read once) are decoded where they are; any other
    // stream is read into one buffer first.
    const uint8_t* bytes = stream.Memory(size);
    std::vector<uint8_t> data;
    if (bytes != nullptr) {
        stream.Skip(size);
    } else {
        Reserve(data, static_cast<size_t>(size));
        stream.ReadBuffer(data.data(), size);
        bytes = data.data();
    }
    Picture picture = format.decode(bytes, static_cast<size_t>(size), fit);
    // Every reader's picture leaves here in sRGB (a fitted one is converted at its fitted size).
    ConvertToSrgb(picture);
    return picture;
}

Picture DecodeWhole(const PictureFormat& format, const uint8_t* data, size_t size) {
    Assert(format.fitsWhole && format.decode != nullptr, "DecodeWhole: the format's reader fits as it decodes");
    return format.decode(data, size, FitRequest{});
}

Picture FitWhole(const Picture& whole, const FitRequest& fit) {
    Picture picture = Fit(whole, fit);
    // The fitting makes a picture of its own: the file's profile and damage go with it, so that
    // the colours are converted at the fitted size as the reader's fitted picture is.
    if (fit.mode != FitMode::None) {
        picture.iccProfile = whole.iccProfile;
        picture.rowsRead = whole.rowsRead;
        picture.rowsTotal = whole.rowsTotal;
    }
    ConvertToSrgb(picture);
    return picture;
}

}  // namespace qv::import
