// Measures the peak resident memory of one export whose background is a large 24-bit picture.
//   quorvane-export-peak --make BMP WIDTH HEIGHT   writes the picture (row by row)
//   quorvane-export-peak BMP OUT.scl              loads it as the background, exports, and
//                                                 prints the peak against the raw picture size
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchPictures.h"
#include "clock/ClockFile.h"

namespace {

// The header comes from a real 1 x 1 picture and only its size fields are patched. The pixels are
// then produced and written one row at a time, so memory use grows with the width and not with the
// height.
int Make(const char* path, int32_t width, int32_t height) {
    // Rows are padded to a multiple of 4 bytes: width 5 gives 15 bytes, and (15 + 3) / 4 * 4 = 16.
    const int64_t stride = (static_cast<int64_t>(width) * 3 + 3) / 4 * 4;
    const std::vector<uint8_t> head = qv::bench::MakeBmpFile(qv::bench::Kind::Photo, 1, 1);
    std::vector<uint8_t> header(head.begin(), head.begin() + 54);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) header[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    put32(2, static_cast<uint32_t>(54 + stride * height));
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header.data()), 54);
    // The loop below writes only the first 3 * width bytes, so the padding stays zero in each row.
    std::vector<uint8_t> row(static_cast<size_t>(stride), 0);
    // A positive height means bottom-up storage, so the last picture row goes first.
    for (int32_t y = height - 1; y >= 0; --y) {
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t v = qv::bench::PixelValue(qv::bench::Kind::Photo, x, y);
            row[static_cast<size_t>(3 * x)] = static_cast<uint8_t>(v >> 16);
            row[static_cast<size_t>(3 * x + 1)] = static_cast<uint8_t>(v >> 8);
            row[static_cast<size_t>(3 * x + 2)] = static_cast<uint8_t>(v);
        }
        out.write(reinterpret_cast<const char*>(row.data()), stride);
    }
    // A stream's failed state persists, so this one test also covers the opening and the earlier
    // writes.
    return out ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Making the picture is a separate run, so its memory cannot count towards the export's peak.
    if (argc == 5 && std::string(argv[1]) == "--make")
        return Make(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s --make BMP WIDTH HEIGHT | %s BMP OUT.scl\n", argv[0], argv[0]);
        return 2;
    }
    try {
        qv::ClockDesign design;
        design.LoadPart(qv::Background, argv[1]);
        qv::WriteClockFile(design, argv[2]);
        // Starting with 3.0 makes the whole product floating point, which avoids integer overflow
        // for large pictures.
        const double raw = 3.0 * design.Picture(qv::Background).GetWidth() * design.Picture(qv::Background).GetHeight();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        // Linux gives ru_maxrss in KiB. It is the highest value since the process started, so it
        // covers loading as well as exporting.
        const double peak = static_cast<double>(usage.ru_maxrss) * 1024.0;
        std::printf("export_peak_rss_bytes %.0f raw_bytes %.0f ratio %.3f\n", peak, raw, peak / raw);
        return 0;
    } catch (const qv::Exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
