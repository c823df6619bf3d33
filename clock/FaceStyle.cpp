#include "clock/FaceStyle.h"

#include <algorithm>
#include <cmath>

#include "clock/ClockDesign.h"
#include "clock/Preview.h"
#include "clock/Screen.h"

namespace qv {

std::vector<std::string> WeekdayNamesOf(WeekdayNames names) {
    switch (names) {
        case WeekdayNames::Japanese: return {"日", "月", "火", "水", "木", "金", "土", ""};
        case WeekdayNames::EnglishUpper: return {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT", ""};
        case WeekdayNames::EnglishTitle: return {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", ""};
    }
    return {};
}

std::optional<WeekdayNames> WeekdayNamesKind(const std::vector<std::string>& names) {
    for (WeekdayNames kind : {WeekdayNames::Japanese, WeekdayNames::EnglishUpper, WeekdayNames::EnglishTitle}) {
        std::vector<std::string> ready = WeekdayNamesOf(kind);
        if (names == ready) return kind;
        ready.pop_back();
        if (names == ready) return kind;
    }
    return std::nullopt;
}

FaceStyle DefaultFaceStyle(WeekdayNames names) {
    FaceStyle style;
    style.names = WeekdayNamesOf(names);
    return style;
}

StripStyle StripStyleOf(const FaceStyle& face, StripKind kind, TColor key) {
    StripStyle style;
    const bool time = kind == StripKind::TimeDigits || kind == StripKind::TimeColon;
    style.sizePx = time ? face.timeSize : face.dateSize;
    style.fill = face.fill;
    style.outline = face.outline;
    style.outlineWidth = face.outlineWidth;
    style.key = key;
    style.matte = face.matte;
    style.names = face.names;
    style.shadow = face.shadow;
    if (kind == StripKind::Weekday) style.leadingGap = face.weekdayGap;
    return style;
}

const std::vector<FaceTemplate>& FaceTemplates() {
    static const std::vector<FaceTemplate> templates = [] {
        std::vector<FaceTemplate> t;
        t.push_back({"classic", DefaultFaceStyle(WeekdayNames::EnglishUpper)});
        FaceStyle night = DefaultFaceStyle(WeekdayNames::EnglishTitle);
        night.fill = RGB(0xFF, 0xD7, 0x60);
        night.outlineWidth = 0;
        night.shadow = TextShadow{2, 2, clBlack};
        t.push_back({"amber-shadow", night});
        FaceStyle ink = DefaultFaceStyle(WeekdayNames::EnglishUpper);
        ink.fill = clBlack;
        ink.outline = clWhite;
        t.push_back({"ink", ink});
        FaceStyle serif = DefaultFaceStyle(WeekdayNames::EnglishTitle);
        serif.font = "DejaVu Serif:style=Bold";
        serif.fill = RGB(0xF5, 0xF0, 0xE6);
        serif.outline = RGB(0x40, 0x20, 0x10);
        t.push_back({"serif", serif});
        FaceStyle japanese = DefaultFaceStyle(WeekdayNames::Japanese);
        japanese.font = "IPAGothic";
        japanese.fill = RGB(0xFF, 0xFF, 0xFF);
        japanese.outline = RGB(0x20, 0x30, 0x80);
        t.push_back({"japanese", japanese});
        FaceStyle mono = DefaultFaceStyle(WeekdayNames::EnglishUpper);
        mono.font = "DejaVu Sans Mono:style=Bold";
        mono.fill = RGB(0x60, 0xFF, 0x90);
        mono.outline = clBlack;
        mono.outlineWidth = 1;
        mono.shadow = TextShadow{1, 1, clBlack};
        t.push_back({"mono", mono});
        return t;
    }();
    return templates;
}

void ApplyFaceStyle(ClockDesign& design, const FaceStyle& style) {
    // First version: every text part from one font, on the design's transparent colour (FF00FF
    // when it was not chosen).
    ClockDesign made = design;
    const TColor key = made.TransparentChosen ? made.TransparentColor : kDefaultStripKey;
    made.TransparentColor = key;
    // The font opened earlier under the same name, with the glyphs it keeps: a style changed
    // in a window redraws without asking fontconfig or opening the file again.
    const std::shared_ptr<StripFont> font = OpenStripFont(style.font);
    const std::pair<PartSlot, StripKind> slots[] = {
        {TimeDigits, StripKind::TimeDigits}, {TimeColon, StripKind::TimeColon},
        {DateDigits, StripKind::DateDigits}, {DateSlash, StripKind::DateSlash},
        {Weekday, StripKind::Weekday},
    };
    for (const auto& [slot, kind] : slots) {
        const PartSource::Kind source = made.Part(slot).source.kind;
        if (source == PartSource::Kind::Picture || source == PartSource::Kind::ClockFile) continue;
        TBitmap strip;
        font->Render(kind, StripStyleOf(style, kind, key), strip);
        made.LoadPart(slot, strip);
        DesignPart part = made.Part(slot);
        part.source = PartSource{};
        part.source.kind = PartSource::Kind::Style;
        made.SetPart(slot, std::move(part));
    }
    made.Style = style;
    design = std::move(made);
}

void AutoPlace(ClockDesign& design) {
    // First version: centred, the time's top at a sixth of the background, the date under it.
    const TRect time = GroupAreaOnBackground(design, Group::Time);
    const int32_t height = design.Picture(Background).GetHeight();
    design.Time.y = std::clamp(height / 6, 0, height);
    design.Date.y = std::clamp(design.Time.y + (time.Bottom - time.Top) + 8, 0, height);
    CentreGroup(design, Group::Time);
    CentreGroup(design, Group::Date);
}

double RelativeLuminance(TColor colour) {
    const auto channel = [](uint32_t v) {
        const double c = v / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(GetRValue(colour)) + 0.7152 * channel(GetGValue(colour)) +
           0.0722 * channel(GetBValue(colour));
}

double ContrastRatio(TColor a, TColor b) {
    const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace qv
