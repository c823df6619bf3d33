// Storage of a part picture: pixel blocks, creation, release, palette and pixel format.
#include "dib/NkInternalDIB.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/Exceptions.h"
#include "platform/Memory.h"

namespace qv {

using namespace nkdib_text;

// ---- Pixel blocks ----

PixelBlock GetMemory(int64_t size, bool useFMO) {
    // A section holds at most what a signed 32-bit BitsSize can name; nothing is made for 0 or
    // less.
    if (size <= 0 || size > std::numeric_limits<int32_t>::max()) {
        throw EOutOfResources(kCannotMakeMapping);
    }
    PixelBlock block =
        PixelBlock::TryMake(size, useFMO ? PixelBlock::Source::Mapping : PixelBlock::Source::Heap);
    if (block.Empty()) {
        if (useFMO) throw EOutOfResources(kCannotMakeView);
        throw EOutOfMemory();
    }
    return block;
}

void ReleaseMemory(PixelBlock& block, bool useFMO) {
    if (!useFMO) {
        block.Reset();
        return;
    }
    // An anonymous mapping has no handle of its own to close: the section ends with its last
    // view. A block that is not there, or that the system does not unmap, is a fault of ours.
    const bool had = !block.Empty();
    Assert(block.Release() && had, kUnmapFailed);
}

// ---- Palette ----

HPALETTE GetPaletteFromDIBInfos(const TBitmapInfoHeader& header, const TRGBQuad* colors) {
    const uint32_t count = header.biClrUsed;
    // A logical palette holds at most 256 entries (loaded and created pictures never count
    // more); the platform refuses a larger one in the same way.
    if (count > 256) throw EOutOfResources(kCannotMakePalette);
    TLogPalette logPalette;
    logPalette.palVersion = 0x300;
    logPalette.entries.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        logPalette.entries[i] = TPaletteEntry{colors[i].rgbRed, colors[i].rgbGreen, colors[i].rgbBlue, 0};
    }
    HPALETTE palette = CreatePalette(logPalette);
    if (!palette) throw EOutOfResources(kCannotMakePalette);
    return palette;
}

// ---- TNkInternalDIB ----

TNkInternalDIB::TNkInternalDIB(bool useFMO) : UseFMO(useFMO) { CreateDIB(1, 1, 8, 256); }

TNkInternalDIB::~TNkInternalDIB() {
    try {
        ReleaseDIB();
    } catch (...) {
        // A failed unmap of a block that we made ourselves cannot be acted on while freeing.
    }
}

void TNkInternalDIB::CreateDIB(int32_t width, int32_t height, int32_t bitCount, int32_t paletteSize) {
    const bool bitCountOk = bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 24;
    // The smallest 32-bit height has no positive magnitude to keep in Height.
    if (width <= 0 || height == 0 || height == std::numeric_limits<int32_t>::min() ||
        paletteSize < 0 || paletteSize > 256 || !bitCountOk) {
        throw ENkDIBInvalidDIBPara(kCreateDIBInvalid);
    }
    const int32_t rows = height < 0 ? -height : height;
    const int64_t stride = DibStride(width, bitCount).value_or(-1);
    const int64_t size = CheckedMul(stride, rows).value_or(-1);
    // Allocation first: a failure leaves the storage as it was.
    PixelBlock block = GetMemory(size, UseFMO);

    Dib.BitsSize = static_cast<int32_t>(size);
    Dib.Block = std::move(block);
    Palette = nullptr;  // callers release a previous palette first
    Width = width;
    Height = rows;
    TBitmapInfoHeader& h = Dib.Header;
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<uint16_t>(bitCount);
    h.biCompression = BI_RGB;
    h.biXPelsPerMeter = 3780;
    h.biYPelsPerMeter = 3780;
    h.biClrUsed = static_cast<uint32_t>(paletteSize);
    h.biClrImportant = 0;
    std::fill(std::begin(Dib.Colors), std::end(Dib.Colors), TRGBQuad{});
    PaletteChanged = true;
}

void TNkInternalDIB::ReleaseDIB() {
    if (!Dib.Block.Empty()) {
        Dib.BitsSize = 0;
        ReleaseMemory(Dib.Block, UseFMO);
    }
    Palette = nullptr;
    Alpha.clear();
}

void TNkInternalDIB::UpdatePalette() {
    Assert(RefCount() == 1, kUpdatePaletteRefCount);
    Palette = nullptr;
    PaletteChanged = true;
}

HPALETTE TNkInternalDIB::GetPalette() {
    if (!Palette && Dib.Header.biClrUsed != 0) {
        Palette = GetPaletteFromDIBInfos(Dib.Header, Dib.Colors);
    }
    return Palette;
}

TNkDIBPixelFormat TNkInternalDIB::GetPixelFormat() const { return DibPixelFormat(Dib.Header); }

TNkDIBPixelFormat DibPixelFormat(const TBitmapInfoHeader& header) {
    const uint32_t compression = header.biCompression;
    switch (header.biBitCount) {
        case 1:
            if (compression == BI_RGB) return Dib1Bit;
            throw ENkDIBInvalidDIB(kInvalidDIB1);
        case 4:
            if (compression == BI_RGB) return Dib4Bit;
            if (compression == BI_RLE4) return Dib4BitRLE;
            throw ENkDIBInvalidDIB(kInvalidDIB4);
        case 8:
            if (compression == BI_RGB) return Dib8Bit;
            if (compression == BI_RLE8) return Dib8BitRLE;
            throw ENkDIBInvalidDIB(kInvalidDIB8);
        case 24:
            if (compression == BI_RGB) return Dib24Bit;
            throw ENkDIBInvalidDIB(kInvalidDIB24);
        default:
            // Loading and creation only ever store 1, 4, 8 or 24 bits.
            throw ENkDIBInvalidDIB(kInvalidDIBOther);
    }
}

std::shared_ptr<TNkInternalDIB> TNkInternalDIB::Clone() const {
    auto copy = std::make_shared<TNkInternalDIB>(UseFMO);
    PixelBlock block = GetMemory(Dib.BitsSize, UseFMO);
    copy->ReleaseDIB();
    std::memcpy(block.Writable(), Dib.Bits(), static_cast<size_t>(Dib.BitsSize));
    copy->Dib = Dib;
    copy->Dib.Block = std::move(block);
    copy->Width = Width;
    copy->Height = Height;
    copy->Alpha = Alpha;
    copy->PaletteChanged = true;
    return copy;
}

long TNkInternalDIB::RefCount() const {
    const long holders = weak_from_this().use_count();
    return holders > 0 ? holders : 1;
}

}  // namespace qv
