/*
 * Keeps a bitmap's pixels in bottom-up DIB rows and lets callers resize, convert, share, draw and
 * edit them. A change of width, height or pixel format goes through Reshape, which prepares new
 * memory and a new colour table in locals and moves them into the members at the end. The canvas
 * owns no pixels: it works on its bitmap's rows through ScanLine, and the non-const ScanLine first
 * separates a block that is still shared. Palette formats store indices, so a colour written to
 * them is first matched to the colour table by NearestIndex.
 */
#include "platform/Graphics.h"

#include <algorithm>
#include <stdexcept>
#include <cstring>
#include <new>

#include "platform/DibPixels.h"
#include "platform/Exceptions.h"
#include "platform/Memory.h"

namespace qv {

// ---- Palettes ----

HPALETTE CreatePalette(const TLogPalette& logPalette) {
    if (logPalette.entries.empty() || logPalette.entries.size() > 256) return nullptr;
    // The handle owns a copy, so later edits to the caller's logPalette do not reach bitmaps that
    // hold the handle.
    return std::make_shared<const TLogPalette>(logPalette);
}

HPALETTE CopyPalette(const HPALETTE& palette) {
    if (!palette) return nullptr;
    return std::make_shared<const TLogPalette>(*palette);
}

// ---- Object model ----

void TPersistent::Assign(TPersistent& source) { source.AssignTo(*this); }

// End of the assignment chain: Assign on the destination calls AssignTo on the source, so here
// *this is the source and dest the object that was to be filled. A class that can fill foreign
// types overrides this.
void TPersistent::AssignTo(TPersistent& dest) {
    Failure failure(FailureKind::CannotAssign);
    failure.value = ClassName();
    failure.detail = dest.ClassName();
    throw EConvertError(std::move(failure));
}

void TGraphic::LoadFromFile(const std::string& fileName) {
    TFileStream stream(fileName, FileMode::OpenRead);
    LoadFromStream(stream);
}

// Setting true counts as a change notification even when the flag is already set; setting false
// clears the flag and leaves the count alone.
void TGraphic::SetModified(bool value) {
    if (value) Changed();
    else modified_ = false;
}

// ---- Pixel helpers ----

namespace detail {

// Linear search. An exact match ends it at once, so the first of several equal entries wins, and
// the strict comparison below gives a tie to the lower index. An empty table yields 0.
uint32_t NearestIndex(const TRGBQuad* table, int count, TColor color) {
    color &= 0xFFFFFF;
    uint32_t best = 0;
    int64_t bestDistance = INT64_MAX;
    for (int i = 0; i < count; ++i) {
        const int64_t d = ColourDistance(QuadColour(table[i]), color);
        if (d == 0) return static_cast<uint32_t>(i);
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<uint32_t>(i);
        }
    }
    return best;
}

}  // namespace detail

using detail::GetIndex;
using detail::QuadColour;
using detail::RowPixelColour;
using detail::SetIndex;

void PackIndexRow(const uint8_t* indices, size_t width, int bitCount, uint8_t* row) {
    for (size_t x = 0; x < width; ++x) detail::SetIndex(row, static_cast<int64_t>(x), bitCount, indices[x]);
}

int BitsPerPixel(TPixelFormat format) {
    switch (format) {
        case TPixelFormat::pf1bit: return 1;
        case TPixelFormat::pf4bit: return 4;
        case TPixelFormat::pf8bit: return 8;
        case TPixelFormat::pf24bit: return 24;
        case TPixelFormat::pf32bit: return 32;
    }
    // Reached only by a value outside the enumerators, as the switch handles each of them.
    return 24;
}

namespace {

// Largest pixel block a bitmap may hold; beyond it the bitmap reports out of memory rather
// than asking the system for more than it can sensibly give.
constexpr int64_t kMaxBitmapBytes = int64_t{1} << 31;

bool IsPaletteFormat(TPixelFormat format) { return BitsPerPixel(format) <= 8; }

// There is no range check: x must lie inside the row. For palette formats the table is searched
// anew on each call, which is why FillRect looks up its index once instead of calling this for
// each pixel.
void SetRowPixelColour(uint8_t* row, int64_t x, int bpp, const std::vector<TRGBQuad>& table,
                      TColor color) {
    if (bpp <= 8) {
        SetIndex(row, x, bpp, detail::NearestIndex(table.data(), static_cast<int>(table.size()), color));
        return;
    }
    uint8_t* p = row + x * (bpp / 8);
    p[0] = GetBValue(color);
    p[1] = GetGValue(color);
    p[2] = GetRValue(color);
    if (bpp == 32) p[3] = 0;
}

// Copies the first `pixels` pixels of a row (same layout), leaving the bits of later pixels in
// the last partial byte of dst as they were (zero in a new row).
void CopyRowPixels(uint8_t* dst, const uint8_t* src, int64_t pixels, int bpp) {
    const int64_t bits = pixels * bpp;
    const int64_t whole = bits / 8;
    std::memcpy(dst, src, static_cast<size_t>(whole));
    const int64_t rest = bits % 8;
    if (rest != 0) {
        // Selects the leftmost `rest` bits, where the first pixels of a byte sit. For 13 pixels at
        // 1 bit, whole is 1 and rest is 5, and 0xFF00 >> 5 cut to a byte is 0xF8: the top five
        // bits come from src, the low three stay.
        const auto mask = static_cast<uint8_t>(0xFF00u >> rest);
        dst[whole] = static_cast<uint8_t>((dst[whole] & ~mask) | (src[whole] & mask));
    }
}

}  // namespace

// ---- TBitmap ----

TBitmap::TBitmap() : canvas_(*this) {}

TBitmap::~TBitmap() = default;

uint8_t* TBitmap::ScanLine(int32_t y) {
    if (y < 0 || y >= height_) return nullptr;
    // Rows are stored bottom-up, so in a bitmap 10 rows high the top row y = 0 is stored row 9.
    // Writable() may move the pixels to a private copy, so fetch the pointer again after the block
    // has been shared.
    return bits_.Writable() + static_cast<int64_t>(height_ - 1 - y) * stride_;
}

// Reads through Bytes(), so looking at a row through a const bitmap does not split a shared block.
const uint8_t* TBitmap::ScanLine(int32_t y) const {
    if (y < 0 || y >= height_) return nullptr;
    return bits_.Bytes() + static_cast<int64_t>(height_ - 1 - y) * stride_;
}

void TBitmap::SetWidth(int32_t width) {
    if (width != width_) Reshape(width, height_, format_);
}

void TBitmap::SetHeight(int32_t height) {
    if (height != height_) Reshape(width_, height, format_);
}

void TBitmap::SetSize(int32_t width, int32_t height) {
    if (width != width_ || height != height_) Reshape(width, height, format_);
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
    if (format != format_) Reshape(width_, height_, format);
}

void TBitmap::SetPalette(const HPALETTE& palette) {
    // Kept even when the current format has no colour table: a later switch to a palette format
    // builds its table from it in Reshape. Pixel indices are not remapped, so on a palette bitmap
    // existing pixels take on the new colours.
    palette_ = palette;
    if (palette && IsPaletteFormat(format_)) {
        const size_t n = std::min(palette->entries.size(), colorTable_.size());
        for (size_t i = 0; i < n; ++i) {
            const TPaletteEntry& e = palette->entries[i];
            colorTable_[i] = TRGBQuad{e.peBlue, e.peGreen, e.peRed, 0};
        }
    }
    SetPaletteModified(true);
    Changed();
}

// Work that can throw comes before the member assignments at the end, so a failed change leaves
// the old picture intact. Negative sizes count as 0.
void TBitmap::Reshape(int32_t width, int32_t height, TPixelFormat format) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    const int bpp = BitsPerPixel(format);
    const auto stride = DibStride(width, bpp);
    const auto size = stride ? CheckedMul(*stride, height) : std::nullopt;
    // A missing stride or product is treated like a size over the limit. For example, 30000 x
    // 30000 at 32 bits needs 3,600,000,000 bytes, above the 2,147,483,648 allowed.
    if (!size || *size > kMaxBitmapBytes) throw EOutOfMemory();

    // New memory comes zero-filled from the system: only the kept pixels are written.
    PixelBlock bits = *size > 0 ? PixelBlock::Make(*size, PixelBlock::Source::Heap) : PixelBlock();
    std::vector<TRGBQuad> table;
    try {
        if (format == format_) {
            table = colorTable_;
        } else if (bpp <= 8) {
            table.assign(size_t{1} << bpp, TRGBQuad{});
            // A new colour table takes the bitmap's palette, or else what the old table held.
            if (palette_) {
                const size_t n = std::min(palette_->entries.size(), table.size());
                for (size_t i = 0; i < n; ++i) {
                    const TPaletteEntry& e = palette_->entries[i];
                    table[i] = TRGBQuad{e.peBlue, e.peGreen, e.peRed, 0};
                }
            } else {
                // From 8 to 4 bits the first 16 colours survive; from 4 to 8 bits the 16 old
                // colours lead and the rest are black. Coming from 24 or 32 bits the old table is
                // empty, so the new one is wholly black and each pixel converts to index 0. Set a
                // palette before the format change to keep the picture.
                std::copy_n(colorTable_.begin(), std::min(colorTable_.size(), table.size()), table.begin());
            }
        }
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }

    // Keep the overlapping pixels, rows counted from the top.
    const int64_t keepW = std::min(width, width_);
    const int64_t keepH = std::min(height, height_);
    const int oldBpp = BitsPerPixel(format_);
    for (int64_t y = 0; y < keepH && keepW > 0; ++y) {
        // Source and target rows are each counted from their own height, which keeps the top edge
        // fixed. Growing from 4 to 6 rows moves the top row from stored row 3 to stored row 5.
        const uint8_t* src = bits_.Bytes() + (height_ - 1 - y) * stride_;
        uint8_t* dst = bits.Writable() + (height - 1 - y) * *stride;
        if (format == format_) {
            CopyRowPixels(dst, src, keepW, bpp);
        } else {
            for (int64_t x = 0; x < keepW; ++x) {
                // The old pixel is read with the old table and matched against the new one, so
                // colorTable_ must not be replaced before this loop ends.
                SetRowPixelColour(dst, x, bpp, table, RowPixelColour(src, x, oldBpp, colorTable_));
            }
        }
    }

    width_ = width;
    height_ = height;
    format_ = format;
    stride_ = *stride;
    bits_ = std::move(bits);
    colorTable_ = std::move(table);
    Changed();
}

// The caller fills ColorTable() afterwards for a palette format; palette_ is not consulted here.
// Checks and the table allocation precede the member changes, so a refused block leaves the bitmap
// as it was.
void TBitmap::AdoptPixels(int32_t width, int32_t height, TPixelFormat format, PixelBlock block) {
    const auto stride = DibStride(std::max(width, 0), BitsPerPixel(format));
    const auto size = stride ? CheckedMul(*stride, std::max(height, 0)) : std::nullopt;
    if (!size || *size > kMaxBitmapBytes) throw EOutOfMemory();
    if (block.Size() < *size) throw std::invalid_argument("TBitmap.AdoptPixels: block too small");
    std::vector<TRGBQuad> table;
    if (IsPaletteFormat(format)) table.assign(size_t{1} << BitsPerPixel(format), TRGBQuad{});
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    format_ = format;
    stride_ = *stride;
    // A picture without area drops the block instead of holding on to its memory.
    bits_ = *size > 0 ? std::move(block) : PixelBlock();
    colorTable_ = std::move(table);
    Changed();
}

void TBitmap::Assign(TPersistent& source) {
    auto* other = dynamic_cast<TBitmap*>(&source);
    if (other == nullptr) {
        TPersistent::Assign(source);
        return;
    }
    // Self-assignment is no change, so no notification is counted.
    if (other == this) return;
    try {
        bits_ = other->bits_;  // shared; either side copies before it writes
        colorTable_ = other->colorTable_;
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
    width_ = other->width_;
    height_ = other->height_;
    format_ = other->format_;
    stride_ = other->stride_;
    // Sharing the handle is enough because palettes are immutable. The canvas and its brush
    // settings are not copied; canvas_ stays tied to this bitmap.
    palette_ = other->palette_;
    Transparent = other->Transparent;
    TransparentColor = other->TransparentColor;
    Changed();
}

void TBitmap::Draw(TCanvas& canvas, const TRect& rect) {
    if (GetEmpty()) return;
    detail::DibSource source;
    source.width = width_;
    source.height = height_;
    source.bpp = BitsPerPixel(format_);
    source.stride = stride_;
    source.bitsSize = BitsSize();
    source.topDown = false;
    for (size_t i = 0; i < colorTable_.size(); ++i) source.colors[i] = QuadColour(colorTable_[i]);
    // Drawing onto itself reads from a snapshot: the share makes the writes go to a copy.
    const PixelBlock snapshot = bits_;
    source.bits = snapshot.Bytes();
    // The extents are taken in 64 bits because Right - Left can exceed the 32-bit range when the
    // edges lie far apart on either side of zero.
    detail::TransferDib(canvas.Bitmap(), rect.Left, rect.Top, int64_t{rect.Right} - rect.Left,
                        int64_t{rect.Bottom} - rect.Top, 0, 0, width_, height_, source);
}

void TBitmap::LoadFromStream(TStream&) {
    throw EConvertError("TBitmap.LoadFromStream: Not Supported");
}

void TBitmap::SaveToStream(TStream&) {
    throw EConvertError("TBitmap.SaveToStream: Not Supported");
}

// ---- TCanvas ----

void TCanvas::FillRect(const TRect& rect) {
    if (BrushStyle != TBrushStyle::bsSolid) return;
    TBitmap& bm = bitmap_;
    const int32_t left = std::max(rect.Left, 0);
    const int32_t top = std::max(rect.Top, 0);
    const int32_t right = std::min(rect.Right, bm.GetWidth());
    const int32_t bottom = std::min(rect.Bottom, bm.GetHeight());
    if (left >= right || top >= bottom) return;
    const int bpp = BitsPerPixel(bm.PixelFormat());
    const TColor color = BrushColor & 0xFFFFFF;
    const auto& table = bm.ColorTable();
    // Found once for the whole fill; direct-colour formats have no table and do not use the index.
    const uint32_t index =
        bpp <= 8 ? detail::NearestIndex(table.data(), static_cast<int>(table.size()), color) : 0;
    for (int32_t y = top; y < bottom; ++y) {
        uint8_t* row = bm.ScanLine(y);
        if (bpp == 8) {
            std::memset(row + left, static_cast<int>(index), static_cast<size_t>(right - left));
        } else if (bpp < 8) {
            // Pixels share bytes here, so a memset could overwrite neighbours just outside the
            // left or right edge.
            for (int32_t x = left; x < right; ++x) SetIndex(row, x, bpp, index);
        } else {
            const int bytes = bpp / 8;
            for (int32_t x = left; x < right; ++x) {
                uint8_t* p = row + static_cast<int64_t>(x) * bytes;
                p[0] = GetBValue(color);
                p[1] = GetGValue(color);
                p[2] = GetRValue(color);
                if (bytes == 4) p[3] = 0;
            }
        }
    }
}

void TCanvas::Draw(int32_t x, int32_t y, TGraphic& graphic) {
    if (graphic.GetEmpty()) return;
    // The far corner is summed in 64 bits and held at the 32-bit limits: x = 2147483000 with width
    // 1000 gives 2147484000, which becomes 2147483647 instead of wrapping to a negative edge.
    auto clamp = [](int64_t v) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    };
    graphic.Draw(*this, Rect(x, y, clamp(int64_t{x} + graphic.GetWidth()),
                             clamp(int64_t{y} + graphic.GetHeight())));
}

TColor TCanvas::GetPixel(int32_t x, int32_t y) const {
    // The const reference selects the reading ScanLine, so querying a pixel never copies a shared
    // block.
    const TBitmap& bm = bitmap_;
    if (x < 0 || y < 0 || x >= bm.GetWidth() || y >= bm.GetHeight()) return kInvalidColor;
    return RowPixelColour(bm.ScanLine(y), x, BitsPerPixel(bm.PixelFormat()), bm.ColorTable());
}

void TCanvas::SetPixel(int32_t x, int32_t y, TColor color) {
    TBitmap& bm = bitmap_;
    if (x < 0 || y < 0 || x >= bm.GetWidth() || y >= bm.GetHeight()) return;
    SetRowPixelColour(bm.ScanLine(y), x, BitsPerPixel(bm.PixelFormat()), bm.ColorTable(),
                     color & 0xFFFFFF);
}

// ---- Read-back ----

TBitmapDescription GetObject(const TBitmap& bitmap) {
    TBitmapDescription d;
    d.bmWidth = bitmap.GetWidth();
    d.bmHeight = bitmap.GetHeight();
    d.bmBitsPixel = static_cast<uint16_t>(BitsPerPixel(bitmap.PixelFormat()));
    return d;
}

}  // namespace qv
