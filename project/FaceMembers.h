// The members of a project's face.json, per object and per format: the one table the writer
// writes by, the reader reads by and the check of the members an object may have follows. A new
// member is one row here, with the format that brings it in.
#pragma once

#include <cstdint>
#include <string_view>

namespace qv::project {

// The objects of face.json, as bits so that a member may belong to several.
enum FaceObject : unsigned {
    kRootObject = 1u << 0,
    kKeyObject = 1u << 1,
    kOffsetObject = 1u << 2,      // "time" and "date"
    kPreviewObject = 1u << 3,
    kFaceStyleObject = 1u << 4,   // "style": the face style
    kShadowObject = 1u << 5,
    kStripStyleObject = 1u << 6,  // a text part's "style"
    kFramingObject = 1u << 7,
    kCropObject = 1u << 8,
    kStoredPartObject = 1u << 9,  // a part of source none, clock-file or style
    kPicturePartObject = 1u << 10,
    kTextPartObject = 1u << 11,
};
inline constexpr unsigned kEveryPartObject = kStoredPartObject | kPicturePartObject | kTextPartObject;

// Every member, in the order the writer writes them within their object.
enum class FaceMember {
    Format, Key, Time, Date, Preview, Style, Parts,
    KeyColour, KeyChosen,
    X, Y,
    Mode, Year, Month, Day, Hour, Minute,
    Font, FontFile, TimeSize, DateSize, Fill, Outline, OutlineWidth, Shadow, Matte, Names, WeekdayGap,
    Dx, Dy, Colour,
    SizePx, KeyColourOfStrip, Eleventh, LeadingGap,
    Turn, Crop,
    Width, Height,
    Source, Entry, Name, Fit, Framing, Kind, TextStyle,
};

struct FaceMemberRow {
    FaceMember member;
    const char* name;
    unsigned objects;  // the objects that hold it
    int32_t since;     // the format that brought it in
};

inline constexpr FaceMemberRow kFaceMembers[] = {
    {FaceMember::Format, "format", kRootObject, 1},
    {FaceMember::Key, "key", kRootObject, 1},
    {FaceMember::Time, "time", kRootObject, 1},
    {FaceMember::Date, "date", kRootObject, 1},
    {FaceMember::Preview, "preview", kRootObject, 1},
    {FaceMember::Style, "style", kRootObject, 1},  // null before format 2
    {FaceMember::Parts, "parts", kRootObject, 1},
    {FaceMember::KeyColour, "colour", kKeyObject, 1},
    {FaceMember::KeyChosen, "chosen", kKeyObject, 1},
    {FaceMember::X, "x", kOffsetObject | kCropObject, 1},
    {FaceMember::Y, "y", kOffsetObject | kCropObject, 1},
    {FaceMember::Mode, "mode", kPreviewObject, 1},
    {FaceMember::Year, "year", kPreviewObject, 1},
    {FaceMember::Month, "month", kPreviewObject, 1},
    {FaceMember::Day, "day", kPreviewObject, 1},
    {FaceMember::Hour, "hour", kPreviewObject, 1},
    {FaceMember::Minute, "minute", kPreviewObject, 1},
    {FaceMember::Font, "font", kFaceStyleObject | kTextPartObject, 1},
    {FaceMember::FontFile, "fontFile", kFaceStyleObject, 4},  // the entry of the style's font file
    {FaceMember::TimeSize, "timeSize", kFaceStyleObject, 2},
    {FaceMember::DateSize, "dateSize", kFaceStyleObject, 2},
    {FaceMember::Fill, "fill", kFaceStyleObject | kStripStyleObject, 1},
    {FaceMember::Outline, "outline", kFaceStyleObject | kStripStyleObject, 1},
    {FaceMember::OutlineWidth, "outlineWidth", kFaceStyleObject | kStripStyleObject, 1},
    {FaceMember::Shadow, "shadow", kFaceStyleObject | kStripStyleObject, 2},
    {FaceMember::Matte, "matte", kFaceStyleObject | kStripStyleObject, 1},
    {FaceMember::Names, "names", kFaceStyleObject | kStripStyleObject, 1},
    {FaceMember::WeekdayGap, "weekdayGap", kFaceStyleObject, 2},
    {FaceMember::Dx, "dx", kShadowObject, 2},
    {FaceMember::Dy, "dy", kShadowObject, 2},
    {FaceMember::Colour, "colour", kShadowObject, 2},
    {FaceMember::SizePx, "sizePx", kStripStyleObject, 1},
    {FaceMember::KeyColourOfStrip, "key", kStripStyleObject, 1},
    {FaceMember::Eleventh, "eleventh", kStripStyleObject, 1},
    {FaceMember::LeadingGap, "leadingGap", kStripStyleObject, 2},
    {FaceMember::Turn, "turn", kFramingObject, 3},
    {FaceMember::Crop, "crop", kFramingObject, 3},
    {FaceMember::Width, "width", kCropObject, 3},
    {FaceMember::Height, "height", kCropObject, 3},
    {FaceMember::Source, "source", kEveryPartObject, 1},
    {FaceMember::Entry, "entry", kEveryPartObject, 1},
    {FaceMember::Name, "name", kPicturePartObject, 1},
    {FaceMember::Fit, "fit", kPicturePartObject, 1},
    {FaceMember::Framing, "framing", kPicturePartObject, 3},
    {FaceMember::Kind, "kind", kTextPartObject, 1},
    {FaceMember::TextStyle, "style", kTextPartObject, 1},
};

// The member's name in face.json.
constexpr const char* NameOf(FaceMember member) {
    for (const FaceMemberRow& row : kFaceMembers)
        if (row.member == member) return row.name;
    return "";
}

// Whether an object of that kind may hold a member of that name in that format.
constexpr bool MayHold(FaceObject object, std::string_view name, int32_t format) {
    for (const FaceMemberRow& row : kFaceMembers)
        if ((row.objects & object) != 0 && name == row.name && row.since <= format) return true;
    return false;
}

}  // namespace qv::project
