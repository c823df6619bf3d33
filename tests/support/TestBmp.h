// Builds small BMP files in memory for tests.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "dib/NkDIB.h"
#include "platform/Streams.h"

namespace qv::test {

// A BMP file with a 40-byte header. Pixel values are colour-table indices for 1/4/8 bits and
// 0x00BBGGRR colours for 24 bits; pixel(x, y) is asked with (0, 0) at the top-left. Rows are
// stored bottom-up unless topDown. The colour table holds `palette` (0x00BBGGRR values).
inline std::vector<uint8_t> MakeBmp(int32_t width, int32_t height, uint16_t bitCount,
                                    const std::function<uint32_t(int32_t, int32_t)>& pixel,
                                    const std::vector<uint32_t>& palette = {},
                                    bool topDown = false) {
    const int64_t stride = ((static_cast<int64_t>(width) * bitCount + 31) / 32) * 4;
    const uint32_t tableBytes = static_cast<uint32_t>(palette.size() * 4);
    const uint32_t offBits = 14 + 40 + tableBytes;
    const uint32_t imageSize = static_cast<uint32_t>(stride * height);
    std::vector<uint8_t> f;
    auto u16 = [&](uint32_t v) { f.push_back(uint8_t(v)); f.push_back(uint8_t(v >> 8)); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
    f.push_back('B');
    f.push_back('M');
    u32(offBits + imageSize);
    u32(0);
    u32(offBits);
    u32(40);
    u32(static_cast<uint32_t>(width));
    u32(static_cast<uint32_t>(topDown ? -height : height));
    u16(1);
    u16(bitCount);
    u32(0);
    u32(imageSize);
    u32(3780);
    u32(3780);
    u32(static_cast<uint32_t>(palette.size()));
    u32(0);
    for (uint32_t c : palette) {
        f.push_back(uint8_t(c >> 16));
        f.push_back(uint8_t(c >> 8));
        f.push_back(uint8_t(c));
        f.push_back(0);
    }
    const size_t base = f.size();
    f.resize(base + imageSize, 0);
    for (int32_t y = 0; y < height; ++y) {
        const int32_t stored = topDown ? y : height - 1 - y;
        uint8_t* row = f.data() + base + stored * stride;
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t v = pixel(x, y);
            switch (bitCount) {
                case 24:
                    row[3 * x] = uint8_t(v >> 16);
                    row[3 * x + 1] = uint8_t(v >> 8);
                    row[3 * x + 2] = uint8_t(v);
                    break;
                case 8: row[x] = uint8_t(v); break;
                case 4: row[x / 2] |= uint8_t((v & 15) << (x % 2 ? 0 : 4)); break;
                case 1: row[x / 8] |= uint8_t((v & 1) << (7 - x % 8)); break;
                default: break;
            }
        }
    }
    return f;
}

inline void LoadBmp(TNkDIB& dib, const std::vector<uint8_t>& file) {
    TReadOnlyMemoryStream s(file.data(), static_cast<int64_t>(file.size()));
    dib.LoadFromStream(s);
}

// A 24-bit picture of one colour.
inline void LoadSolid(TNkDIB& dib, int32_t width, int32_t height, uint32_t color) {
    LoadBmp(dib, MakeBmp(width, height, 24, [color](int32_t, int32_t) { return color; }));
}

}  // namespace qv::test
