// Pictures for the benchmarks, made in memory: photo-like, flat UI-like and 8-bit.
#pragma once

#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Graphics.h"

namespace qv::bench {

// The encoder choices of our PNG writer, given to libpng for the reference measurements: Sub
// filter only, zlib level 7, window 15, memory level 8, default strategy, 65535-byte IDAT.
inline void UseOurEncoderChoices(png_structp png) {
    png_set_filter(png, 0, PNG_FILTER_SUB);
    png_set_compression_level(png, 7);
    png_set_compression_window_bits(png, 15);
    png_set_compression_mem_level(png, 8);
    png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
    png_set_compression_buffer_size(png, 65535);
}

enum class Kind { Photo, Flat, Indexed };

inline uint32_t Noise(uint32_t x, uint32_t y) {
    uint32_t h = x * 374761393u + y * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// The sample value of a pixel: smooth gradients with fine noise (photo), large flat areas with
// a few edges (UI), or indices of a 256-colour table (indexed).
inline uint32_t PixelValue(Kind kind, int32_t x, int32_t y) {
    const auto ux = static_cast<uint32_t>(x), uy = static_cast<uint32_t>(y);
    switch (kind) {
        case Kind::Photo: {
            const uint32_t n = Noise(ux, uy) & 7;
            const uint32_t r = (ux / 8 + n) & 0xFF, g = (uy / 8 + (n >> 1)) & 0xFF;
            const uint32_t b = ((ux + uy) / 16 + (n >> 2)) & 0xFF;
            return r | (g << 8) | (b << 16);
        }
        case Kind::Flat: {
            const bool panel = (ux / 256 + uy / 128) % 3 == 0;
            const bool border = ux % 256 == 0 || uy % 128 == 0;
            return border ? 0x404040u : panel ? 0xF0F0F0u : 0xD4A050u;
        }
        case Kind::Indexed: return ((ux / 16) ^ (uy / 16) ^ (Noise(ux / 4, uy / 4) & 3)) & 0xFF;
    }
    return 0;
}

// A bitmap of the kind: pf24bit for Photo and Flat, pf8bit with a 256-entry palette for Indexed.
inline void FillBitmap(TBitmap& bmp, Kind kind, int32_t width, int32_t height) {
    if (kind == Kind::Indexed) {
        bmp.SetPixelFormat(TPixelFormat::pf8bit);
        TLogPalette pal;
        for (int i = 0; i < 256; ++i)
            pal.entries.push_back(TPaletteEntry{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 0});
        bmp.SetPalette(CreatePalette(pal));
    } else {
        bmp.SetPixelFormat(TPixelFormat::pf24bit);
    }
    bmp.SetSize(width, height);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = bmp.ScanLine(y);
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t v = PixelValue(kind, x, y);
            if (kind == Kind::Indexed) {
                row[x] = static_cast<uint8_t>(v);
            } else {
                row[3 * x] = static_cast<uint8_t>(v >> 16);
                row[3 * x + 1] = static_cast<uint8_t>(v >> 8);
                row[3 * x + 2] = static_cast<uint8_t>(v);
            }
        }
    }
}

// A 24-bit bottom-up BMP file of the kind.
inline std::vector<uint8_t> MakeBmpFile(Kind kind, int32_t width, int32_t height) {
    const int64_t stride = (static_cast<int64_t>(width) * 3 + 3) / 4 * 4;
    const int64_t image = stride * height;
    std::vector<uint8_t> f(static_cast<size_t>(54 + image), 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    f[0] = 'B';
    f[1] = 'M';
    put32(2, static_cast<uint32_t>(54 + image));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    f[26] = 1;
    f[28] = 24;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = f.data() + 54 + (height - 1 - y) * stride;
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t v = PixelValue(kind, x, y);
            row[3 * x] = static_cast<uint8_t>(v >> 16);
            row[3 * x + 1] = static_cast<uint8_t>(v >> 8);
            row[3 * x + 2] = static_cast<uint8_t>(v);
        }
    }
    return f;
}

}  // namespace qv::bench
