// Writes small RGBA or RGB pictures as PNG files with libpng for tests that need PNG input.
#pragma once

#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

namespace qv::test {

// pixel(x, y) gives 0xAARRGGBB; withAlpha false writes RGB (alpha ignored).
inline std::vector<uint8_t> EncodePng(int32_t width, int32_t height,
                                      const std::function<uint32_t(int32_t, int32_t)>& pixel,
                                      bool withAlpha = true) {
    std::vector<uint8_t> samples;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t v = pixel(x, y);
            samples.push_back(static_cast<uint8_t>(v >> 16));
            samples.push_back(static_cast<uint8_t>(v >> 8));
            samples.push_back(static_cast<uint8_t>(v));
            if (withAlpha) samples.push_back(static_cast<uint8_t>(v >> 24));
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = withAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, samples.data(), 0, nullptr))
        throw std::runtime_error("png size");
    std::vector<uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, samples.data(), 0, nullptr))
        throw std::runtime_error("png write");
    out.resize(size);
    return out;
}

// The PNG with the width and height in its header changed (and the header's CRC made to
// match): a small file that declares a picture of any size.
inline std::vector<uint8_t> WithPngSize(std::vector<uint8_t> png, uint32_t width, uint32_t height) {
    for (int i = 0; i < 4; ++i) {
        png[16 + static_cast<size_t>(i)] = static_cast<uint8_t>(width >> (24 - 8 * i));
        png[20 + static_cast<size_t>(i)] = static_cast<uint8_t>(height >> (24 - 8 * i));
    }
    const auto crc = static_cast<uint32_t>(crc32(0, png.data() + 12, 17));
    for (int i = 0; i < 4; ++i) png[29 + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    return png;
}

}  // namespace qv::test
