#include "import/WebPReader.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "import/Interleaved.h"
#include "platform/Budgets.h"

namespace qv::import {

namespace {

struct DemuxDelete {
    void operator()(WebPDemuxer* d) const { WebPDemuxDelete(d); }
};

// A refusal for what the decoder reports.
[[noreturn]] void Refuse(VP8StatusCode status) {
    if (status == VP8_STATUS_OUT_OF_MEMORY) throw EOutOfMemory();
    if (status == VP8_STATUS_NOT_ENOUGH_DATA) throw PictureFault(FailureKind::PictureEndsEarly, "WebP");
    throw PictureFault(FailureKind::PictureDamaged, "WebP");
}

// The ICC profile the container holds, or nothing.
std::vector<uint8_t> IccProfile(const WebPDemuxer* demux) {
    std::vector<uint8_t> profile;
    if ((WebPDemuxGetI(demux, WEBP_FF_FORMAT_FLAGS) & ICCP_FLAG) == 0) return profile;
    WebPChunkIterator chunk;
    if (WebPDemuxGetChunk(demux, "ICCP", 1, &chunk) != 0) {
        Reserve(profile, chunk.chunk.size);
        profile.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    return profile;
}

struct IteratorRelease {
    void operator()(WebPIterator* i) const { WebPDemuxReleaseIterator(i); }
};

struct BufferFree {
    void operator()(WebPDecBuffer* b) const { WebPFreeDecBuffer(b); }
};

// The first frame of an animation on its canvas, as libwebp's animation decoder shows it (the
// canvas starts transparent, the frame goes at its offset; blended over the transparent canvas,
// the frame's transparent pixels are black). Only the frame is decoded, at its own size, and
// only its rows are composed: a 1 x 1 frame on a canvas of 8192 x 8192 costs the canvas's
// part picture when used as it is, and next to nothing when fitted (the rows around the frame
// are transparent to the fitting without being given).
Picture FirstFrame(const WebPDemuxer* demux, const FitRequest& fit) {
    const bool fitted = fit.mode != FitMode::None;
    const auto canvasWidth = static_cast<int32_t>(WebPDemuxGetI(demux, WEBP_FF_CANVAS_WIDTH));
    const auto canvasHeight = static_cast<int32_t>(WebPDemuxGetI(demux, WEBP_FF_CANVAS_HEIGHT));
    CheckPictureSize(canvasWidth, canvasHeight, PixelLimitFor(fitted));
    WebPIterator iterator;
    if (WebPDemuxGetFrame(demux, 1, &iterator) == 0)
        throw PictureFault(FailureKind::PictureDamaged, "WebP", "the first frame cannot be decoded");
    const std::unique_ptr<WebPIterator, IteratorRelease> frame(&iterator);
    // The demuxer keeps every frame inside the canvas.
    CheckPictureSize(frame->width, frame->height, budget::kMaxWholeDecodePixels);
    WebPDecoderConfig config;
    if (WebPInitDecoderConfig(&config) == 0) throw PictureFault(FailureKind::PictureNotDecoded, "WebP", "the decoder does not start");
    config.output.colorspace = MODE_RGBA;
    const VP8StatusCode status = WebPDecode(frame->fragment.bytes, frame->fragment.size, &config);
    const std::unique_ptr<WebPDecBuffer, BufferFree> output(&config.output);
    if (status != VP8_STATUS_OK) Refuse(status);
    const WebPRGBABuffer& rgba = config.output.u.RGBA;
    const int32_t left = frame->x_offset, top = frame->y_offset;
    const int32_t width = std::min(config.output.width, canvasWidth - left);
    const int32_t height = std::min(config.output.height, canvasHeight - top);
    const bool blend = frame->blend_method == WEBP_MUX_BLEND;

    const auto w = static_cast<size_t>(canvasWidth);
    Picture picture;
    std::unique_ptr<RowFit> rowFit;
    std::vector<uint8_t> rowRgb, rowAlpha;
    if (fitted) {
        rowFit = std::make_unique<RowFit>(fit, canvasWidth, canvasHeight, true);
        Reserve(rowRgb, w * 3);
        Reserve(rowAlpha, w);
    } else {
        picture.width = canvasWidth;
        picture.height = canvasHeight;
        Reserve(picture.pixels, w * static_cast<size_t>(canvasHeight) * 3);
        Reserve(picture.alpha, w * static_cast<size_t>(canvasHeight));
    }
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = rgba.rgba + rgba.stride * static_cast<size_t>(y);
        const size_t at = fitted ? 0 : w * static_cast<size_t>(top + y);
        uint8_t* rgb = (fitted ? rowRgb.data() : &picture.pixels[3 * at]) + 3 * static_cast<size_t>(left);
        uint8_t* alpha = (fitted ? rowAlpha.data() : &picture.alpha[at]) + left;
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* p = in + 4 * static_cast<size_t>(x);
            const bool shows = !blend || p[3] != 0;
            for (int i = 0; i < 3; ++i) rgb[3 * x + i] = shows ? p[i] : 0;
            alpha[x] = p[3];
        }
        if (rowFit) rowFit->AddRow(top + y, rowRgb.data(), rowAlpha.data());
    }
    if (rowFit) return rowFit->Finish();
    if (std::all_of(picture.alpha.begin(), picture.alpha.end(), [](uint8_t a) { return a == 255; }))
        picture.alpha.clear();
    return picture;
}

// A still picture, scaled by the decoder when fitted.
Picture Still(const uint8_t* data, size_t size, const WebPBitstreamFeatures& features, const FitRequest& fit) {
    const bool fitted = fit.mode != FitMode::None;
    CheckPictureSize(features.width, features.height, PixelLimitFor(fitted));
    // The decoder scales the whole picture down; a turned or cropped one, or one that the fit
    // makes larger (a long thin strip covering the screen), is decoded at its own size and
    // framed or scaled by the fitting.
    const Size scaled = fitted ? ScaledSize(fit, features.width, features.height) : Size{};
    const bool scaledByDecoder =
        fitted && fit.framing.IsPlain() && scaled.width <= features.width && scaled.height <= features.height;
    // Decoded whole (RGBA, then the picture beside it): held to the budget of a part.
    if (!scaledByDecoder) CheckPictureSize(features.width, features.height, budget::kMaxPartPixels);
    WebPDecoderConfig config;
    if (WebPInitDecoderConfig(&config) == 0) throw PictureFault(FailureKind::PictureNotDecoded, "WebP", "the decoder does not start");
    const bool hasAlpha = features.has_alpha != 0;
    config.output.colorspace = hasAlpha ? MODE_RGBA : MODE_RGB;
    if (scaledByDecoder) {
        config.options.use_scaling = 1;
        config.options.scaled_width = static_cast<int>(scaled.width);
        config.options.scaled_height = static_cast<int>(scaled.height);
        // Scaled down, many decoded pixels fall into each screen pixel: the in-loop deblocking
        // filter and the smooth chroma upsampling change the average by little and cost a
        // good part of the decode. A second thread takes the rows' output from the decoding.
        config.options.bypass_filtering = 1;
        config.options.no_fancy_upsampling = 1;
        config.options.use_threads = 1;
    }
    const VP8StatusCode status = WebPDecode(data, size, &config);
    const std::unique_ptr<WebPDecBuffer, BufferFree> output(&config.output);
    if (status != VP8_STATUS_OK) Refuse(status);
    const WebPRGBABuffer& rgba = config.output.u.RGBA;
    Picture picture = FromInterleaved(rgba.rgba, config.output.width, config.output.height, rgba.stride, hasAlpha, {});
    if (!fitted) return picture;
    if (!scaledByDecoder) return Fit(picture, fit);
    // The scaled picture is of the size it takes once fitted: fitting it only crops or centres.
    // The fitted picture tells the size of the photo it was made from, not of the scaled one.
    Picture fittedPicture = Fit(picture, FitRequest{fit.mode, fit.width, fit.height});
    fittedPicture.sourceWidth = features.width;
    fittedPicture.sourceHeight = features.height;
    return fittedPicture;
}

}  // namespace

Picture ReadWebP(const uint8_t* data, size_t size, const FitRequest& fit) {
    WebPBitstreamFeatures features;
    const VP8StatusCode status = WebPGetFeatures(data, size, &features);
    if (status != VP8_STATUS_OK) Refuse(status);
    const WebPData webp{data, size};
    const std::unique_ptr<WebPDemuxer, DemuxDelete> demux(WebPDemux(&webp));
    if (!demux) Refuse(VP8_STATUS_NOT_ENOUGH_DATA);  // a container cut short or damaged
    Picture picture = features.has_animation != 0 ? FirstFrame(demux.get(), fit) : Still(data, size, features, fit);
    picture.iccProfile = IccProfile(demux.get());
    return picture;
}

}  // namespace qv::import
