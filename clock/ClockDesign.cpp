/*
 * Implements the design's changes: storing parts, moving the offsets and loading pictures. A move
 * runs from Move through MovedWithinBounds to MovedCoordinate, with the size of the current
 * background picture as the limit. Loading prepares the input and hands the design itself to
 * LoadPartFile, LoadPartPicture or LoadPartSource. SetPart and SetPicture refuse a null picture,
 * since Picture dereferences the pointer without a test.
 */
#include "clock/ClockDesign.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/Exceptions.h"

namespace qv {

namespace {

// A text slot: drawn as the strip, in the group of the strip's line.
constexpr PartSlotInfo TextSlot(PartSlot slot, const char* name, int32_t glyphCount, int32_t kindCode,
                                StripKind strip) {
    // The group is derived and not passed in, so a row cannot name a group that disagrees with its
    // strip.
    return {slot, name, glyphCount, kindCode, GroupOfLine(LineOfStrip(strip)), strip};
}

}  // namespace

// The rows must stay in the order of PartSlot, because GlyphWidth uses the slot's value as the
// index.
const std::array<PartSlotInfo, kPartSlotCount> kPartSlots = {{
    {Background, "Background", 1, 11, Group::Background, std::nullopt},
    TextSlot(TimeDigits, "TimeDigits", 11, 21, StripKind::TimeDigits),
    TextSlot(TimeColon, "TimeColon", 1, 22, StripKind::TimeColon),
    TextSlot(DateDigits, "DateDigits", 11, 31, StripKind::DateDigits),
    TextSlot(DateSlash, "DateSlash", 1, 32, StripKind::DateSlash),
    TextSlot(Weekday, "Weekday", 8, 34, StripKind::Weekday),
}};

int32_t GlyphWidth(PartSlot slot, int32_t pictureWidth) {
    // With 11 glyphs, a picture 115 wide gives 10, and the last 5 columns belong to no glyph.
    return pictureWidth / kPartSlots[static_cast<size_t>(slot)].glyphCount;
}

namespace {

// The fresh 1 x 1 picture every new design starts with, shared by all of them.
const std::shared_ptr<const TNkDIB>& FreshPicture() {
    // Built on the first call, so a design constructed during static initialisation finds it ready
    // too.
    static const std::shared_ptr<const TNkDIB> fresh = std::make_shared<const TNkDIB>();
    return fresh;
}

// One coordinate moved by delta within 0 .. bound; a start beyond the range widens it to the
// start, so the coordinate can come back but not go further out.
int32_t MovedCoordinate(int32_t start, int32_t delta, int32_t bound) {
    // Added in 64 bits so that a large delta cannot overflow; the clamp then brings the result
    // back between two int32_t values.
    const int64_t target = int64_t{start} + delta;
    // With bound 240 and start 300 the range is 0 .. 300: +10 stays at 300, -20 gives 280. Both
    // limits enclose start, so the lower one never exceeds the upper, as std::clamp requires.
    return static_cast<int32_t>(std::clamp<int64_t>(target, std::min(0, start), std::max(bound, start)));
}

}  // namespace

ClockDesign::ClockDesign() {
    for (DesignPart& part : parts_) part.picture = FreshPicture();
}

void ClockDesign::SetPart(PartSlot slot, DesignPart part) {
    Assert(part.picture != nullptr, "ClockDesign::SetPart: no picture");
    parts_[static_cast<size_t>(slot)] = std::move(part);
}

// The kept key mask has one entry for each pixel, so it fits the new picture only when the
// dimensions are unchanged.
void ClockDesign::SetPicture(PartSlot slot, std::shared_ptr<const TNkDIB> picture) {
    Assert(picture != nullptr, "ClockDesign::SetPicture: no picture");
    parts_[static_cast<size_t>(slot)].picture = std::move(picture);
}

// Looks at the offset alone, not at the size of what is drawn there: on a 240 x 320 background
// (240, 320) still passes.
bool ClockDesign::WithinBounds(Point offset) const {
    const TNkDIB& background = Picture(Background);
    return offset.x >= 0 && offset.y >= 0 && offset.x <= background.GetWidth() &&
           offset.y <= background.GetHeight();
}

Point ClockDesign::MovedWithinBounds(Point from, int32_t dx, int32_t dy) const {
    const TNkDIB& background = Picture(Background);
    return {MovedCoordinate(from.x, dx, background.GetWidth()),
            MovedCoordinate(from.y, dy, background.GetHeight())};
}

bool ClockDesign::Move(Group group, int32_t dx, int32_t dy) {
    Point& offset = Offset(group);
    const Point to = MovedWithinBounds(offset, dx, dy);
    // A move stopped at the edge, such as -1 from 0, leaves the offset equal and reports false.
    if (to == offset) return false;
    offset = to;
    return true;
}

PartLoadReport ClockDesign::LoadPart(PartSlot slot, const std::string& fileName, import::FitMode fit,
                                     import::Framing framing) {
    return LoadPartFile(*this, slot, fileName, fit, std::move(framing));
}

PartLoadReport ClockDesign::LoadPart(PartSlot slot, const TBitmap& bitmap, std::shared_ptr<const TextRecipe> recipe) {
    TBitmap converted;
    const TBitmap* source = &bitmap;
    int32_t bits = BitsPerPixel(bitmap.PixelFormat());
    // Other depths are converted in a copy, so the caller's bitmap keeps its format. From here on
    // source, not bitmap, must be read, as bits describes source.
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) {
        converted.Assign(const_cast<TBitmap&>(bitmap));  // Assign only reads its source
        converted.SetPixelFormat(TPixelFormat::pf24bit);
        source = &converted;
        bits = 24;
    }
    const auto& table = source->ColorTable();
    // The bytes that hold pixels, rounded up and without row padding: 10 pixels take 2 bytes at 1
    // bit and 30 at 24 bits.
    const int64_t rowBytes = (int64_t{source->GetWidth()} * bits + 7) / 8;
    auto picture = std::make_shared<TNkDIB>();
    picture->LoadFromPixels(source->GetWidth(), source->GetHeight(), bits, {table.begin(), table.end()},
                            [&](int32_t y, uint8_t* row) {
                                std::memcpy(row, source->ScanLine(y), static_cast<size_t>(rowBytes));
                            });
    const PartLoadReport report = LoadPartPicture(*this, slot, std::move(picture), std::string());
    // Added after loading, to a copy of the part as LoadPartPicture left it, so the picture and
    // key mask it set are kept.
    if (recipe) {
        DesignPart part = Part(slot);
        part.source.kind = PartSource::Kind::Text;
        part.source.text = std::move(recipe);
        SetPart(slot, std::move(part));
    }
    return report;
}

PartLoadReport ClockDesign::Refit(PartSlot slot, import::FitMode fit) { return Reframe(slot, {}, fit); }

PartLoadReport ClockDesign::Reframe(PartSlot slot, import::Framing framing, import::FitMode fit) {
    const DesignPart& part = Part(slot);
    Assert(part.KeepsPictureFile(), "ClockDesign::Reframe: the part is not a picture file");
    // The source and file name are copied out because part refers into the design that
    // LoadPartSource is given to change.
    PartSource source = part.source;
    source.fit = fit;
    source.framing = std::move(framing);
    const std::string file = part.file;
    // A pointer of its own keeps the bytes alive during the load, even if the part lets go of
    // them, and stays valid when source is moved from in the same call.
    const std::shared_ptr<const std::vector<uint8_t>> bytes = source.bytes;
    return LoadPartSource(*this, slot, *bytes, std::move(source), file);
}

std::unique_ptr<TNkDIB> SharedPicture(const TNkDIB& picture) {
    auto shared = std::make_unique<TNkDIB>();
    shared->Assign(const_cast<TNkDIB&>(picture));  // shares the storage; the source is only read
    return shared;
}

}  // namespace qv
