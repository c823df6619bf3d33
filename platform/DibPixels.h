// Pixel-level helpers shared by the bitmap, its canvas and the DIB transfer. Internal to
// platform/: other layers use Graphics.h.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Graphics.h"

namespace qv::detail {

// Index of pixel x in a row of 1-, 4- or 8-bit pixels packed from the most significant bit.
inline uint32_t GetIndex(const uint8_t* row, int64_t x, int bpp) {
    switch (bpp) {
        case 8: return row[x];
        case 4: return (x & 1) ? (row[x >> 1] & 0x0Fu) : (row[x >> 1] >> 4);
        default: return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    }
}

inline void SetIndex(uint8_t* row, int64_t x, int bpp, uint32_t value) {
    switch (bpp) {
        case 8: row[x] = static_cast<uint8_t>(value); break;
        case 4: {
            uint8_t& b = row[x >> 1];
            if (x & 1) b = static_cast<uint8_t>((b & 0xF0) | (value & 0x0F));
            else b = static_cast<uint8_t>((b & 0x0F) | ((value & 0x0F) << 4));
            break;
        }
        default: {
            uint8_t& b = row[x >> 3];
            const auto mask = static_cast<uint8_t>(0x80u >> (x & 7));
            b = (value & 1) ? static_cast<uint8_t>(b | mask) : static_cast<uint8_t>(b & ~mask);
            break;
        }
    }
}

inline TColor QuadColour(const TRGBQuad& q) { return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue); }

inline int64_t ColourDistance(TColor a, TColor b) {
    const int64_t dr = int64_t{GetRValue(a)} - GetRValue(b);
    const int64_t dg = int64_t{GetGValue(a)} - GetGValue(b);
    const int64_t db = int64_t{GetBValue(a)} - GetBValue(b);
    return dr * dr + dg * dg + db * db;
}

// Colour of pixel x in a bitmap row of the given layout (indices beyond the table: black).
inline TColor RowPixelColour(const uint8_t* row, int64_t x, int bpp, const std::vector<TRGBQuad>& table) {
    if (bpp <= 8) {
        const uint32_t index = GetIndex(row, x, bpp);
        return index < table.size() ? QuadColour(table[index]) : clBlack;
    }
    const uint8_t* p = row + x * (bpp / 8);
    return RGB(p[2], p[1], p[0]);
}

// First table entry with exactly the colour, else the first of the nearest ones (squared
// distance in RGB). 0 for an empty table.
uint32_t NearestIndex(const TRGBQuad* table, int count, TColor color);

// A picture to transfer: rows of 1-, 4-, 8-, 24- or 32-bit pixels, read through Row() so that
// rows outside the block read as missing (zeros).
struct DibSource {
    int64_t width = 0;
    int64_t height = 0;
    int bpp = 0;
    const uint8_t* bits = nullptr;
    int64_t bitsSize = 0;
    int64_t stride = 0;
    bool topDown = false;
    int64_t firstStoredRow = 0;  // stored row number of the first row in bits
    int64_t firstColumn = 0;     // picture column of the first pixel of each row in bits
    TColor colors[256] = {};     // colour of each index; black beyond the table

    // Row y counted from the top, or nullptr when the block does not hold it whole. Pixel x of
    // the picture is at column x - firstColumn of the row.
    const uint8_t* Row(int64_t y) const {
        if (stride <= 0) return nullptr;
        const int64_t stored = (topDown ? y : height - 1 - y) - firstStoredRow;
        if (stored < 0 || stored >= bitsSize / stride) return nullptr;
        return bits + stored * stride;
    }
};

// The colours of a DIB's table (the header's colour count; 2^bits when that is 0), its size and
// row order. The rows are set apart: SetUncompressedRows for 1/4/8/24-bit pixel blocks (false
// for other bit counts), or an RLE expansion.
DibSource MakeDibSource(const TBitmapInfoHeader& header, const TRGBQuad* colors);
bool SetUncompressedRows(DibSource& source, const void* bits, int64_t bitsSize);

// The transfer engine behind StretchDIBits and TBitmap::Draw: nearest-neighbour stretch of the
// source rectangle onto the destination rectangle, clipped to the destination bitmap; colours
// map into a palette bitmap's colour table. Returns the number of source rows of the source
// rectangle that lie in the picture (0 when nothing is drawn).
int32_t TransferDib(TBitmap& dest, int64_t dx, int64_t dy, int64_t dw, int64_t dh, int64_t sx,
                    int64_t sy, int64_t sw, int64_t sh, const DibSource& source);

}  // namespace qv::detail
