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
        if (depth < 8) png_set_packing(r.png);  // one index a byte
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
    if (rowBytes != static_cast<size_t>(width) * static_cast<size_t>(outChannels)) png_error(r.png, "unexpected row layout");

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
    if (r.png == nullptr) throw EOutOfMemory(kOutOfMemoryText);
    r.info = png_create_info_struct(r.png);
    if (r.info == nullptr) throw EOutOfMemory(kOutOfMemoryText);
    if (!Decode(r)) {
        if (r.refusal == kOutOfMemoryText) throw EOutOfMemory(kOutOfMemoryText);
        throw EPictureError(r.refusal.empty() ? "PNG: " + r.error.message : r.refusal);
    }
    return std::move(r.picture);
}

}  // namespace qv::import
