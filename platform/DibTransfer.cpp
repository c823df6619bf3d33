// The DIB transfer onto a bitmap (StretchDIBits) and the read-back of a bitmap into a DIB
// buffer (GetDIBits).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/DibPixels.h"
#include "platform/Exceptions.h"
#include "platform/Graphics.h"
#include "platform/Memory.h"

namespace qv {

namespace {

// Largest buffer that an RLE picture is expanded into for one transfer.
constexpr int64_t kMaxExpandedBytes = int64_t{1} << 31;

// Colour-to-index mapping onto a palette bitmap for truecolour sources: the nearest-colour
// search is remembered in a small direct-mapped cache.
class NearestCache {
public:
    // Marks each slot as unused, so the first lookup that lands on a slot always runs the search.
    NearestCache(const TRGBQuad* table, int count) : table_(table), count_(count) {
        std::fill(std::begin(keys_), std::end(keys_), kEmpty);
    }
    uint8_t Index(TColor color) {
        // The multiplication spreads similar colours over the table, and the shift keeps the top
        // 12 bits of the 32-bit product, which number the 4096 slots: colour 1 gives 2654435761 >>
        // 20 = 2531.
        const uint32_t slot = ((color * 2654435761u) >> 20) & (kSlots - 1);
        // Two colours can share a slot. The newer one then replaces the older, which costs a
        // repeated search but never gives a wrong index, because the whole colour is compared.
        if (keys_[slot] != color) {
            keys_[slot] = color;
            values_[slot] = static_cast<uint8_t>(detail::NearestIndex(table_, count_, color));
        }
        return values_[slot];
    }

private:
    static constexpr uint32_t kSlots = 4096;
    static constexpr uint32_t kEmpty = 0xFFFFFFFF;  // no colour has the high byte set
    // Borrowed, not copied: the table must outlive the cache and stay unchanged, or remembered
    // indices go stale.
    const TRGBQuad* table_;
    int count_;
    uint32_t keys_[kSlots];
    uint8_t values_[kSlots] = {};
};

}  // namespace

namespace detail {

// Fills in the shape and the colours only. Until the caller also sets bits and stride, Row()
// returns nullptr for every row.
DibSource MakeDibSource(const TBitmapInfoHeader& header, const TRGBQuad* colors) {
    DibSource src;
    src.width = header.biWidth;
    // Widened before abs, since the most negative 32-bit height has no positive 32-bit
    // counterpart.
    src.height = std::abs(static_cast<int64_t>(header.biHeight));
    src.topDown = header.biHeight < 0;
    src.bpp = header.biBitCount;
    if (src.bpp <= 8 && colors != nullptr) {
        // A 4-bit header with biClrUsed 0 takes 16 colours. The cap of 256 is the size of
        // src.colors; the caller's table must hold as many entries as are read here.
        int64_t count = header.biClrUsed != 0 ? header.biClrUsed : (int64_t{1} << src.bpp);
        count = std::min<int64_t>(count, 256);
        for (int64_t i = 0; i < count; ++i) src.colors[i] = QuadColour(colors[i]);
    }
    return src;
}

bool SetUncompressedRows(DibSource& src, const void* bits, int64_t bitsSize) {
    if (src.bpp != 1 && src.bpp != 4 && src.bpp != 8 && src.bpp != 24) return false;
    const auto stride = DibStride(src.width, src.bpp);
    if (!stride) return false;
    src.bits = static_cast<const uint8_t*>(bits);
    // A null block counts as empty, so Row() finds no row in it and the picture reads as zeros
    // instead of failing.
    src.bitsSize = bits != nullptr && bitsSize > 0 ? bitsSize : 0;
    src.stride = *stride;
    return true;
}

// Works in three steps: the source column of each visible destination column is listed once, the
// colour mapping is prepared once, then each destination row is filled by the cheapest loop that
// suits the two pixel formats.
int32_t TransferDib(TBitmap& dest, int64_t dx, int64_t dy, int64_t dw, int64_t dh, int64_t sx,
                    int64_t sy, int64_t sw, int64_t sh, const DibSource& src) {
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return 0;
    if (src.width <= 0 || src.height <= 0) return 0;
    // Source rows from 0 to height that the rectangle covers: with sy = -2, sh = 10 and height 5
    // this is min(8, 5) - 0 = 5. Clipping at the destination does not enter into it.
    const int64_t rowsInPicture = std::min(sy + sh, src.height) - std::max<int64_t>(sy, 0);
    if (rowsInPicture <= 0) return 0;
    const int32_t result = static_cast<int32_t>(std::min<int64_t>(rowsInPicture, INT32_MAX));

    const int64_t destW = dest.GetWidth();
    const int64_t destH = dest.GetHeight();
    const bool stretchX = dw != sw;

    // Source column of every destination column that shows a pixel of the picture. Nearest
    // neighbour is monotonic, so these columns form one run starting at x0.
    std::vector<int64_t> xs;
    int64_t x0 = 0;
    for (int64_t x = std::max<int64_t>(dx, 0), xEnd = std::min(dx + dw, destW); x < xEnd; ++x) {
        // Rounds down, so stretching 2 columns to 4 reads 0, 0, 1, 1 and shrinking 4 to 2 reads 0,
        // 2. The unsigned casts are sound because x never lies before dx and both widths are
        // positive.
        const int64_t s =
            sx + static_cast<int64_t>(static_cast<uint64_t>(x - dx) * static_cast<uint64_t>(sw) /
                                      static_cast<uint64_t>(dw));
        // Destination columns that fall beside the picture are left as they were, not cleared.
        if (s < 0 || s >= src.width) continue;
        if (xs.empty()) x0 = x;
        xs.push_back(s);
    }
    if (xs.empty()) return result;
    const int64_t n = static_cast<int64_t>(xs.size());
    // From here on the columns count from the start of the stored block, which for an expanded RLE
    // picture holds only a part of each row.
    if (src.firstColumn != 0) {
        for (int64_t& s : xs) s -= src.firstColumn;
    }
    // Without a horizontal stretch the columns are consecutive, so this first one is enough for
    // the paths that copy a whole run.
    const int64_t srcX0 = xs[0];

    const int dbpp = BitsPerPixel(dest.PixelFormat());
    const bool destIndexed = dbpp <= 8;
    const std::vector<TRGBQuad>& table = dest.ColorTable();
    const int tableCount = static_cast<int>(table.size());
    const bool srcIndexed = src.bpp <= 8;

    // Per-call lookup tables: index -> destination index, or index -> colour bytes.
    uint8_t indexMap[256];
    // Stays true only when all 256 source indices map to themselves. A destination table with
    // fewer than 256 colours therefore rules it out.
    bool identity = true;
    uint8_t colorBytes[256][4];
    if (srcIndexed) {
        for (int i = 0; i < 256; ++i) {
            const TColor c = src.colors[i] & 0xFFFFFF;
            if (destIndexed) {
                uint32_t m = 0;
                // The same index is tried first so that duplicate colours keep their place: if
                // entries 3 and 7 are equal, index 7 stays 7, where the search alone would return
                // 3.
                if (i < tableCount && QuadColour(table[i]) == c) m = static_cast<uint32_t>(i);
                else m = NearestIndex(table.data(), tableCount, c);
                indexMap[i] = static_cast<uint8_t>(m);
                identity = identity && m == static_cast<uint32_t>(i);
            }
            // Blue first, the byte order of the pixels in a row. The fourth byte is used only by
            // 32-bit destinations.
            colorBytes[i][0] = GetBValue(c);
            colorBytes[i][1] = GetGValue(c);
            colorBytes[i][2] = GetRValue(c);
            colorBytes[i][3] = 0;
        }
    }
    // Made only for truecolour onto a palette, as its arrays take 20 KB and the other cases never
    // look at it.
    std::unique_ptr<NearestCache> nearest;
    if (!srcIndexed && destIndexed) nearest = std::make_unique<NearestCache>(table.data(), tableCount);

    // Scratch row of one index byte per pixel, reused for every destination row.
    std::vector<uint8_t> indices(srcIndexed ? static_cast<size_t>(n) : 0);
    const size_t count = static_cast<size_t>(n);  // the row's pixels, as an index of the vectors
    const int srcBytes = src.bpp / 8;
    const int destBytes = dbpp / 8;
    static const uint8_t kZeroPixel[4] = {0, 0, 0, 0};

    for (int64_t y = std::max<int64_t>(dy, 0), yEnd = std::min(dy + dh, destH); y < yEnd; ++y) {
        const int64_t s =
            sy + static_cast<int64_t>(static_cast<uint64_t>(y - dy) * static_cast<uint64_t>(sh) /
                                      static_cast<uint64_t>(dh));
        if (s < 0 || s >= src.height) continue;
        // May be nullptr when the block is cut short; each branch below has to handle that before
        // it reads.
        const uint8_t* srow = src.Row(s);
        uint8_t* drow = dest.ScanLine(static_cast<int32_t>(y));

        if (srcIndexed) {
            // Indices can be copied unchanged only if both sides use 8 bits, every index means the
            // same colour and no column is repeated or left out.
            if (src.bpp == 8 && dbpp == 8 && identity && !stretchX && srow != nullptr) {
                std::memcpy(drow + x0, srow + srcX0, static_cast<size_t>(n));
                continue;
            }
            // Points at the scratch row or, to save a copy, straight into the source row. The
            // loops below read through it either way.
            const uint8_t* idx = indices.data();
            // A missing row is drawn as index 0, so it takes the picture's first colour, which
            // need not be black.
            if (srow == nullptr) {
                std::fill(indices.begin(), indices.end(), uint8_t{0});
            } else if (src.bpp == 8) {
                if (!stretchX) {
                    idx = srow + srcX0;
                } else {
                    for (size_t k = 0; k < count; ++k) indices[k] = srow[xs[k]];
                }
            } else {
                for (size_t k = 0; k < count; ++k) indices[k] = static_cast<uint8_t>(GetIndex(srow, xs[k], src.bpp));
            }
            if (dbpp == 8) {
                uint8_t* d = drow + x0;
                for (int64_t k = 0; k < n; ++k) d[k] = indexMap[idx[k]];
            } else if (destIndexed) {
                for (int64_t k = 0; k < n; ++k) SetIndex(drow, x0 + k, dbpp, indexMap[idx[k]]);
            } else {
                uint8_t* d = drow + x0 * destBytes;
                for (int64_t k = 0; k < n; ++k, d += destBytes) std::memcpy(d, colorBytes[idx[k]], static_cast<size_t>(destBytes));
            }
        } else {
            // Equal depths need no conversion, so the run is copied as bytes; a missing row
            // becomes zeros, which is black.
            if (dbpp == src.bpp && !stretchX) {
                uint8_t* d = drow + x0 * destBytes;
                const size_t bytes = static_cast<size_t>(n * destBytes);
                if (srow != nullptr) std::memcpy(d, srow + srcX0 * srcBytes, bytes);
                else std::memset(d, 0, bytes);
                continue;
            }
            for (int64_t k = 0; k < n; ++k) {
                const uint8_t* p = srow != nullptr ? srow + xs[static_cast<size_t>(k)] * srcBytes : kZeroPixel;
                if (destIndexed) {
                    SetIndex(drow, x0 + k, dbpp, nearest->Index(RGB(p[2], p[1], p[0])));
                } else {
                    uint8_t* d = drow + (x0 + k) * destBytes;
                    d[0] = p[0];
                    d[1] = p[1];
                    d[2] = p[2];
                    if (destBytes == 4) d[3] = 0;
                }
            }
        }
    }
    return result;
}

}  // namespace detail

namespace {

// Expands RLE8 (bpp 8) or RLE4 (bpp 4) data into one index byte per pixel, keeping the rows
// [r0, r1) counted from the top and the columns [c0, c1): out holds r1 - r0 rows of c1 - c0
// bytes. Data past a row's end, the picture's last row or the block's end is dropped; pixels
// that the data skips stay 0.
void ExpandRle(const uint8_t* data, int64_t size, int bpp, int64_t width, int64_t height,
               bool topDown, int64_t r0, int64_t r1, int64_t c0, int64_t c1, uint8_t* out) {
    // The position in the coded picture. It is tracked for every pixel, kept or not, because later
    // codes are relative to it.
    int64_t row = 0;  // stored row
    int64_t x = 0;
    int64_t p = 0;
    auto rowInRange = [&](int64_t stored, int64_t* yTop) {
        *yTop = topDown ? stored : height - 1 - stored;
        return *yTop >= r0 && *yTop < r1;
    };
    // True once no later stored row can fall into [r0, r1).
    auto pastNeeded = [&]() {
        // Rows only ever move forward, so decoding can stop early. Bottom-up with height 10 and r0
        // = 4, stored row 6 is row 3 from the top, and all later ones lie higher still.
        if (row >= height) return true;
        const int64_t yTop = topDown ? row : height - 1 - row;
        return topDown ? yTop >= r1 : yTop < r0;
    };
    auto put = [&](uint8_t value) {
        int64_t yTop = 0;
        // This test is what keeps writes inside out. With r0 = 2, c0 = 3 and c1 = 8, the pixel at
        // row 4, column 5 goes to (4 - 2) * 5 + 2 = 12.
        if (x >= c0 && x < c1 && rowInRange(row, &yTop)) out[(yTop - r0) * (c1 - c0) + (x - c0)] = value;
        ++x;
    };
    while (p + 1 < size && !pastNeeded()) {
        const uint8_t count = data[p];
        const uint8_t second = data[p + 1];
        p += 2;
        if (count > 0) {
            if (x >= width) continue;  // the rest of this row is cut
            for (int i = 0; i < count && x < width; ++i) {
                // In RLE4 the two halves of the byte alternate, high half first: a count of 3 with
                // 0x4A gives 4, 10, 4.
                put(bpp == 8 ? second : static_cast<uint8_t>((i & 1) ? (second & 0x0F) : (second >> 4)));
            }
            continue;
        }
        if (second == 0) {  // end of line
            ++row;
            x = 0;
        } else if (second == 1) {  // end of bitmap
            break;
        } else if (second == 2) {  // delta
            if (p + 1 >= size) break;
            // Both offsets are unsigned bytes, so a delta cannot move back. One that leaves the
            // picture is harmless: put drops the pixels or pastNeeded ends the loop.
            x += data[p];
            row += data[p + 1];
            p += 2;
        } else {  // absolute run of `second` pixels, padded to a 16-bit boundary
            const int64_t pixels = second;
            // Five RLE4 pixels take 3 bytes, and the padding below makes that 4.
            const int64_t bytes = bpp == 8 ? pixels : (pixels + 1) / 2;
            // Limits reading to what the block still holds; a run that is cut short gives the
            // pixels it has.
            const int64_t available = std::min(bytes, size - p);
            for (int64_t i = 0; i < pixels; ++i) {
                const int64_t byteIndex = bpp == 8 ? i : i / 2;
                if (byteIndex >= available) break;
                const uint8_t b = data[p + byteIndex];
                put(bpp == 8 ? b : static_cast<uint8_t>((i & 1) ? (b & 0x0F) : (b >> 4)));
            }
            // Advances by the full coded length even when the run was cut; p then lies at or past
            // the end and the loop stops.
            p += bytes + (bytes & 1);
        }
    }
}

}  // namespace

// Brings both kinds of input to one DibSource and leaves the drawing to TransferDib: plain rows
// are read in place, RLE data is first expanded to 8-bit rows.
int32_t StretchDIBits(TCanvas& canvas, int32_t dx, int32_t dy, int32_t dw, int32_t dh,
                      int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                      const void* bits, int64_t bitsSize,
                      const TBitmapInfoHeader& header, const TRGBQuad* colors,
                      uint32_t usage, uint32_t rop) {
    (void)usage;  // colour tables always hold RGB values here
    (void)rop;    // every raster operation is carried out as a plain copy
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return 0;
    const int64_t width = header.biWidth;
    const int64_t height = std::abs(static_cast<int64_t>(header.biHeight));
    if (width <= 0 || height == 0) return 0;
    const int bpp = header.biBitCount;
    bool rle = false;
    if (header.biCompression == BI_RGB) {
        if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) return 0;
    } else if ((header.biCompression == BI_RLE8 && bpp == 8) ||
               (header.biCompression == BI_RLE4 && bpp == 4)) {
        rle = true;
    } else {
        return 0;
    }
    // A missing block is not refused: plain pixels read as zeros, and RLE leaves its zero-filled
    // buffer untouched.
    if (bits == nullptr || bitsSize < 0) bitsSize = 0;

    detail::DibSource src = detail::MakeDibSource(header, colors);
    std::vector<uint8_t> expanded;
    if (!rle) {
        if (!detail::SetUncompressedRows(src, bits, bitsSize)) return 0;
    } else {
        // Only the part of the picture that lands on the bitmap is expanded: the destination
        // rectangle is clipped to the bitmap and mapped back to source rows and columns (a
        // superset of what nearest-neighbour stretching reads), then to the picture.
        const TBitmap& target = canvas.Bitmap();
        const int64_t vx0 = std::max<int64_t>(dx, 0);
        const int64_t vx1 = std::min<int64_t>(int64_t{dx} + dw, target.GetWidth());
        const int64_t vy0 = std::max<int64_t>(dy, 0);
        const int64_t vy1 = std::min<int64_t>(int64_t{dy} + dh, target.GetHeight());
        if (vx0 >= vx1 || vy0 >= vy1) return 0;
        const int64_t sc0 = int64_t{sx} + (vx0 - dx) * sw / dw;
        // The + 1 turns the rounded-down column into an exclusive bound. Showing 50 of 100
        // destination columns of a 10-column source gives 5 + 1 = 6, so columns 0 to 5 are kept
        // though only 0 to 4 are read.
        const int64_t sc1 = int64_t{sx} + (vx1 - dx) * sw / dw + 1;
        const int64_t sr0 = int64_t{sy} + (vy0 - dy) * sh / dh;
        const int64_t sr1 = int64_t{sy} + (vy1 - dy) * sh / dh + 1;
        const int64_t r0 = std::max<int64_t>({sy, sr0, 0});
        const int64_t r1 = std::min<int64_t>({int64_t{sy} + sh, sr1, height});
        const int64_t c0 = std::max<int64_t>({sx, sc0, 0});
        const int64_t c1 = std::min<int64_t>({int64_t{sx} + sw, sc1, width});
        if (r0 >= r1 || c0 >= c1) return 0;
        const auto bytes = CheckedMul(c1 - c0, r1 - r0);
        // The size comes from the header, so it is bounded before the allocation; callers see the
        // same exception as for a failed one.
        if (!bytes || *bytes > kMaxExpandedBytes) throw EOutOfMemory();
        try {
            expanded.assign(static_cast<size_t>(*bytes), 0);
        } catch (const std::bad_alloc&) {
            throw EOutOfMemory();
        }
        ExpandRle(static_cast<const uint8_t*>(bits), bitsSize, bpp, width, height, src.topDown, r0,
                  r1, c0, c1, expanded.data());
        // Describes the buffer as top-down 8-bit rows starting at row r0 and column c0. Width and
        // height stay those of the whole picture, so the stretch is computed as if all of it were
        // there. The colours were already taken using the header's own bit count, which must come
        // before this change.
        src.bpp = 8;
        src.bits = expanded.data();
        src.bitsSize = *bytes;
        src.stride = c1 - c0;
        src.topDown = true;
        src.firstStoredRow = r0;
        src.firstColumn = c0;
    }
    return detail::TransferDib(canvas.Bitmap(), dx, dy, dw, dh, sx, sy, sw, sh, src);
}

// Gives the stored value of one pixel: the index itself for palette pictures, the colour for
// 24-bit ones. No value means that the header is not a plain layout read here.
std::optional<uint32_t> DibPixelValue(const TBitmapInfoHeader& header, const void* bits,
                                      int64_t bitsSize, int64_t x, int64_t y) {
    if (header.biCompression != BI_RGB || header.biWidth <= 0) return std::nullopt;
    detail::DibSource src = detail::MakeDibSource(header, nullptr);
    if (!detail::SetUncompressedRows(src, bits, bitsSize)) return std::nullopt;
    const uint8_t* row = src.Row(y);
    // A row the block does not hold reads as 0, in line with what the transfer draws for it.
    if (row == nullptr) return 0;
    if (src.bpp <= 8) return detail::GetIndex(row, x, src.bpp);
    const uint8_t* p = row + 3 * x;
    return RGB(p[2], p[1], p[0]);
}

int32_t GetDIBits(const TBitmap& bitmap, int32_t startScan, int32_t numScans, void* bits,
                  int64_t bitsSize, TBitmapInfo& info, uint32_t usage) {
    (void)usage;
    const TBitmapInfoHeader& h = info.bmiHeader;
    if (bits == nullptr || bitmap.GetEmpty() || startScan < 0 || numScans <= 0) return 0;
    if (h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight == 0) return 0;
    const int reqBpp = h.biBitCount;
    const int srcBpp = BitsPerPixel(bitmap.PixelFormat());
    const bool same = reqBpp == srcBpp;
    const bool toColor = reqBpp == 24 || reqBpp == 32;
    // Only the bitmap's own depth or a truecolour one can be asked for: an 8-bit bitmap reads back
    // as 8, 24 or 32 bits, not as 4.
    if (!same && !toColor) return 0;

    const auto stride = DibStride(h.biWidth, reqBpp);
    if (!stride) return 0;
    const int64_t rows = std::min<int64_t>(std::abs(static_cast<int64_t>(h.biHeight)), bitmap.GetHeight());
    const int64_t cols = std::min<int64_t>(h.biWidth, bitmap.GetWidth());
    const bool topDown = h.biHeight < 0;
    const auto& table = bitmap.ColorTable();

    // Indices mean nothing without their table, so it is handed back with them; truecolour output
    // leaves info untouched.
    if (same && srcBpp <= 8) {
        for (size_t i = 0; i < table.size() && i < 256; ++i) info.bmiColors[i] = table[i];
    }

    auto* out = static_cast<uint8_t*>(bits);
    // Whole rows, padding included, can be copied only when depth, width and stride all agree.
    const bool wholeRows = same && cols == bitmap.GetWidth() && *stride == bitmap.Stride();
    int32_t copied = 0;
    for (int64_t i = 0; i < numScans; ++i) {
        const int64_t scan = int64_t{startScan} + i;
        if (scan >= rows) break;
        // Rows are placed from the start of the buffer whatever startScan is: scans 5 to 7 land in
        // rows 0 to 2.
        const auto offset = CheckedMul(i, *stride);
        const auto end = offset ? CheckedAdd(*offset, *stride) : std::nullopt;
        // Stops before a row that would not fit whole: 100 bytes with a stride of 40 take 2 rows.
        if (!end || *end > bitsSize) break;
        // Scan lines follow the destination's row order: from the bottom when its height is
        // positive, from the top when negative.
        const int64_t y = topDown ? scan : bitmap.GetHeight() - 1 - scan;
        const uint8_t* srow = bitmap.ScanLine(static_cast<int32_t>(y));
        uint8_t* drow = out + *offset;
        if (wholeRows) {
            std::memcpy(drow, srow, static_cast<size_t>(*stride));
        } else {
            // Clears the padding, the columns beyond the bitmap's width and the fourth byte of
            // 32-bit pixels, none of which is written below.
            std::memset(drow, 0, static_cast<size_t>(*stride));
            if (same && srcBpp <= 8) {
                for (int64_t x = 0; x < cols; ++x) detail::SetIndex(drow, x, srcBpp, detail::GetIndex(srow, x, srcBpp));
            } else if (same) {
                std::memcpy(drow, srow, static_cast<size_t>(cols * (srcBpp / 8)));
            } else {
                const int bytes = reqBpp / 8;
                for (int64_t x = 0; x < cols; ++x) {
                    const TColor c = detail::RowPixelColour(srow, x, srcBpp, table);
                    uint8_t* d = drow + x * bytes;
                    d[0] = GetBValue(c);
                    d[1] = GetGValue(c);
                    d[2] = GetRValue(c);
                }
            }
        }
        ++copied;
    }
    return copied;
}

}  // namespace qv
