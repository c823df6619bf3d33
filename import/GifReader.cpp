#include "import/GifReader.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace qv::import {

namespace {

// LZW with 12-bit codes gives at most 4096 pixels a code, about 2731 a byte: a frame of more
// pixels than that for the file's size cannot be in it.
constexpr int64_t kMaxLzwPixelsPerByte = 2731;

// Refuses a size of more pixels than a file of fileSize bytes could hold.
void CheckFileHolds(int64_t width, int64_t height, size_t fileSize) {
    if (width * height > static_cast<int64_t>(fileSize) * kMaxLzwPixelsPerByte) {
        throw FileTooShort(width, height);
    }
}

struct Source {
    const uint8_t* data;
    size_t size;
    size_t position = 0;
};

int ReadData(GifFileType* gif, GifByteType* out, int length) {
    auto* source = static_cast<Source*>(gif->UserData);
    const size_t n = std::min(static_cast<size_t>(std::max(length, 0)), source->size - source->position);
    std::memcpy(out, source->data + source->position, n);
    source->position += n;
    return static_cast<int>(n);
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

[[noreturn]] void Fail(int code) {
    const char* text = GifErrorString(code);
    const std::string library = text != nullptr ? text : "";
    if (code == D_GIF_ERR_READ_FAILED || code == D_GIF_ERR_NO_SCRN_DSCR || code == D_GIF_ERR_EOF_TOO_SOON)
        throw PictureFault(FailureKind::PictureEndsEarly, "GIF", library);
    throw PictureFault(FailureKind::PictureDamaged, "GIF", library);
}

// The LZW data of a frame from `at` (its code size byte, then sub-blocks) decoded into `count`
// indices in the order they are stored. giflib refuses code sizes above 8, which encoders write
// for frames of up to 2^11 colours' worth of codes even with a small table; this decodes those
// (an index above 255 is taken as 255). False when the data ends or breaks before the last.
bool DecodeWideLzw(const uint8_t* data, size_t size, size_t at, uint8_t* out, size_t count) {
    if (at >= size) return false;
    const int codeSize = data[at++];
    if (codeSize < 2 || codeSize > 11) return false;
    const int clear = 1 << codeSize, end = clear + 1;
    std::vector<uint16_t> prefix(4096), stack(4096);
    std::vector<uint8_t> suffix(4096);
    for (int i = 0; i < clear; ++i) suffix[static_cast<size_t>(i)] = static_cast<uint8_t>(std::min(i, 255));
    int next = end + 1, width = codeSize + 1, previous = -1;
    uint8_t first = 0;
    uint32_t bits = 0;
    int held = 0;
    size_t block = 0, done = 0;  // bytes left in the sub-block; indices written
    while (done < count) {
        while (held < width) {
            if (block == 0) {
                if (at >= size || data[at] == 0) return false;
                block = data[at++];
            }
            if (at >= size) return false;
            bits |= uint32_t{data[at++]} << held;
            held += 8;
            --block;
        }
        const int code = static_cast<int>(bits & ((1u << width) - 1));
        bits >>= width;
        held -= width;
        if (code == clear) {
            next = end + 1;
            width = codeSize + 1;
            previous = -1;
            continue;
        }
        if (code == end) return false;
        if (previous < 0) {
            if (code >= clear) return false;
            first = suffix[static_cast<size_t>(code)];
            out[done++] = first;
            previous = code;
            continue;
        }
        if (code > next || (code == next && next >= 4096)) return false;
        // The string of the code (a code not yet in the table is the previous string and its
        // own first byte), written back to front through the stack.
        size_t depth = 0;
        int walk = code;
        if (code == next) {
            stack[depth++] = first;
            walk = previous;
        }
        while (walk >= clear) {
            stack[depth++] = suffix[static_cast<size_t>(walk)];
            walk = prefix[static_cast<size_t>(walk)];
        }
        stack[depth++] = suffix[static_cast<size_t>(walk)];
        first = static_cast<uint8_t>(stack[depth - 1]);
        while (depth > 0 && done < count) out[done++] = static_cast<uint8_t>(stack[--depth]);
        if (next < 4096) {
            prefix[static_cast<size_t>(next)] = static_cast<uint16_t>(previous);
            suffix[static_cast<size_t>(next)] = first;
            ++next;
            if (next == (1 << width) && width < 12) ++width;
        }
        previous = code;
    }
    return true;
}

// Interlaced frames store every eighth row from 0, every eighth from 4, every fourth from 2,
// then every second from 1.
constexpr int kStart[] = {0, 4, 2, 1};
constexpr int kStep[] = {8, 8, 4, 2};

struct Frame {
    int32_t left = 0, top = 0, width = 0, height = 0;
    std::vector<uint8_t> indices;  // width x height, top row first
    std::vector<Rgb> colours;
    int transparent = -1;  // the transparent index, or -1
};

// The file up to and with the first frame's indices.
Frame ReadFirstFrame(GifFileType* gif, const Source& source, int64_t limit) {
    const size_t fileSize = source.size;
    Frame frame;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR) Fail(gif->Error);
        if (record == TERMINATE_RECORD_TYPE) throw PictureFault(FailureKind::PictureNoImage, "GIF");
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) Fail(gif->Error);
            if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
                GraphicsControlBlock control{};
                if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
                    frame.transparent = control.TransparentColor;
            }
            while (block != nullptr) {
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) Fail(gif->Error);
            }
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) continue;
        // giflib reads the descriptor and then refuses a code size above 8: such a frame's data
        // (from its code size byte, just read) is decoded here.
        bool wide = false;
        if (DGifGetImageDesc(gif) == GIF_ERROR) {
            wide = gif->Error == D_GIF_ERR_READ_FAILED && source.position > 0 && source.position <= source.size &&
                   source.data[source.position - 1] > 8 && source.data[source.position - 1] < 12;
            if (!wide) Fail(gif->Error);
        }
        const GifImageDesc& desc = gif->Image;
        frame.left = desc.Left;
        frame.top = desc.Top;
        frame.width = desc.Width;
        frame.height = desc.Height;
        if (frame.width <= 0 || frame.height <= 0) throw PictureFault(FailureKind::PictureDamaged, "GIF", "the first frame is empty");
        CheckPictureSize(frame.width, frame.height, limit);
        CheckFileHolds(frame.width, frame.height, fileSize);
        const int64_t pixels = static_cast<int64_t>(frame.width) * frame.height;
        const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
        if (map != nullptr) {
            for (int i = 0; i < map->ColorCount; ++i)
                frame.colours.push_back(Rgb{map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
        }
        Reserve(frame.indices, static_cast<size_t>(pixels));
        if (wide) {
            std::vector<uint8_t> stored;
            Reserve(stored, static_cast<size_t>(pixels));
            if (!DecodeWideLzw(source.data, source.size, source.position - 1, stored.data(), stored.size()))
                throw PictureFault(FailureKind::PictureEndsEarly, "GIF", "the frame's data ends before its last pixel");
            size_t row = 0;
            const auto rowAt = [&](int32_t y) {
                std::memcpy(frame.indices.data() + static_cast<size_t>(y) * static_cast<size_t>(frame.width),
                            stored.data() + row++ * static_cast<size_t>(frame.width), static_cast<size_t>(frame.width));
            };
            for (int pass = 0; pass < (desc.Interlace ? 4 : 1); ++pass)
                for (int32_t y = desc.Interlace ? kStart[pass] : 0; y < frame.height; y += desc.Interlace ? kStep[pass] : 1)
                    rowAt(y);
            return frame;
        }
        const int passes = desc.Interlace ? 4 : 1;
        for (int pass = 0; pass < passes; ++pass) {
            const int step = desc.Interlace ? kStep[pass] : 1;
            for (int32_t y = desc.Interlace ? kStart[pass] : 0; y < frame.height; y += step) {
                GifPixelType* row = frame.indices.data() + static_cast<size_t>(y) * static_cast<size_t>(frame.width);
                if (DGifGetLine(gif, row, frame.width) == GIF_ERROR) Fail(gif->Error);
            }
        }
        return frame;
    }
}

}  // namespace

Picture ReadGif(const uint8_t* data, size_t size, const FitRequest& fit) {
    const bool fitted = fit.mode != FitMode::None;
    const int64_t limit = PixelLimitFor(fitted);
    Source source{data, size, 0};
    int error = 0;
    GifHandle gif(DGifOpen(&source, ReadData, &error));
    if (!gif) Fail(error);
    Frame frame = ReadFirstFrame(gif.get(), source, limit);

    int64_t screenWidth = gif->SWidth, screenHeight = gif->SHeight;
    if (screenWidth <= 0 || screenHeight <= 0) {
        screenWidth = static_cast<int64_t>(frame.left) + frame.width;
        screenHeight = static_cast<int64_t>(frame.top) + frame.height;
    }
    if (frame.left >= screenWidth || frame.top >= screenHeight)
        throw PictureFault(FailureKind::PictureDamaged, "GIF", "the first frame lies outside the picture");
    CheckPictureSize(screenWidth, screenHeight, limit);
    // The screen around the frame costs the file nothing: a screen far larger than a file of its
    // size could fill is refused as a frame would be (a small first frame on a huge screen is
    // no picture a person makes).
    CheckFileHolds(screenWidth, screenHeight, size);
    const auto w = static_cast<int32_t>(screenWidth);
    const auto h = static_cast<int32_t>(screenHeight);
    const int32_t right = static_cast<int32_t>(std::min<int64_t>(screenWidth, static_cast<int64_t>(frame.left) + frame.width));
    const int32_t bottom = static_cast<int32_t>(std::min<int64_t>(screenHeight, static_cast<int64_t>(frame.top) + frame.height));
    const bool covers = frame.left == 0 && frame.top == 0 && right == w && bottom == h;
    bool hasAlpha = !covers;
    if (!hasAlpha && frame.transparent >= 0) {
        const auto key = static_cast<uint8_t>(frame.transparent);
        hasAlpha = frame.transparent < 256 &&
                   std::find(frame.indices.begin(), frame.indices.end(), key) != frame.indices.end();
    }

    // One screen row at a time, into the picture or the fitting.
    std::vector<uint8_t> rgb, alpha;
    Reserve(rgb, static_cast<size_t>(w) * 3);
    if (hasAlpha) Reserve(alpha, static_cast<size_t>(w));
    Picture picture;
    std::unique_ptr<RowFit> rowFit;
    if (fitted) {
        rowFit = std::make_unique<RowFit>(fit, w, h, hasAlpha);
    } else {
        picture.width = w;
        picture.height = h;
        Reserve(picture.pixels, static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
        if (hasAlpha) Reserve(picture.alpha, static_cast<size_t>(w) * static_cast<size_t>(h));
    }
    for (int32_t y = 0; y < h; ++y) {
        std::fill(rgb.begin(), rgb.end(), 0);
        std::fill(alpha.begin(), alpha.end(), 0);
        if (y >= frame.top && y < bottom) {
            const uint8_t* row = frame.indices.data() + static_cast<size_t>(y - frame.top) * static_cast<size_t>(frame.width);
            for (int32_t x = frame.left; x < right; ++x) {
                const uint8_t index = row[x - frame.left];
                const size_t at = static_cast<size_t>(x);
                if (index == frame.transparent) continue;
                const Rgb c = index < frame.colours.size() ? frame.colours[index] : Rgb{};
                rgb[3 * at] = c.red;
                rgb[3 * at + 1] = c.green;
                rgb[3 * at + 2] = c.blue;
                if (hasAlpha) alpha[at] = 255;
            }
        }
        if (rowFit) {
            rowFit->AddRow(y, rgb.data(), hasAlpha ? alpha.data() : nullptr);
        } else {
            const size_t at = static_cast<size_t>(y) * static_cast<size_t>(w);
            std::copy(rgb.begin(), rgb.end(), picture.pixels.begin() + static_cast<std::ptrdiff_t>(3 * at));
            if (hasAlpha) std::copy(alpha.begin(), alpha.end(), picture.alpha.begin() + static_cast<std::ptrdiff_t>(at));
        }
    }
    return rowFit ? rowFit->Finish() : picture;
}

}  // namespace qv::import
