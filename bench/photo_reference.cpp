// The reference for `quorvane-cli build` from a photo: a plain program that does the work of
// the background the plainest way. It reads the file into memory, decodes it whole (libjpeg, or
// libheif when built as quorvane-heif-reference), scales it to cover the 240 x 320 screen by
// averaging the pixels under each one (centred, as --fit-background cover does) and writes the
// result as a PNG with the encoder choices of our PNG writer (bench/BenchPictures.h).
//   quorvane-jpeg-reference IN.jpg OUT.png
//   quorvane-heif-reference IN.heic OUT.png
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#if QV_REFERENCE_HEIF
#include <libheif/heif.h>
#else
#include <jpeglib.h>
#endif

#include "bench/BenchPictures.h"

namespace {

// The screen to cover, upright at 3:4, so a photo that lies on its side loses much of its width.
constexpr int kWidth = 240;
constexpr int kHeight = 320;

// `stride` is the distance in bytes from one row to the next. It is width x 3 after a JPEG, but
// libheif may pad its rows, so a row has to be found by stride and not by width.
struct Rgb {
    int width = 0;
    int height = 0;
    size_t stride = 0;
    std::vector<uint8_t> pixels;  // rows of red, green, blue
};

// Returns the exit status, so main can report and leave in one statement.
int Fail(const char* what) {
    std::fprintf(stderr, "photo reference: %s\n", what);
    return 1;
}

#if QV_REFERENCE_HEIF
bool Decode(const std::vector<uint8_t>& file, Rgb& out) {
    heif_context* context = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    // The chain stops at the first failing step, and `handle` and `image` stay null if their step
    // was not reached. The context reads from `file` without copying it, which holds because it is
    // freed before this function returns.
    bool ok = heif_context_read_from_memory_without_copy(context, file.data(), file.size(), nullptr).code ==
                  heif_error_Ok &&
              heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok &&
              heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code ==
                  heif_error_Ok;
    if (ok) {
        int stride = 0;
        const uint8_t* plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
        out.width = heif_image_get_width(image, heif_channel_interleaved);
        out.height = heif_image_get_height(image, heif_channel_interleaved);
        out.stride = static_cast<size_t>(stride);
        // The plane belongs to the image, so it is copied, padding included, before the image is
        // released.
        out.pixels.assign(plane, plane + out.stride * static_cast<size_t>(out.height));
    }
    if (image != nullptr) heif_image_release(image);
    if (handle != nullptr) heif_image_handle_release(handle);
    heif_context_free(context);
    return ok;
}
#else
bool Decode(const std::vector<uint8_t>& file, Rgb& out) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) return false;
    // Allowed only after the header is read and before decompression starts.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    // No scale is set, so these are the full dimensions of the photo.
    out.width = static_cast<int>(info.output_width);
    out.height = static_cast<int>(info.output_height);
    out.stride = static_cast<size_t>(out.width) * 3;
    out.pixels.resize(out.stride * static_cast<size_t>(out.height));
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out.pixels.data() + out.stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}
#endif

// The screen covered by the picture: each screen pixel the average of the picture's pixels
// under it, the picture scaled by one factor and centred.
std::vector<uint8_t> Cover(const Rgb& in) {
    // The larger ratio wins, so that neither side falls short of the screen. For 4032 x 3024 the
    // ratios are 0.0595 and 0.1058; with the second, one screen pixel spans 9.45 photo pixels and
    // the visible part is 2268 x 3024, with about 882 columns cut off on the left and on the
    // right.
    const double scale = std::max(static_cast<double>(kWidth) / in.width, static_cast<double>(kHeight) / in.height);
    const double left = (in.width - kWidth / scale) / 2;
    const double top = (in.height - kHeight / scale) / 2;
    std::vector<uint8_t> out(static_cast<size_t>(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y) {
        const int y0 = static_cast<int>(top + y / scale);
        // One row's end is the next row's start: at 9.45, y = 0 takes rows 0 to 8, y = 1 rows 9 to
        // 17 and y = 2 rows 18 to 27. The minimum stops rounding from running past the last row,
        // and the maximum keeps at least one row when a small picture is enlarged.
        const int y1 = std::max(y0 + 1, std::min(in.height, static_cast<int>(top + (y + 1) / scale)));
        for (int x = 0; x < kWidth; ++x) {
            const int x0 = static_cast<int>(left + x / scale);
            const int x1 = std::max(x0 + 1, std::min(in.width, static_cast<int>(left + (x + 1) / scale)));
            // 32 bits are ample here: a box of 10 x 10 pixels sums to 25,500 at most.
            uint32_t sum[3] = {0, 0, 0};
            for (int sy = y0; sy < y1; ++sy) {
                const uint8_t* p = in.pixels.data() + in.stride * static_cast<size_t>(sy) + 3 * static_cast<size_t>(x0);
                for (int sx = x0; sx < x1; ++sx, p += 3) {
                    sum[0] += p[0];
                    sum[1] += p[1];
                    sum[2] += p[2];
                }
            }
            const auto n = static_cast<uint32_t>((y1 - y0) * (x1 - x0));
            uint8_t* o = out.data() + (static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 3;
            // Adding half of n rounds to the nearest value: a sum of 1040 over 90 pixels gives
            // 1085 / 90 = 12, where plain division would give 11.
            for (int c = 0; c < 3; ++c) o[c] = static_cast<uint8_t>((sum[c] + n / 2) / n);
        }
    }
    return out;
}

bool WritePng(const std::vector<uint8_t>& rgb, const char* path) {
    FILE* out = std::fopen(path, "wb");
    if (out == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // An error in any libpng call below lands here, and the file is closed before the failure is
    // reported.
    if (setjmp(png_jmpbuf(png))) {
        std::fclose(out);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    qv::bench::UseOurEncoderChoices(png);
    // No swap of colours is asked for, since Cover already delivers red, green, blue.
    png_write_info(png, info);
    for (int y = 0; y < kHeight; ++y)
        png_write_row(png, const_cast<png_bytep>(rgb.data() + static_cast<size_t>(y) * kWidth * 3));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Closing flushes what is still buffered, so a full disk may show up only here; the result
    // therefore counts as part of the writing.
    return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s IN OUT.png\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened fails without reaching its end and is caught here. An empty one
    // passes and is left to Decode.
    if (!in && !in.eof()) return Fail("cannot read the input");
    Rgb picture;
    // Decode has to run first, as it fills in the size. The size checks keep Cover from dividing
    // by zero.
    if (!Decode(file, picture) || picture.width <= 0 || picture.height <= 0) return Fail("cannot decode the input");
    return WritePng(Cover(picture), argv[2]) ? 0 : Fail("cannot write the output");
}
