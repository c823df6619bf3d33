#include "clock/ClockFileDesign.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <utility>

#include "clock/ClockFileLayout.h"
#include "clock/PartLoader.h"
#include "import/Picture.h"
#include "platform/Budgets.h"
#include "platform/Streams.h"

namespace qv {

namespace {

using namespace clockfile;

// PNG signature and the IHDR chunk's length and type stand before its width.
constexpr int64_t kPngWidthOffset = 16;

// One part record's PNG stream into the design's part picture.
void LoadPartRecord(ClockDesign& design, const Bytes& file, const PartSlotInfo& slot,
                    const PartRecordInfo& record) {
    const int64_t pngAt = record.offset + kPartHeadSize;
    const std::string label = std::string(slot.name) + " part's PNG";
    // The size the header declares is checked before the decoder allocates anything for it:
    // a part is a picture used as it is.
    const int64_t pixels = static_cast<int64_t>(record.png.width) * record.png.height;
    if (pixels > budget::kMaxPartPixels)
        throw EClockFileError(pngAt + kPngWidthOffset,
                              label + " of " + std::to_string(record.png.width) + " x " +
                                  std::to_string(record.png.height) + " pixels is larger than the " +
                                  std::to_string(budget::kMaxPartPixels) + " pixels a part may have");
    PartSource source;
    source.kind = PartSource::Kind::ClockFile;
    // Both ends lie within the file (the record was read from it), so they fit in an iterator's
    // difference on every target.
    const auto first = file.begin() + static_cast<std::ptrdiff_t>(pngAt);
    source.bytes = std::make_shared<const std::vector<uint8_t>>(first, first + static_cast<std::ptrdiff_t>(record.pngSize));
    const std::vector<uint8_t>& png = *source.bytes;
    try {
        LoadPartSource(design, slot.slot, png, std::move(source), std::string());
    } catch (const import::EPictureError& e) {
        Failure f(FailureKind::ClockFileDamaged);
        f.offset = pngAt;
        f.detail = label;
        f.cause = std::make_shared<const Failure>(e.Data());
        throw EClockFileError(f, label + ": " + e.Message());
    }
}

}  // namespace

ClockDesign ReadClockDesign(const std::vector<uint8_t>& file) {
    const ClockFileInfo info = ReadClockFile(file);
    ClockDesign design;
    // The file's colour is the key: a part with alpha flattens to it, and it stays as it is.
    design.TransparentColor = RGB(info.red, info.green, info.blue);
    design.TransparentChosen = true;
    for (const GroupRecordInfo& group : info.groups) {
        for (size_t i = 0; i < group.parts.size(); ++i) {
            const PartSlotInfo* slot = SlotOfPart(group.number, i);
            Assert(slot != nullptr, "clock file part record without a slot");
            LoadPartRecord(design, file, *slot, group.parts[i]);
        }
    }
    // Pixels in the key colour are the file's own: none of them follows a later colour change.
    for (const PartSlotInfo& slot : kPartSlots) {
        DesignPart part = design.Part(slot.slot);
        part.keyMask.reset();
        design.SetPart(slot.slot, std::move(part));
    }
    for (const Group group : {Group::Time, Group::Date}) {
        const GroupRecordInfo& record = info.groups[static_cast<size_t>(GroupNumber(group) - 1)];
        design.Offset(group) = {record.x, record.y};
    }
    return design;
}

ClockDesign OpenClockFile(const std::string& fileName) {
    ClockDesign design = ReadNamedFile(fileName, [](const Bytes& file) { return ReadClockDesign(file); });
    for (const PartSlotInfo& slot : kPartSlots) {
        DesignPart part = design.Part(slot.slot);
        part.file = fileName;
        design.SetPart(slot.slot, std::move(part));
    }
    return design;
}

ClockFileInfo InspectClockFile(const std::string& fileName) {
    return ReadNamedFile(fileName, [](const Bytes& file) { return ReadClockFile(file); });
}

}  // namespace qv
