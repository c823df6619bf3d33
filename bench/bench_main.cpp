// Benchmarks, each paired with a reference measured in the same run (scripts/bench prints the
// ratios): PNG encoding against libpng with the same choices, BMP loading against reading the
// file, the preview with huge parts against handset-sized parts, and the whole export against
// its six PNG encodings.
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchPictures.h"
#include "cli/Cli.h"
#include "clock/ClockFile.h"
#include "clock/Preview.h"
#include "clock/Screen.h"
#include "png/pngimage.h"
#include "import/Fit.h"
#include "import/Framing.h"
#include "clock/PartLoader.h"
#include "tests/support/JpegEncode.h"

namespace qv::bench {
namespace {

// Side of the square pictures the encoders get: a 24-bit one holds 2048 x 2048 x 3 = 12,582,912
// bytes of pixels, an 8-bit one a third of that.
constexpr int32_t kEncodeSize = 2048;

// Builds the picture of a kind on its first use and keeps it until the process ends. Our encoder
// and libpng are therefore handed the same object for a kind, and BM_Encode fetches it before its
// loop, so filling it is not timed.
const TBitmap& EncodeInput(Kind kind) {
    static std::map<Kind, std::unique_ptr<TBitmap>> cache;
    auto& slot = cache[kind];
    if (!slot) {
        slot = std::make_unique<TBitmap>();
        FillBitmap(*slot, kind, kEncodeSize, kEncodeSize);
    }
    return *slot;
}

// Taking over the bitmap is timed together with the compression. The PNG object and the stream are
// new on each call, so the growth of the output counts here as the growth of the vector does in
// EncodeLibpng.
size_t EncodeOurs(const TBitmap& bitmap) {
    TPNGObject png;
    png.AssignBitmapHandle(bitmap, false, clWhite);
    TMemoryStream out;
    png.SaveToStream(out);
    return static_cast<size_t>(out.Size());
}

// libpng with the encoder's choices: Sub filter only, zlib level 7, window 15, memory level 8,
// default strategy, 65535-byte IDAT chunks; rows handed over top-down from the same memory.
size_t EncodeLibpng(const TBitmap& bitmap) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // setjmp returns 0 when first called; a libpng error in a later call jumps back here with
    // another value. The result 0 then stands for a failed encoding, since a finished PNG is never
    // empty.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return 0;
    }
    // libpng hands over its output piece by piece. The callback finds the vector again through the
    // I/O pointer registered here and appends to it, so the vector's size at the end is the size
    // of the PNG.
    png_set_write_fn(png, &out, [](png_structp p, png_bytep data, png_size_t n) {
        auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
        v->insert(v->end(), data, data + n);
    }, nullptr);
    const bool indexed = bitmap.PixelFormat() == TPixelFormat::pf8bit;
    png_set_IHDR(png, info, static_cast<png_uint_32>(bitmap.GetWidth()),
                 static_cast<png_uint_32>(bitmap.GetHeight()), 8,
                 indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (indexed) {
        // The colour table names its channels, so they are put into libpng's red, green, blue
        // order one by one. All 256 entries are written, which covers every value an 8-bit pixel
        // can have.
        png_color palette[256];
        for (int i = 0; i < 256; ++i) {
            const TRGBQuad& q = bitmap.ColorTable()[static_cast<size_t>(i)];
            palette[i] = png_color{q.rgbRed, q.rgbGreen, q.rgbBlue};
        }
        png_set_PLTE(png, info, palette, 256);
    }
    // Has to come before the first row, because the filter and the zlib settings cannot be changed
    // freely once compression has begun.
    UseOurEncoderChoices(png);
    png_write_info(png, info);
    // The 24-bit rows hold blue first while PNG stores red first, so libpng swaps them as it
    // writes. Indexed rows hold palette indexes and have nothing to swap.
    if (!indexed) png_set_bgr(png);
    // libpng copies each row into a buffer of its own before it swaps the bytes, so casting away
    // const leaves the cached bitmap unchanged for the next iteration.
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
        png_write_row(png, const_cast<png_bytep>(bitmap.ScanLine(y)));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out.size();
}

// One body serves both encoders, so that loop and input are the same for each and only the call
// differs.
void BM_Encode(benchmark::State& state, Kind kind, bool ours) {
    const TBitmap& input = EncodeInput(kind);
    size_t bytes = 0;
    for (auto _ : state) {
        bytes = ours ? EncodeOurs(input) : EncodeLibpng(input);
        benchmark::DoNotOptimize(bytes);
    }
    // Set once after the loop, so it reports the size of one PNG and not a sum over the
    // iterations. It lets the sizes be compared beside the times.
    state.counters["png_bytes"] = static_cast<double>(bytes);
}

// ---- Loading ----

std::string& BigBmpPathStorage() {
    // Stays empty until BigBmpPath has written the file. main asks here, since calling BigBmpPath
    // itself would create the file.
    static std::string path;
    return path;
}

// Writes the picture on the first call and returns the same path afterwards, so BM_LoadBmp and
// BM_ReadFile read the same file. Both call it before their loops, which keeps the writing out of
// the timing.
const std::string& BigBmpPath() {
    std::string& path = BigBmpPathStorage();
    if (path.empty()) {
        // The process number in the name keeps two benchmark runs at the same time from
        // overwriting or deleting each other's file.
        path = (std::filesystem::temp_directory_path() / ("quorvane-bench-4096-" + std::to_string(getpid()) + ".bmp")).string();
        const std::vector<uint8_t> f = MakeBmpFile(Kind::Photo, 4096, 4096);
        // The stream is a temporary that ends with this statement, so the file is flushed and
        // closed before anyone reads it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()),
                                                    static_cast<std::streamsize>(f.size()));
    }
    return path;
}

void BM_LoadBmp(benchmark::State& state) {
    const std::string& path = BigBmpPath();
    for (auto _ : state) {
        // Constructed inside the loop, so each iteration pays for allocating and freeing the
        // picture as well as for reading it.
        TNkDIB dib;
        dib.LoadFromFile(path);
        benchmark::DoNotOptimize(dib.Bits());
    }
}

void BM_ReadFile(benchmark::State& state) {
    const std::string& path = BigBmpPath();
    for (auto _ : state) {
        TFileStream file(path, FileMode::OpenRead);
        // A new buffer per iteration, as a loader would need one; its allocation and zero filling
        // are part of the reference time.
        std::vector<uint8_t> bytes(static_cast<size_t>(file.Size()));
        file.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        benchmark::DoNotOptimize(bytes.data());
    }
}

// ---- Importing a phone photo ----

constexpr int32_t kPhotoWidth = 4032;
// 4032 x 3024 is 12,192,768 pixels, or 36,578,304 bytes once decoded to RGB.
constexpr int32_t kPhotoHeight = 3024;

// Works like BigBmpPathStorage: empty as long as no benchmark has asked for the photo, and read by
// main for the removal.
std::string& PhotoPathStorage() {
    static std::string path;
    return path;
}

// A 4032 x 3024 baseline JPEG (quality 90, 4:2:0) of the photo-like pixels.
const std::string& PhotoPath() {
    std::string& path = PhotoPathStorage();
    if (!path.empty()) return path;
    path = (std::filesystem::temp_directory_path() / ("quorvane-bench-photo-" + std::to_string(getpid()) + ".jpg")).string();
    const std::vector<uint8_t> jpeg = test::EncodeJpeg(
        kPhotoWidth, kPhotoHeight, [](int32_t x, int32_t y) { return PixelValue(Kind::Photo, x, y); }, 90);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    return path;
}

// The whole import: reading the file, decoding (at the DCT scale the fit allows), fitting to
// 240 x 320 (cover) and making the part picture.
void BM_ImportPhoto(benchmark::State& state) {
    const std::string& path = PhotoPath();
    for (auto _ : state) {
        // A new design per iteration, so each import starts from a design without a picture.
        ClockDesign design;
        design.LoadPart(Background, path, import::FitMode::Cover);
        benchmark::DoNotOptimize(design.Picture(Background).Bits());
    }
}

// The reference: reading the file and libjpeg-turbo decoding it at full size into RGB rows.
void BM_DecodePhotoFull(benchmark::State& state) {
    const std::string& path = PhotoPath();
    for (auto _ : state) {
        TFileStream file(path, FileMode::OpenRead);
        std::vector<uint8_t> bytes(static_cast<size_t>(file.Size()));
        file.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        jpeg_decompress_struct c{};
        jpeg_error_mgr error{};
        // libjpeg's standard error manager prints a message and exits the process on a fatal
        // error, which is why the calls below have no error branch.
        c.err = jpeg_std_error(&error);
        jpeg_create_decompress(&c);
        jpeg_mem_src(&c, bytes.data(), static_cast<unsigned long>(bytes.size()));
        jpeg_read_header(&c, TRUE);
        // Must stand between reading the header, which sets the default output colours, and
        // starting the decompression, which fixes them.
        c.out_color_space = JCS_RGB;
        jpeg_start_decompress(&c);
        // The output size is computed by jpeg_start_decompress, so the buffer cannot be sized
        // earlier.
        std::vector<uint8_t> pixels(static_cast<size_t>(c.output_width) * c.output_height * 3);
        while (c.output_scanline < c.output_height) {
            // output_scanline counts the rows already delivered, so it gives the place of the next
            // one: after 10 rows the offset is 10 x 4032 x 3 = 120,960 bytes.
            JSAMPROW r = pixels.data() + static_cast<size_t>(c.output_scanline) * c.output_width * 3;
            jpeg_read_scanlines(&c, &r, 1);
        }
        jpeg_finish_decompress(&c);
        jpeg_destroy_decompress(&c);
        benchmark::DoNotOptimize(pixels.data());
    }
}

// ---- Framing by hand ----

// The editor's framing mode on the 12-MP photo: the quick copy made once, then each frame a
// new view (zoomed about a point and moved, as a drag does) drawn from it. Against copying the
// screen's pixels once (the least a frame can cost) and, for the export, the plain import.
const import::FramingPreview& PhotoPreview() {
    // Made on the first call and shared by the drawing benchmarks at both turns. They fetch it
    // before their loops, so neither loading the photo nor making the copy is counted in a frame.
    static const import::FramingPreview preview = [] {
        ClockDesign design;
        design.LoadPart(Background, PhotoPath(), import::FitMode::Cover);
        return MakeFramingPreview(design.Part(Background).source);
    }();
    return preview;
}

void BM_FramingPreviewDraw(benchmark::State& state, int32_t turn) {
    const import::FramingPreview& preview = PhotoPreview();
    const import::Framer& framer = preview.Geometry();
    import::FramingView view = framer.Zoom(framer.ViewOf({{turn, {}}, import::FitMode::Cover}), 2.5, 60, 200);
    import::Picture out;
    size_t n = 0;
    for (auto _ : state) {
        // Each move starts from the view the last one returned. The first goes by -7 and the
        // second by 7, so the view is asked to swing sideways, while the other coordinate gets 3
        // every time.
        view = framer.Move(view, (n++ % 2) != 0 ? 7 : -7, 3);
        preview.Draw(framer.FitOf(view), out);
        benchmark::DoNotOptimize(out.pixels.data());
    }
}

void BM_ScreenCopy(benchmark::State& state) {
    // For a 240 x 320 screen this is 230,400 bytes, three per pixel.
    std::vector<uint8_t> from(static_cast<size_t>(kScreenWidth) * kScreenHeight * 3, 0x55), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        // Makes the compiler assume that memory was read and changed, so it can neither drop the
        // copy nor do it once for all iterations.
        benchmark::ClobberMemory();
    }
}

void BM_FramingPreviewMake(benchmark::State& state) {
    ClockDesign design;
    // Loaded once, outside the timing; the loop then makes the quick copy again and again from the
    // source the part keeps.
    design.LoadPart(Background, PhotoPath(), import::FitMode::Cover);
    for (auto _ : state) {
        const import::FramingPreview preview = MakeFramingPreview(design.Part(Background).source);
        benchmark::DoNotOptimize(preview.Copy().pixels.data());
    }
}

// The export of a framing from the source: turned a quarter and cropped where a drag left it
// (edges off the decoder's 1/8 grid, so the JPEG is decoded at full scale), or on the grid.
void BM_FramingExport(benchmark::State& state, bool onGrid) {
    ClockDesign design;
    design.LoadPart(Background, PhotoPath(), import::FitMode::Cover);
    // Left, top, width, height in the turned photo, which is 3024 x 4032. The first rectangle has
    // its edges at 800, 1600, 2000 and 3200, all multiples of 8; the second at 801, 1603, 2000 and
    // 3201, three of them off the grid.
    const import::Framing framing{90, onGrid ? import::PixelRect{800, 1600, 1200, 1600} : import::PixelRect{801, 1603, 1199, 1598}};
    for (auto _ : state) {
        design.Reframe(Background, framing, import::FitMode::Cover);
        benchmark::DoNotOptimize(design.Picture(Background).Bits());
    }
}

// ---- Preview ----

void LoadPart(ClockDesign& design, PartSlot slot, Kind kind, int32_t w, int32_t h) {
    // Makes a BMP file in memory and reads it through the DIB loader, so the part needs no file on
    // disk.
    const std::vector<uint8_t> f = MakeBmpFile(kind, w, h);
    TReadOnlyMemoryStream s(f.data(), static_cast<int64_t>(f.size()));
    auto picture = std::make_shared<TNkDIB>();
    picture->LoadFromStream(s);
    design.SetPicture(slot, std::move(picture));
}

// Keeps one design for each value of `huge`. Positions and transparent colour are the same in
// both, so the two preview times differ by the part pictures alone.
ClockDesign& PreviewDesign(bool huge) {
    static std::map<bool, std::unique_ptr<ClockDesign>> cache;
    auto& d = cache[huge];
    if (!d) {
        d = std::make_unique<ClockDesign>();
        // The background has 8192 x 8192 = 67,108,864 pixels, about 874 times the 76,800 of a 240
        // x 320 screen. Work that grew with the size of the parts would show plainly against the
        // handset design.
        if (huge) {
            LoadPart(*d, Background, Kind::Photo, 8192, 8192);
            LoadPart(*d, TimeDigits, Kind::Flat, 4000, 400);
            LoadPart(*d, TimeColon, Kind::Flat, 4000, 400);
            LoadPart(*d, DateDigits, Kind::Flat, 4000, 200);
            LoadPart(*d, DateSlash, Kind::Flat, 4000, 200);
            LoadPart(*d, Weekday, Kind::Flat, 4000, 200);
        } else {
            LoadPart(*d, Background, Kind::Photo, kScreenWidth, kScreenHeight);
            LoadPart(*d, TimeDigits, Kind::Flat, 220, 40);
            LoadPart(*d, TimeColon, Kind::Flat, 12, 40);
            LoadPart(*d, DateDigits, Kind::Flat, 110, 20);
            LoadPart(*d, DateSlash, Kind::Flat, 10, 20);
            LoadPart(*d, Weekday, Kind::Flat, 200, 20);
        }
        d->Time = {20, 100};
        d->Date = {30, 160};
        d->TransparentColor = 0xD4A050;
    }
    return *d;
}

void BM_Preview(benchmark::State& state, bool huge) {
    ClockDesign& design = PreviewDesign(huge);
    // Both bitmaps get their size before the loop and are painted over in each iteration.
    TBitmap swatch, preview;
    swatch.SetSize(kSwatchSize, kSwatchSize);
    preview.SetSize(kScreenWidth, kScreenHeight);
    for (auto _ : state) {
        UpdatePreview(design, swatch, preview);
        benchmark::ClobberMemory();
    }
}

// ---- Export ----

ClockDesign& SampleDesign() {
    // Loaded from the sample files in the source tree on first use, then shared by the three
    // export benchmarks, so they all work on the same parts.
    static std::unique_ptr<ClockDesign> d;
    if (!d) {
        d = std::make_unique<ClockDesign>();
        for (const PartOption& part : kPartOptions)
            d->LoadPart(part.slot, std::string(QV_SOURCE_DIR) + "/samples/night/" + part.fileStem + ".bmp");
        d->TransparentColor = RGB(255, 0, 255);
    }
    return *d;
}

void BM_ExportWhole(benchmark::State& state) {
    ClockDesign& design = SampleDesign();
    const std::string path = (std::filesystem::temp_directory_path() / ("quorvane-bench-export-" + std::to_string(getpid()) + ".scl")).string();
    // Every iteration writes to the same path, so one file is left to remove after the loop.
    for (auto _ : state) WriteClockFile(design, path);
    std::remove(path.c_str());
}

// The same export built in memory: everything but the file write and its fsync.
void BM_ExportInMemory(benchmark::State& state) {
    ClockDesign& design = SampleDesign();
    for (auto _ : state) benchmark::DoNotOptimize(BuildClockFile(design, "night.scl"));
}

// Encodes each slot's part and nothing more. What the other two export benchmarks take beyond this
// is the cost of building the file and, for the whole export, of writing it.
void BM_ExportEncodings(benchmark::State& state) {
    ClockDesign& design = SampleDesign();
    for (auto _ : state)
        for (const PartSlotInfo& info : kPartSlots) benchmark::DoNotOptimize(EncodePartAsPng(design, info.slot));
}

}  // namespace
}  // namespace qv::bench

using namespace qv::bench;  // NOLINT: the registration macros need plain names
// The word after the function becomes part of the name, here BM_Encode/photo_ours, and the values
// after it are passed as arguments.
BENCHMARK_CAPTURE(BM_Encode, photo_ours, Kind::Photo, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Encode, photo_libpng, Kind::Photo, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Encode, flat_ours, Kind::Flat, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Encode, flat_libpng, Kind::Flat, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Encode, indexed_ours, Kind::Indexed, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Encode, indexed_libpng, Kind::Indexed, false)->Unit(benchmark::kMillisecond);
// Name replaces the function's name in the report, so benchmarks of one subject share a prefix.
BENCHMARK(BM_LoadBmp)->Name("Load/4096_ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFile)->Name("Load/4096_readfile")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Preview, huge, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Preview, handset, false)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExportWhole)->Name("Export/sample_whole")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportInMemory)->Name("Export/sample_in_memory")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportEncodings)->Name("Export/sample_encodings")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportPhoto)->Name("ImportPhoto/4032x3024_fit")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FramingPreviewDraw, turn0, 0)->Name("Framing/preview_draw")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FramingPreviewDraw, turn90, 90)->Name("Framing/preview_draw_turned")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScreenCopy)->Name("Framing/screen_memcpy")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FramingPreviewMake)->Name("Framing/preview_make")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FramingExport, off_grid, false)->Name("Framing/export_off_grid")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FramingExport, on_grid, true)->Name("Framing/export_on_grid")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePhotoFull)->Name("ImportPhoto/4032x3024_full_decode")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Runs after the last benchmark, as the files are shared between several. With a filter that
    // picks only the encoders both paths are still empty, and nothing is removed.
    if (!qv::bench::BigBmpPathStorage().empty()) std::remove(qv::bench::BigBmpPathStorage().c_str());
    if (!qv::bench::PhotoPathStorage().empty()) std::remove(qv::bench::PhotoPathStorage().c_str());
    return 0;
}
