#include "clock/ClockDesign.h"

namespace qv {

const std::array<PartSlotInfo, kPartSlotCount> kPartSlots = {{
    {Background, "Background", "背景画像", "背景画像", 1, 11, 1, "background", "--background"},
    {TimeDigits, "TimeDigits", "時間表示・数字", "「0～9 , ＿ 」 画像", 11, 21, 2, "time-digits",
     "--time-digits"},
    {TimeColon, "TimeColon", "時間表示・：", "「：」 画像", 1, 22, 2, "time-colon", "--time-colon"},
    {DateDigits, "DateDigits", "日付表示・数字", "「0～9 , ＿ 」 画像", 11, 31, 3, "date-digits",
     "--date-digits"},
    {DateSlash, "DateSlash", "日付表示・／", "「／」 画像", 1, 32, 3, "date-slash", "--date-slash"},
    {Weekday, "Weekday", "日付表示・曜日", "「Sun,Mon...」 画像", 8, 34, 3, "weekday", "--weekday"},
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

void ClockDesign::RepeatTick(const std::function<void(int32_t)>& step) {
    if (NudgeCode == 0) {
        RepeatTicks = 0;
    } else if (RepeatTicks == 0) {
        step(NudgeCode);
        RepeatTicks = 1;
    } else if (RepeatTicks < kRepeatTicksMax) {
        ++RepeatTicks;
    } else {
        step(NudgeCode);
    }
}

PartLoadReport ClockDesign::LoadPart(PartSlot slot, const std::string& fileName, import::FitMode fit) {
    return LoadPartFile(*this, slot, fileName, fit);
}

std::string OffsetLabel(const char* prefix, int32_t value) {
    return std::string(prefix) + std::to_string(value);
}

}  // namespace qv
