/*
 * Turns what has been read from a clock file or a project into a report, as lines of text or as
 * one JSON object. The clock file printers walk the fixed block table and then the groups and
 * parts found in the file, while the project printers walk the part slots and then the settings of
 * the whole face. The clock file's JSON is written piece by piece straight to the stream; the
 * project's is built as a tree and written at the end. The printers share small helpers for
 * colours, quoting and names, keep no state between calls and leave opening the file to the
 * caller.
 */
#include "cli/Inspect.h"

#include <cstdio>
#include <sstream>

#include "clock/ClockFileLayout.h"
#include "import/Fit.h"
#include "platform/Colour.h"
#include "platform/Json.h"
#include "platform/TextEncoding.h"

namespace qv {

namespace {

using namespace clockfile;

// A length of 0 in the block table means that the length differs from file to file; the value read
// from this file stands in for it. With scldLength 5000, such a block is reported as 5000 long.
int64_t BlockLength(const Block& b, const ClockFileInfo& info) {
    return b.length != 0 ? b.length : info.scldLength;
}

// A position that belongs to no known slot is shown as "?", so the report goes on instead of
// following a null pointer.
const char* SlotName(int32_t group, size_t index) {
    const PartSlotInfo* slot = SlotOfPart(group, index);
    return slot != nullptr ? slot->name : "?";
}

// The file's three separate channels go through ColourText, as a project's colours do.
std::string ColourHex(const ClockFileInfo& info) {
    return ColourText(info.red, info.green, info.blue);
}

// ---- projects ----

int64_t ByteCount(const std::shared_ptr<const std::vector<uint8_t>>& bytes) {
    // A source without bytes counts as 0, so callers need no null test.
    return bytes ? static_cast<int64_t>(bytes->size()) : 0;
}

// "2027-12-31 23:59"
std::string PreviewAt(const project::PreviewChoice& p) {
    char text[40];
    // The usual result takes 16 characters and the terminator. Out-of-range numbers can widen the
    // fields, and snprintf then cuts the text at the buffer's size. The casts give the variadic
    // call the int that %d expects.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", static_cast<int>(p.year), static_cast<int>(p.month),
                  static_cast<int>(p.day), static_cast<int>(p.hour), static_cast<int>(p.minute));
    return text;
}

// Joins with a bare comma and escapes nothing: SUN and MON give SUN,MON. The callers quote the
// finished list as one string.
std::string NamesList(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& n : names) list += (list.empty() ? "" : ",") + n;
    return list;
}

// The face style on one line.
std::string FaceStyleText(const FaceStyle& style) {
    std::ostringstream t;
    t << "font " << JsonString(style.font) << ", time " << style.timeSize << " px, date " << style.dateSize
      << " px, colour " << ColourText(style.fill) << ", outline ";
    // A width of 0 means no outline, and its colour is then not mentioned.
    if (style.outlineWidth > 0)
        t << ColourText(style.outline) << " " << style.outlineWidth << " px";
    else
        t << "none";
    t << ", shadow ";
    if (style.shadow)
        t << style.shadow->dx << "," << style.shadow->dy << " " << ColourText(style.shadow->colour);
    else
        t << "none";
    // The matte decides the wording: when set, it is the colour the edges are blended toward; when
    // absent, the edges are crisp.
    t << ", edges " << (style.matte ? "smoothed toward " + ColourText(*style.matte) : std::string("crisp")) << ", names "
      << JsonString(NamesList(style.names)) << ", weekday gap " << style.weekdayGap << " px";
    return t.str();
}

// How the part was made, on the part's line.
std::string SourceText(const DesignPart& part) {
    const PartSource& s = part.source;
    std::ostringstream t;
    switch (s.kind) {
        // Without a source, the loaded flag tells a part that has a picture of unrecorded origin
        // from a slot that was never filled.
        case PartSource::Kind::None: t << (part.loaded ? "no source kept" : "not loaded"); break;
        case PartSource::Kind::Picture:
            t << "picture " << JsonString(s.name) << ", " << ByteCount(s.bytes) << " bytes, fit " << import::FitModeName(s.fit);
            // Turn and crop are mentioned only when they are set, so a plain fit ends at its name.
            if (s.framing.turn != 0) t << ", turned " << s.framing.turn << " degrees";
            if (s.framing.crop) t << ", crop " << import::CropText(*s.framing.crop);
            break;
        case PartSource::Kind::ClockFile: t << "part of a clock file, PNG " << ByteCount(s.bytes) << " bytes"; break;
        case PartSource::Kind::Style: t << "made from the face style"; break;
        case PartSource::Kind::Text: {
            // The kind can be Text while the details are absent, so they are tested before
            // anything is read through them.
            if (!s.text) {
                t << "text";
                break;
            }
            const StripStyle& style = s.text->style;
            t << "text: font " << JsonString(s.text->font) << ", strip " << StripKindName(s.text->kind) << ", size "
              << style.sizePx << " px, colour " << ColourText(style.fill) << ", outline ";
            if (style.outlineWidth > 0)
                t << ColourText(style.outline) << " " << style.outlineWidth << " px";
            else
                t << "none";
            // An empty list of names is reported as "default", not as an empty quoted string.
            t << ", key " << ColourText(style.key) << ", edges "
              << (style.matte ? "smoothed toward " + ColourText(*style.matte) : std::string("crisp")) << ", names "
              << (style.names.empty() ? std::string("default") : JsonString(NamesList(style.names))) << ", eleventh "
              << JsonString(style.eleventh);
            // Unlike in FaceStyleText, a missing shadow is passed over in silence here, and so is
            // a gap of 0.
            if (style.shadow)
                t << ", shadow " << style.shadow->dx << "," << style.shadow->dy << " " << ColourText(style.shadow->colour);
            if (style.leadingGap != 0) t << ", gap " << style.leadingGap << " px";
            break;
        }
    }
    return t.str();
}

// The part: its picture, and its source as members named as the project's face.json names them.
json::Value PartJson(const PartSlotInfo& slot, const DesignPart& part) {
    // The members up to "source" are set for any part; those after it depend on the kind, so a
    // reader of the JSON must look at "source" first.
    json::Value v = json::Value::MakeObject();
    v.Set("slot", slot.name);
    v.Set("width", part.picture->GetWidth());
    v.Set("height", part.picture->GetHeight());
    v.Set("bitDepth", static_cast<int32_t>(part.picture->Header().biBitCount));
    v.Set("loaded", part.loaded);
    const PartSource& s = part.source;
    v.Set("source", project::SourceKindName(s.kind));
    switch (s.kind) {
        case PartSource::Kind::None:
        case PartSource::Kind::Style: break;
        case PartSource::Kind::Picture:
            v.Set("name", json::ValidUtf8(s.name));
            v.Set("size", ByteCount(s.bytes));
            v.Set("fit", import::FitModeName(s.fit));
            // Plain framing is left out, so a missing "framing" means neither turned nor cropped.
            if (!s.framing.IsPlain()) v.Set("framing", project::FramingJson(s.framing));
            break;
        case PartSource::Kind::ClockFile: v.Set("size", ByteCount(s.bytes)); break;
        case PartSource::Kind::Text:
            // Without the details, "source" stands alone: font, kind and style are all absent.
            if (!s.text) break;
            v.Set("font", json::ValidUtf8(s.text->font));
            v.Set("kind", StripKindName(s.text->kind));
            v.Set("style", project::StyleJson(s.text->style));
            break;
    }
    return v;
}

}  // namespace

// The result includes the surrounding quotes, so callers add none. The text reports use it too,
// which keeps quotes and control characters in a name from breaking a line.
std::string JsonString(const std::string& text) { return json::Quote(text); }

void PrintClockFileText(const ClockFileInfo& info, std::ostream& out) {
    out << "file size: " << info.fileSize << " bytes\n";
    out << "magic: \"" << kMagic << "\" at 0\n";
    // Blocks are listed in table order, whatever the file's content, and the fields read from a
    // block follow directly under its line.
    for (const Block& b : kBlocks) {
        out << "block " << b.tag << " at " << b.offset << ", length " << BlockLength(b, info) << "\n";
        // Blocks are told apart by their offset. The name and title are held in code page 932 and
        // are converted to UTF-8 before quoting.
        if (b.offset == kDldh.offset)
            out << "name field at " << kNameOffset << ": " << JsonString(Cp932ToUtf8(info.name)) << "\n";
        else if (b.offset == kTitl.offset)
            out << "title at " << kTitleOffset << ": " << JsonString(Cp932ToUtf8(info.title)) << "\n";
        else if (b.offset == kSclh.offset)
            out << "background size: " << info.width << " x " << info.height << "\n";
    }
    out << "transparent colour: " << ColourHex(info) << "\n";
    for (const GroupRecordInfo& g : info.groups) {
        out << "group " << g.number << " (" << GroupName(g.number) << ") at " << g.offset
            << ", length " << g.length << ", x " << g.x << ", y " << g.y << "\n";
        // The index matters: a part's slot name comes from its group number and its position in
        // the group, not from its record.
        for (size_t i = 0; i < g.parts.size(); ++i) {
            const PartRecordInfo& p = g.parts[i];
            // The casts make the stream print the PNG fields as numbers; a value of a character
            // type would come out as a character.
            out << "  part " << SlotName(g.number, i) << " at " << p.offset << ", length "
                << p.length << ", kind " << p.kind << ", glyphs " << p.glyphCount
                << ", glyph width " << p.glyphWidth << ", height " << p.height << ", PNG "
                << p.pngSize << " bytes: " << p.png.width << " x " << p.png.height
                << ", colour type " << static_cast<int>(p.png.colorType) << ", bit depth "
                << static_cast<int>(p.png.bitDepth) << "\n";
        }
    }
}

void PrintClockFileJson(const ClockFileInfo& info, std::ostream& out) {
    // Tags, the magic and the group and slot names are written between quotes as they are, so they
    // must contain nothing that JSON escapes. Text read from the file goes through JsonString
    // instead.
    out << "{\"size\":" << info.fileSize << ",\"magic\":\"" << kMagic << "\",\"blocks\":[";
    // The loop has no index, so this flag keeps the comma away from the first entry; the loops
    // below test their index for that.
    bool firstBlock = true;
    for (const Block& b : kBlocks) {
        out << (firstBlock ? "" : ",") << "{\"tag\":\"" << b.tag << "\",\"offset\":" << b.offset
            << ",\"length\":" << BlockLength(b, info) << "}";
        firstBlock = false;
    }
    out << "],\"name\":" << JsonString(Cp932ToUtf8(info.name))
        << ",\"title\":" << JsonString(Cp932ToUtf8(info.title)) << ",\"width\":" << info.width
        << ",\"height\":" << info.height << ",\"transparent\":\"" << ColourHex(info)
        << "\",\"groups\":[";
    for (size_t gi = 0; gi < info.groups.size(); ++gi) {
        const GroupRecordInfo& g = info.groups[gi];
        out << (gi ? "," : "") << "{\"number\":" << g.number << ",\"name\":\""
            << GroupName(g.number) << "\",\"offset\":" << g.offset << ",\"length\":" << g.length
            << ",\"x\":" << g.x << ",\"y\":" << g.y << ",\"parts\":[";
        for (size_t i = 0; i < g.parts.size(); ++i) {
            const PartRecordInfo& p = g.parts[i];
            out << (i ? "," : "") << "{\"slot\":\"" << SlotName(g.number, i)
                << "\",\"offset\":" << p.offset << ",\"length\":" << p.length
                << ",\"kind\":" << p.kind << ",\"glyphCount\":" << p.glyphCount
                << ",\"glyphWidth\":" << p.glyphWidth << ",\"height\":" << p.height
                << ",\"pngSize\":" << p.pngSize << ",\"png\":{\"width\":" << p.png.width
                << ",\"height\":" << p.png.height << ",\"colorType\":"
                << static_cast<int>(p.png.colorType) << ",\"bitDepth\":"
                << static_cast<int>(p.png.bitDepth) << "}}";
        }
        out << "]}";
    }
    out << "]}\n";
}

// The size is passed in separately and is printed as given.
void PrintProjectText(const project::Project& project, int64_t fileSize, std::ostream& out) {
    const ClockDesign& d = project.design;
    out << "file size: " << fileSize << " bytes\n";
    out << "type: " << project::kMimeType << "\n";
    for (const PartSlotInfo& slot : kPartSlots) {
        // The picture is read even when the part is not loaded, so this relies on each slot of the
        // design holding one.
        const DesignPart& part = d.Part(slot.slot);
        const int bits = part.picture->Header().biBitCount;
        out << "part " << slot.name << ": " << part.picture->GetWidth() << " x " << part.picture->GetHeight() << ", "
            << bits << (bits == 1 ? " bit" : " bits") << "; " << SourceText(part) << "\n";
    }
    out << "transparent colour: " << ColourText(d.TransparentColor) << (d.TransparentChosen ? ", chosen" : ", not chosen")
        << "\n";
    out << "time: " << d.Time.x << "," << d.Time.y << "\n";
    out << "date: " << d.Date.x << "," << d.Date.y << "\n";
    // The date and time are added only in the mode At, the one in which they are part of the
    // choice.
    out << "preview: " << project::PreviewModeName(project.preview.mode)
        << (project.preview.mode == project::PreviewChoice::Mode::At ? " " + PreviewAt(project.preview) : std::string())
        << "\n";
    out << "style: " << (d.Style ? FaceStyleText(*d.Style) : std::string("none")) << "\n";
}

void PrintProjectJson(const project::Project& project, int64_t fileSize, std::ostream& out) {
    const ClockDesign& d = project.design;
    json::Value root = json::Value::MakeObject();
    root.Set("size", fileSize);
    root.Set("type", project::kMimeType);
    json::Value parts = json::Value::MakeArray();
    // Parts are appended in slot order, the same order as in the text report.
    for (const PartSlotInfo& slot : kPartSlots) parts.Append(PartJson(slot, d.Part(slot.slot)));
    root.Set("parts", std::move(parts));
    // Adds the members of the whole face to the same root, beside "size", "type" and "parts", so
    // the object must be complete before it is written below.
    project::SetFaceMembers(project, root);
    out << json::Write(root) << "\n";
}

}  // namespace qv
