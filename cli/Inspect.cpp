#include "cli/Inspect.h"

#include "clock/ClockFileLayout.h"
#include "platform/Colour.h"
#include "platform/Json.h"
#include "platform/TextEncoding.h"

namespace qv {

namespace {

using namespace clockfile;

int64_t BlockLength(const Block& b, const ClockFileInfo& info) {
    return b.length != 0 ? b.length : info.scldLength;
}

const char* SlotName(int32_t group, size_t index) {
    const PartSlotInfo* slot = SlotOfPart(group, index);
    return slot != nullptr ? slot->name : "?";
}

std::string ColourHex(const ClockFileInfo& info) {
    return ColourText(info.red, info.green, info.blue);
}

}  // namespace

std::string JsonString(const std::string& text) { return json::Quote(text); }

void PrintClockFileText(const ClockFileInfo& info, std::ostream& out) {
    out << "file size: " << info.fileSize << " bytes\n";
    out << "magic: \"" << kMagic << "\" at 0\n";
    for (const Block& b : kBlocks) {
        out << "block " << b.tag << " at " << b.offset << ", length " << BlockLength(b, info) << "\n";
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
        for (size_t i = 0; i < g.parts.size(); ++i) {
            const PartRecordInfo& p = g.parts[i];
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
    out << "{\"size\":" << info.fileSize << ",\"magic\":\"" << kMagic << "\",\"blocks\":[";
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

}  // namespace qv
