// Writes small RGBA or RGB pictures as PNG files with libpng for tests that need PNG input.
#pragma once

#include <png.h>
#include <zlib.h>

#include <csetjmp>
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

// A PNG written with libpng's full interface, for streams that differ from this project's own:
// any colour type and bit depth, interlaced or not, the given filters (PNG_FILTER_* flags),
// and IDAT chunks of at most idatSize bytes. rows holds the packed samples as stored, top row
// first; palette entries are 0x00RRGGBB; trns, when not empty, is the tRNS chunk's body.
struct RawPng {
    uint32_t width = 1, height = 1;
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlaced = false;
    int filters = PNG_ALL_FILTERS;
    size_t idatSize = 8192;
    std::vector<std::vector<uint8_t>> rows;
    std::vector<uint32_t> palette;
    std::vector<uint8_t> trns;
    bool text = false;  // a tEXt chunk before the picture data
    bool colourChunks = false;  // sRGB, gAMA and cHRM chunks (and no iCCP)
};

namespace pngencode_detail {
inline void Write(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
inline void Flush(png_structp) {}
struct Writer {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~Writer() { png_destroy_write_struct(&png, &info); }
};
// Returns false on a libpng error.
inline bool Run(Writer& w, const RawPng& p, std::vector<uint8_t>& out, std::vector<png_color>& colours,
                std::vector<png_bytep>& rows) {
    if (setjmp(png_jmpbuf(w.png))) return false;
    png_set_write_fn(w.png, &out, Write, Flush);
    png_set_compression_buffer_size(w.png, p.idatSize);
    png_set_IHDR(w.png, w.info, p.width, p.height, p.bitDepth, p.colorType,
                 p.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(w.png, PNG_FILTER_TYPE_BASE, p.filters);
    if (!colours.empty()) png_set_PLTE(w.png, w.info, colours.data(), static_cast<int>(colours.size()));
    if (!p.trns.empty()) {
        png_color_16 none{};
        png_set_tRNS(w.png, w.info, p.trns.data(), static_cast<int>(p.trns.size()), &none);
    }
    if (p.colourChunks) {
        png_set_sRGB_gAMA_and_cHRM(w.png, w.info, PNG_sRGB_INTENT_PERCEPTUAL);
    }
    png_text text{};
    if (p.text) {
        text.compression = PNG_TEXT_COMPRESSION_NONE;
        text.key = const_cast<png_charp>("Comment");
        text.text = const_cast<png_charp>("made elsewhere");
        png_set_text(w.png, w.info, &text, 1);
    }
    png_write_info(w.png, w.info);
    if (p.interlaced) png_set_interlace_handling(w.png);
    png_write_image(w.png, rows.data());
    png_write_end(w.png, w.info);
    return true;
}
}  // namespace pngencode_detail

inline std::vector<uint8_t> EncodeRawPng(const RawPng& p) {
    std::vector<uint8_t> out;
    std::vector<png_color> colours;
    for (uint32_t c : p.palette)
        colours.push_back(png_color{static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8), static_cast<png_byte>(c)});
    std::vector<png_bytep> rows;
    for (const auto& r : p.rows) rows.push_back(const_cast<png_bytep>(r.data()));
    pngencode_detail::Writer w;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    w.info = png_create_info_struct(w.png);
    if (w.png == nullptr || w.info == nullptr || !pngencode_detail::Run(w, p, out, colours, rows))
        throw std::runtime_error("png write");
    return out;
}

}  // namespace qv::test
