// The clock design: six part pictures, the transparent colour and the time and date offsets.
// The editor window and the command-line tool both hold one.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "clock/PartLoader.h"
#include "dib/NkDIB.h"
#include "platform/Graphics.h"

namespace qv {

enum PartSlot : int32_t {
    Background = 0,
    TimeDigits = 1,
    TimeColon = 2,
    DateDigits = 3,
    DateSlash = 4,
    Weekday = 5,
};
inline constexpr int32_t kPartSlotCount = 6;

// The one table of the part slots: names, glyph counts and the clock file's codes.
struct PartSlotInfo {
    PartSlot slot;
    const char* name;    // "Background", ...
    int32_t glyphCount;  // 1, 11, 1, 11, 1, 8
    int32_t kindCode;    // 11, 21, 22, 31, 32, 34
    int32_t group;       // 1 background, 2 time, 3 date
};
extern const std::array<PartSlotInfo, kPartSlotCount> kPartSlots;

// Picture width div glyph count (signed, remainder dropped).
int32_t GlyphWidth(PartSlot slot, int32_t pictureWidth);


class ClockDesign {
public:
    // The defaults of a fresh start: six new 1 x 1 pictures, white as transparent colour,
    // every offset 0.
    ClockDesign();

    std::vector<std::unique_ptr<TNkDIB>> PartImages;
    TColor TransparentColor = clWhite;
    // Set when the user chose the transparent colour (picked, typed, --transparent): loading
    // then keeps it. Otherwise a part with alpha makes the loader pick one of its own.
    bool TransparentChosen = false;
    // Per part: 1 for each pixel (top row first) that alpha made transparent, so that the
    // pixels follow when the transparent colour changes; empty when there are none.
    std::array<std::vector<uint8_t>, kPartSlotCount> KeyMasks;
    // The file each part was last loaded from; empty for none.
    std::array<std::string, kPartSlotCount> PartFiles;
    // Per part: set once a picture was put into the slot by any loading path (a file, a picture
    // made from a font, a part of an opened clock file); false for the fresh 1 x 1 picture.
    std::array<bool, kPartSlotCount> PartLoaded{};
    int32_t TimeX = 0;
    int32_t TimeY = 0;
    int32_t DateX = 0;
    int32_t DateY = 0;

    TNkDIB& Part(PartSlot slot) const { return *PartImages[static_cast<size_t>(slot)]; }

    // Moves at most one offset by one pixel for the step code (1..4 move the time up, down,
    // left, right, 5..8 the date; taken as unsigned, so 0 and codes above 8 move nothing), within 0 .. background width/height inclusive. Returns true when
    // an offset moved. The caller refreshes labels and preview afterwards, moved or not.
    bool NudgePosition(uint32_t code);

    // Loads a BMP, PNG or JPEG file into the slot's picture (in place), fitted to the screen
    // as asked (LoadPartFile). On failure the design is unchanged and the reader's or the
    // file's exception passes on.
    PartLoadReport LoadPart(PartSlot slot, const std::string& fileName,
                            import::FitMode fit = import::FitMode::None);
    // Puts the picture into the slot as if it had been loaded from a BMP file: it is written
    // as one and read back through the same loading path.
    void LoadPart(PartSlot slot, const TBitmap& picture);
};

}  // namespace qv
