#include "import/TiffReader.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "import/ColourProfile.h"
#include "platform/Budgets.h"

namespace qv::import {

namespace {

// The most bytes of samples that one byte of compressed data may unpack to (LZW's longest
// strings give about 2730, Deflate's about 1032).
constexpr int64_t kMaxPackRatio = 4096;

struct Source {
    const uint8_t* data;
    size_t size;
    toff_t position = 0;
};

tmsize_t ReadProc(thandle_t handle, void* out, tmsize_t length) {
    auto* source = static_cast<Source*>(handle);
    if (length <= 0 || source->position >= source->size) return 0;
    const size_t n = std::min(static_cast<size_t>(length), source->size - static_cast<size_t>(source->position));
    std::memcpy(out, source->data + source->position, n);
    source->position += n;
    return static_cast<tmsize_t>(n);
}
tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return 0; }
toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
    auto* source = static_cast<Source*>(handle);
    toff_t base = 0;
    if (whence == SEEK_CUR) base = source->position;
    else if (whence == SEEK_END) base = source->size;
    source->position = base + offset;
    return source->position;
}
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return static_cast<Source*>(handle)->size; }
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

// libtiff's errors and warnings are taken as handled, so that nothing reaches the terminal; the
// refusals below say what went wrong in words of their own.
int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
struct OptionsFree {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

// Straight colour from libtiff's premultiplied ABGR.
void Unpremultiply(const uint32_t* raster, int32_t width, uint8_t* rgb, uint8_t* alpha) {
    for (int32_t x = 0; x < width; ++x) {
        const uint32_t p = raster[x];
        const uint32_t a = TIFFGetA(p);
        const uint32_t c[3] = {TIFFGetR(p), TIFFGetG(p), TIFFGetB(p)};
        for (int i = 0; i < 3; ++i) {
            const uint32_t v = a == 0 ? 0 : a == 255 ? c[i] : std::min<uint32_t>(255, (c[i] * 255 + a / 2) / a);
            rgb[3 * x + i] = static_cast<uint8_t>(v);
        }
        if (alpha != nullptr) alpha[x] = static_cast<uint8_t>(a);
    }
}

struct RgbaImage {
    TIFFRGBAImage image{};
    bool begun = false;
    ~RgbaImage() {
        if (begun) TIFFRGBAImageEnd(&image);
    }
};

}  // namespace

namespace {

// The most bytes of samples that one byte of the compression's data can unpack to: LZW's
// 12-bit codes stand for at most 4096 bytes, Deflate's longest matches give about 1032,
// PackBits 128 from 2; any other compression is held to kMaxPackRatio.
int64_t PackRatio(uint16_t compression) {
    switch (compression) {
        case COMPRESSION_NONE: return 1;
        case COMPRESSION_PACKBITS: return 64;
        case COMPRESSION_LZW: return 2731;
        case COMPRESSION_ADOBE_DEFLATE:
        case COMPRESSION_DEFLATE: return 1032;
        default: return kMaxPackRatio;
    }
}

// Fax coding packs a blank row of a 1-bit picture into a bit: such pictures are not held to a
// ratio.
bool IsFax(uint16_t compression) {
    return compression == COMPRESSION_CCITTRLE || compression == COMPRESSION_CCITTRLEW ||
           compression == COMPRESSION_CCITTFAX3 || compression == COMPRESSION_CCITTFAX4;
}

// More strips or tiles than this are refused (a 2^28-pixel picture in 256 x 256 tiles has 4096).
constexpr uint64_t kMaxPieces = uint64_t{1} << 20;

// The bytes of the file that the strips or tiles hold, each byte counted once however many of
// them name it: a file whose strips all point at one small piece holds only that piece.
int64_t DistinctBytes(TIFF* tif, uint32_t pieces, size_t size) {
    std::vector<std::pair<uint64_t, uint64_t>> ranges;
    ranges.reserve(pieces);
    for (uint32_t i = 0; i < pieces; ++i) {
        int error = 0;
        const uint64_t offset = TIFFGetStrileOffsetWithErr(tif, i, &error);
        const uint64_t count = error == 0 ? TIFFGetStrileByteCountWithErr(tif, i, &error) : 0;
        if (error != 0 || offset >= size) continue;
        ranges.emplace_back(offset, offset + std::min<uint64_t>(count, size - offset));
    }
    std::sort(ranges.begin(), ranges.end());
    uint64_t total = 0, reached = 0;
    for (const auto& [from, to] : ranges) {
        const uint64_t start = std::max(from, reached);
        if (to > start) total += to - start;
        reached = std::max(reached, to);
    }
    return static_cast<int64_t>(total);
}

// Where the stored pixel (sx, sy) of a width x height picture shows for the TIFF orientation
// (1 to 8, as EXIF's: 5 to 8 swap the sides).
void Shown(int orientation, int64_t width, int64_t height, int64_t sx, int64_t sy, int64_t& x, int64_t& y) {
    switch (orientation) {
        case ORIENTATION_TOPRIGHT: x = width - 1 - sx; y = sy; break;
        case ORIENTATION_BOTRIGHT: x = width - 1 - sx; y = height - 1 - sy; break;
        case ORIENTATION_BOTLEFT: x = sx; y = height - 1 - sy; break;
        case ORIENTATION_LEFTTOP: x = sy; y = sx; break;
        case ORIENTATION_RIGHTTOP: x = height - 1 - sy; y = sx; break;
        case ORIENTATION_RIGHTBOT: x = height - 1 - sy; y = width - 1 - sx; break;
        case ORIENTATION_LEFTBOT: x = sy; y = width - 1 - sx; break;
        default: x = sx; y = sy; break;
    }
}

// The stored rows, a band at a time, as red, green, blue (and alpha): through libtiff's RGBA
// reading, or for samples that lcms2 converts (CMYK with its profile, L*a*b*), read as stored
// and converted.
class Bands {
public:
    Bands(TIFF* tif, uint32_t width, uint32_t band, bool tiled, std::unique_ptr<SampleConversion> conversion)
        : tif_(tif), width_(width), tiled_(tiled), conversion_(std::move(conversion)) {
        char message[1024] = {};
        if (!conversion_) {
            if (TIFFRGBAImageOK(tif, message) == 0) throw PictureFault(FailureKind::PictureNotDecoded, "TIFF", message);
            if (TIFFRGBAImageBegin(&rgba_.image, tif, 1, message) == 0)
                throw PictureFault(FailureKind::PictureNotDecoded, "TIFF", message);
            rgba_.begun = true;
            // The rows as stored: the orientation is applied by the caller.
            rgba_.image.req_orientation = rgba_.image.orientation;
            hasAlpha_ = rgba_.image.alpha != 0;
            Allocate([&] { raster_.assign(static_cast<size_t>(width) * band, 0); });
        } else {
            uint16_t samples = 1, photometric = 0;
            TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
            TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
            samples_ = samples;
            // CIE L*a*b* keeps a and b as signed bytes; the conversion takes ICC's, offset by 128.
            signedAb_ = photometric == PHOTOMETRIC_CIELAB;
            Allocate([&] {
                stored_.assign(static_cast<size_t>(width) * band * samples_, 0);
                if (tiled_) tile_.assign(static_cast<size_t>(TIFFTileSize64(tif)), 0);
                else strip_.assign(static_cast<size_t>(TIFFStripSize64(tif)), 0);
            });
        }
    }
    bool HasAlpha() const { return hasAlpha_; }

    // Reads the band of `rows` rows from `top`; Row(r) gives its rows after.
    void Read(uint32_t top, uint32_t rows) {
        if (!conversion_) {
            rgba_.image.row_offset = static_cast<int>(top);
            rgba_.image.col_offset = 0;
            // libtiff's words here name scanlines and strips: a person is told what it means.
            if (TIFFRGBAImageGet(&rgba_.image, raster_.data(), width_, rows) == 0) Damaged();
            return;
        }
        const size_t rowBytes = static_cast<size_t>(width_) * samples_;
        if (!tiled_) {
            const tmsize_t got = TIFFReadEncodedStrip(tif_, TIFFComputeStrip(tif_, top, 0), strip_.data(),
                                                      static_cast<tmsize_t>(strip_.size()));
            if (got < static_cast<tmsize_t>(rowBytes * rows)) Damaged();
            std::memcpy(stored_.data(), strip_.data(), rowBytes * rows);
            return;
        }
        uint32_t tileWidth = 0;
        TIFFGetField(tif_, TIFFTAG_TILEWIDTH, &tileWidth);
        const size_t tileRow = static_cast<size_t>(tileWidth) * samples_;
        for (uint32_t x = 0; x < width_; x += tileWidth) {
            if (TIFFReadTile(tif_, tile_.data(), x, top, 0, 0) < 0) Damaged();
            const size_t columns = std::min<size_t>(tileWidth, width_ - x) * samples_;
            for (uint32_t r = 0; r < rows; ++r)
                std::memcpy(&stored_[r * rowBytes + static_cast<size_t>(x) * samples_], &tile_[r * tileRow], columns);
        }
    }
    // Row r of the band read: width pixels of red, green, blue, and alpha when the picture has it.
    void Row(uint32_t r, uint8_t* rgb, uint8_t* alpha) {
        if (!conversion_) {
            Unpremultiply(raster_.data() + static_cast<size_t>(r) * width_, static_cast<int32_t>(width_), rgb, alpha);
            return;
        }
        uint8_t* samples = &stored_[static_cast<size_t>(r) * width_ * samples_];
        if (signedAb_) {
            for (size_t i = 0; i < width_; ++i) {
                samples[3 * i + 1] ^= 0x80;
                samples[3 * i + 2] ^= 0x80;
            }
        }
        conversion_->Convert(samples, rgb, width_);
    }

private:
    template <typename F>
    static void Allocate(F f) {
        try {
            f();
        } catch (const std::bad_alloc&) {
            throw EOutOfMemory();
        }
    }
    [[noreturn]] static void Damaged() {
        throw PictureFault(FailureKind::PictureDamaged, "TIFF", "the picture's data is damaged or cut short");
    }

    TIFF* tif_;
    uint32_t width_;
    bool tiled_;
    std::unique_ptr<SampleConversion> conversion_;
    size_t samples_ = 0;
    bool signedAb_ = false;
    RgbaImage rgba_;
    bool hasAlpha_ = false;
    std::vector<uint32_t> raster_;
    std::vector<uint8_t> stored_, strip_, tile_;
};

// The conversion of samples that libtiff's RGBA reading gets wrong: L*a*b* (its D50 white is
// not adapted) and CMYK with a CMYK profile (the profile is not used); nullptr for the rest.
std::unique_ptr<SampleConversion> ConversionFor(TIFF* tif, const std::vector<uint8_t>& profile) {
    uint16_t bits = 1, samples = 1, photometric = 0, planar = PLANARCONFIG_CONTIG, inks = INKSET_CMYK;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inks);
    if (TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) != 1 || bits != 8 || planar != PLANARCONFIG_CONTIG)
        return nullptr;
    if ((photometric == PHOTOMETRIC_CIELAB || photometric == PHOTOMETRIC_ICCLAB) && samples == 3)
        return SampleConversion::Make(SampleConversion::Space::Lab);
    if (photometric == PHOTOMETRIC_SEPARATED && inks == INKSET_CMYK && samples == 4 && !profile.empty())
        return SampleConversion::Make(SampleConversion::Space::Cmyk, profile);
    return nullptr;
}

}  // namespace

Picture ReadTiff(const uint8_t* data, size_t size, const FitRequest& fit) {
    const bool fitted = fit.mode != FitMode::None;
    const int64_t limit = PixelLimitFor(fitted);
    Source source{data, size, 0};
    std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
    if (!options) throw EOutOfMemory();
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), Quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), Quiet, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(budget::kMaxWholeDecodePixels * 4));
    // "O": the strip and tile tables are read on demand, so that a table declared absurdly
    // long costs nothing before it is refused below.
    std::unique_ptr<TIFF, TiffCloser> tif(TIFFClientOpenExt("picture", "rO", &source, ReadProc, WriteProc, SeekProc,
                                                            CloseProc, SizeProc, MapProc, UnmapProc, options.get()));
    // libtiff's own words for a header or directory it cannot read say little to a person.
    if (!tif) throw PictureFault(FailureKind::PictureNoImage, "TIFF");

    uint32_t width = 0, height = 0;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
    CheckPictureSize(width, height, limit);
    // Each strip or tile needs at least an offset of 2 bytes in the file.
    const bool tiled = TIFFIsTiled(tif.get()) != 0;
    const uint64_t pieces = tiled ? TIFFNumberOfTiles(tif.get()) : TIFFNumberOfStrips(tif.get());
    if (pieces == 0 || pieces > size / 2 + 1 || pieces > kMaxPieces)
        throw PictureFault(FailureKind::PictureEndsEarly, "TIFF", "the file is too short for its strips or tiles");
    // The samples the picture declares against what the bytes its strips or tiles hold can
    // unpack to, each byte counted once.
    uint16_t bitsPerSample = 1, samplesPerPixel = 1, compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bitsPerSample);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_COMPRESSION, &compression);
    const int64_t bitsPerPixel = static_cast<int64_t>(bitsPerSample) * samplesPerPixel;
    const int64_t declaredBytes = (static_cast<int64_t>(width) * bitsPerPixel + 7) / 8 * height;
    if (!IsFax(compression) &&
        declaredBytes > DistinctBytes(tif.get(), static_cast<uint32_t>(pieces), size) * PackRatio(compression)) {
        throw FileTooShort(width, height);
    }
    // The rows go on a strip or a row of tiles at a time (libtiff decodes whole ones).
    uint32_t band = height;
    if (tiled) {
        uint32_t tileWidth = 0, tileLength = 0;
        TIFFGetField(tif.get(), TIFFTAG_TILEWIDTH, &tileWidth);
        TIFFGetField(tif.get(), TIFFTAG_TILELENGTH, &tileLength);
        CheckPictureSize(tileWidth, tileLength, budget::kMaxWholeDecodePixels);
        band = tileLength;
    } else {
        uint32_t rowsPerStrip = height;
        TIFFGetFieldDefaulted(tif.get(), TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        band = rowsPerStrip;
    }
    band = std::clamp<uint32_t>(band, 1, height);
    CheckPictureSize(width, band, budget::kMaxWholeDecodePixels);

    std::vector<uint8_t> iccProfile;
    uint32_t profileSize = 0;
    void* profile = nullptr;
    if (TIFFGetField(tif.get(), TIFFTAG_ICCPROFILE, &profileSize, &profile) == 1 && profile != nullptr && profileSize > 0) {
        const auto* bytes = static_cast<const uint8_t*>(profile);
        iccProfile.assign(bytes, bytes + profileSize);
    }
    std::unique_ptr<SampleConversion> conversion = ConversionFor(tif.get(), iccProfile);
    if (conversion) {
        // lcms2 converts every pixel before the fitting (about 25 ns a pixel where neighbours
        // differ): a fitted picture so converted may have the pixels of one decoded whole.
        CheckPictureSize(width, height, std::min(limit, budget::kMaxWholeDecodePixels));
        // Converted samples are sRGB already.
        iccProfile.clear();
    }
    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_ORIENTATION, &orientation);
    if (orientation < ORIENTATION_TOPLEFT || orientation > ORIENTATION_LEFTBOT) orientation = ORIENTATION_TOPLEFT;
    const bool swapped = orientation >= ORIENTATION_LEFTTOP;
    Bands bands(tif.get(), width, band, tiled, std::move(conversion));
    const bool hasAlpha = bands.HasAlpha();

    const auto w = static_cast<int32_t>(width);
    const auto h = static_cast<int32_t>(height);
    const int32_t shownWidth = swapped ? h : w, shownHeight = swapped ? w : h;
    std::vector<uint8_t> rgb, alpha, mirroredRgb, mirroredAlpha;
    Reserve(rgb, static_cast<size_t>(width) * 3);
    if (hasAlpha) Reserve(alpha, width);
    Picture picture;
    std::unique_ptr<RowFit> rowFit;
    // Fitted, the stored rows go into the fitting as they come: orientations 2 to 4 mirror
    // them or take them bottom row first; 5 to 8 are a quarter turn of the stored picture (5
    // and 7 of it upside down), which the fitting makes along with the framing's own turn.
    const bool mirrored = orientation == ORIENTATION_TOPRIGHT || orientation == ORIENTATION_BOTRIGHT;
    const bool upsideDown = orientation == ORIENTATION_BOTRIGHT || orientation == ORIENTATION_BOTLEFT ||
                            orientation == ORIENTATION_LEFTTOP || orientation == ORIENTATION_RIGHTBOT;
    if (fitted) {
        FitRequest stored = fit;
        if (swapped) {
            const int32_t quarter = orientation == ORIENTATION_LEFTTOP || orientation == ORIENTATION_RIGHTTOP ? 90 : 270;
            stored.framing.turn = (fit.framing.turn + quarter) % 360;
        }
        rowFit = std::make_unique<RowFit>(stored, w, h, hasAlpha);
        if (mirrored) {
            Reserve(mirroredRgb, static_cast<size_t>(width) * 3);
            if (hasAlpha) Reserve(mirroredAlpha, width);
        }
    } else {
        picture.width = shownWidth;
        picture.height = shownHeight;
        Reserve(picture.pixels, static_cast<size_t>(width) * height * 3);
        if (hasAlpha) Reserve(picture.alpha, static_cast<size_t>(width) * height);
    }
    for (uint32_t top = 0; top < height; top += band) {
        const uint32_t rows = std::min(band, height - top);
        bands.Read(top, rows);
        for (uint32_t r = 0; r < rows; ++r) {
            const auto sy = static_cast<int32_t>(top + r);
            bands.Row(r, rgb.data(), hasAlpha ? alpha.data() : nullptr);
            if (rowFit) {
                const uint8_t* rowRgb = rgb.data();
                const uint8_t* rowAlpha = hasAlpha ? alpha.data() : nullptr;
                if (mirrored) {
                    for (int32_t x = 0; x < w; ++x) {
                        std::memcpy(&mirroredRgb[3 * static_cast<size_t>(w - 1 - x)], &rgb[3 * static_cast<size_t>(x)], 3);
                        if (hasAlpha) mirroredAlpha[static_cast<size_t>(w - 1 - x)] = alpha[static_cast<size_t>(x)];
                    }
                    rowRgb = mirroredRgb.data();
                    rowAlpha = hasAlpha ? mirroredAlpha.data() : nullptr;
                }
                rowFit->AddRow(upsideDown ? h - 1 - sy : sy, rowRgb, rowAlpha);
                continue;
            }
            for (int32_t sx = 0; sx < w; ++sx) {
                int64_t x = 0, y = 0;
                Shown(orientation, w, h, sx, sy, x, y);
                const size_t at = static_cast<size_t>(y * shownWidth + x);
                std::memcpy(&picture.pixels[3 * at], &rgb[3 * static_cast<size_t>(sx)], 3);
                if (hasAlpha) picture.alpha[at] = alpha[static_cast<size_t>(sx)];
            }
        }
    }
    if (rowFit) {
        Picture fittedPicture = rowFit->Finish();
        fittedPicture.sourceWidth = shownWidth;
        fittedPicture.sourceHeight = shownHeight;
        fittedPicture.iccProfile = std::move(iccProfile);
        return fittedPicture;
    }
    if (hasAlpha && std::all_of(picture.alpha.begin(), picture.alpha.end(), [](uint8_t a) { return a == 255; }))
        picture.alpha.clear();
    picture.iccProfile = std::move(iccProfile);
    return picture;
}

}  // namespace qv::import
