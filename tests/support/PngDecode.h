// Decodes PNG bytes with libpng (the independent reference decoder) for tests.
#pragma once

#include <png.h>

#include <cstdint>
#include <vector>

namespace qv::test {

struct DecodedPng {
    bool ok = false;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;  // width x height x 3, top row first
    uint32_t At(uint32_t x, uint32_t y) const {  // 0x00BBGGRR
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return p[0] | (p[1] << 8) | (p[2] << 16);
    }
};

inline DecodedPng DecodePng(const std::vector<uint8_t>& bytes) {
    DecodedPng out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return out;
    image.format = PNG_FORMAT_RGB;
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return out;
    }
    out.ok = true;
    out.width = image.width;
    out.height = image.height;
    return out;
}

}  // namespace qv::test
