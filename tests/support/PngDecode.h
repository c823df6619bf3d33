// Decodes PNG streams with libpng, the independent reference decoder of the tests.
#pragma once

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/TestFiles.h"

namespace qv::test {

struct DecodedPng {
    bool ok = false;
    std::string message;  // libpng's complaint when not ok
    uint32_t width = 0, height = 0;
    // As stored in the header.
    int bitDepth = 0;
    int colorType = 0;  // PNG_COLOR_TYPE_*
    std::vector<uint32_t> palette;  // PLTE entries, 0x00BBGGRR
    std::vector<uint8_t> indices;   // palette pictures: one index a pixel, top row first
    // Every picture expanded to 8-bit samples: palette and grey to colour, 16 bits cut to 8.
    std::vector<uint8_t> rgb;    // width x height x 3, top row first
    std::vector<uint8_t> alpha;  // width x height; 255 where the stream has no transparency
    uint32_t At(uint32_t x, uint32_t y) const {  // 0x00BBGGRR
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
    }
    uint8_t AlphaAt(uint32_t x, uint32_t y) const {
        return alpha[static_cast<size_t>(y) * width + x];
    }
};

namespace pngdecode_detail {

struct Source {
    const uint8_t* data;
    size_t size;
    size_t pos;
    char message[256];
};

inline void Read(png_structp png, png_bytep out, png_size_t length) {
    auto* s = static_cast<Source*>(png_get_io_ptr(png));
    if (s->size - s->pos < length) png_error(png, "read past the end of the stream");
    std::memcpy(out, s->data + s->pos, length);
    s->pos += length;
}

[[noreturn]] inline void Fail(png_structp png, png_const_charp text) {
    auto* s = static_cast<Source*>(png_get_error_ptr(png));
    std::snprintf(s->message, sizeof s->message, "libpng: %s", text);
    png_longjmp(png, 1);
}

inline void Ignore(png_structp, png_const_charp) {}

// One full read with the transforms; false (and the message in source) when libpng refuses the
// stream. Only plain values live in this frame, so libpng's longjmp skips no destructor.
inline bool ReadWith(Source& source, int transforms, png_structp& png, png_infop& info) {
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, Fail, Ignore);
    if (png == nullptr) return false;
    info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, Read);
    png_read_png(png, info, transforms, nullptr);
    return true;
}

}  // namespace pngdecode_detail

inline DecodedPng DecodePng(const std::vector<uint8_t>& bytes) {
    namespace d = pngdecode_detail;
    DecodedPng out;
    d::Source source{bytes.data(), bytes.size(), 0, "libpng: no stream"};
    png_structp png = nullptr;
    png_infop info = nullptr;
    if (!d::ReadWith(source, PNG_TRANSFORM_EXPAND | PNG_TRANSFORM_STRIP_16 |
                                 PNG_TRANSFORM_GRAY_TO_RGB | PNG_TRANSFORM_PACKING,
                     png, info)) {
        out.message = source.message;
        return out;
    }
    out.width = png_get_image_width(png, info);
    out.height = png_get_image_height(png, info);
    const size_t channels = png_get_channels(png, info);  // 3 or 4 after the transforms
    const png_bytepp rows = png_get_rows(png, info);
    const size_t pixels = static_cast<size_t>(out.width) * out.height;
    out.rgb.resize(pixels * 3);
    out.alpha.assign(pixels, 255);
    for (uint32_t y = 0; y < out.height; ++y) {
        for (uint32_t x = 0; x < out.width; ++x) {
            const png_bytep p = rows[y] + x * channels;
            const size_t i = static_cast<size_t>(y) * out.width + x;
            std::memcpy(&out.rgb[i * 3], p, 3);
            if (channels == 4) out.alpha[i] = p[3];
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);

    // The header as stored (the read above reports the expanded form); the stream starts
    // with the signature and the header chunk, so its depth and type sit at bytes 24 and 25.
    out.bitDepth = bytes[24];
    out.colorType = bytes[25];
    // The colour table and the indices come from a second read that only unpacks samples to
    // one byte each.
    source.pos = 0;
    if (!d::ReadWith(source, PNG_TRANSFORM_PACKING, png, info)) {
        out.message = source.message;
        return out;
    }
    png_colorp plte = nullptr;
    int entries = 0;
    if (png_get_PLTE(png, info, &plte, &entries) != 0) {
        for (int i = 0; i < entries; ++i)
            out.palette.push_back(static_cast<uint32_t>(plte[i].red | (plte[i].green << 8) |
                                                        (plte[i].blue << 16)));
    }
    if (out.colorType == PNG_COLOR_TYPE_PALETTE) {
        const png_bytepp raw = png_get_rows(png, info);
        for (uint32_t y = 0; y < out.height; ++y) out.indices.insert(out.indices.end(), raw[y], raw[y] + out.width);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    out.ok = true;
    return out;
}

inline DecodedPng DecodePngFile(const std::string& path) {
    return DecodePng(ReadFile(path));
}

}  // namespace qv::test
