#include "clock/FaceStyle.h"

#include "platform/System.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>

#include "clock/ClockDesign.h"
#include "clock/PartLoader.h"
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
        japanese.outline = RGB(0x10, 0x18, 0x40);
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

bool StyleMakes(const ClockDesign& design, PartSlot slot) {
    if (!kPartSlots[static_cast<size_t>(slot)].strip) return false;
    const PartSource::Kind kind = design.Part(slot).source.kind;
    return kind != PartSource::Kind::Picture && kind != PartSource::Kind::ClockFile;
}

void ApplyFaceStyle(ClockDesign& design, const FaceStyle& style) {
    ClockDesign made = design;
    TColor key = made.TransparentColor & 0xFFFFFF;
    if (!made.TransparentChosen) {
        // A colour that no kept part shows and the text is not drawn in.
        std::vector<TColor> drawn = {style.fill, style.outline};
        if (style.shadow) drawn.push_back(style.shadow->colour);
        if (style.matte) drawn.push_back(*style.matte);
        const std::vector<uint64_t> used =
            UsedColours(made, [&](PartSlot slot) { return !StyleMakes(made, slot); }, drawn);
        // Kept parts with key masks stand on the current colour: keep it while it is free.
        bool keptMasks = false;
        for (const PartSlotInfo& info : kPartSlots)
            keptMasks = keptMasks || (!StyleMakes(made, info.slot) && made.Part(info.slot).keyMask);
        const bool free = !ColourUsed(used, key);
        if (!keptMasks || !free) key = PickKey(used);
        SetTransparentColour(made, key);
    }

    // Drawn first, all of them, so that an error leaves the design as it was.
    // The font opened earlier under the same name, with the glyphs it keeps: a style changed
    // in a window redraws without asking fontconfig or opening the file again.
    const std::shared_ptr<StripFont> font = OpenStripFont(style.font, style.fontFile.bytes);
    std::vector<std::pair<PartSlot, std::unique_ptr<TBitmap>>> strips;
    for (const PartSlotInfo& info : kPartSlots) {
        if (!StyleMakes(made, info.slot)) continue;
        auto strip = std::make_unique<TBitmap>();
        font->Render(*info.strip, StripStyleOf(style, *info.strip, key), *strip);
        strips.emplace_back(info.slot, std::move(strip));
    }

    // Put in on the colour as if it were chosen, so that loading keeps it.
    const bool chosen = made.TransparentChosen;
    made.TransparentChosen = true;
    for (const auto& [slot, strip] : strips) {
        made.LoadPart(slot, *strip);
        MaskKeyPixels(made, slot);
        DesignPart part = made.Part(slot);
        part.source = PartSource{};
        part.source.kind = PartSource::Kind::Style;
        made.SetPart(slot, std::move(part));
    }
    made.TransparentChosen = chosen;
    made.Style = style;
    design = std::move(made);
}

namespace {

// The detail of a picture: the luminance gradient at each pixel (|dx| + |dy| of 0 .. 255
// luminance), with prefix sums along each row, so that the detail under any rectangle is
// quick to sum.
class Detail {
public:
    explicit Detail(const TNkDIB& picture) : width_(picture.GetWidth()), height_(picture.GetHeight()) {
        const import::Picture p = PartPixels(picture);
        const auto w = static_cast<size_t>(width_);
        std::vector<int32_t> lum(w * static_cast<size_t>(height_));
        for (size_t i = 0; i < lum.size(); ++i) {
            const import::Rgb c = p.ColourAt(i);
            lum[i] = (54 * c.red + 183 * c.green + 19 * c.blue) >> 8;
        }
        rows_.assign((w + 1) * static_cast<size_t>(height_), 0);
        for (int32_t y = 0; y < height_; ++y) {
            for (int32_t x = 0; x < width_; ++x) {
                const size_t i = static_cast<size_t>(y) * w + static_cast<size_t>(x);
                const int32_t dx = x + 1 < width_ ? std::abs(lum[i + 1] - lum[i]) : 0;
                const int32_t dy = y + 1 < height_ ? std::abs(lum[i + w] - lum[i]) : 0;
                const size_t at = static_cast<size_t>(y) * (w + 1) + static_cast<size_t>(x);
                rows_[at + 1] = rows_[at] + dx + dy;
            }
        }
    }
    // The sum of the detail under the rectangle, clipped to the picture, and the pixels summed.
    void Add(TRect r, int64_t& sum, int64_t& count) const {
        const int32_t x0 = std::clamp(r.Left, 0, width_), x1 = std::clamp(r.Right, 0, width_);
        const int32_t y0 = std::clamp(r.Top, 0, height_), y1 = std::clamp(r.Bottom, 0, height_);
        if (x0 >= x1) return;
        const auto w1 = static_cast<size_t>(width_) + 1;
        for (int32_t y = y0; y < y1; ++y) {
            const size_t row = static_cast<size_t>(y) * w1;
            sum += rows_[row + static_cast<size_t>(x1)] - rows_[row + static_cast<size_t>(x0)];
            count += x1 - x0;
        }
    }

private:
    int32_t width_, height_;
    std::vector<int64_t> rows_;
};

}  // namespace

void AutoPlace(ClockDesign& design) {
    CentreGroup(design, Group::Time);
    CentreGroup(design, Group::Date);
    const TRect time = GroupAreaOnBackground(design, Group::Time);
    const TRect date = GroupAreaOnBackground(design, Group::Date);
    const int32_t timeHeight = time.Bottom - time.Top;
    const int32_t dateHeight = date.Bottom - date.Top;
    const int32_t height = design.Picture(Background).GetHeight();
    // The gap between the lines: a quarter of the date's height, at least 4 pixels.
    const int32_t gap = std::max(4, dateHeight / 4);
    const int32_t block = timeHeight + gap + dateHeight;
    const auto place = [&](int32_t top) {
        design.Time.y = std::clamp(top, 0, height);
        design.Date.y = std::clamp(top + timeHeight + gap, 0, height);
    };
    // The default: the time in the middle of the upper third (its top never above the
    // background's), the date under it.
    const int32_t standard = std::clamp((height / 3 - timeHeight) / 2, 0, std::max(0, height - block));
    place(standard);
    if (!design.Part(Background).loaded || block >= height) return;

    // Where the background under both lines holds the least detail, if that is clearly less
    // (under half of the default place's, and noticeable at all).
    const Detail detail(design.Picture(Background));
    const auto detailAt = [&](int32_t top) {
        int64_t sum = 0, count = 0;
        detail.Add(Rect(time.Left, top, time.Right, top + timeHeight), sum, count);
        detail.Add(Rect(date.Left, top + timeHeight + gap, date.Right, top + block), sum, count);
        return count > 0 ? static_cast<double>(sum) / static_cast<double>(count) : 0.0;
    };
    const double atStandard = detailAt(standard);
    constexpr double kNoticeable = 4.0;  // mean gradient, 0 .. 510
    if (atStandard < kNoticeable) return;
    int32_t best = standard;
    double bestDetail = atStandard;
    constexpr int32_t kStep = 2;
    for (int32_t top = 0; top + block <= height; top += kStep) {
        const double d = detailAt(top);
        // Nearer the default place wins a tie.
        if (d < bestDetail || (d == bestDetail && std::abs(top - standard) < std::abs(best - standard))) {
            best = top;
            bestDetail = d;
        }
    }
    if (bestDetail < atStandard / 2) place(best);
}

namespace {

double LinearChannel(uint8_t value) {
    // The 256 values linearised once: the contrast checks run over every pixel under the text.
    static const std::array<double, 256> linear = [] {
        std::array<double, 256> t{};
        for (size_t v = 0; v < t.size(); ++v) {
            const double c = static_cast<double>(v) / 255.0;
            t[v] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        return t;
    }();
    return linear[value];
}

}  // namespace

double RelativeLuminance(uint8_t red, uint8_t green, uint8_t blue) {
    return 0.2126 * LinearChannel(red) + 0.7152 * LinearChannel(green) + 0.0722 * LinearChannel(blue);
}

double RelativeLuminance(TColor colour) {
    return RelativeLuminance(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

double ContrastRatio(TColor a, TColor b) {
    const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

void SetStyleFont(FaceStyle& style, const std::string& familyOrFile) {
    if (!NamesFontFile(familyOrFile)) {
        style.font = familyOrFile;
        style.fontFile = {};
        return;
    }
    style.fontFile.bytes = ReadFontFile(familyOrFile);
    style.font = sys::Utf8Of(sys::PathOf(familyOrFile).filename());
}

}  // namespace qv
