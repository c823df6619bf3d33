// The reference for `quorvane-cli png`: a plain libpng program that does the same work the
// plainest way. It reads a 24-bit bottom-up BMP into memory, encodes its rows with the encoder
// choices of our PNG writer (Sub filter only, level 7, window 15, memory level 8, default
// strategy, 65535-byte IDAT chunks, BGR rows) and writes the file the same safe way (temporary
// file beside the target, fsync, rename).
//   quorvane-png-reference --make photo|flat WIDTH HEIGHT OUT.bmp   writes a test picture
//   quorvane-png-reference IN.bmp OUT.png                          the measured work
#include <fcntl.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "bench/BenchPictures.h"

namespace {

int Fail(const char* what) {
    std::fprintf(stderr, "quorvane-png-reference: %s\n", what);
    return 1;
}

uint32_t LE32(const uint8_t* p) {
    return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

int Make(const std::string& kind, int32_t width, int32_t height, const char* path) {
    const auto k = kind == "flat" ? qv::bench::Kind::Flat : qv::bench::Kind::Photo;
    const std::vector<uint8_t> file = qv::bench::MakeBmpFile(k, width, height);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return out ? 0 : Fail("cannot write the picture");
}

int Convert(const char* input, const char* output) {
    // Read the whole file into memory (no zero fill: the read fills it).
    FILE* in = std::fopen(input, "rb");
    if (in == nullptr) return Fail("cannot open the input");
    std::fseek(in, 0, SEEK_END);
    const long size = std::ftell(in);
    std::fseek(in, 0, SEEK_SET);
    if (size < 54) return Fail("not a BMP");
    auto* data = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
    if (data == nullptr || std::fread(data, 1, static_cast<size_t>(size), in) != static_cast<size_t>(size))
        return Fail("cannot read the input");
    std::fclose(in);
    const uint32_t offBits = LE32(data + 10);
    const auto width = static_cast<int32_t>(LE32(data + 18));
    const auto height = static_cast<int32_t>(LE32(data + 22));
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
    if (data[0] != 'B' || data[1] != 'M' || data[28] != 24 || width <= 0 || height <= 0 ||
        offBits + stride * static_cast<size_t>(height) > static_cast<size_t>(size))
        return Fail("not a 24-bit bottom-up BMP");

    const std::string target(output);
    std::string temp = target + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) return Fail("cannot create the temporary file");
    FILE* out = fdopen(fd, "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        unlink(temp.c_str());
        return Fail("libpng failed");
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    qv::bench::UseOurEncoderChoices(png);
    png_write_info(png, info);
    png_set_bgr(png);
    const uint8_t* pixels = data + offBits;
    for (int32_t y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(pixels + stride * static_cast<size_t>(height - 1 - y)));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::free(data);
    if (std::fflush(out) != 0 || fsync(fileno(out)) != 0 || std::fclose(out) != 0 ||
        std::rename(temp.c_str(), target.c_str()) != 0) {
        unlink(temp.c_str());
        return Fail("cannot write the output");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::string(argv[1]) == "--make")
        return Make(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), argv[5]);
    if (argc == 3) return Convert(argv[1], argv[2]);
    std::fprintf(stderr, "usage: %s --make photo|flat WIDTH HEIGHT OUT.bmp | %s IN.bmp OUT.png\n",
                 argv[0], argv[0]);
    return 2;
}
