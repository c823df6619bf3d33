// Graphics of our toolkit stand-in: colours, palettes, the graphic base class, a bitmap kept
// in DIB layout with its canvas, the DIB transfer onto a canvas (in place of StretchDIBits) and
// the read-back of a bitmap into a DIB buffer (in place of GetObject/GetDIBits).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Streams.h"

#include "platform/PixelBlock.h"

namespace qv {

// Colour value 0x00BBGGRR: red in the low byte.
using TColor = uint32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clNavy = 0x800000;
// Returned by a pixel read outside the bitmap.
inline constexpr TColor kInvalidColor = 0xFFFFFFFF;

constexpr TColor RGB(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<TColor>(r) | (static_cast<TColor>(g) << 8) | (static_cast<TColor>(b) << 16);
}
constexpr uint8_t GetRValue(TColor c) { return static_cast<uint8_t>(c & 0xFF); }
constexpr uint8_t GetGValue(TColor c) { return static_cast<uint8_t>((c >> 8) & 0xFF); }
constexpr uint8_t GetBValue(TColor c) { return static_cast<uint8_t>((c >> 16) & 0xFF); }

struct TRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    int32_t Width() const { return Right - Left; }
    int32_t Height() const { return Bottom - Top; }
};
inline TRect Rect(int32_t l, int32_t t, int32_t r, int32_t b) { return TRect{l, t, r, b}; }

// ---- DIB layout records (little-endian in files; host order in memory) ----

#pragma pack(push, 1)
struct TBitmapInfoHeader {
    uint32_t biSize = 40;
    int32_t biWidth = 0;
    int32_t biHeight = 0;
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 0;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};
struct TRGBQuad {
    uint8_t rgbBlue = 0, rgbGreen = 0, rgbRed = 0, rgbReserved = 0;
};
#pragma pack(pop)
static_assert(sizeof(TBitmapInfoHeader) == 40);
static_assert(sizeof(TRGBQuad) == 4);

inline constexpr uint32_t BI_RGB = 0;
inline constexpr uint32_t BI_RLE8 = 1;
inline constexpr uint32_t BI_RLE4 = 2;
inline constexpr uint32_t BI_BITFIELDS = 3;

// A header with its colour table: 256 entries, of which the header's colour count are used.
struct TBitmapInfo {
    TBitmapInfoHeader bmiHeader;
    TRGBQuad bmiColors[256];
};

// ---- Palettes ----

struct TPaletteEntry {
    uint8_t peRed = 0, peGreen = 0, peBlue = 0, peFlags = 0;
};
struct TLogPalette {
    uint16_t palVersion = 0x300;
    std::vector<TPaletteEntry> entries;
};
// A palette handle: shared, immutable; null is "no palette" (the 0 handle).
using HPALETTE = std::shared_ptr<const TLogPalette>;

// Makes a palette object from a logical palette; null when it cannot (no entries, more than
// 256 entries).
HPALETTE CreatePalette(const TLogPalette& logPalette);
// A palette object of its own with the same entries (null stays null).
HPALETTE CopyPalette(const HPALETTE& palette);

// ---- Object model: assignment between persistent objects ----

class TPersistent {
public:
    virtual ~TPersistent() = default;
    virtual std::string ClassName() const = 0;
    // Default: hands over to source.AssignTo(*this).
    virtual void Assign(TPersistent& source);
    // Default: raises EConvertError with a CannotAssign failure (value ClassName(), detail dest.ClassName()).
    virtual void AssignTo(TPersistent& dest);
};

class TCanvas;

// Base of every picture class.
class TGraphic : public TPersistent {
public:
    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    virtual bool GetEmpty() const = 0;
    virtual HPALETTE GetPalette() { return nullptr; }
    // Draws the whole picture into the rectangle, stretched to it.
    virtual void Draw(TCanvas& canvas, const TRect& rect) = 0;
    virtual void LoadFromStream(TStream& stream) = 0;
    virtual void SaveToStream(TStream& stream) = 0;
    // Opens the file for reading (FileMode::OpenRead), runs LoadFromStream and closes the file
    // on every path. Open errors (EFOpenError) pass to the caller unchanged.
    void LoadFromFile(const std::string& fileName);

    bool Modified() const { return modified_; }
    void SetModified(bool value);
    bool PaletteModified() const { return paletteModified_; }
    void SetPaletteModified(bool value) { paletteModified_ = value; }
    int ChangeCount() const { return changeCount_; }  // counts change notifications

protected:
    void Changed() { modified_ = true; ++changeCount_; }

private:
    bool modified_ = false;
    bool paletteModified_ = false;
    int changeCount_ = 0;
};

// ---- Bitmap and canvas ----

enum class TPixelFormat { pf1bit, pf4bit, pf8bit, pf24bit, pf32bit };
int BitsPerPixel(TPixelFormat format);

// Packs `width` colour-table indices, one a byte, into a DIB row of 1, 4 or 8 bits a pixel
// (first pixel in the most significant bits); only the index's low bits count. The row's bits
// after the last pixel are left as they are.
void PackIndexRow(const uint8_t* indices, size_t width, int bitCount, uint8_t* row);

enum class TBrushStyle { bsSolid, bsClear };

// Raster operations of the DIB transfer; only plain copy is used by the program.
inline constexpr uint32_t SRCCOPY = 0x00CC0020;
inline constexpr uint32_t DIB_RGB_COLORS = 0;

class TBitmap;

class TCanvas {
public:
    explicit TCanvas(TBitmap& bitmap) : bitmap_(bitmap) {}

    TColor BrushColor = clWhite;
    TBrushStyle BrushStyle = TBrushStyle::bsSolid;
    uint32_t CopyMode = SRCCOPY;

    // Fills the rectangle (clipped to the bitmap) with the brush colour when the style is solid.
    void FillRect(const TRect& rect);
    // Draws the graphic at its natural size with its top-left corner at (x, y); skips an empty
    // graphic.
    void Draw(int32_t x, int32_t y, TGraphic& graphic);
    // Colour of the pixel (x, y), (0, 0) top-left; kInvalidColor outside the bitmap.
    TColor GetPixel(int32_t x, int32_t y) const;
    // Sets the pixel (x, y) to the colour (for palette bitmaps: the nearest colour-table entry);
    // a write outside the bitmap is dropped.
    void SetPixel(int32_t x, int32_t y, TColor color);
    TBitmap& Bitmap() { return bitmap_; }
    const TBitmap& Bitmap() const { return bitmap_; }

private:
    TBitmap& bitmap_;
};

// A bitmap in DIB-section layout: rows stored bottom-up (the first stored row is the bottom
// row), each row DibStride(width, bits per pixel) bytes; 1-, 4- and 8-bit pixels are indices
// into a colour table of 2^bits entries packed from the most significant bit; 24-bit pixels are
// blue, green, red; 32-bit pixels blue, green, red, unused. A new bitmap is 0 x 0, pf24bit.
//
// Changing width, height or pixel format keeps the overlapping pixels (their colours when the
// format changes); new pixels are zero. Setting a palette on a palette bitmap copies its
// entries into the colour table (up to 2^bits); entries beyond stay as they were (black in a
// new table).
class TBitmap : public TGraphic {
public:
    TBitmap();
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    std::string ClassName() const override { return "TBitmap"; }
    void Assign(TPersistent& source) override;  // TBitmap: copy; otherwise source.AssignTo

    int32_t GetWidth() const override { return width_; }
    int32_t GetHeight() const override { return height_; }
    bool GetEmpty() const override { return width_ == 0 || height_ == 0; }
    void SetWidth(int32_t width);
    void SetHeight(int32_t height);
    void SetSize(int32_t width, int32_t height);
    TPixelFormat PixelFormat() const { return format_; }
    void SetPixelFormat(TPixelFormat format);
    HPALETTE GetPalette() override { return palette_; }
    void SetPalette(const HPALETTE& palette);

    bool Transparent = false;
    TColor TransparentColor = clWhite;

    TCanvas& Canvas() { return canvas_; }
    void Draw(TCanvas& canvas, const TRect& rect) override;
    void LoadFromStream(TStream& stream) override;  // not supported: raises EConvertError
    void SaveToStream(TStream& stream) override;    // not supported: raises EConvertError

    // Direct access to the pixel memory.
    int64_t Stride() const { return stride_; }
    // Row y counted from the top (0 = top row); nullptr when y is outside.
    uint8_t* ScanLine(int32_t y);
    const uint8_t* ScanLine(int32_t y) const;
    uint8_t* Bits() { return bits_.Writable(); }
    const uint8_t* Bits() const { return bits_.Bytes(); }
    // Bytes of the rows: stride x height.
    int64_t BitsSize() const { return stride_ * height_; }
    // The pixel memory, shared read-only (no copy): the bitmap makes a copy of its own before
    // its next change while a share is held. Pointers taken from the non-const accessors
    // before the share must not be written through afterwards.
    PixelBlock SharedBits() const { return bits_; }
    // Takes a block that holds the rows of a picture of this size and format in the bitmap's
    // layout (bottom-up rows of Stride() bytes) as the pixel memory, shared: no copy. The
    // colour table of a palette format starts black. Raises EOutOfMemory for a size the
    // bitmap does not hold, and std::invalid_argument for a block too small for the rows.
    void AdoptPixels(int32_t width, int32_t height, TPixelFormat format, PixelBlock block);
    // The colour table of a palette bitmap (2^bits entries); empty for 24/32-bit bitmaps.
    const std::vector<TRGBQuad>& ColorTable() const { return colorTable_; }
    std::vector<TRGBQuad>& ColorTable() { return colorTable_; }

private:
    void Reshape(int32_t width, int32_t height, TPixelFormat format);

    int32_t width_ = 0;
    int32_t height_ = 0;
    TPixelFormat format_ = TPixelFormat::pf24bit;
    int64_t stride_ = 0;
    PixelBlock bits_;
    std::vector<TRGBQuad> colorTable_;
    HPALETTE palette_;
    TCanvas canvas_;
};

// ---- DIB transfer (stand-in for StretchDIBits) ----
//
// Transfers the source rectangle of a DIB (sx, sy, sw, sh; (0, 0) is the top-left pixel of the
// picture) onto the destination rectangle of the canvas's bitmap (dx, dy, dw, dh), stretching
// by nearest neighbour, clipped to the bitmap. The DIB is described by its header and colour
// table (the header's colour count; 2^bits when that is 0 for 1/4/8 bits); rows bottom-up or
// top-down by the sign of biHeight; 1, 4, 8 and 24 bits uncompressed, RLE8 (8 bits) and RLE4
// (4 bits) expanded (data past a row, the picture or the block is cut there; skipped pixels
// are index 0). Indices beyond the colour table show black. Onto a palette bitmap each colour
// maps to the destination colour table (the same index where that entry holds the same colour,
// else the first exact match, else the nearest). Never reads beyond bitsSize bytes of bits:
// rows that the block does not cover read as zeros. Returns the number of source rows
// transferred, 0 when nothing could be drawn (unsupported combination, empty rectangle).
int32_t StretchDIBits(TCanvas& canvas, int32_t dx, int32_t dy, int32_t dw, int32_t dh,
                      int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                      const void* bits, int64_t bitsSize,
                      const TBitmapInfoHeader& header, const TRGBQuad* colors,
                      uint32_t usage, uint32_t rop);

// The stored value of pixel (x, y) of an uncompressed 1-, 4-, 8- or 24-bit DIB ((0, 0) at the
// top left, inside the picture): a colour-table index, or 0x00BBGGRR for 24 bits. It reads the
// row through the same reader as StretchDIBits, so a row that the block does not hold whole
// reads as zeros here too. nullopt for compressed or other formats.
std::optional<uint32_t> DibPixelValue(const TBitmapInfoHeader& header, const void* bits,
                                      int64_t bitsSize, int64_t x, int64_t y);

// ---- Read-back (stand-ins for GetObject and GetDIBits) ----

struct TBitmapDescription {
    int32_t bmWidth = 0;
    int32_t bmHeight = 0;
    uint16_t bmBitsPixel = 0;
};
TBitmapDescription GetObject(const TBitmap& bitmap);

// Copies scan lines [startScan, startScan + numScans) of the bitmap into bits, in the layout
// that info.bmiHeader describes (width, height with its sign, bit count 1, 4, 8, 24 or 32,
// BI_RGB). With the bitmap's own bit count the pixels are copied as they are and, for palette
// bitmaps, the bitmap's colour table is written to info.bmiColors in index order; with 24 or 32
// bits the pixels are converted to colours. bitsSize bounds the write. Returns the number of
// scan lines copied (0 on an unsupported request).
int32_t GetDIBits(const TBitmap& bitmap, int32_t startScan, int32_t numScans, void* bits,
                  int64_t bitsSize, TBitmapInfo& info, uint32_t usage);

}  // namespace qv
