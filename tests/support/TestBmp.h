// The BMP writer of the tests: builds BMP files in memory. `Bmp` sets every field of the file
// header and of the 40- or 12-byte header, also to values that a good file never has; MakeBmp
// is the short form for a plain picture drawn from a pixel function.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "dib/NkDIB.h"
#include "platform/Streams.h"

namespace qv::test {

inline void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
inline void Set32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Offsets of file header fields.
inline constexpr size_t kOffBfSize = 2;
inline constexpr size_t kOffBfOffBits = 10;

struct Bmp {
    uint16_t type = 0x4D42;
    std::optional<uint32_t> bfSize{};     // default: the file's length
    std::optional<uint32_t> bfOffBits{};  // default: where the pixels start
    uint32_t headerSize = 40;           // 12 writes the core header; above 40 pads with zeros
    int32_t width = 1;
    int32_t height = 1;
    uint16_t planes = 1;
    uint16_t bitCount = 24;
    uint32_t compression = 0;
    uint32_t sizeImage = 0;
    int32_t xPelsPerMeter = 3780;
    int32_t yPelsPerMeter = 3780;
    uint32_t clrUsed = 0;
    uint32_t clrImportant = 0;
    std::vector<uint32_t> headerMasks{};  // headers of 56 bytes and more: at the header's byte 40
    std::vector<uint32_t> masks{};   // written right after the header
    std::vector<uint32_t> colors{};  // 0x00BBGGRR; four bytes each (three with the core header)
    uint32_t gap = 0;              // zero bytes between the colour table and the pixels
    std::vector<uint8_t> pixels{};

    std::vector<uint8_t> Build() const {
        std::vector<uint8_t> f;
        Put16(f, type);
        Put32(f, 0);
        Put32(f, 0);
        Put32(f, 0);
        if (headerSize == 12) {
            Put32(f, 12);
            Put16(f, static_cast<uint32_t>(width));
            Put16(f, static_cast<uint32_t>(height));
            Put16(f, planes);
            Put16(f, bitCount);
        } else {
            Put32(f, headerSize);
            Put32(f, static_cast<uint32_t>(width));
            Put32(f, static_cast<uint32_t>(height));
            Put16(f, planes);
            Put16(f, bitCount);
            Put32(f, compression);
            Put32(f, sizeImage);
            Put32(f, static_cast<uint32_t>(xPelsPerMeter));
            Put32(f, static_cast<uint32_t>(yPelsPerMeter));
            Put32(f, clrUsed);
            Put32(f, clrImportant);
            for (uint32_t m : headerMasks) Put32(f, m);
            while (f.size() < 14 + static_cast<size_t>(headerSize)) f.push_back(0);
        }
        for (uint32_t m : masks) Put32(f, m);
        for (uint32_t c : colors) {
            f.push_back(static_cast<uint8_t>(c >> 16));  // blue
            f.push_back(static_cast<uint8_t>(c >> 8));   // green
            f.push_back(static_cast<uint8_t>(c));        // red
            if (headerSize != 12) f.push_back(0);
        }
        f.insert(f.end(), gap, 0);
        const auto offBits = static_cast<uint32_t>(f.size());
        f.insert(f.end(), pixels.begin(), pixels.end());
        Set32(f, kOffBfSize, bfSize.value_or(static_cast<uint32_t>(f.size())));
        Set32(f, kOffBfOffBits, bfOffBits.value_or(offBits));
        return f;
    }
};

inline int64_t Stride(int64_t width, int64_t bits) { return (width * bits + 31) / 32 * 4; }

// Rows of a picture in file order (bottom-up unless topDown); value(x, y) with (0, 0) at the
// top-left is an index for 1/4/8 bits, the raw pixel for 16/32 bits and 0x00BBGGRR for 24.
inline std::vector<uint8_t> PackRows(int32_t width, int32_t height, int bits,
                                     const std::function<uint32_t(int32_t, int32_t)>& value,
                                     bool topDown = false) {
    const int64_t stride = Stride(width, bits);
    std::vector<uint8_t> out(static_cast<size_t>(stride * height), 0);
    for (int32_t stored = 0; stored < height; ++stored) {
        const int32_t y = topDown ? stored : height - 1 - stored;
        uint8_t* row = out.data() + stored * stride;
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t v = value(x, y);
            switch (bits) {
                case 1: row[x / 8] = static_cast<uint8_t>(row[x / 8] | ((v & 1) << (7 - x % 8))); break;
                case 4: row[x / 2] = static_cast<uint8_t>(row[x / 2] | ((v & 15) << (x % 2 == 0 ? 4 : 0))); break;
                case 8: row[x] = static_cast<uint8_t>(v); break;
                case 16:
                    row[2 * x] = static_cast<uint8_t>(v);
                    row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
                    break;
                case 24:
                    row[3 * x] = static_cast<uint8_t>(v >> 16);
                    row[3 * x + 1] = static_cast<uint8_t>(v >> 8);
                    row[3 * x + 2] = static_cast<uint8_t>(v);
                    break;
                case 32:
                    for (int i = 0; i < 4; ++i) row[4 * x + i] = static_cast<uint8_t>(v >> (8 * i));
                    break;
                default: break;
            }
        }
    }
    return out;
}

// A grey ramp colour table of n entries.
inline std::vector<uint32_t> GreyTable(int n) {
    std::vector<uint32_t> t;
    for (int i = 0; i < n; ++i) {
        const auto g = static_cast<uint32_t>(n > 1 ? i * 255 / (n - 1) : 0);
        t.push_back(g | (g << 8) | (g << 16));
    }
    return t;
}

// A plain BMP file with a 40-byte header: biSizeImage and biClrUsed filled in, the colour table
// holding `palette` (0x00BBGGRR). Pixel values as for PackRows; rows bottom-up unless topDown.
inline std::vector<uint8_t> MakeBmp(int32_t width, int32_t height, uint16_t bitCount,
                                    const std::function<uint32_t(int32_t, int32_t)>& pixel,
                                    const std::vector<uint32_t>& palette = {},
                                    bool topDown = false) {
    Bmp b;
    b.width = width;
    b.height = topDown ? -height : height;
    b.bitCount = bitCount;
    b.pixels = PackRows(width, height, bitCount, pixel, topDown);
    b.sizeImage = static_cast<uint32_t>(b.pixels.size());
    b.clrUsed = static_cast<uint32_t>(palette.size());
    b.colors = palette;
    return b.Build();
}

inline void LoadBmp(TNkDIB& dib, const std::vector<uint8_t>& file) {
    TReadOnlyMemoryStream stream(file.data(), static_cast<int64_t>(file.size()));
    dib.LoadFromStream(stream);
}

// A 24-bit picture of one colour.
inline void LoadSolid(TNkDIB& dib, int32_t width, int32_t height, uint32_t color) {
    LoadBmp(dib, MakeBmp(width, height, 24, [color](int32_t, int32_t) { return color; }));
}

// A pattern that differs from pixel to pixel and, by its seed, from picture to picture.
inline uint32_t PatternPixel(int32_t x, int32_t y, uint32_t seed) {
    return (static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 40503u ^ seed) &
           0xFFFFFFu;
}

// A picture of the pattern as a BMP file would give it: bits 1, 4 or 8 with `colours` table
// entries (the indices stay below it), or 24 or 32 bits.
inline void LoadPattern(TNkDIB& dib, int32_t width, int32_t height, uint16_t bits, int colours,
                        uint32_t seed) {
    std::vector<uint32_t> table;
    for (int i = 0; i < colours; ++i) table.push_back(PatternPixel(i, 3, seed));
    LoadBmp(dib, MakeBmp(width, height, bits, [&](int32_t x, int32_t y) {
                const uint32_t v = PatternPixel(x, y, seed);
                return bits <= 8 ? v % static_cast<uint32_t>(colours) : v;
            }, table));
}

}  // namespace qv::test
