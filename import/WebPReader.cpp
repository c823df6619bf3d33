#include "import/WebPReader.h"

#include <webp/decode.h>
#include <webp/demux.h>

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
struct AnimDelete {
    void operator()(WebPAnimDecoder* d) const { WebPAnimDecoderDelete(d); }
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

// The first frame of an animation on its canvas.
Picture FirstFrame(const WebPData& webp, const WebPDemuxer* demux, const FitRequest& fit) {
    CheckPictureSize(WebPDemuxGetI(demux, WEBP_FF_CANVAS_WIDTH), WebPDemuxGetI(demux, WEBP_FF_CANVAS_HEIGHT),
                     budget::kMaxPartPixels);
    WebPAnimDecoderOptions options;
    if (WebPAnimDecoderOptionsInit(&options) == 0) throw PictureFault(FailureKind::PictureNotDecoded, "WebP", "the decoder does not start");
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    const std::unique_ptr<WebPAnimDecoder, AnimDelete> decoder(WebPAnimDecoderNew(&webp, &options));
    if (!decoder) throw PictureFault(FailureKind::PictureDamaged, "WebP", "the animation cannot be read");
    WebPAnimInfo info;
    uint8_t* frame = nullptr;
    int timestamp = 0;
    if (WebPAnimDecoderGetInfo(decoder.get(), &info) == 0 || WebPAnimDecoderGetNext(decoder.get(), &frame, &timestamp) == 0)
        throw PictureFault(FailureKind::PictureDamaged, "WebP", "the first frame cannot be decoded");
    const auto width = static_cast<int32_t>(info.canvas_width);
    const auto height = static_cast<int32_t>(info.canvas_height);
    return FromInterleaved(frame, width, height, static_cast<size_t>(width) * 4, true, fit);
}

struct BufferFree {
    void operator()(WebPDecBuffer* b) const { WebPFreeDecBuffer(b); }
};

// A still picture, scaled by the decoder when fitted.
Picture Still(const uint8_t* data, size_t size, const WebPBitstreamFeatures& features, const FitRequest& fit) {
    const bool fitted = fit.mode != FitMode::None;
    CheckPictureSize(features.width, features.height, PixelLimitFor(fitted));
    // The decoder scales the whole picture; a turned or cropped one is decoded at its own size
    // and framed by the fitting.
    const bool scaledByDecoder = fitted && fit.framing.IsPlain();
    WebPDecoderConfig config;
    if (WebPInitDecoderConfig(&config) == 0) throw PictureFault(FailureKind::PictureNotDecoded, "WebP", "the decoder does not start");
    const bool hasAlpha = features.has_alpha != 0;
    config.output.colorspace = hasAlpha ? MODE_RGBA : MODE_RGB;
    if (scaledByDecoder) {
        const Size scaled = ScaledSize(fit, features.width, features.height);
        CheckPictureSize(scaled.width, scaled.height, budget::kMaxPartPixels);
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
    Picture picture = features.has_animation != 0 ? FirstFrame(webp, demux.get(), fit) : Still(data, size, features, fit);
    picture.iccProfile = IccProfile(demux.get());
    return picture;
}

}  // namespace qv::import
