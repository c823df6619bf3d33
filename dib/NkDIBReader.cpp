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
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "dib/NkInternalDIB.h"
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

    uint32_t masks[4] = {};
    const bool bitFields = h.biCompression == BI_BITFIELDS || h.biCompression == kAlphaBitFields;
    if (h.biCompression == BI_RGB) {
        if (is16) {
            masks[0] = 0x7C00;
            masks[1] = 0x03E0;
            masks[2] = 0x001F;
        } else {
            masks[0] = 0xFF0000;
            masks[1] = 0x00FF00;
            masks[2] = 0x0000FF;
        }
    } else if (source.separate && bitFields) {
        std::copy(source.masks, source.masks + 4, masks);
    } else {
        // Bit fields: the masks that the colour area starts with. Any other compression reads
        // the same twelve bytes, which are zero (and so refused) unless the file's colour table
        // filled them.
        const auto* area = reinterpret_cast<const uint8_t*>(record.Colors);
        masks[0] = LE32(area);
        masks[1] = LE32(area + 4);
        masks[2] = LE32(area + 8);
    }
    if (masks[0] == 0 || masks[1] == 0 || masks[2] == 0) throw ENkDIBInvalidDIB(kInvalidMasks);
    const Channel red(masks[0]);
    const Channel green(masks[1]);
    const Channel blue(masks[2]);
    const bool hasAlpha = masks[3] != 0;
    const Channel alphaChannel(hasAlpha ? masks[3] : 0xFF);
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
            target[0] = blue.Byte(p);
            target[1] = green.Byte(p);
            target[2] = red.Byte(p);
            if (alphaRow != nullptr) {
                alphaRow[x] = alphaChannel.Byte(p);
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

}  // namespace

void TNkInternalDIB::LoadFromStream(TStream& stream) {
    TNkDIBRecord record;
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
    MaskSource maskSource;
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

    // 6. Pixel data. The record's block goes with the record when a later step fails.
    std::vector<uint8_t> alpha;
    if (h.biBitCount == 16 || h.biBitCount == 32) {
        ConvertToRGB24(stream, record, UseFMO, maskSource, alpha);
    } else {
        // The block is bfSize - bfOffBits bytes as the file says, whatever the rows need; a size
        // of 0 or less is refused by GetMemory.
        if (record.BitsSize > 0) RequireRemaining(stream, record.BitsSize);
        record.Block = GetMemory(record.BitsSize, UseFMO);
        stream.ReadBuffer(record.Block.Writable(), record.BitsSize);
    }

    // 7. Install.
    ReleaseDIB();
    Dib = std::move(record);
    Alpha = std::move(alpha);
    Width = h.biWidth;
    Height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    UpdatePalette();
}

}  // namespace qv
