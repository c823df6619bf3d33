// The part picture: a device-independent bitmap kept in the standard DIB layout (40-byte
// information header, colour table, pixel block), loaded from BMP files.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dib/NkGraph.h"
#include "platform/Exceptions.h"
#include "platform/Graphics.h"

namespace qv {

QV_DECLARE_EXCEPTION(ENkDIBError, Exception)
QV_DECLARE_EXCEPTION(ENkDIBInvalidDIBFile, ENkDIBError)
QV_DECLARE_EXCEPTION(ENkDIBInvalidDIB, ENkDIBError)
QV_DECLARE_EXCEPTION(ENkDIBInvalidDIBPara, ENkDIBError)
QV_DECLARE_EXCEPTION(ENkDIBBadDIBType, ENkDIBError)
QV_DECLARE_EXCEPTION(ENkDIBPixelPositionRange, ENkDIBError)
QV_DECLARE_EXCEPTION(ENkDIBInvalidPalette, ENkDIBError)
QV_DECLARE_EXCEPTION(ENkDIBCompressionFailed, ENkDIBError)
QV_DECLARE_EXCEPTION(ENkDIBCanvasFailed, ENkDIBError)

enum TNkDIBPixelFormat : int32_t {
    Dib1Bit = 0,
    Dib4Bit = 1,
    Dib4BitRLE = 2,
    Dib8Bit = 3,
    Dib8BitRLE = 4,
    Dib24Bit = 5,
};

// Room for three 32-bit masks and 256 colour entries.
inline constexpr int kColorsAreaEntries = 259;

class TNkInternalDIB;  // the shared storage, defined in dib/NkDIB.cpp or dib/NkInternalDIB.h

class TNkDIB : public TNkGraphic {
public:
    TNkDIB();            // Create: a 1 x 1 8-bit picture, 256 black entries, pixel index 0
    ~TNkDIB() override;  // Destroy
    TNkDIB(const TNkDIB&) = delete;
    TNkDIB& operator=(const TNkDIB&) = delete;

    std::string ClassName() const override { return "TNkDIB"; }
    uint32_t ClipboardFormat() const override { return 8; }

    // TNkDIB source: share its storage. Anything else: the platform's assignment.
    void Assign(TPersistent& source) override;
    // TNkDIB dest: dest.Assign(*this). TBitmap dest: conversion. Otherwise the base class.
    void AssignTo(TPersistent& dest) override;

    int32_t GetWidth() const override;
    int32_t GetHeight() const override;
    bool GetEmpty() const override { return false; }
    HPALETTE GetPalette() override;
    void Draw(TCanvas& canvas, const TRect& rect) override;
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;  // not used by the system: raises
    // Puts a new uncompressed, bottom-up picture in place as a load does: bitCount 1, 4, 8 or
    // 24 with the colour table `colors` (at most 256 entries; none for 24 bits). fillRow(y,
    // row) writes picture row y (0 = top) in DIB row layout. On failure nothing changes.
    void LoadFromPixels(int32_t width, int32_t height, int32_t bitCount, const std::vector<TRGBQuad>& colors,
                        const std::function<void(int32_t, uint8_t*)>& fillRow);

    // Pixel value at (x, y), (0, 0) top-left: colour-table index for 1/4/8 bits, 0x00BBGGRR
    // for 24 bits.
    uint32_t GetPixels(int32_t x, int32_t y) const;
    TNkDIBPixelFormat GetPixelFormat() const;

    // Read access to the stored picture.
    const TBitmapInfoHeader& Header() const;
    // The colour area: colour table entries (during a bit-field load the masks stand first).
    const TRGBQuad* Colors() const;
    const uint8_t* Bits() const;
    int64_t BitsSize() const;
    // Alpha of each pixel (0 transparent .. 255 opaque), top row first, width x height bytes;
    // empty when the picture is opaque. Bit-field BMPs with an alpha mask bring one.
    const std::vector<uint8_t>& Alpha() const;
    bool GetUseFMO() const;

    TNkInternalDIB* InternalDIB() const { return internal_.get(); }

    // Before any change in place: when the storage is shared, take a private copy of it.
    void UniqueDIB();

private:
    void ReleaseInternalDIB();
    void UpdatePaletteModified();

    std::shared_ptr<TNkInternalDIB> internal_;
};

// Where a BMP read row by row goes: begin once with the picture's size and whether it brings
// alpha, then row(y, rgb, alpha) for picture row y (0 is the top; bottom-up files give the bottom
// row first): width red, green, blue triples and, with alpha, width alpha values (else nullptr).
struct BmpRowSink {
    std::function<void(int32_t width, int32_t height, bool hasAlpha)> begin;
    std::function<void(int32_t y, const uint8_t* rgb, const uint8_t* alpha)> row;
};

// Reads a BMP picture that is fitted, row by row, without holding it whole: the same header
// checks and refusals as TNkDIB's reader, with the budget of a fitted picture (the fitted
// budget's pixels instead of the part budget's), and each row in the colours that TNkDIB's
// picture shows once assigned to a 24-bit bitmap. Rows that the file leaves out (past a short
// pixel block, or never reached by RLE data) are not given when they show black, so that they
// cost nothing. Memory: a few rows.
void ReadBmpRows(TStream& stream, const BmpRowSink& sink);

}  // namespace qv
