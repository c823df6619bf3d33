// Writes the hostile inputs of the budget tests into a folder: small files that declare or
// inflate to huge pictures, a progressive JPEG with thousands of empty scans, clock files whose
// background is a bomb or carries a gigabyte of trailing compressed data, and a FIFO. They are
// made at test time (none is kept in the repository); every file is below 2 MB.
//
//   qv-make-hostile-inputs DIR
//   qv-make-hostile-inputs --regressions DIR
//
// The second form writes the small cousins of these files (a few kilobytes each) into the
// fuzz targets' regression folders under DIR (bmp/, png/, jpeg/, clockdesign/), where the
// replay holds each to its budget.
#include <sys/stat.h>
#include <zip.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "clock/ClockDesign.h"
#include "clock/ClockFile.h"
#include "clock/ClockFileLayout.h"
#include "project/ProjectFile.h"
#include "platform/ByteOrder.h"
#include "tests/support/JpegEncode.h"
#include "tests/support/TestBmp.h"
#include "tests/support/TestFiles.h"

namespace {

using qv::test::Bytes;

void PutBE(Bytes& out, uint32_t v) {
    uint8_t b[4];
    qv::PutBE32(b, v);
    out.insert(out.end(), b, b + 4);
}

// ---- deflated zeros ----

// Raw deflate of `count` zero bytes from a fresh stream, ended with a full flush (more blocks
// may follow) or as the stream's last block.
Bytes RawDeflateZeros(size_t count, bool last) {
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
    const Bytes zeros(count);
    Bytes out(deflateBound(&z, count) + 64);
    z.next_in = const_cast<Bytef*>(zeros.data());
    z.avail_in = static_cast<uInt>(count);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, last ? Z_FINISH : Z_FULL_FLUSH);
    if (rc != (last ? Z_STREAM_END : Z_OK) || z.avail_in != 0) throw std::runtime_error("deflate");
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return out;
}

// A zlib stream of `count` zero bytes. A full flush leaves the compressor byte-aligned with no
// reference to earlier data, so one compressed chunk of zeros repeated stands for any multiple
// of the chunk: a gigabyte costs a few milliseconds instead of twenty seconds of deflate.
Bytes DeflatedZeros(uint64_t count) {
    constexpr size_t kChunk = size_t{16} << 20;
    static const Bytes chunk = RawDeflateZeros(kChunk, false);
    Bytes out = {0x78, 0xDA};
    for (uint64_t n = count / kChunk; n > 0; --n) out.insert(out.end(), chunk.begin(), chunk.end());
    const Bytes tail = RawDeflateZeros(static_cast<size_t>(count % kChunk), true);
    out.insert(out.end(), tail.begin(), tail.end());
    // Adler-32 of zeros: the sum stays 1, the sum of sums is the count.
    PutBE(out, static_cast<uint32_t>(((count % 65521) << 16) | 1));
    return out;
}

// ---- PNG ----

void Chunk(Bytes& png, const char* type, const uint8_t* data, size_t size) {
    PutBE(png, static_cast<uint32_t>(size));
    const size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data, data + size);
    PutBE(png, static_cast<uint32_t>(crc32(0, png.data() + start, static_cast<uInt>(size + 4))));
}

// A PNG of the given header whose picture data is the zlib stream given, in IDAT chunks of 1 MB.
Bytes Png(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colourType, const Bytes& idat) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    PutBE(ihdr, width);
    PutBE(ihdr, height);
    ihdr.insert(ihdr.end(), {bitDepth, colourType, 0, 0, 0});
    Chunk(png, "IHDR", ihdr.data(), ihdr.size());
    constexpr size_t kIdat = size_t{1} << 20;
    for (size_t at = 0; at < idat.size(); at += kIdat)
        Chunk(png, "IDAT", idat.data() + at, std::min(kIdat, idat.size() - at));
    Chunk(png, "IEND", nullptr, 0);
    return png;
}

// The bytes of a PNG's rows: a filter byte and the packed samples per row.
uint64_t RowBytes(uint64_t width, uint64_t height, uint64_t bitsPerPixel) {
    return height * (1 + (width * bitsPerPixel + 7) / 8);
}

// A black RGB picture of width x height, all its rows present, followed in the same
// compressed stream by `trailing` more zero bytes.
Bytes BlackRgbPng(uint32_t width, uint32_t height, uint64_t trailing = 0) {
    return Png(width, height, 8, 2, DeflatedZeros(RowBytes(width, height, 24) + trailing));
}

// ---- clock files ----

// A clock file written by the project's writer whose background record carries `background`
// (a width x height PNG) instead of the design's own 1 x 1 picture; the background's size in
// the SCLH block and in its part record is made to match.
Bytes ClockFileWithBackground(const Bytes& background, int32_t width, int32_t height) {
    const qv::ClockDesign design;
    Bytes file = qv::BuildClockFile(design, "hostile.scl", [&](const qv::ClockDesign& d, qv::PartSlot slot) {
        return slot == qv::Background ? background : qv::EncodePartAsPng(d, slot);
    });
    using namespace qv::clockfile;
    const int64_t record = kFirstGroupOffset + kGroupHeadSize;  // the background's part record
    qv::PutBE32(file.data() + kSclhWidthOffset, static_cast<uint32_t>(width));
    qv::PutBE32(file.data() + kSclhHeightOffset, static_cast<uint32_t>(height));
    qv::PutBE32(file.data() + record + 12, static_cast<uint32_t>(width));   // glyph width (1 glyph)
    qv::PutBE32(file.data() + record + 16, static_cast<uint32_t>(height));  // height
    return file;
}

// ---- BMP ----

// A width x height RLE picture whose data is only the end-of-bitmap code.
Bytes EndOfBitmapRle(int32_t width, int32_t height, uint16_t bitCount) {
    qv::test::Bmp bmp;
    bmp.width = width;
    bmp.height = height;
    bmp.bitCount = bitCount;
    bmp.compression = bitCount == 8 ? 1 : 2;
    bmp.colors = std::vector<uint32_t>(size_t{1} << bitCount, 0);
    bmp.pixels = {0, 1};
    return bmp.Build();
}

// ---- JPEG ----

// A progressive JPEG followed by `emptyScans` scan headers without data (a DC refinement scan
// of the three components each), then the end of the picture. Each empty scan costs a pass over
// every block of the picture. The picture is a gradient with some noise (grain 0: one grey).
Bytes JpegWithEmptyScans(int32_t width, int32_t height, int emptyScans, uint32_t grain) {
    uint32_t seed = 12345;
    Bytes jpeg = qv::test::EncodeJpeg(
        width, height,
        [&](int32_t x, int32_t y) {
            seed = seed * 1664525u + 1013904223u;
            const uint32_t noise = grain == 0 ? 0 : (seed >> 8) % grain;
            const auto r = static_cast<uint32_t>(int64_t{x} * 200 / width) + noise;
            const auto g = static_cast<uint32_t>(int64_t{y} * 200 / height) + noise;
            return grain == 0 ? 0x808080u : r | g << 8 | 0x80u << 16;
        },
        90, true);
    if (jpeg.size() < 2 || jpeg[jpeg.size() - 2] != 0xFF || jpeg.back() != 0xD9) throw std::runtime_error("no EOI");
    jpeg.resize(jpeg.size() - 2);
    const uint8_t scan[] = {0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x00, 0x00, 0x10};
    for (int i = 0; i < emptyScans; ++i) jpeg.insert(jpeg.end(), scan, scan + sizeof scan);
    jpeg.insert(jpeg.end(), {0xFF, 0xD9});
    return jpeg;
}

struct Input {
    std::string name;
    Bytes bytes;
};

// ---- projects ----

// A project written by the project's writer whose parts (the slots given) are picture files,
// used as they are, of the bytes given, without decoding them.
Bytes ProjectOfPictures(const std::vector<std::pair<qv::PartSlot, Bytes>>& pictures) {
    qv::project::Project project;
    for (const auto& [slot, bytes] : pictures) {
        qv::DesignPart part = project.design.Part(slot);
        part.loaded = true;
        part.source.kind = qv::PartSource::Kind::Picture;
        part.source.bytes = std::make_shared<const Bytes>(bytes);
        part.source.name = "picture.bmp";
        project.design.SetPart(slot, std::move(part));
    }
    return qv::project::WriteProject(project);
}

// The project with the named entries' contents replaced (deflated), as no writer of ours would
// write them: entries far over the project's budget in a small file.
Bytes WithEntries(Bytes project, const std::vector<std::pair<std::string, Bytes>>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(project.data(), project.size(), 0, &error);
    if (buffer == nullptr) throw std::runtime_error("zip: no buffer");
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, 0, &error);
    if (archive == nullptr) throw std::runtime_error(std::string("zip: ") + zip_error_strerror(&error));
    for (const auto& [name, bytes] : entries) {
        const zip_int64_t index = zip_name_locate(archive, name.c_str(), 0);
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        if (index < 0 || source == nullptr || zip_file_replace(archive, static_cast<zip_uint64_t>(index), source, 0) != 0 ||
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1) != 0)
            throw std::runtime_error("zip: cannot replace " + name);
    }
    if (zip_close(archive) != 0) throw std::runtime_error("zip: cannot write");
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(buffer, &stat) != 0 || zip_source_open(buffer) != 0) throw std::runtime_error("zip: no result");
    Bytes out(static_cast<size_t>(stat.size));
    const zip_int64_t got = zip_source_read(buffer, out.data(), out.size());
    zip_source_close(buffer);
    zip_source_free(buffer);
    zip_error_fini(&error);
    if (got != static_cast<zip_int64_t>(out.size())) throw std::runtime_error("zip: short result");
    return out;
}

// A small BMP followed by `trailing` zero bytes.
Bytes BmpWithTrailing(int32_t width, int32_t height, size_t trailing) {
    Bytes bmp = qv::test::MakeBmp(width, height, 24, [](int32_t, int32_t) { return qv::TColor{0x336699}; });
    bmp.resize(bmp.size() + trailing, 0);
    return bmp;
}

// A project holding one picture entry of 250 MB (a 240 x 320 BMP and zeros).
Bytes ProjectWithHugeEntry() {
    const Bytes small = BmpWithTrailing(240, 320, 0);
    return WithEntries(ProjectOfPictures({{qv::Background, small}}),
                       {{"pictures/background.bmp", BmpWithTrailing(240, 320, size_t{250} << 20)}});
}

// A project whose six parts are entries of 42 MB each (an 8 x 8 BMP and zeros).
Bytes ProjectWithSixLargeEntries() {
    std::vector<std::pair<qv::PartSlot, Bytes>> pictures;
    std::vector<std::pair<std::string, Bytes>> entries;
    const char* keys[] = {"background", "timedigits", "timecolon", "datedigits", "dateslash", "weekday"};
    for (int32_t slot = 0; slot < qv::kPartSlotCount; ++slot) {
        pictures.emplace_back(static_cast<qv::PartSlot>(slot), BmpWithTrailing(8, 8, 0));
        entries.emplace_back(std::string("pictures/") + keys[slot] + ".bmp", BmpWithTrailing(8, 8, size_t{42} << 20));
    }
    return WithEntries(ProjectOfPictures(pictures), entries);
}

std::vector<Input> Regressions() {
    const Bytes black = BlackRgbPng(240, 320, uint64_t{32} << 20);
    return {
        {"bmp/rle4-16384-end-of-bitmap.bmp", EndOfBitmapRle(16384, 16384, 4)},
        {"bmp/rle8-16384-end-of-bitmap.bmp", EndOfBitmapRle(16384, 16384, 8)},
        {"png/grey1-16384.png", Png(16384, 16384, 1, 0, DeflatedZeros(RowBytes(16384, 16384, 1)))},
        {"png/rgb-240x320-32mb-trailing.png", black},
        {"jpeg/grey-1024-30000-empty-scans.jpg", JpegWithEmptyScans(1024, 1024, 30000, 0)},
        {"clockdesign/background-32mb-trailing.scl", ClockFileWithBackground(black, 240, 320)},
        {"clockdesign/background-grey1-16384.scl",
         ClockFileWithBackground(Png(16384, 16384, 1, 0, DeflatedZeros(RowBytes(16384, 16384, 1))), 16384, 16384)},
    };
}

}  // namespace

int main(int argc, char** argv) {
    const bool regressions = argc == 3 && std::string(argv[1]) == "--regressions";
    if (argc != 2 && !regressions) {
        std::fprintf(stderr, "usage: %s [--regressions] DIR\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[argc - 1];
    try {
        std::filesystem::create_directories(dir);
        if (regressions) {
            for (const Input& in : Regressions()) {
                std::filesystem::create_directories((dir / in.name).parent_path());
                qv::test::WriteFile((dir / in.name).string(), in.bytes);
                std::printf("%-44s %9zu bytes\n", in.name.c_str(), in.bytes.size());
            }
            return 0;
        }
        const Input inputs[] = {
            {"rle4-16384-end-of-bitmap.bmp", EndOfBitmapRle(16384, 16384, 4)},
            {"rle8-16384-end-of-bitmap.bmp", EndOfBitmapRle(16384, 16384, 8)},
            // 16384 x 16384 1-bit grey, every row present: 33 KB.
            {"grey1-16384.png", Png(16384, 16384, 1, 0, DeflatedZeros(RowBytes(16384, 16384, 1)))},
            // 16384 x 16384 16-bit RGBA, every row present: 2 GB of rows in just under 2 MB.
            {"rgba16-16384.png", Png(16384, 16384, 16, 6, DeflatedZeros(RowBytes(16384, 16384, 64)))},
            // 8192 x 8192 8-bit RGBA of one colour, every row present: 275 KB, four times the
            // pixels a picture used as it is may have.
            {"rgba8-8192.png", Png(8192, 8192, 8, 6, DeflatedZeros(RowBytes(8192, 8192, 32)))},
            {"clock-background-16384.scl", ClockFileWithBackground(BlackRgbPng(16384, 16384), 16384, 16384)},
            {"clock-background-1gb-trailing.scl",
             ClockFileWithBackground(BlackRgbPng(240, 320, uint64_t{1} << 30), 240, 320)},
            {"progressive-20000-empty-scans.jpg", JpegWithEmptyScans(4000, 3000, 20000, 5)},
            {"entry-250mb.quorvane", ProjectWithHugeEntry()},
            {"six-entries-42mb.quorvane", ProjectWithSixLargeEntries()},
            // An 8192 x 8192 PNG used as it is: 261 KB.
            {"png-8192.quorvane", ProjectOfPictures({{qv::Background, BlackRgbPng(8192, 8192)}})},
        };
        for (const Input& in : inputs) {
            if (in.bytes.size() >= (size_t{2} << 20)) {
                std::fprintf(stderr, "%s is %zu bytes, not below 2 MB\n", in.name.c_str(), in.bytes.size());
                return 1;
            }
            qv::test::WriteFile((dir / in.name).string(), in.bytes);
            std::printf("%-36s %9zu bytes\n", in.name.c_str(), in.bytes.size());
        }
        const std::string fifo = (dir / "fifo").string();
        std::filesystem::remove(fifo);
        if (mkfifo(fifo.c_str(), 0644) != 0) {
            std::perror(fifo.c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
