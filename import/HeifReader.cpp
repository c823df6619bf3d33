#include "import/HeifReader.h"

#include <libheif/heif.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "import/Interleaved.h"
#include "platform/Budgets.h"
#include "platform/ByteOrder.h"

namespace qv::import {

namespace {

// The longest side libheif accepts: beyond the part budget's 2^26 pixels as a single row.
constexpr int kMaxSide = 1 << 16;

// One box of an ISO base media file: its type and the bytes of its body.
struct Box {
    std::string_view type;
    const uint8_t* body = nullptr;
    size_t size = 0;
};

// Calls f(box) for each box in [data, data + size) until f returns false or the boxes end;
// a box that overruns its container ends the walk.
template <typename F>
void ForEachBox(const uint8_t* data, size_t size, F f) {
    size_t at = 0;
    while (size - at >= 8) {
        uint64_t length = GetBE32(data + at);
        size_t header = 8;
        if (length == 1) {
            if (size - at < 16) return;
            length = (static_cast<uint64_t>(GetBE32(data + at + 8)) << 32) | GetBE32(data + at + 12);
            header = 16;
        } else if (length == 0) {
            length = size - at;
        }
        if (length < header || length > size - at) return;
        const Box box{std::string_view(reinterpret_cast<const char*>(data + at + 4), 4), data + at + header,
                      static_cast<size_t>(length) - header};
        if (!f(box)) return;
        at += static_cast<size_t>(length);
    }
}

// The first box of the type among the boxes, or an empty one.
Box FindBox(const uint8_t* data, size_t size, std::string_view type) {
    Box found;
    ForEachBox(data, size, [&](const Box& box) {
        if (box.type != type) return true;
        found = box;
        return false;
    });
    return found;
}

void CheckError(const heif_error& error) {
    if (error.code != heif_error_Ok)
        throw PictureFault(FailureKind::PictureDamaged, "HEIF", error.message != nullptr ? error.message : "");
}

struct ContextFree {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleRelease {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageRelease {
    void operator()(heif_image* i) const { heif_image_release(i); }
};
struct OptionsFree {
    void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};

}  // namespace

int64_t HeifTileCount(const uint8_t* data, size_t size) {
    const Box meta = FindBox(data, size, "meta");
    if (meta.size < 4) return 0;
    // meta and iref are full boxes: a version and flags before their children.
    const Box iref = FindBox(meta.body + 4, meta.size - 4, "iref");
    if (iref.size < 4) return 0;
    const size_t idBytes = iref.body[0] == 0 ? 2 : 4;
    const auto id = [&](const uint8_t* p) { return idBytes == 2 ? uint32_t{GetBE16(p)} : GetBE32(p); };
    // Each derived picture's tiles, as listed (a tile may be listed many times).
    std::map<uint32_t, std::vector<uint32_t>> tilesOf;
    ForEachBox(iref.body + 4, iref.size - 4, [&](const Box& reference) {
        if (reference.type != "dimg" || reference.size < idBytes + 2) return true;
        const size_t count = std::min<size_t>(GetBE16(reference.body + idBytes), (reference.size - idBytes - 2) / idBytes);
        std::vector<uint32_t>& tiles = tilesOf[id(reference.body)];
        for (size_t i = 0; i < count; ++i) tiles.push_back(id(reference.body + idBytes + 2 + i * idBytes));
        return true;
    });
    // A tile that is itself derived (a grid of grids) costs all its own tiles each time it is
    // listed; the count is capped, and a loop counts as too many.
    constexpr int64_t kCap = int64_t{1} << 40;
    std::map<uint32_t, int64_t> decodes;
    const std::function<int64_t(uint32_t, int)> count = [&](uint32_t item, int depth) -> int64_t {
        const auto tiles = tilesOf.find(item);
        if (tiles == tilesOf.end()) return 1;
        if (depth > 8) return kCap;
        const auto known = decodes.find(item);
        if (known != decodes.end()) return known->second;
        int64_t sum = 0;
        for (const uint32_t tile : tiles->second) sum = std::min(kCap, sum + count(tile, depth + 1));
        return decodes[item] = sum;
    };
    int64_t most = 0;
    for (const auto& derived : tilesOf) most = std::max(most, count(derived.first, 0));
    return most;
}

Picture ReadHeif(const uint8_t* data, size_t size, const FitRequest& fit) {
    const int64_t tiles = HeifTileCount(data, size);
    if (tiles > kMaxHeifTiles) {
        Failure f(FailureKind::PictureTooManyTiles);
        f.number = tiles;
        f.limit = kMaxHeifTiles;
        throw EPictureError(std::move(f));
    }
    const std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
    if (!context) throw EOutOfMemory();
    heif_context_set_maximum_image_size_limit(context.get(), kMaxSide);
    CheckError(heif_context_read_from_memory_without_copy(context.get(), data, size, nullptr));
    heif_image_handle* rawHandle = nullptr;
    CheckError(heif_context_get_primary_image_handle(context.get(), &rawHandle));
    const std::unique_ptr<heif_image_handle, HandleRelease> handle(rawHandle);

    // The declared size (before rotation, which keeps the count) against the budget: the
    // picture is decoded whole even when it is fitted.
    CheckPictureSize(heif_image_handle_get_ispe_width(handle.get()), heif_image_handle_get_ispe_height(handle.get()),
                     budget::kMaxPartPixels);
    CheckPictureSize(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()),
                     budget::kMaxPartPixels);

    std::vector<uint8_t> profile;
    const heif_color_profile_type profileType = heif_image_handle_get_color_profile_type(handle.get());
    if (profileType == heif_color_profile_type_prof || profileType == heif_color_profile_type_rICC) {
        Reserve(profile, heif_image_handle_get_raw_color_profile_size(handle.get()));
        CheckError(heif_image_handle_get_raw_color_profile(handle.get(), profile.data()));
    }

    const bool hasAlpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    const std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
    if (!options) throw EOutOfMemory();
    options->convert_hdr_to_8bit = 1;
    heif_image* rawImage = nullptr;
    CheckError(heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                                 hasAlpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get()));
    const std::unique_ptr<heif_image, ImageRelease> image(rawImage);
    int stride = 0;
    const uint8_t* pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (pixels == nullptr || heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved) != 8 ||
        stride < width * (hasAlpha ? 4 : 3))
        throw PictureFault(FailureKind::PictureNotDecoded, "HEIF", "the decoder gave no 8-bit colour picture");
    CheckPictureSize(width, height, budget::kMaxPartPixels);
    Picture picture = FromInterleaved(pixels, width, height, static_cast<size_t>(stride), hasAlpha, fit);
    picture.iccProfile = std::move(profile);
    return picture;
}

}  // namespace qv::import
