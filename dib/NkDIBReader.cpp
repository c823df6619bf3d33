// The BMP reader of the part picture storage.
//
// It reads from the stream's current position and only forward (every skip is relative), so
// a BMP image may begin anywhere in a stream. The picture is built in a record of its own and
// put into the storage only when the whole file was read; on any failure the record's pixel
// block is released and the storage stays as it was.
//
// Sizes taken from the file are worked out in 64 bits. Before a pixel block is allocated the
// reader compares what the header asks for with what the stream can still deliver, and fails
// with the stream's read error (which that read would have raised anyway) without allocating,
// so that a small file can never make it reserve gigabytes.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "dib/NkInternalDIB.h"
#include "platform/Budgets.h"
#include "platform/ByteOrder.h"
#include "platform/Exceptions.h"
#include "platform/FileHeaders.h"
#include "platform/Memory.h"

namespace qv {

using namespace nkdib_text;

namespace {

constexpr uint16_t kBitmapFileType = kBmpFileType;
constexpr uint32_t kFileHeaderSize = kBmpFileHeaderSize;
constexpr uint32_t kInfoHeaderSize = kBmpInfoHeaderSize;
constexpr uint32_t kCoreHeaderSize = kBmpCoreHeaderSize;
// Later information headers: the 40-byte fields, then the red, green, blue and alpha masks
// (56 bytes), then colour-space endpoints and gamma (108) and rendering intent and profile
// (124). Everything after the masks is skipped unread.
constexpr uint32_t kInfoV3HeaderSize = 56;
constexpr uint32_t kInfoV4HeaderSize = 108;
constexpr uint32_t kInfoV5HeaderSize = 124;
// Bit fields with an alpha mask: after a 40-byte header four masks follow it.
constexpr uint32_t kAlphaBitFields = 6;
constexpr int32_t kDefaultPelsPerMeter = 3780;

constexpr auto LE16 = GetLE16;
constexpr auto LE32 = GetLE32;
int32_t LE32s(const uint8_t* p) { return static_cast<int32_t>(LE32(p)); }

[[noreturn]] void ThrowReadError() { throw EReadError(); }

// Fails as the read of count bytes would when the stream cannot deliver them.
void RequireRemaining(TStream& stream, int64_t count) {
    if (count > stream.Remaining()) ThrowReadError();
}

// Colour-table entries that a bit count implies when the header gives none.
uint32_t DefaultColorCount(uint32_t bitCount) {
    switch (bitCount) {
        case 1: return 2;
        case 4: return 16;
        case 8: return 256;
        default: return 0;
    }
}

// One colour channel of a 16- or 32-bit pixel: the mask moved so that its highest bit lies on
// bit 7 (top, 128..255), and the byte (c x 255) div top, looked up from a table of the 256
// possible values of c (c never exceeds top).
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t top = 0;
    uint8_t scaled[256] = {};

    explicit Channel(uint32_t m) : mask(m) {
        uint32_t v = m;
        int s = 0;
        while (v >= 256) {
            v >>= 1;
            ++s;
        }
        while (v < 128) {
            v <<= 1;
            --s;
        }
        shift = s;
        top = v;
        for (uint32_t c = 0; c <= top; ++c) scaled[c] = static_cast<uint8_t>((c * 255u) / top);
    }
    uint8_t Byte(uint32_t pixel) const {
        const uint32_t masked = pixel & mask;
        return scaled[shift >= 0 ? masked >> shift : masked << -shift];
    }
};

// Where the masks of a 16- or 32-bit picture come from.
struct MaskSource {
    // The masks stand apart from the colour table (later headers, alpha bit fields): red,
    // green, blue, alpha. When false, bit fields take their three masks from the start of the
    // colour area and there is no alpha.
    bool separate = false;
    uint32_t masks[4] = {};
};

// The channels of a 16- or 32-bit picture: fixed masks without compression, else the masks of
// the header or of the colour area. Raises "Invalid Masks" when a colour mask is zero.
struct PixelChannels {
    Channel red, green, blue, alpha;
    bool hasAlpha;

    PixelChannels(const TNkDIBRecord& record, const MaskSource& source)
        : PixelChannels(Masks(record, source)) {}

private:
    explicit PixelChannels(const std::array<uint32_t, 4>& m)
        : red(m[0]), green(m[1]), blue(m[2]), alpha(m[3] != 0 ? m[3] : 0xFF), hasAlpha(m[3] != 0) {}

    static std::array<uint32_t, 4> Masks(const TNkDIBRecord& record, const MaskSource& source) {
        const TBitmapInfoHeader& h = record.Header;
        std::array<uint32_t, 4> masks{};
        const bool bitFields = h.biCompression == BI_BITFIELDS || h.biCompression == kAlphaBitFields;
        if (h.biCompression == BI_RGB) {
            if (h.biBitCount == 16) {
                masks = {0x7C00, 0x03E0, 0x001F, 0};
            } else {
                masks = {0xFF0000, 0x00FF00, 0x0000FF, 0};
            }
        } else if (source.separate && bitFields) {
            std::copy(source.masks, source.masks + 4, masks.begin());
        } else {
            // Bit fields: the masks that the colour area starts with. Any other compression
            // reads the same twelve bytes, which are zero (and so refused) unless the file's
            // colour table filled them.
            const auto* area = reinterpret_cast<const uint8_t*>(record.Colors);
            masks[0] = LE32(area);
            masks[1] = LE32(area + 4);
            masks[2] = LE32(area + 8);
        }
        if (masks[0] == 0 || masks[1] == 0 || masks[2] == 0) throw ENkDIBInvalidDIB(kInvalidMasks);
        return masks;
    }
};

// Step 6 for 16- and 32-bit pictures: the rows become 24-bit rows in a new block. Where the
// picture has an alpha mask, the alpha of each pixel goes to `alpha` (top row first); a
// picture whose every alpha is 0 counts as opaque and leaves `alpha` empty.
void ConvertToRGB24(TStream& stream, TNkDIBRecord& record, bool useFMO, const MaskSource& source,
                    std::vector<uint8_t>& alpha) {
    TBitmapInfoHeader& h = record.Header;
    const int64_t width = h.biWidth;
    const int64_t rows = h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight;
    const bool is16 = h.biBitCount == 16;
    // (W x 2 + 3) div 4 x 4 for 16 bits, W x 4 for 32 bits; (W x 3 + 3) div 4 x 4 for 24 bits.
    const int64_t sourceStride = DibStride(width, h.biBitCount).value_or(-1);
    const int64_t targetStride = DibStride(width, 24).value_or(-1);
    const std::optional<int64_t> sourceSize = CheckedMul(sourceStride, rows);
    const std::optional<int64_t> targetSize = CheckedMul(targetStride, rows);

    // The rows must be in the stream before the target block is reserved. A file that is too
    // short therefore fails with the read error before its masks are looked at, also when they
    // are zero; a file that holds its rows still reports zero masks as "Invalid Masks" after the
    // block was allocated.
    if (!sourceSize) ThrowReadError();
    RequireRemaining(stream, *sourceSize);

    record.Block = GetMemory(targetSize.value_or(-1), useFMO);
    record.BitsSize = static_cast<int32_t>(*targetSize);

    const PixelChannels channels(record, source);
    const bool hasAlpha = channels.hasAlpha;
    bool anyAlpha = false;
    if (hasAlpha) {
        try {
            alpha.assign(static_cast<size_t>(width * rows), 0);
        } catch (const std::bad_alloc&) {
            throw EOutOfMemory();
        }
    }

    std::vector<uint8_t> row;
    try {
        row.resize(static_cast<size_t>(sourceStride));
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
    for (int64_t i = 0; i < rows; ++i) {
        stream.ReadBuffer(row.data(), sourceStride);
        uint8_t* target = record.Block.Writable() + i * targetStride;
        std::memset(target + targetStride - 4, 0, 4);
        const uint8_t* pixel = row.data();
        // Picture row of file row i: bottom-up files store the bottom row first.
        uint8_t* alphaRow = hasAlpha ? alpha.data() + (h.biHeight > 0 ? rows - 1 - i : i) * width
                                     : nullptr;
        for (int64_t x = 0; x < width; ++x, pixel += is16 ? 2 : 4, target += 3) {
            const uint32_t p = is16 ? LE16(pixel) : LE32(pixel);
            target[0] = channels.blue.Byte(p);
            target[1] = channels.green.Byte(p);
            target[2] = channels.red.Byte(p);
            if (alphaRow != nullptr) {
                alphaRow[x] = channels.alpha.Byte(p);
                anyAlpha = anyAlpha || alphaRow[x] != 0;
            }
        }
    }
    if (!anyAlpha) alpha.clear();

    if (h.biCompression == BI_BITFIELDS && !source.separate) {
        // The colour table moves down over the masks: entries 3 .. 258 become 0 .. 255.
        std::copy(record.Colors + 3, record.Colors + 3 + 256, record.Colors);
    }
    h.biCompression = BI_RGB;
    h.biBitCount = 24;
    h.biSizeImage = 0;
}

// Steps 1 to 5: the file header, the information header with its masks and colour table, and
// the picture's size, leaving the stream at the pixel data.
void ReadHeaders(TStream& stream, TNkDIBRecord& record, MaskSource& maskSource) {
    TBitmapInfoHeader& h = record.Header;
    auto* colorArea = reinterpret_cast<uint8_t*>(record.Colors);

    // 1. File header.
    uint8_t fileHeader[kFileHeaderSize];
    stream.ReadBuffer(fileHeader, kFileHeaderSize);
    if (LE16(fileHeader) != kBitmapFileType) throw ENkDIBInvalidDIBFile(kFileTypeInvalid);
    const uint32_t bfSize = LE32(fileHeader + 2);
    const uint32_t bfOffBits = LE32(fileHeader + 10);

    // 2. Header size.
    uint8_t sizeField[4];
    stream.ReadBuffer(sizeField, 4);
    const uint32_t headerSize = LE32(sizeField);

    const bool laterHeader = headerSize == kInfoV3HeaderSize || headerSize == kInfoV4HeaderSize ||
                             headerSize == kInfoV5HeaderSize;
    if (headerSize == kInfoHeaderSize || laterHeader) {
        // 3. Information header.
        uint8_t b[kInfoHeaderSize - 4];
        stream.ReadBuffer(b, sizeof(b));
        h.biSize = kInfoHeaderSize;
        h.biWidth = LE32s(b);
        h.biHeight = LE32s(b + 4);
        h.biPlanes = LE16(b + 8);
        h.biBitCount = LE16(b + 10);
        h.biCompression = LE32(b + 12);
        h.biSizeImage = LE32(b + 16);
        h.biXPelsPerMeter = LE32s(b + 20);
        h.biYPelsPerMeter = LE32s(b + 24);
        h.biClrUsed = LE32(b + 28);
        h.biClrImportant = LE32(b + 32);
        if (h.biXPelsPerMeter == 0) h.biXPelsPerMeter = kDefaultPelsPerMeter;
        if (h.biYPelsPerMeter == 0) h.biYPelsPerMeter = kDefaultPelsPerMeter;

        const uint16_t bits = h.biBitCount;
        if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
            throw ENkDIBInvalidDIB(kInvalidBitCountInfo);
        }
        const uint32_t count = h.biClrUsed != 0 ? h.biClrUsed : DefaultColorCount(bits);
        h.biClrUsed = count;

        // Masks that stand apart from the colour table: in a later header they follow the
        // 40-byte fields (the rest of that header is skipped unread); after a 40-byte header
        // with alpha bit fields four masks follow the header.
        int64_t maskBytes = 0;
        uint8_t maskField[16] = {};
        if (laterHeader) {
            stream.ReadBuffer(maskField, sizeof(maskField));
            stream.Skip(static_cast<int64_t>(headerSize) - kInfoV3HeaderSize);
            maskSource.separate = true;
        } else if (h.biCompression == kAlphaBitFields) {
            stream.ReadBuffer(maskField, sizeof(maskField));
            maskBytes = sizeof(maskField);
            maskSource.separate = true;
        }
        for (int i = 0; i < 4; ++i) maskSource.masks[i] = LE32(maskField + 4 * i);

        // The colour area; with bit fields after a 40-byte header the three masks come first.
        // Entries beyond 256 are skipped (up to 4 x (2^32 - 257) bytes, hence 64 bits).
        const bool bitFields = h.biCompression == BI_BITFIELDS && !laterHeader;
        const int64_t areaMaskBytes = bitFields ? 12 : 0;
        maskBytes += areaMaskBytes;
        if (count <= 256) {
            stream.ReadBuffer(colorArea, areaMaskBytes + static_cast<int64_t>(count) * 4);
        } else {
            stream.ReadBuffer(colorArea, areaMaskBytes + 256 * 4);
            stream.Skip((static_cast<int64_t>(count) - 256) * 4);
        }

        record.BitsSize = static_cast<int32_t>(bfSize - bfOffBits);

        const int64_t headersAndColors = kFileHeaderSize + static_cast<int64_t>(headerSize) +
                                         maskBytes + static_cast<int64_t>(count) * 4;
        if (static_cast<int64_t>(bfOffBits) < headersAndColors) {
            throw ENkDIBInvalidDIB(kOffBitsTooSmall);
        }
        stream.Skip(static_cast<int64_t>(bfOffBits) - headersAndColors);

        if (h.biClrUsed > 256) h.biClrUsed = 256;
    } else if (headerSize == kCoreHeaderSize) {
        // 4. Core header.
        uint8_t b[kCoreHeaderSize - 4];
        stream.ReadBuffer(b, sizeof(b));
        const uint16_t width = LE16(b);
        const uint16_t height = LE16(b + 2);
        const uint16_t planes = LE16(b + 4);
        const uint16_t bits = LE16(b + 6);
        if (bits != 1 && bits != 4 && bits != 8 && bits != 24) {
            throw ENkDIBInvalidDIB(kInvalidBitCountCore);
        }
        const uint32_t count = DefaultColorCount(bits);
        uint8_t triples[256 * 3];
        stream.ReadBuffer(triples, static_cast<int64_t>(count) * 3);

        record.BitsSize = static_cast<int32_t>(bfSize - bfOffBits);

        const int64_t headersAndColors =
            kFileHeaderSize + kCoreHeaderSize + static_cast<int64_t>(count) * 3;
        if (static_cast<int64_t>(bfOffBits) < headersAndColors) {
            throw ENkDIBInvalidDIB(kOffBitsTooSmall);
        }
        stream.Skip(static_cast<int64_t>(bfOffBits) - headersAndColors);

        h.biSize = kInfoHeaderSize;
        h.biWidth = width;
        h.biHeight = height;
        h.biPlanes = planes;
        h.biBitCount = bits;
        h.biCompression = BI_RGB;
        h.biSizeImage = 0;
        h.biXPelsPerMeter = kDefaultPelsPerMeter;
        h.biYPelsPerMeter = kDefaultPelsPerMeter;
        h.biClrUsed = count;
        h.biClrImportant = 0;
        for (uint32_t i = 0; i < count; ++i) {
            record.Colors[i] = TRGBQuad{triples[3 * i], triples[3 * i + 1], triples[3 * i + 2], 0};
        }
    } else {
        throw ENkDIBInvalidDIB(kInvalidHeaderSize);
    }

    // 5. Width and height. The smallest 32-bit height is refused with them: its magnitude does
    // not fit the storage's signed 32-bit Height.
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == std::numeric_limits<int32_t>::min()) {
        throw ENkDIBInvalidDIB(kInvalidWidthHeight);
    }

}

// Refuses a picture of more pixels than the budget before anything is allocated for it.
void CheckPixels(const TBitmapInfoHeader& h, int64_t limit) {
    const int64_t width = h.biWidth;
    const int64_t height = h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight;
    if (width * height > limit) throw ENkDIBInvalidDIB(PictureTooLargeFailure(width, height, limit));
}

// The pixel bytes: lent by a stream that holds the file in memory and keeps it (a part's file,
// read once), so that they are not held twice; else read into a block of their own.
PixelBlock ReadBits(TStream& stream, int64_t size, bool useFMO) {
    if (size > 0 && size <= std::numeric_limits<int32_t>::max()) {
        PixelBlock lent = stream.Lend(size, useFMO ? PixelBlock::Source::Mapping : PixelBlock::Source::Heap);
        if (!lent.Empty()) return lent;
    }
    PixelBlock block = GetMemory(size, useFMO);
    stream.ReadBuffer(block.Writable(), size);
    return block;
}

}  // namespace

void TNkInternalDIB::LoadFromStream(TStream& stream) {
    TNkDIBRecord record;
    TBitmapInfoHeader& h = record.Header;
    MaskSource maskSource;
    ReadHeaders(stream, record, maskSource);
    // A picture read whole is used as it is: the part budget.
    CheckPixels(h, budget::kMaxPartPixels);

    // 6. Pixel data. The record's block goes with the record when a later step fails.
    std::vector<uint8_t> alpha;
    if (h.biBitCount == 16 || h.biBitCount == 32) {
        ConvertToRGB24(stream, record, UseFMO, maskSource, alpha);
    } else {
        // The block is bfSize - bfOffBits bytes as the file says, whatever the rows need; a size
        // of 0 or less is refused by GetMemory.
        if (record.BitsSize > 0) RequireRemaining(stream, record.BitsSize);
        record.Block = ReadBits(stream, record.BitsSize, UseFMO);
    }

    // 7. Install.
    ReleaseDIB();
    Dib = std::move(record);
    Alpha = std::move(alpha);
    Width = h.biWidth;
    Height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    UpdatePalette();
}


// ---- Reading row by row ----

namespace {

// The colour each index of a palette picture shows once the picture is a 24-bit bitmap, as
// TNkDIB's assignment to a bitmap and the bitmap's conversion make it: the colour table's
// entry, and for an index past the table what the transfer maps it to. Worked out by putting
// one row that holds every index through that same conversion, with the picture's bit count
// and colour table, taking the same way (the block shared when `shared`, else transferred),
// so that a picture read row by row shows exactly the colours of one read whole.
std::array<uint8_t, 256 * 3> IndexColours(const TNkDIBRecord& record, bool shared) {
    const TBitmapInfoHeader& h = record.Header;
    const uint16_t bits = h.biBitCount;
    const uint32_t indices = 1u << bits;
    const uint32_t count = h.biClrUsed;
    const int64_t stride = DibStride(indices, bits).value_or(0);
    const uint32_t offBits = kFileHeaderSize + kInfoHeaderSize + 4 * count;
    std::vector<uint8_t> file(offBits + static_cast<size_t>(stride), 0);
    uint8_t* p = file.data();
    PutLE16(p, kBitmapFileType);
    PutLE32(p + 2, static_cast<uint32_t>(file.size()));
    PutLE32(p + 10, offBits);
    PutLE32(p + 14, kInfoHeaderSize);
    PutLE32(p + 18, indices);
    PutLE32(p + 22, shared ? 1u : static_cast<uint32_t>(-1));
    PutLE16(p + 26, 1);
    PutLE16(p + 28, bits);
    PutLE32(p + 46, count);
    std::memcpy(p + kFileHeaderSize + kInfoHeaderSize, record.Colors, 4 * count);
    uint8_t* row = p + offBits;
    for (uint32_t i = 0; i < indices; ++i) {
        const uint32_t bit = i * bits;
        row[bit / 8] |= static_cast<uint8_t>(i << (8 - bits - bit % 8));
    }
    TReadOnlyMemoryStream stream(file.data(), static_cast<int64_t>(file.size()));
    TNkDIB dib;
    dib.LoadFromStream(stream);
    TBitmap bitmap;
    bitmap.Assign(dib);
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    std::array<uint8_t, 256 * 3> colours{};
    const uint8_t* bgr = bitmap.ScanLine(0);
    for (uint32_t i = 0; i < indices; ++i) {
        colours[3 * i] = bgr[3 * i + 2];
        colours[3 * i + 1] = bgr[3 * i + 1];
        colours[3 * i + 2] = bgr[3 * i];
    }
    return colours;
}

// Reads the stream's bytes a piece at a time, at most `size` of them.
class ByteSource {
public:
    ByteSource(TStream& stream, int64_t size) : stream_(stream), left_(size) {}
    int64_t Left() const { return left_ + (end_ - at_); }
    uint8_t Next() {
        if (at_ == end_) Fill();
        return buffer_[at_++];
    }
    void Skip(int64_t count) {
        for (; count > 0 && Left() > 0; --count) Next();
    }

private:
    void Fill() {
        const int64_t n = std::min<int64_t>(left_, sizeof buffer_);
        stream_.ReadBuffer(buffer_, n);
        left_ -= n;
        at_ = 0;
        end_ = static_cast<size_t>(n);
    }

    TStream& stream_;
    int64_t left_;
    uint8_t buffer_[65536];
    size_t at_ = 0;
    size_t end_ = 0;
};

// Hands the picture's rows to the sink as colours: index rows through the index colours,
// stored rows turned into picture rows.
class RowOutput {
public:
    RowOutput(const BmpRowSink& sink, int64_t width, int64_t height, bool topDown)
        : sink_(sink), width_(width), height_(height), topDown_(topDown),
          rgb_(static_cast<size_t>(3 * width)) {}

    void Indices(int64_t stored, const uint8_t* indices, const std::array<uint8_t, 256 * 3>& colours) {
        uint8_t* out = rgb_.data();
        for (int64_t x = 0; x < width_; ++x, out += 3) std::memcpy(out, &colours[3 * indices[x]], 3);
        Give(stored, nullptr);
    }
    // A stored row of blue, green, red.
    void Bgr(int64_t stored, const uint8_t* bgr, const uint8_t* alpha) {
        uint8_t* out = rgb_.data();
        for (int64_t x = 0; x < width_; ++x, out += 3, bgr += 3) {
            out[0] = bgr[2];
            out[1] = bgr[1];
            out[2] = bgr[0];
        }
        Give(stored, alpha);
    }
    uint8_t* Rgb() { return rgb_.data(); }
    void Give(int64_t stored, const uint8_t* alpha) {
        sink_.row(static_cast<int32_t>(topDown_ ? stored : height_ - 1 - stored), rgb_.data(), alpha);
    }

private:
    const BmpRowSink& sink_;
    int64_t width_, height_;
    bool topDown_;
    std::vector<uint8_t> rgb_;
};

// Index of pixel x in a row of 1-, 4- or 8-bit pixels packed from the most significant bit.
uint8_t IndexAt(const uint8_t* row, int64_t x, int bits) {
    const int64_t bit = x * bits;
    return static_cast<uint8_t>((row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1));
}

bool IsBlack(const uint8_t* rgb) { return rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0; }

// RLE8 (bits 8) or RLE4 (bits 4) data, expanded as the transfer expands it: data past a row's
// end or the picture's last row is dropped, pixels that the data skips are index 0. Each row
// goes out once it is complete; a row left all index 0 goes out only when index 0 is not black.
void ReadRleRows(ByteSource& in, int bits, int64_t width, int64_t height,
                 const std::array<uint8_t, 256 * 3>& colours, RowOutput& out) {
    const bool zeroIsBlack = IsBlack(colours.data());
    std::vector<uint8_t> line(static_cast<size_t>(width), 0);
    int64_t row = 0;  // stored row
    int64_t x = 0;
    bool written = false;
    auto put = [&](uint8_t value) {
        if (x < width) {
            line[static_cast<size_t>(x)] = value;
            written = true;
        }
        ++x;
    };
    // The current row is complete and the row `rows` further on starts; the rows between are
    // all index 0.
    auto advance = [&](int64_t rows) {
        if (row < height && (written || !zeroIsBlack)) out.Indices(row, line.data(), colours);
        if (written) std::fill(line.begin(), line.end(), 0);
        written = false;
        if (!zeroIsBlack) {
            for (int64_t r = row + 1; r < std::min(height, row + rows); ++r) out.Indices(r, line.data(), colours);
        }
        row += rows;
    };
    uint8_t absolute[256];
    while (in.Left() >= 2 && row < height) {
        const uint8_t count = in.Next();
        const uint8_t second = in.Next();
        if (count > 0) {
            if (x >= width) continue;  // the rest of this row is cut
            for (int i = 0; i < count && x < width; ++i)
                put(bits == 8 ? second : static_cast<uint8_t>((i & 1) ? (second & 0x0F) : (second >> 4)));
            continue;
        }
        if (second == 0) {  // end of line
            advance(1);
            x = 0;
        } else if (second == 1) {  // end of bitmap
            break;
        } else if (second == 2) {  // delta
            if (in.Left() < 2) break;
            x += in.Next();
            const uint8_t down = in.Next();
            if (down > 0) advance(down);
        } else {  // absolute run of `second` pixels, padded to a 16-bit boundary
            const int64_t pixels = second;
            const int64_t bytes = bits == 8 ? pixels : (pixels + 1) / 2;
            const int64_t available = std::min(bytes, in.Left());
            for (int64_t i = 0; i < available; ++i) absolute[i] = in.Next();
            for (int64_t i = 0; i < pixels; ++i) {
                const int64_t byteIndex = bits == 8 ? i : i / 2;
                if (byteIndex >= available) break;
                const uint8_t b = absolute[byteIndex];
                put(bits == 8 ? b : static_cast<uint8_t>((i & 1) ? (b & 0x0F) : (b >> 4)));
            }
            in.Skip(bytes + (bytes & 1) - available);
        }
    }
    // The row being written and, when index 0 shows a colour, every row after it.
    if (row < height) advance(zeroIsBlack ? 1 : height - row);
}

}  // namespace

void ReadBmpRows(TStream& stream, const BmpRowSink& sink) {
    TNkDIBRecord record;
    const TBitmapInfoHeader& h = record.Header;
    MaskSource maskSource;
    ReadHeaders(stream, record, maskSource);
    CheckPixels(h, budget::kMaxFittedPixels);
    const int64_t width = h.biWidth;
    const int64_t height = h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight;
    const bool topDown = h.biHeight < 0;
    const uint16_t bits = h.biBitCount;
    RowOutput out(sink, width, height, topDown);

    if (bits == 16 || bits == 32) {
        // As ConvertToRGB24 reads them: every row must be in the stream, then the masks.
        const int64_t stride = DibStride(width, bits).value_or(-1);
        const std::optional<int64_t> size = CheckedMul(stride, height);
        if (!size) ThrowReadError();
        RequireRemaining(stream, *size);
        const PixelChannels channels(record, maskSource);
        std::vector<uint8_t> row(static_cast<size_t>(stride));
        std::vector<uint8_t> alpha(channels.hasAlpha ? static_cast<size_t>(width) : 0);
        const auto convert = [&](const uint8_t* pixel) {
            uint8_t* rgb = out.Rgb();
            bool any = false;
            for (int64_t x = 0; x < width; ++x, pixel += bits / 8, rgb += 3) {
                const uint32_t p = bits == 16 ? LE16(pixel) : LE32(pixel);
                rgb[0] = channels.red.Byte(p);
                rgb[1] = channels.green.Byte(p);
                rgb[2] = channels.blue.Byte(p);
                if (!alpha.empty()) {
                    alpha[static_cast<size_t>(x)] = channels.alpha.Byte(p);
                    any = any || alpha[static_cast<size_t>(x)] != 0;
                }
            }
            return any;
        };
        // A picture whose every alpha is 0 counts as opaque: a first pass finds out.
        bool anyAlpha = false;
        const int64_t start = stream.Position();
        for (int64_t i = 0; i < height && channels.hasAlpha && !anyAlpha; ++i) {
            stream.ReadBuffer(row.data(), stride);
            anyAlpha = convert(row.data());
        }
        stream.SetPosition(start);
        sink.begin(static_cast<int32_t>(width), static_cast<int32_t>(height), anyAlpha);
        for (int64_t i = 0; i < height; ++i) {
            stream.ReadBuffer(row.data(), stride);
            convert(row.data());
            out.Give(i, anyAlpha ? alpha.data() : nullptr);
        }
        return;
    }

    // The block is bfSize - bfOffBits bytes as the file says; a size of 0 or less is refused
    // as GetMemory refuses it, and the file must hold the block. A compression that does not
    // go with the bit count is refused as the conversion of the whole picture refuses it.
    if (record.BitsSize <= 0) throw EOutOfResources(kCannotMakeMapping);
    RequireRemaining(stream, record.BitsSize);
    const TNkDIBPixelFormat format = DibPixelFormat(h);
    sink.begin(static_cast<int32_t>(width), static_cast<int32_t>(height), false);
    const bool rle = format == Dib8BitRLE || format == Dib4BitRLE;
    const int64_t stride = DibStride(width, bits).value_or(0);
    const int64_t fullRows = stride > 0 ? CheckedMul(stride, height).value_or(-1) : -1;
    // A bottom-up picture whose block holds every row is shared by the bitmap as it is; any
    // other is transferred (which decides the colour of an index past the colour table).
    const bool shared = h.biCompression == BI_RGB && !topDown && fullRows > 0 && record.BitsSize >= fullRows;
    std::array<uint8_t, 256 * 3> colours{};
    if (bits <= 8) colours = IndexColours(record, shared);
    ByteSource in(stream, record.BitsSize);
    if (rle) {
        ReadRleRows(in, bits, width, height, colours, out);
        return;
    }
    // Uncompressed: each row that the block holds whole; any other row is zeros (index 0, or
    // black).
    const int64_t heldRows = std::min<int64_t>(height, record.BitsSize / stride);
    std::vector<uint8_t> row(static_cast<size_t>(stride), 0);
    std::vector<uint8_t> indices(bits <= 8 ? static_cast<size_t>(width) : 0, 0);
    for (int64_t stored = 0; stored < height; ++stored) {
        const bool held = stored < heldRows;
        if (held) {
            for (int64_t i = 0; i < stride; ++i) row[static_cast<size_t>(i)] = in.Next();
        } else if (bits == 24 || IsBlack(colours.data())) {
            break;  // zeros are black: the rows never given are
        } else {
            std::fill(row.begin(), row.end(), 0);
        }
        if (bits == 24) {
            out.Bgr(stored, row.data(), nullptr);
        } else {
            for (int64_t x = 0; x < width; ++x)
                indices[static_cast<size_t>(x)] = IndexAt(row.data(), x, bits);
            out.Indices(stored, indices.data(), colours);
        }
    }
}

}  // namespace qv
