#include "import/PngReader.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "platform/Budgets.h"

namespace qv::import {

namespace {

// The text the reading function gives libpng when the file ends before the picture does.
constexpr const char* kEndsEarly = "Read Error: the file ends early";

// zlib's deflate cannot pack more than about 1032 bytes into one: a file shorter than its rows
// need at that ratio cannot hold them, and is refused before anything is allocated for them.
constexpr int64_t kMaxDeflateRatio = 1032;
// Ancillary chunks (text, profiles) are never needed: their decompressed size is capped, and
// so is their number.
constexpr png_alloc_size_t kChunkMallocMax = 8 * 1024 * 1024;
constexpr png_uint_32 kChunkCacheMax = 256;

struct Source {
    const uint8_t* data;
    size_t size;
    size_t position;
    // Set once the rows are being read: after the last row libpng would inflate the rest of
    // the compressed stream to its end; a read then ends the picture instead.
    bool rowsStarted = false;
    bool ended = false;
    png_uint_32 height = 0;
    bool interlaced = false;
};

constexpr const char* kPictureEnded = "the picture ended";

// Whether libpng has decoded every row (past the last pass when interlaced).
bool AllRowsRead(png_structp png, const Source& source) {
    if (source.interlaced) return png_get_current_pass_number(png) >= 7;
    return png_get_current_row_number(png) >= source.height;
}

struct ErrorState {
    std::string message;
};

void ReadData(png_structp png, png_bytep out, size_t length) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (source->rowsStarted && AllRowsRead(png, *source)) {
        source->ended = true;
        png_error(png, kPictureEnded);
    }
    if (length > source->size - source->position) png_error(png, kEndsEarly);
    std::memcpy(out, source->data + source->position, length);
    source->position += length;
}

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
    auto* state = static_cast<ErrorState*>(png_get_error_ptr(png));
    state->message = message != nullptr ? message : "error";
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// The reader's state lives outside the function that calls setjmp, so that nothing with a
// destructor is skipped by the jump.
struct Reader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ErrorState error;
    Source source{};
    FitRequest fit;
    Picture picture;
    bool fitted = false;  // picture is already fitted to the request
    std::vector<uint8_t> rows;  // decoded rows (RGB, RGBA or indices); one row when streamed
    std::vector<png_bytep> rowPointers;
    std::vector<uint8_t> rgb, alpha;  // a streamed RGBA row split
    std::unique_ptr<RowFit> rowFit;
    png_uint_32 width = 0, height = 0;
    int outChannels = 3, packedDepth = 8;
    size_t rowBytes = 0;  // of one decoded row
    bool streamed = false;
    png_uint_32 rowsGiven = 0;  // streamed rows given to the fitting
    std::exception_ptr refusal;  // a refusal of our own, raised after the jump
    std::vector<uint8_t> iccProfile;  // the iCCP chunk's profile, given to the result

    ~Reader() { png_destroy_read_struct(&png, &info, nullptr); }
};

// Called by libpng for each row as decoded, before it is copied out: libpng copies only the
// bits of pixels, so the bits after a palette row's last pixel are taken here.
void KeepRowTail(png_structp png, png_row_infop info, png_bytep data) {
    auto* tails = static_cast<std::vector<uint8_t>*>(png_get_user_transform_ptr(png));
    const png_uint_32 y = png_get_current_row_number(png);
    if (y >= tails->size() || info->rowbytes == 0) return;
    const uint32_t used = (info->width * info->pixel_depth) % 8;
    (*tails)[y] = static_cast<uint8_t>(data[info->rowbytes - 1] & (0xFFu >> used));
}

// The row in r.rows (RGB or RGBA) into the fitting as row y.
void GiveRow(Reader& r, png_uint_32 y) {
    if (r.outChannels == 4) {
        for (png_uint_32 x = 0; x < r.width; ++x) {
            std::memcpy(&r.rgb[3 * static_cast<size_t>(x)], &r.rows[4 * static_cast<size_t>(x)], 3);
            r.alpha[x] = r.rows[4 * static_cast<size_t>(x) + 3];
        }
        r.rowFit->AddRow(static_cast<int32_t>(y), r.rgb.data(), r.alpha.data());
    } else {
        r.rowFit->AddRow(static_cast<int32_t>(y), r.rows.data(), nullptr);
    }
    r.rowsGiven = y + 1;
}

// A fitted picture that is not interlaced: each row, as libpng decodes it, goes into the
// fitting; nothing the size of the picture is held.
void StreamRows(Reader& r) {
    const size_t rowBytes = png_get_rowbytes(r.png, r.info);
    Reserve(r.rows, rowBytes);
    if (r.outChannels == 4) {
        Reserve(r.rgb, static_cast<size_t>(r.width) * 3);
        Reserve(r.alpha, r.width);
    }
    r.rowFit = std::make_unique<RowFit>(r.fit, static_cast<int32_t>(r.width), static_cast<int32_t>(r.height), r.outChannels == 4);
    r.streamed = true;
    r.source.rowsStarted = true;
    for (png_uint_32 y = 0; y < r.height; ++y) {
        png_read_row(r.png, r.rows.data(), nullptr);
        GiveRow(r, y);
    }
}

// The whole picture's rows into r.rows.
void ReadWhole(Reader& r) {
    const size_t rowBytes = r.rowBytes = png_get_rowbytes(r.png, r.info);
    Reserve(r.rows, rowBytes * r.height);
    r.rowPointers.resize(r.height);
    for (png_uint_32 y = 0; y < r.height; ++y) r.rowPointers[y] = r.rows.data() + rowBytes * y;
    r.source.rowsStarted = true;
    png_read_image(r.png, r.rowPointers.data());
}

// After the last row: the picture made from the rows read.
void MakePicture(Reader& r) {
    if (r.streamed) {
        // The last row is in r.rows when the reading ended inside it.
        if (r.rowsGiven + 1 == r.height) GiveRow(r, r.rowsGiven);
        r.picture = r.rowFit->Finish();
        r.fitted = true;
        return;
    }
    const png_uint_32 width = r.width, height = r.height;
    const size_t rowBytes = r.rowBytes;
    r.picture.width = static_cast<int32_t>(width);
    r.picture.height = static_cast<int32_t>(height);
    if (r.packedDepth < 8) {
        // One index a byte.
        Reserve(r.picture.pixels, static_cast<size_t>(width) * height);
        const auto bits = static_cast<uint32_t>(r.packedDepth);
        const uint32_t mask = (1u << bits) - 1;
        for (png_uint_32 y = 0; y < height; ++y) {
            const uint8_t* row = r.rows.data() + rowBytes * y;
            uint8_t* out = r.picture.pixels.data() + static_cast<size_t>(width) * y;
            for (png_uint_32 x = 0; x < width; ++x) {
                const uint32_t bit = x * bits;
                out[x] = static_cast<uint8_t>((row[bit / 8] >> (8 - bits - bit % 8)) & mask);
            }
        }
        return;
    }
    if (r.outChannels != 4) {
        r.picture.pixels.swap(r.rows);
        return;
    }
    // RGBA: split into colour and alpha; an alpha plane that is all 255 is dropped.
    const size_t count = static_cast<size_t>(width) * height;
    Reserve(r.picture.pixels, count * 3);
    Reserve(r.picture.alpha, count);
    bool translucent = false;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = &r.rows[4 * i];
        std::memcpy(&r.picture.pixels[3 * i], p, 3);
        r.picture.alpha[i] = p[3];
        translucent = translucent || p[3] != 255;
    }
    if (!translucent) r.picture.alpha.clear();
}

// Everything but the jump target: libpng's errors jump over this function, which therefore
// holds nothing with a destructor; refusals of our own are thrown.
void DecodeBody(Reader& r) {
    const bool fitted = r.fit.mode != FitMode::None;
    const int64_t limit = PixelLimitFor(fitted);
    png_set_read_fn(r.png, &r.source, ReadData);
    png_set_user_limits(r.png, static_cast<png_uint_32>(limit), static_cast<png_uint_32>(limit));
    png_set_chunk_malloc_max(r.png, kChunkMallocMax);
    png_set_chunk_cache_max(r.png, kChunkCacheMax);
    png_read_info(r.png, r.info);

    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(r.png, r.info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
    CheckPictureSize(width, height, limit);
    RequireFraming(r.fit.framing, r.fit.mode, Size{width, height});
    png_charp profileName = nullptr;
    png_bytep profile = nullptr;
    png_uint_32 profileSize = 0;
    int compression = 0;
    if (png_get_iCCP(r.png, r.info, &profileName, &compression, &profile, &profileSize) != 0 && profile != nullptr)
        r.iccProfile.assign(profile, profile + profileSize);
    r.width = width;
    r.height = height;
    r.source.height = height;
    r.source.interlaced = interlace != PNG_INTERLACE_NONE;
    // Interlaced rows are complete only after the last of seven passes, so such a picture is
    // decoded whole even when it is fitted: above the budget of a picture used as it is, it is
    // refused.
    if (interlace != PNG_INTERLACE_NONE) CheckPictureSize(width, height, budget::kMaxWholeDecodePixels);
    // The rows as stored, before filtering bytes: what the compressed data must unpack to.
    const int64_t channels = png_get_channels(r.png, r.info);
    const int64_t storedRow = (static_cast<int64_t>(width) * channels * depth + 7) / 8 + 1;
    if (fitted) {
        // Every byte of the rows is inflated and filtered even when the result is small.
        const int64_t bitsPerPixel = channels * depth;
        CheckPictureSize(width, height, std::min(limit, budget::kMaxFittedDataBytes * 8 / bitsPerPixel));
        // A large picture's data is checked by its CRCs; its Adler-32 would cost a pass of its own.
        if (static_cast<int64_t>(width) * height > budget::kMaxWholeDecodePixels)
            png_set_option(r.png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    }
    if (storedRow * height > static_cast<int64_t>(r.source.size) * kMaxDeflateRatio) {
        throw FileTooShort(width, height);
    }

    const bool hasTrns = png_get_valid(r.png, r.info, PNG_INFO_tRNS) != 0;
    // A fitted picture is scaled in colour: its palette is looked up as it is read.
    const bool keepPalette = colorType == PNG_COLOR_TYPE_PALETTE && !hasTrns && !fitted;
    int outChannels = 1;
    if (keepPalette) {
        png_colorp entries = nullptr;
        int count = 0;
        if (png_get_PLTE(r.png, r.info, &entries, &count) == 0 || count <= 0) png_error(r.png, "no palette");
        r.picture.palette.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            r.picture.palette[static_cast<size_t>(i)] = Rgb{entries[i].red, entries[i].green, entries[i].blue};
        }
        r.picture.bitDepth = depth;
        // Rows of 1, 2 and 4 bits are read packed and unpacked below; the bits after the last
        // pixel of each row are kept when the rows are stored in order.
        if (depth < 8 && (static_cast<uint64_t>(width) * static_cast<uint64_t>(depth)) % 8 != 0 &&
            interlace == PNG_INTERLACE_NONE) {
            r.picture.rowTails.assign(height, 0);
            png_set_read_user_transform_fn(r.png, KeepRowTail);
            png_set_user_transform_info(r.png, &r.picture.rowTails, 0, 0);
        }
    } else {
        if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(r.png);
        if ((colorType & PNG_COLOR_MASK_COLOR) == 0 && depth < 8) png_set_expand_gray_1_2_4_to_8(r.png);
        if (hasTrns) png_set_tRNS_to_alpha(r.png);
        // 16-bit samples become 8 bits as each row is read: no row is held at 16 bits.
        if (depth == 16) png_set_scale_16(r.png);
        if ((colorType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(r.png);
        outChannels = (hasTrns || (colorType & PNG_COLOR_MASK_ALPHA) != 0) ? 4 : 3;
    }
    png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    const size_t rowBytes = png_get_rowbytes(r.png, r.info);
    const int packedDepth = keepPalette ? depth : 8;
    if (rowBytes != (static_cast<size_t>(width) * static_cast<size_t>(outChannels * packedDepth) + 7) / 8)
        png_error(r.png, "unexpected row layout");

    r.outChannels = outChannels;
    r.packedDepth = packedDepth;
    // The picture ends with its last row: the compressed data and chunks after it are not read
    // (libpng would inflate the rest of the stream, and png_read_end the chunks after it).
    if (fitted && interlace == PNG_INTERLACE_NONE) StreamRows(r);
    else ReadWhole(r);
}

// Returns false after a libpng error (message in reader.error) or a refusal of our own
// (reader.refusal).
bool Decode(Reader& r) {
    if (setjmp(png_jmpbuf(r.png))) {
        // A read after the last row ends the picture; anything else is an error.
        if (!r.source.ended) return false;
    } else {
        try {
            DecodeBody(r);
        } catch (...) {
            r.refusal = std::current_exception();
            return false;
        }
    }
    try {
        MakePicture(r);
    } catch (...) {
        r.refusal = std::current_exception();
        return false;
    }
    return true;
}

}  // namespace

Picture ReadPng(const uint8_t* data, size_t size, const FitRequest& fit) {
    Reader r;
    r.source = Source{data, size, 0};
    r.fit = fit;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r.error, OnError, OnWarning);
    if (r.png == nullptr) throw EOutOfMemory();
    r.info = png_create_info_struct(r.png);
    if (r.info == nullptr) throw EOutOfMemory();
    if (!Decode(r)) {
        if (r.refusal) std::rethrow_exception(r.refusal);
        const FailureKind kind =
            r.error.message == kEndsEarly ? FailureKind::PictureEndsEarly : FailureKind::PictureDamaged;
        throw PictureFault(kind, "PNG", r.error.message);
    }
    Picture picture = fit.mode != FitMode::None && !r.fitted ? Fit(r.picture, fit) : std::move(r.picture);
    picture.iccProfile = std::move(r.iccProfile);
    return picture;
}

}  // namespace qv::import
