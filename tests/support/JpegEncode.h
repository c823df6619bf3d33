// Writes pictures as baseline or progressive JPEG streams with libjpeg, for tests and
// benchmarks that need JPEG input.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

namespace qv::test {

// pixel(x, y) gives 0x00BBGGRR; quality as libjpeg takes it (its default is 75).
inline std::vector<uint8_t> EncodeJpeg(int32_t width, int32_t height,
                                       const std::function<uint32_t(int32_t, int32_t)>& pixel,
                                       int quality = 75, bool progressive = false) {
    jpeg_compress_struct c{};
    jpeg_error_mgr error{};
    c.err = jpeg_std_error(&error);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    if (progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    while (c.next_scanline < c.image_height) {
        const auto y = static_cast<int32_t>(c.next_scanline);
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t v = pixel(x, y);
            row[3 * static_cast<size_t>(x)] = static_cast<uint8_t>(v);
            row[3 * static_cast<size_t>(x) + 1] = static_cast<uint8_t>(v >> 8);
            row[3 * static_cast<size_t>(x) + 2] = static_cast<uint8_t>(v >> 16);
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<uint8_t> bytes(out, out + size);
    std::free(out);
    return bytes;
}

// A photo as a copy cut short leaves it: a width x height JPEG of varied pixels (so that its
// data is spread over every row), only the first `keep` (0 .. 1) of its bytes.
inline std::vector<uint8_t> CutShortJpeg(int32_t width, int32_t height, double keep) {
    std::vector<uint8_t> jpeg = EncodeJpeg(width, height, [](int32_t x, int32_t y) {
        return static_cast<uint32_t>((x * 7 + y * 3) & 0xFF) | static_cast<uint32_t>((x * y) & 0xFF) << 8 |
               static_cast<uint32_t>((x ^ y) & 0xFF) << 16;
    }, 90);
    jpeg.resize(static_cast<size_t>(static_cast<double>(jpeg.size()) * keep));
    return jpeg;
}

}  // namespace qv::test
