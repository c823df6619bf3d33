/*
 * Lays out a BMP file in one memory buffer: file header, information header, colour table, then
 * pixel bytes. The TBitmap overload only fills in a header from the bitmap and hands over to the
 * other, which checks the total size before it allocates or writes anything.
 */
#include "platform/BmpFile.h"

#include <cstring>
#include <limits>

#include "platform/ByteOrder.h"
#include "platform/Exceptions.h"
#include "platform/FileHeaders.h"
#include "platform/Memory.h"

namespace qv {

namespace {

constexpr int64_t kFileHeaderSize = kBmpFileHeaderSize;
constexpr int64_t kInfoHeaderSize = kBmpInfoHeaderSize;

constexpr auto Put16 = PutLE16;
constexpr auto Put32 = PutLE32;

}  // namespace

std::vector<uint8_t> BmpFileBytes(const TBitmapInfoHeader& header, const TRGBQuad* colors,
                                  uint32_t colorCount, const uint8_t* bits, int64_t bitsSize) {
    // With 256 colours the pixels start at 14 + 40 + 256 * 4 = 1078.
    const int64_t offBits = kFileHeaderSize + kInfoHeaderSize + int64_t{colorCount} * 4;
    // A negative bitsSize counts as zero here, and the copy at the end skips it too.
    const std::optional<int64_t> total = CheckedAdd(offBits, bitsSize < 0 ? 0 : bitsSize);
    if (!total || *total > std::numeric_limits<uint32_t>::max()) {
        Failure tooLarge(FailureKind::BmpTooLarge);
        // When the sum itself overflowed there is no total to report, so the largest int64_t
        // stands in.
        tooLarge.number = total ? *total : std::numeric_limits<int64_t>::max();
        tooLarge.limit = std::numeric_limits<uint32_t>::max();
        throw EConvertError(std::move(tooLarge));
    }

    std::vector<uint8_t> f(static_cast<size_t>(*total));
    uint8_t* p = f.data();
    Put16(p, kBmpFileType);
    Put32(p + 2, static_cast<uint32_t>(*total));
    Put32(p + 6, 0);
    Put32(p + 10, static_cast<uint32_t>(offBits));
    p += kFileHeaderSize;
    Put32(p, kBmpInfoHeaderSize);
    // The casts keep the bit pattern, so a negative height reaches the file unchanged.
    Put32(p + 4, static_cast<uint32_t>(header.biWidth));
    Put32(p + 8, static_cast<uint32_t>(header.biHeight));
    Put16(p + 12, header.biPlanes);
    Put16(p + 14, header.biBitCount);
    Put32(p + 16, header.biCompression);
    // This is the pixel size after the clamp; it fits 32 bits because the total does.
    Put32(p + 20, static_cast<uint32_t>(*total - offBits));
    Put32(p + 24, static_cast<uint32_t>(header.biXPelsPerMeter));
    Put32(p + 28, static_cast<uint32_t>(header.biYPelsPerMeter));
    Put32(p + 32, header.biClrUsed);
    Put32(p + 36, header.biClrImportant);
    p += kInfoHeaderSize;
    for (uint32_t i = 0; i < colorCount; ++i, p += 4) {
        p[0] = colors[i].rgbBlue;
        p[1] = colors[i].rgbGreen;
        p[2] = colors[i].rgbRed;
        p[3] = 0;
    }
    if (bitsSize > 0) std::memcpy(p, bits, static_cast<size_t>(bitsSize));
    return f;
}

std::vector<uint8_t> BmpFileBytes(const TBitmap& bitmap) {
    TBitmapInfoHeader header;
    header.biWidth = bitmap.GetWidth();
    header.biHeight = bitmap.GetHeight();
    header.biBitCount = static_cast<uint16_t>(BitsPerPixel(bitmap.PixelFormat()));
    header.biCompression = BI_RGB;
    // In pixels per metre: 96 / 0.0254 is about 3780.
    header.biXPelsPerMeter = 3780;  // 96 dots per inch
    header.biYPelsPerMeter = 3780;
    const auto& table = bitmap.ColorTable();
    header.biClrUsed = static_cast<uint32_t>(table.size());
    return BmpFileBytes(header, table.data(), static_cast<uint32_t>(table.size()), bitmap.Bits(),
                        bitmap.BitsSize());
}

}  // namespace qv
