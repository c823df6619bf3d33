// The clock design: six part pictures, the transparent colour, the time and date offsets and
// the arrow buttons' repeat state. The editor window and the command-line tool both hold one.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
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

// The one table of the part slots: captions, glyph counts and the clock file's codes.
struct PartSlotInfo {
    PartSlot slot;
    const char* name;               // "Background", ...
    const char* listCaption;        // line in the part list
    const char* loadButtonCaption;  // caption of the slot's load button
    int32_t glyphCount;             // 1, 11, 1, 11, 1, 8
    int32_t kindCode;               // 11, 21, 22, 31, 32, 34
    int32_t group;                  // 1 background, 2 time, 3 date
    const char* fileStem;           // file name the command-line tool's --parts DIR looks for
    const char* optionName;         // the command-line tool's option for the slot
};
extern const std::array<PartSlotInfo, kPartSlotCount> kPartSlots;

// Picture width div glyph count (signed, remainder dropped).
int32_t GlyphWidth(PartSlot slot, int32_t pictureWidth);

// Arrow step codes: 1..4 move the time (up, down, left, right), 5..8 the date.
inline constexpr int32_t kRepeatTicksMax = 20;

class ClockDesign {
public:
    // The defaults of a fresh start: six new 1 x 1 pictures, white as transparent colour,
    // every offset and the repeat state 0.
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
    int32_t TimeX = 0;
    int32_t TimeY = 0;
    int32_t DateX = 0;
    int32_t DateY = 0;
    int32_t RepeatTicks = 0;
    int32_t NudgeCode = 0;

    TNkDIB& Part(PartSlot slot) const { return *PartImages[static_cast<size_t>(slot)]; }

    // Moves at most one offset by one pixel for the step code (taken as unsigned; 0 and codes
    // above 8 move nothing), within 0 .. background width/height inclusive. Returns true when
    // an offset moved. The caller refreshes labels and preview afterwards, moved or not.
    bool NudgePosition(uint32_t code);

    // One tick of the arrow repeat timer: calls step(NudgeCode) when a step is due, and keeps
    // RepeatTicks as the repeat state machine says.
    void RepeatTick(const std::function<void(int32_t)>& step);

    // Loads a BMP, PNG or JPEG file into the slot's picture (in place), fitted to the screen
    // as asked (LoadPartFile). On failure the design is unchanged and the reader's or the
    // file's exception passes on.
    PartLoadReport LoadPart(PartSlot slot, const std::string& fileName,
                            import::FitMode fit = import::FitMode::None);
};

// "X : 12": an offset label's text.
std::string OffsetLabel(const char* prefix, int32_t value);

}  // namespace qv
