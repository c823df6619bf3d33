// Importing a 12-megapixel HEIC and WebP photo fitted to the screen, against the libraries'
// own decode of the same file at full size (measured in the same run). The inputs are encoded
// in memory when first used: HEVC by libheif's x265 encoder, WebP by libwebp. Then framing the
// HEIC photo by hand: the first zoom after it loaded (the quick copy made, the background
// reframed) against a later zoom (reframed again), both from the bytes the part keeps.
#include <benchmark/benchmark.h>
#include <libheif/heif.h>
#include <webp/decode.h>
#include <webp/encode.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/BenchPictures.h"
#include "clock/ClockDesign.h"
#include "clock/PartLoader.h"
#include "import/Fit.h"
#include "import/HeifReader.h"
#include "import/WebPReader.h"

namespace qv::bench {
namespace {

constexpr int kWidth = 4032;
constexpr int kHeight = 3024;
const import::FitRequest kCover{import::FitMode::Cover, 240, 320};

std::vector<uint8_t> PhotoRgb() {
    std::vector<uint8_t> rgb(static_cast<size_t>(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t v = PixelValue(Kind::Photo, x, y);
            uint8_t* p = &rgb[(static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 3];
            p[0] = static_cast<uint8_t>(v);
            p[1] = static_cast<uint8_t>(v >> 8);
            p[2] = static_cast<uint8_t>(v >> 16);
        }
    }
    return rgb;
}

heif_error Append(heif_context*, const void* data, size_t size, void* userdata) {
    auto* out = static_cast<std::vector<uint8_t>*>(userdata);
    out->insert(out->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

void Check(const heif_error& e) {
    if (e.code != heif_error_Ok) std::abort();
}

const std::vector<uint8_t>& Heic() {
    static const std::vector<uint8_t> file = [] {
        const std::vector<uint8_t> rgb = PhotoRgb();
        heif_context* context = heif_context_alloc();
        heif_encoder* encoder = nullptr;
        Check(heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder));
        Check(heif_encoder_set_lossy_quality(encoder, 90));
        Check(heif_encoder_set_parameter(encoder, "preset", "ultrafast"));
        heif_image* image = nullptr;
        Check(heif_image_create(kWidth, kHeight, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image));
        Check(heif_image_add_plane(image, heif_channel_interleaved, kWidth, kHeight, 8));
        int stride = 0;
        uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        for (int y = 0; y < kHeight; ++y)
            std::copy_n(&rgb[static_cast<size_t>(y) * kWidth * 3], static_cast<size_t>(kWidth) * 3,
                        plane + static_cast<size_t>(y) * static_cast<size_t>(stride));
        Check(heif_context_encode_image(context, image, encoder, nullptr, nullptr));
        std::vector<uint8_t> out;
        heif_writer writer{1, Append};
        Check(heif_context_write(context, &writer, &out));
        heif_image_release(image);
        heif_encoder_release(encoder);
        heif_context_free(context);
        return out;
    }();
    return file;
}

const std::vector<uint8_t>& WebP() {
    static const std::vector<uint8_t> file = [] {
        const std::vector<uint8_t> rgb = PhotoRgb();
        uint8_t* out = nullptr;
        const size_t size = WebPEncodeRGB(rgb.data(), kWidth, kHeight, kWidth * 3, 90, &out);
        std::vector<uint8_t> bytes(out, out + size);
        WebPFree(out);
        return bytes;
    }();
    return file;
}

void BM_HeicFit(benchmark::State& state) {
    const std::vector<uint8_t>& file = Heic();
    for (auto _ : state) benchmark::DoNotOptimize(import::ReadHeif(file.data(), file.size(), kCover).pixels.data());
}

// libheif's own decode of the primary picture to interleaved 8-bit RGB, as heif-convert does.
void BM_HeicLibheif(benchmark::State& state) {
    const std::vector<uint8_t>& file = Heic();
    for (auto _ : state) {
        heif_context* context = heif_context_alloc();
        Check(heif_context_read_from_memory_without_copy(context, file.data(), file.size(), nullptr));
        heif_image_handle* handle = nullptr;
        Check(heif_context_get_primary_image_handle(context, &handle));
        heif_image* image = nullptr;
        Check(heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr));
        int stride = 0;
        benchmark::DoNotOptimize(heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride));
        heif_image_release(image);
        heif_image_handle_release(handle);
        heif_context_free(context);
    }
}

void BM_WebPFit(benchmark::State& state) {
    const std::vector<uint8_t>& file = WebP();
    for (auto _ : state) benchmark::DoNotOptimize(import::ReadWebP(file.data(), file.size(), kCover).pixels.data());
}

// libwebp's full-size decode to RGB.
void BM_WebPFull(benchmark::State& state) {
    const std::vector<uint8_t>& file = WebP();
    for (auto _ : state) {
        int width = 0, height = 0;
        uint8_t* rgb = WebPDecodeRGB(file.data(), file.size(), &width, &height);
        benchmark::DoNotOptimize(rgb);
        WebPFree(rgb);
    }
}

// The photo loaded as the background from bytes read anew (as a load or an opened project
// gives them), fitted to cover.
ClockDesign LoadedHeic() {
    PartSource source;
    source.kind = PartSource::Kind::Picture;
    source.bytes = std::make_shared<const std::vector<uint8_t>>(Heic());
    source.name = "photo.heic";
    source.fit = import::FitMode::Cover;
    ClockDesign design;
    LoadPartSource(design, Background, *source.bytes, source, "photo.heic");
    return design;
}

// A zoom's framing: the centre of the photo at `zoom` times the cover, turned or not.
import::Framing Zoomed(double zoom, int32_t turn) {
    const import::Size turned = import::TurnedSize(turn, {kWidth, kHeight});
    const auto w = static_cast<int32_t>(static_cast<double>(turned.height) * 240 / 320 / zoom);
    const auto h = static_cast<int32_t>(static_cast<double>(turned.height) / zoom);
    return {turn, import::PixelRect{static_cast<int32_t>(turned.width - w) / 2, static_cast<int32_t>(turned.height - h) / 2, w, h}};
}

// What the window does at the first zoom after a load: the quick copy for framing, then the
// background reframed when the gesture ends. The window makes the quick copy ahead, beside it,
// once the photo has loaded (HandFraming::FollowDesign); `ahead` false times the first zoom
// when that has not finished yet.
void BM_HeicFirstZoom(benchmark::State& state, bool ahead) {
    for (auto _ : state) {
        state.PauseTiming();
        ClockDesign design = LoadedHeic();
        if (ahead) benchmark::DoNotOptimize(MakeFramingPreview(design.Part(Background).source).Copy().pixels.data());
        state.ResumeTiming();
        const import::FramingPreview preview = MakeFramingPreview(design.Part(Background).source);
        benchmark::DoNotOptimize(preview.Copy().pixels.data());
        design.Reframe(Background, Zoomed(1.5, 0), import::FitMode::Cover);
    }
}

// A later zoom of the same photo: the background reframed once more.
void BM_HeicLaterZoom(benchmark::State& state) {
    ClockDesign design = LoadedHeic();
    benchmark::DoNotOptimize(MakeFramingPreview(design.Part(Background).source).Copy().pixels.data());
    design.Reframe(Background, Zoomed(1.5, 0), import::FitMode::Cover);
    int step = 0;
    for (auto _ : state) design.Reframe(Background, Zoomed(++step % 2 ? 2.0 : 1.5, 0), import::FitMode::Cover);
}

BENCHMARK(BM_HeicFit)->Name("ImportHeic/4032x3024_fit")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeicLibheif)->Name("ImportHeic/4032x3024_libheif_decode")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HeicFirstZoom, ahead, true)->Name("FramingHeic/first_zoom_after_load")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_HeicFirstZoom, at_once, false)->Name("FramingHeic/first_zoom_at_once")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_HeicLaterZoom)->Name("FramingHeic/later_zoom")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WebPFit)->Name("ImportWebP/4032x3024_fit")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WebPFull)->Name("ImportWebP/4032x3024_full_decode")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qv::bench
