#include "import/PngReader.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <string>

namespace qv::import {

namespace {

// zlib's deflate cannot pack more than about 1032 bytes into one.
constexpr int64_t kMaxDeflateRatio = 1032;
// Ancillary chunks (text, profiles) are never needed: their decompressed size is capped, and
// so is their number.
constexpr png_alloc_size_t kChunkMallocMax = 8 * 1024 * 1024;
constexpr png_uint_32 kChunkCacheMax = 256;

struct Source {
    const uint8_t* data;
    size_t size;
    size_t position;
};

struct ErrorState {
    std::string message;
};

void ReadData(png_structp png, png_bytep out, size_t length) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (length > source->size - source->position) png_error(png, "Read Error: the file ends early");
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
    Picture picture;
    std::vector<uint8_t> rows;  // decoded rows (RGB, RGBA or indices)
    std::vector<png_bytep> rowPointers;
    std::string refusal;  // a refusal of our own, raised after the jump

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

// Returns false after a libpng error (message in reader.error) or a refusal of our own.
bool Decode(Reader& r) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_set_read_fn(r.png, &r.source, ReadData);
    png_set_user_limits(r.png, static_cast<png_uint_32>(kMaxPixels), static_cast<png_uint_32>(kMaxPixels));
    png_set_chunk_malloc_max(r.png, kChunkMallocMax);
    png_set_chunk_cache_max(r.png, kChunkCacheMax);
    png_read_info(r.png, r.info);

    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(r.png, r.info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
    try {
        CheckPictureSize(width, height);
    } catch (const EPictureError& e) {
        r.refusal = e.Message();
        return false;
    }
    // The rows as stored, before filtering bytes: what the compressed data must unpack to.
    const int64_t channels = png_get_channels(r.png, r.info);
    const int64_t storedRow = (static_cast<int64_t>(width) * channels * depth + 7) / 8 + 1;
    if (storedRow * height > static_cast<int64_t>(r.source.size) * kMaxDeflateRatio) {
        r.refusal = "the file is too short for a picture of " + std::to_string(width) + " x " +
                    std::to_string(height) + " pixels";
        return false;
    }

    const bool hasTrns = png_get_valid(r.png, r.info, PNG_INFO_tRNS) != 0;
    const bool keepPalette = colorType == PNG_COLOR_TYPE_PALETTE && !hasTrns;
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

    r.picture.width = static_cast<int32_t>(width);
    r.picture.height = static_cast<int32_t>(height);
    try {
        Reserve(r.rows, rowBytes * height);
        r.rowPointers.resize(height);
    } catch (const Exception& e) {
        r.refusal = e.Message();
        return false;
    }
    for (png_uint_32 y = 0; y < height; ++y) r.rowPointers[y] = r.rows.data() + rowBytes * y;
    png_read_image(r.png, r.rowPointers.data());
    png_read_end(r.png, nullptr);

    if (packedDepth < 8) {
        // One index a byte.
        try {
            Reserve(r.picture.pixels, static_cast<size_t>(width) * height);
        } catch (const Exception& e) {
            r.refusal = e.Message();
            return false;
        }
        const auto bits = static_cast<uint32_t>(packedDepth);
        const uint32_t mask = (1u << bits) - 1;
        for (png_uint_32 y = 0; y < height; ++y) {
            const uint8_t* row = r.rows.data() + rowBytes * y;
            uint8_t* out = r.picture.pixels.data() + static_cast<size_t>(width) * y;
            for (png_uint_32 x = 0; x < width; ++x) {
                const uint32_t bit = x * bits;
                out[x] = static_cast<uint8_t>((row[bit / 8] >> (8 - bits - bit % 8)) & mask);
            }
        }
        return true;
    }
    if (outChannels != 4) {
        r.picture.pixels.swap(r.rows);
        return true;
    }
    // RGBA: split into colour and alpha; an alpha plane that is all 255 is dropped.
    const size_t count = static_cast<size_t>(width) * height;
    try {
        Reserve(r.picture.pixels, count * 3);
        Reserve(r.picture.alpha, count);
    } catch (const Exception& e) {
        r.refusal = e.Message();
        return false;
    }
    bool translucent = false;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = &r.rows[4 * i];
        std::memcpy(&r.picture.pixels[3 * i], p, 3);
        r.picture.alpha[i] = p[3];
        translucent = translucent || p[3] != 255;
    }
    if (!translucent) r.picture.alpha.clear();
    return true;
}

}  // namespace

Picture ReadPng(const uint8_t* data, size_t size) {
    Reader r;
    r.source = Source{data, size, 0};
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r.error, OnError, OnWarning);
    if (r.png == nullptr) throw EOutOfMemory();
    r.info = png_create_info_struct(r.png);
    if (r.info == nullptr) throw EOutOfMemory();
    if (!Decode(r)) {
        if (r.refusal == EOutOfMemory().Message()) throw EOutOfMemory();
        throw EPictureError(r.refusal.empty() ? "PNG: " + r.error.message : r.refusal);
    }
    return std::move(r.picture);
}

}  // namespace qv::import
