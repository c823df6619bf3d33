// The storage behind a TNkDIB: one picture in DIB layout with its pixel block, shared by
// reference count between TNkDIB objects, and the BMP reader that fills it. Exposed for the
// picture classes and for tests; the rest of the program goes through TNkDIB.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "dib/NkDIB.h"
#include "platform/Graphics.h"
#include "platform/PixelBlock.h"
#include "platform/Streams.h"

namespace qv {

// Message texts of the unit, spelled exactly as the program shows them.
namespace nkdib_text {
inline constexpr const char* kFileTypeInvalid = "TNkInternalDIB.LoadFromFile: File type is invalid";
inline constexpr const char* kInvalidHeaderSize =
    "TNkInternalDIB.LoadFromStream: Invalid Bitmap Header Size";
inline constexpr const char* kInvalidBitCountInfo = "TNkInternalDIB.LoadFromStream: Invalid BitCout";
inline constexpr const char* kInvalidBitCountCore = "TNkInternalDIB.LoadFromStream: Invalid BitCount";
inline constexpr const char* kOffBitsTooSmall = "TNkInternalDIB.LoadFromFile: bfOffBits is too small";
inline constexpr const char* kInvalidWidthHeight =
    "TNkInternalDIB.LoadFromStream: Invalid Width or Height";
inline constexpr const char* kInvalidMasks = "TNkInternalDIB.LoadFromStream: Invalid Masks";
inline constexpr const char* kCannotMakeMapping = "GetMemory: Cannot Make File Mapping Object";
inline constexpr const char* kCannotMakeView = "GetMemory: Cannot Make View of File Map";
inline constexpr const char* kUnmapFailed = "ReleaseMemory: Failed To Unmap View of File map";
inline constexpr const char* kCloseFailed = "ReleaseMemory: Failed To Close File Map";
inline constexpr const char* kCreateDIBInvalid = "TNkInternalDIB.CreateDIB: Invalid Parameters";
inline constexpr const char* kCannotMakePalette = "GetPaletteFromDIBInfos: Cannot Make Palette";
inline constexpr const char* kBadDIBType = "TNkDIB.GetPixels: Bad DIB Type";
inline constexpr const char* kPixelOutOfRange = "TNkDIB.GetPixels: Pixel Position is Out of Range";
inline constexpr const char* kInvalidDIB1 = "TNkInternalDIB.GetPixelFormat: Invalid DIB(1Bit)";
inline constexpr const char* kInvalidDIB4 = "TNkInternalDIB.GetPixelFormat: Invalid DIB(4Bit)";
inline constexpr const char* kInvalidDIB8 = "TNkInternalDIB.GetPixelFormat: Invalid DIB(8Bit)";
inline constexpr const char* kInvalidDIB24 = "TNkInternalDIB.GetPixelFormat: Invalid DIB(24Bit)";
inline constexpr const char* kInvalidDIBOther = "TNkInternalDIB.GetPixelFormat: Invalid DIB";
inline constexpr const char* kUpdatePaletteRefCount = "TNkInternalDIB.UpdatePalette: RefCount Must be 1";
inline constexpr const char* kUpdatePaletteModifiedRefCount =
    "TNkDIB.UpdatePaletteModified RefCount Must be 1";
inline constexpr const char* kSaveNotSupported = "TNkDIB.SaveToStream: Not Supported";
}  // namespace nkdib_text

// The memory section that holds a pixel block. Our stand-in for a paging-file section is an
// anonymous mapping of its own, identified by its length; 0 means "no section" (heap memory or
// no block).
using TFileMappingHandle = int64_t;

// A zero-filled block of size bytes: a section of its own when useFMO is true, heap memory
// otherwise. Raises EOutOfResources with "GetMemory: Cannot Make File Mapping Object" for a
// size of 0 or less (and for one that a section cannot hold, above 2^31 - 1 bytes), and with
// "GetMemory: Cannot Make View of File Map" when the block cannot be mapped. A heap block that
// cannot be had raises EOutOfMemory.
PixelBlock GetMemory(int64_t size, bool useFMO);
// Lets go of a block of GetMemory (the memory goes when no bitmap shares it any more). A
// section that cannot be unmapped is an internal-consistency failure.
void ReleaseMemory(PixelBlock& block, bool useFMO);

// The picture record: pixel block, header and colour area. The reader builds one apart and
// moves it into the storage in one step when the whole file was read.
struct TNkDIBRecord {
    int32_t BitsSize = 0;
    PixelBlock Block;
    TBitmapInfoHeader Header{};
    // Colour table entries; during a bit-field load the three masks stand first.
    TRGBQuad Colors[kColorsAreaEntries]{};

    const uint8_t* Bits() const { return Block.Bytes(); }
    TFileMappingHandle FileMapping() const { return Block.IsMapping() ? Block.Size() : 0; }
};

// A logical palette (version 0x300) with biClrUsed entries taken from the colour table.
// Raises EOutOfResources with "GetPaletteFromDIBInfos: Cannot Make Palette" when the palette
// cannot be made.
HPALETTE GetPaletteFromDIBInfos(const TBitmapInfoHeader& header, const TRGBQuad* colors);

// The pixel format of a stored picture's header: 1, 4, 8 or 24 bits uncompressed, RLE4 with 4
// bits or RLE8 with 8 bits; any other combination raises ENkDIBInvalidDIB ("Invalid DIB(4Bit)",
// ...).
TNkDIBPixelFormat DibPixelFormat(const TBitmapInfoHeader& header);

class TNkInternalDIB : public std::enable_shared_from_this<TNkInternalDIB> {
public:
    // A 1 x 1 8-bit picture with 256 black entries (CreateDIB(1, 1, 8, 256)).
    explicit TNkInternalDIB(bool useFMO);
    ~TNkInternalDIB();
    TNkInternalDIB(const TNkInternalDIB&) = delete;
    TNkInternalDIB& operator=(const TNkInternalDIB&) = delete;

    // Replaces the picture by a zeroed one. Width > 0, Height != 0 (negative: top-down),
    // 0 <= PaletteSize <= 256, BitCount 1, 4, 8 or 24; otherwise ENkDIBInvalidDIBPara. The
    // previous block is not released (callers release first); a failure changes nothing.
    void CreateDIB(int32_t width, int32_t height, int32_t bitCount, int32_t paletteSize);
    // Frees the pixel block and the cached palette.
    void ReleaseDIB();
    // The BMP reader: fills this storage from the stream's current position, or raises and
    // leaves the storage untouched.
    void LoadFromStream(TStream& stream);
    // Drops the cached palette and marks the colour table as changed (RefCount must be 1).
    void UpdatePalette();
    // The cached palette, made on first demand; null when biClrUsed is 0.
    HPALETTE GetPalette();
    TNkDIBPixelFormat GetPixelFormat() const;
    // A private copy: same UseFMO, size, header and colours, a new block with the same bytes,
    // no cached palette.
    std::shared_ptr<TNkInternalDIB> Clone() const;
    // How many pictures share this storage (1 for storage that no picture holds).
    long RefCount() const;

    int32_t Width = 0;
    int32_t Height = 0;
    HPALETTE Palette;
    TNkDIBRecord Dib;
    // Alpha of each pixel, top row first, Width x Height bytes; empty for an opaque picture.
    // Only 16- and 32-bit bit-field pictures with an alpha mask bring one.
    std::vector<uint8_t> Alpha;
    bool PaletteChanged = false;
    bool UseFMO = true;
};

}  // namespace qv
