#include "import/TiffReader.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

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

Picture ReadTiff(const uint8_t* data, size_t size, const FitRequest& fit) {
    const bool fitted = fit.mode != FitMode::None;
    const int64_t limit = PixelLimitFor(fitted);
    Source source{data, size, 0};
    std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
    if (!options) throw EOutOfMemory();
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), Quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), Quiet, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(budget::kMaxPartPixels * 4));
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
    // LZW, Deflate and the like pack at most a few thousand bytes into one: a picture of 8 bits a
    // pixel or more that needs more than that is not in the file. (Fax coding of 1-bit pictures
    // packs a blank row into a bit, so those are not held to it.)
    uint16_t bitsPerSample = 1, samplesPerPixel = 1;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bitsPerSample);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);
    const int64_t bitsPerPixel = static_cast<int64_t>(bitsPerSample) * samplesPerPixel;
    if (bitsPerPixel >= 8 &&
        static_cast<int64_t>(width) * height * (bitsPerPixel / 8) > static_cast<int64_t>(size) * kMaxPackRatio) {
        throw FileTooShort(width, height);
    }
    // Each strip or tile needs at least an offset of 2 bytes in the file.
    const bool tiled = TIFFIsTiled(tif.get()) != 0;
    const uint64_t pieces = tiled ? TIFFNumberOfTiles(tif.get()) : TIFFNumberOfStrips(tif.get());
    if (pieces == 0 || pieces > size / 2 + 1) throw PictureFault(FailureKind::PictureEndsEarly, "TIFF", "the file is too short for its strips or tiles");
    // The rows go on a strip or a row of tiles at a time (libtiff decodes whole ones).
    uint32_t band = height;
    if (tiled) {
        uint32_t tileWidth = 0, tileLength = 0;
        TIFFGetField(tif.get(), TIFFTAG_TILEWIDTH, &tileWidth);
        TIFFGetField(tif.get(), TIFFTAG_TILELENGTH, &tileLength);
        CheckPictureSize(tileWidth, tileLength, budget::kMaxPartPixels);
        band = tileLength;
    } else {
        uint32_t rowsPerStrip = height;
        TIFFGetFieldDefaulted(tif.get(), TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        band = rowsPerStrip;
    }
    band = std::clamp<uint32_t>(band, 1, height);
    CheckPictureSize(width, band, budget::kMaxPartPixels);

    Picture picture;
    uint32_t profileSize = 0;
    void* profile = nullptr;
    if (TIFFGetField(tif.get(), TIFFTAG_ICCPROFILE, &profileSize, &profile) == 1 && profile != nullptr && profileSize > 0) {
        const auto* bytes = static_cast<const uint8_t*>(profile);
        picture.iccProfile.assign(bytes, bytes + profileSize);
    }

    char message[1024] = {};
    RgbaImage rgba;
    if (TIFFRGBAImageOK(tif.get(), message) == 0) throw PictureFault(FailureKind::PictureNotDecoded, "TIFF", message);
    if (TIFFRGBAImageBegin(&rgba.image, tif.get(), 1, message) == 0)
        throw PictureFault(FailureKind::PictureNotDecoded, "TIFF", message);
    rgba.begun = true;
    rgba.image.req_orientation = ORIENTATION_TOPLEFT;
    // libtiff flips each band read by itself: with a file stored bottom row first, a band's
    // last row is the file's first of it.
    const uint16_t orientation = rgba.image.orientation;
    const bool upsideDown = orientation == ORIENTATION_BOTRIGHT || orientation == ORIENTATION_BOTLEFT ||
                            orientation == ORIENTATION_RIGHTBOT || orientation == ORIENTATION_LEFTBOT;
    const bool hasAlpha = rgba.image.alpha != 0;

    const auto w = static_cast<int32_t>(width);
    const auto h = static_cast<int32_t>(height);
    std::vector<uint32_t> raster;
    try {
        raster.assign(static_cast<size_t>(width) * band, 0);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
    std::vector<uint8_t> rgb, alpha;
    std::unique_ptr<RowFit> rowFit;
    if (fitted) {
        rowFit = std::make_unique<RowFit>(fit, w, h, hasAlpha);
        Reserve(rgb, static_cast<size_t>(width) * 3);
        if (hasAlpha) Reserve(alpha, width);
    } else {
        picture.width = w;
        picture.height = h;
        Reserve(picture.pixels, static_cast<size_t>(width) * height * 3);
        if (hasAlpha) Reserve(picture.alpha, static_cast<size_t>(width) * height);
    }
    bool translucent = false;
    for (uint32_t top = 0; top < height; top += band) {
        const uint32_t rows = std::min(band, height - top);
        rgba.image.row_offset = static_cast<int>(top);
        rgba.image.col_offset = 0;
        // libtiff's words here name scanlines and strips: a person is told what it means.
        if (TIFFRGBAImageGet(&rgba.image, raster.data(), width, rows) == 0)
            throw PictureFault(FailureKind::PictureDamaged, "TIFF", "the picture's data is damaged or cut short");
        for (uint32_t r = 0; r < rows; ++r) {
            const uint32_t* line = raster.data() + static_cast<size_t>(upsideDown ? rows - 1 - r : r) * width;
            const uint32_t fileRow = top + r;
            const auto y = static_cast<int32_t>(upsideDown ? height - 1 - fileRow : fileRow);
            if (rowFit) {
                Unpremultiply(line, w, rgb.data(), hasAlpha ? alpha.data() : nullptr);
                rowFit->AddRow(y, rgb.data(), hasAlpha ? alpha.data() : nullptr);
            } else {
                const size_t at = static_cast<size_t>(y) * width;
                Unpremultiply(line, w, picture.pixels.data() + 3 * at, hasAlpha ? picture.alpha.data() + at : nullptr);
            }
        }
    }
    if (rowFit) {
        Picture fittedPicture = rowFit->Finish();
        fittedPicture.iccProfile = std::move(picture.iccProfile);
        return fittedPicture;
    }
    if (hasAlpha) {
        translucent = std::any_of(picture.alpha.begin(), picture.alpha.end(), [](uint8_t a) { return a != 255; });
        if (!translucent) picture.alpha.clear();
    }
    return picture;
}

}  // namespace qv::import
