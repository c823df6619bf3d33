#include "import/HeifReader.h"

#include <libheif/heif.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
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

// The longest side libheif accepts: beyond the 2^26 pixels of a picture decoded whole, as a single row.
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

namespace {

// Reads a big-endian number of `bytes` (0, 2, 4 or 8) at `at`, moving on; false past `end`.
bool ReadNumber(const uint8_t* body, size_t end, size_t& at, size_t bytes, uint64_t& value) {
    if (bytes > end || at > end - bytes) return false;
    value = 0;
    for (size_t i = 0; i < bytes; ++i) value = (value << 8) | body[at + i];
    at += bytes;
    return true;
}

// What decoding each item costs by itself: the pixels its ispe property declares and the
// coded bytes its iloc extents hold.
struct ItemCosts {
    std::map<uint32_t, int64_t> pixels;
    std::map<uint32_t, int64_t> bytes;
    // The data of each item's first extent, in the file or in the meta box's idat.
    std::map<uint32_t, std::pair<const uint8_t*, size_t>> data;
};

void ReadItemPixels(const Box& iprp, ItemCosts& costs) {
    const Box ipco = FindBox(iprp.body, iprp.size, "ipco");
    const Box ipma = FindBox(iprp.body, iprp.size, "ipma");
    if (ipco.body == nullptr || ipma.size < 8) return;
    // The properties by their index (1 first): the ispe ones' pixels.
    std::vector<int64_t> ispe{0};
    ForEachBox(ipco.body, ipco.size, [&](const Box& property) {
        int64_t pixels = 0;
        if (property.type == "ispe" && property.size >= 12)
            pixels = int64_t{GetBE32(property.body + 4)} * GetBE32(property.body + 8);
        ispe.push_back(pixels);
        return ispe.size() < 65536;
    });
    const uint8_t version = ipma.body[0];
    const bool wideIndex = (ipma.body[3] & 1) != 0;
    size_t at = 4;
    uint64_t entries = 0;
    if (!ReadNumber(ipma.body, ipma.size, at, 4, entries)) return;
    for (uint64_t e = 0; e < entries; ++e) {
        uint64_t item = 0, count = 0;
        if (!ReadNumber(ipma.body, ipma.size, at, version < 1 ? 2 : 4, item) ||
            !ReadNumber(ipma.body, ipma.size, at, 1, count))
            return;
        for (uint64_t a = 0; a < count; ++a) {
            uint64_t association = 0;
            if (!ReadNumber(ipma.body, ipma.size, at, wideIndex ? 2 : 1, association)) return;
            // 15 bits at most: an index of the list on every target.
            const size_t index = static_cast<size_t>(association & (wideIndex ? 0x7FFF : 0x7F));
            if (index < ispe.size() && ispe[index] > 0) costs.pixels[static_cast<uint32_t>(item)] = ispe[index];
        }
    }
}

void ReadItemBytes(const Box& iloc, const Box& idat, const uint8_t* file, size_t fileSize, ItemCosts& costs) {
    if (iloc.size < 8) return;
    const uint8_t version = iloc.body[0];
    const size_t offsetSize = iloc.body[4] >> 4, lengthSize = iloc.body[4] & 15;
    const size_t baseSize = iloc.body[5] >> 4, indexSize = version >= 1 ? iloc.body[5] & 15 : 0;
    size_t at = 6;
    uint64_t items = 0;
    if (!ReadNumber(iloc.body, iloc.size, at, version < 2 ? 2 : 4, items)) return;
    for (uint64_t i = 0; i < items; ++i) {
        uint64_t item = 0, method = 0, skip = 0, base = 0, extents = 0;
        if (!ReadNumber(iloc.body, iloc.size, at, version < 2 ? 2 : 4, item)) return;
        if (version >= 1 && !ReadNumber(iloc.body, iloc.size, at, 2, method)) return;  // construction method
        if (!ReadNumber(iloc.body, iloc.size, at, 2, skip) ||  // data reference
            !ReadNumber(iloc.body, iloc.size, at, baseSize, base) || !ReadNumber(iloc.body, iloc.size, at, 2, extents))
            return;
        int64_t bytes = 0;
        for (uint64_t x = 0; x < extents; ++x) {
            uint64_t offset = 0, length = 0;
            if (!ReadNumber(iloc.body, iloc.size, at, indexSize, skip) ||
                !ReadNumber(iloc.body, iloc.size, at, offsetSize, offset) ||
                !ReadNumber(iloc.body, iloc.size, at, lengthSize, length))
                return;
            bytes += static_cast<int64_t>(std::min<uint64_t>(length, uint64_t{1} << 40));
            // Method 0: in the file; 1: in the meta box's idat.
            const uint8_t* in = method == 0 ? file : method == 1 ? idat.body : nullptr;
            const size_t inSize = method == 0 ? fileSize : idat.size;
            if (x == 0 && in != nullptr && base <= inSize && offset <= inSize - base) {
                const size_t from = static_cast<size_t>(base + offset);
                costs.data[static_cast<uint32_t>(item)] = {in + from, static_cast<size_t>(std::min<uint64_t>(length, inSize - from))};
            }
        }
        costs.bytes[static_cast<uint32_t>(item)] = bytes;
    }
}

// The canvas each grid or overlay picture declares in its data (libheif allocates it whole
// before placing the tiles), in pixels, by item.
std::map<uint32_t, int64_t> ReadCanvases(const Box& iinf, const ItemCosts& costs) {
    std::map<uint32_t, int64_t> canvases;
    if (iinf.size < 6) return canvases;
    const size_t first = iinf.body[0] == 0 ? 6 : 8;
    if (iinf.size < first) return canvases;
    ForEachBox(iinf.body + first, iinf.size - first, [&](const Box& infe) {
        if (infe.type != "infe" || infe.size < 4 || infe.body[0] < 2) return true;
        const size_t idBytes = infe.body[0] == 2 ? 2 : 4;
        if (infe.size < 4 + idBytes + 2 + 4) return true;
        const uint32_t item = idBytes == 2 ? uint32_t{GetBE16(infe.body + 4)} : GetBE32(infe.body + 4);
        const std::string_view type(reinterpret_cast<const char*>(infe.body + 4 + idBytes + 2), 4);
        const auto data = costs.data.find(item);
        if ((type != "grid" && type != "iovl") || data == costs.data.end()) return true;
        // grid: version, flags, rows and columns less one, then the size; iovl: version, flags,
        // the fill colour's four 16-bit values, then the size. 32-bit sizes with flag 1.
        const auto [bytes, length] = data->second;
        if (length < 2) return true;
        size_t at = type == "grid" ? 4 : 10;
        const size_t sizeBytes = (bytes[1] & 1) != 0 ? 4 : 2;
        uint64_t width = 0, height = 0;
        if (ReadNumber(bytes, length, at, sizeBytes, width) && ReadNumber(bytes, length, at, sizeBytes, height))
            canvases[item] = static_cast<int64_t>(width * height);
        return true;
    });
    return canvases;
}

}  // namespace

namespace {

// Appends a box of the type holding the body (a full box: version 0 and no flags first).
void PutBox(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body, bool full = false) {
    const size_t size = 8 + (full ? 4 : 0) + body.size();
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(size >> shift));
    out.insert(out.end(), type, type + 4);
    if (full) out.insert(out.end(), 4, 0);
    out.insert(out.end(), body.begin(), body.end());
}
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v >> 16);
    Put16(out, v & 0xFFFF);
}

// The path of box types below `data` (a box's body), the first of each type; empty when absent.
Box FindPath(const uint8_t* data, size_t size, std::initializer_list<std::string_view> path) {
    Box box{{}, data, size};
    for (const std::string_view type : path) {
        box = FindBox(box.body, box.size, type);
        if (box.body == nullptr) return {};
    }
    return box;
}

// The first frame of an AVIF image sequence (brand avis: a track of AV1 samples and no picture
// item, which libheif 1.15 does not read) as a still AVIF of that one picture: the track's av1C
// configuration and size, and its first sample. Empty when the file is not such a sequence.
std::vector<uint8_t> StillOfFirstFrame(const uint8_t* data, size_t size) {
    if (FindBox(data, size, "meta").body != nullptr) return {};
    const Box moov = FindBox(data, size, "moov");
    if (moov.body == nullptr) return {};
    std::vector<uint8_t> still;
    ForEachBox(moov.body, moov.size, [&](const Box& trak) {
        if (trak.type != "trak") return true;
        const Box hdlr = FindPath(trak.body, trak.size, {"mdia", "hdlr"});
        if (hdlr.size < 12) return true;
        const std::string_view handler(reinterpret_cast<const char*>(hdlr.body + 8), 4);
        if (handler != "pict" && handler != "vide") return true;
        const Box stbl = FindPath(trak.body, trak.size, {"mdia", "minf", "stbl"});
        const Box stsd = FindBox(stbl.body, stbl.size, "stsd");
        const Box stsz = FindBox(stbl.body, stbl.size, "stsz");
        const Box stco = FindBox(stbl.body, stbl.size, "stco");
        const Box co64 = FindBox(stbl.body, stbl.size, "co64");
        if (stsd.size < 8 || stsz.size < 12) return true;
        // The first sample entry: a visual one of 78 bytes (its width and height at 24 and 26)
        // before its own boxes.
        const Box entry = FindBox(stsd.body + 8, stsd.size - 8, "av01");
        if (entry.size < 78) return true;
        const Box av1C = FindBox(entry.body + 78, entry.size - 78, "av1C");
        if (av1C.body == nullptr) return true;
        uint64_t sampleSize = GetBE32(stsz.body + 4);
        if (sampleSize == 0 && stsz.size >= 16) sampleSize = GetBE32(stsz.body + 12);
        uint64_t offset = 0;
        if (stco.size >= 12 && GetBE32(stco.body + 4) > 0) offset = GetBE32(stco.body + 8);
        else if (co64.size >= 16 && GetBE32(co64.body + 4) > 0)
            offset = (uint64_t{GetBE32(co64.body + 8)} << 32) | GetBE32(co64.body + 12);
        else return true;
        if (sampleSize == 0 || offset > size || sampleSize > size - offset) return true;

        std::vector<uint8_t> ftyp = {'a', 'v', 'i', 'f', 0, 0, 0, 0, 'a', 'v', 'i', 'f', 'm', 'i', 'f', '1', 'm', 'i', 'a', 'f'};
        std::vector<uint8_t> handlerBody = {0, 0, 0, 0, 'p', 'i', 'c', 't', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        std::vector<uint8_t> pitm, infe, iinf, ipco, ispe, ipma, iprp, meta;
        Put16(pitm, 1);
        infe = {2, 0, 0, 0, 0, 1, 0, 0, 'a', 'v', '0', '1', 0};  // version 2: item 1, an av01 picture
        Put16(iinf, 1);
        PutBox(iinf, "infe", infe);
        ipco.insert(ipco.end(), av1C.body - 8, av1C.body + av1C.size);
        Put32(ispe, GetBE16(entry.body + 24));
        Put32(ispe, GetBE16(entry.body + 26));
        PutBox(ipco, "ispe", ispe, true);
        ipma = {0, 0, 0, 1, 0, 1, 2, 0x81, 0x02};
        PutBox(iprp, "ipco", ipco);
        PutBox(iprp, "ipma", ipma, true);
        const auto metaWith = [&](uint32_t at) {
            std::vector<uint8_t> body, iloc = {0x44, 0x00, 0, 1, 0, 1, 0, 0, 0, 1};
            Put32(iloc, at);
            Put32(iloc, static_cast<uint32_t>(sampleSize));
            PutBox(body, "hdlr", handlerBody, true);
            PutBox(body, "pitm", pitm, true);
            PutBox(body, "iinf", iinf, true);
            PutBox(body, "iprp", iprp);
            PutBox(body, "iloc", iloc, true);
            std::vector<uint8_t> box;
            PutBox(box, "meta", body, true);
            return box;
        };
        PutBox(still, "ftyp", ftyp);
        const std::vector<uint8_t> sized = metaWith(0);
        const auto at = static_cast<uint32_t>(still.size() + sized.size() + 8);
        const std::vector<uint8_t> withOffset = metaWith(at);
        still.insert(still.end(), withOffset.begin(), withOffset.end());
        PutBox(still, "mdat", std::vector<uint8_t>(data + offset, data + offset + sampleSize));
        return false;
    });
    return still;
}

}  // namespace

HeifCost HeifDecodeCost(const uint8_t* data, size_t size) {
    HeifCost most;
    const Box meta = FindBox(data, size, "meta");
    if (meta.size < 4) return most;
    // meta, iref and iloc are full boxes: a version and flags before their contents.
    const uint8_t* body = meta.body + 4;
    const size_t bodySize = meta.size - 4;
    ItemCosts costs;
    ReadItemPixels(FindBox(body, bodySize, "iprp"), costs);
    ReadItemBytes(FindBox(body, bodySize, "iloc"), FindBox(body, bodySize, "idat"), data, size, costs);
    const std::map<uint32_t, int64_t> canvases = ReadCanvases(FindBox(body, bodySize, "iinf"), costs);
    // Each derived picture's tiles, as listed (a tile may be listed many times).
    std::map<uint32_t, std::vector<uint32_t>> tilesOf;
    const Box iref = FindBox(body, bodySize, "iref");
    if (iref.size >= 4) {
        const size_t idBytes = iref.body[0] == 0 ? 2 : 4;
        const auto id = [&](const uint8_t* p) { return idBytes == 2 ? uint32_t{GetBE16(p)} : GetBE32(p); };
        ForEachBox(iref.body + 4, iref.size - 4, [&](const Box& reference) {
            if (reference.type != "dimg" || reference.size < idBytes + 2) return true;
            const size_t count =
                std::min<size_t>(GetBE16(reference.body + idBytes), (reference.size - idBytes - 2) / idBytes);
            std::vector<uint32_t>& tiles = tilesOf[id(reference.body)];
            for (size_t i = 0; i < count; ++i) tiles.push_back(id(reference.body + idBytes + 2 + i * idBytes));
            return true;
        });
    }
    // A tile that is itself derived (a grid of grids) costs all its own tiles each time it is
    // listed; the counts are capped, and a loop costs as much as the cap.
    constexpr int64_t kCap = int64_t{1} << 40;
    const HeifCost capped{kCap, kCap, kCap};
    std::map<uint32_t, HeifCost> known;
    const auto own = [](const std::map<uint32_t, int64_t>& map, uint32_t item) {
        const auto found = map.find(item);
        return found == map.end() ? int64_t{0} : found->second;
    };
    const std::function<HeifCost(uint32_t, int)> cost = [&](uint32_t item, int depth) -> HeifCost {
        const auto tiles = tilesOf.find(item);
        if (tiles == tilesOf.end()) return HeifCost{1, own(costs.pixels, item), own(costs.bytes, item)};
        if (depth > 8) return capped;
        const auto done = known.find(item);
        if (done != known.end()) return done->second;
        HeifCost sum;
        for (const uint32_t tile : tiles->second) {
            const HeifCost c = cost(tile, depth + 1);
            sum = {std::min(kCap, sum.tiles + c.tiles), std::min(kCap, sum.pixels + c.pixels),
                   std::min(kCap, sum.bytes + c.bytes)};
        }
        // The canvas the tiles are placed on is made whole too.
        sum.pixels = std::max(sum.pixels, std::min(kCap, own(canvases, item)));
        return known[item] = sum;
    };
    const auto take = [&](const HeifCost& c) {
        most = {std::max(most.tiles, c.tiles), std::max(most.pixels, c.pixels), std::max(most.bytes, c.bytes)};
    };
    for (const auto& derived : tilesOf) take(cost(derived.first, 0));
    for (const auto& item : costs.pixels) take(cost(item.first, 0));
    for (const auto& item : costs.bytes) take(cost(item.first, 0));
    // A file without derived pictures counts no tiles.
    if (tilesOf.empty()) most.tiles = 0;
    return most;
}

int64_t HeifTileCount(const uint8_t* data, size_t size) { return HeifDecodeCost(data, size).tiles; }

Picture ReadHeif(const uint8_t* data, size_t size, const FitRequest& fit) {
    const std::vector<uint8_t> still = StillOfFirstFrame(data, size);
    if (!still.empty()) return ReadHeif(still.data(), still.size(), fit);
    const HeifCost cost = HeifDecodeCost(data, size);
    if (cost.tiles > kMaxHeifTiles) {
        Failure f(FailureKind::PictureTooManyTiles);
        f.number = cost.tiles;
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

    // The declared size (before rotation, which keeps the count) against the limit of a picture
    // used as it is or fitted; then what the whole decode costs (libheif has no row output: the
    // picture is decoded whole even when it is fitted), counted before anything is decoded.
    const bool fitted = fit.mode != FitMode::None;
    const int64_t limit = PixelLimitFor(fitted);
    CheckPictureSize(heif_image_handle_get_ispe_width(handle.get()), heif_image_handle_get_ispe_height(handle.get()), limit);
    CheckPictureSize(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()), limit);
    const int64_t declared = int64_t{heif_image_handle_get_width(handle.get())} * heif_image_handle_get_height(handle.get());
    const int64_t decoded = std::max(cost.pixels, declared);
    if (decoded > kMaxHeifDecodePixels)
        throw EPictureError(DecodeTooLargeFailure(FailureKind::PictureDecodeTooLarge, decoded, cost.tiles, kMaxHeifDecodePixels));
    if (cost.bytes > kMaxHeifCodedBytes)
        throw EPictureError(DecodeTooLargeFailure(FailureKind::PictureDataTooLarge, cost.bytes, cost.tiles, kMaxHeifCodedBytes));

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
    CheckPictureSize(width, height, limit);
    Picture picture = FromInterleaved(pixels, width, height, static_cast<size_t>(stride), hasAlpha, fit);
    picture.iccProfile = std::move(profile);
    return picture;
}

}  // namespace qv::import
