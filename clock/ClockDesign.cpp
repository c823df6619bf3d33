#include "clock/ClockDesign.h"

#include "platform/BmpFile.h"
#include "platform/Streams.h"

namespace qv {

const std::array<PartSlotInfo, kPartSlotCount> kPartSlots = {{
    {Background, "Background", 1, 11, 1},
    {TimeDigits, "TimeDigits", 11, 21, 2},
    {TimeColon, "TimeColon", 1, 22, 2},
    {DateDigits, "DateDigits", 11, 31, 3},
    {DateSlash, "DateSlash", 1, 32, 3},
    {Weekday, "Weekday", 8, 34, 3},
}};

int32_t GlyphWidth(PartSlot slot, int32_t pictureWidth) {
    return pictureWidth / kPartSlots[static_cast<size_t>(slot)].glyphCount;
}

ClockDesign::ClockDesign() {
    PartImages.reserve(kPartSlotCount);
    for (int32_t i = 0; i < kPartSlotCount; ++i) PartImages.push_back(std::make_unique<TNkDIB>());
}

bool ClockDesign::NudgePosition(uint32_t code) {
    const int32_t width = Part(Background).GetWidth();
    const int32_t height = Part(Background).GetHeight();
    auto down = [](int32_t& v) {
        if (v > 0) { --v; return true; }
        return false;
    };
    auto up = [](int32_t& v, int32_t bound) {
        if (v < bound) { ++v; return true; }
        return false;
    };
    switch (code) {
        case 1: return down(TimeY);
        case 2: return up(TimeY, height);
        case 3: return down(TimeX);
        case 4: return up(TimeX, width);
        case 5: return down(DateY);
        case 6: return up(DateY, height);
        case 7: return down(DateX);
        case 8: return up(DateX, width);
        default: return false;
    }
}

PartLoadReport ClockDesign::LoadPart(PartSlot slot, const std::string& fileName, import::FitMode fit) {
    return LoadPartFile(*this, slot, fileName, fit);
}

void ClockDesign::LoadPart(PartSlot slot, const TBitmap& picture) {
    const std::vector<uint8_t> file = BmpFileBytes(picture);
    TReadOnlyMemoryStream stream(file.data(), static_cast<int64_t>(file.size()));
    LoadPartStream(*this, slot, stream, std::string(), import::FitMode::None);
}

}  // namespace qv
