// The layout of the clock file (.scl), in one place for the writer, the reader and the
// command-line tool's "inspect". All numbers in the file are 32-bit big-endian.
//
//   0    magic "SANYO-DLDATA"
//   12   block DLDH (length 20): tag, 00 02 and ten zero bytes
//   32   name field: 16 bytes of the base name, zero-filled
//   48   block TITL (length 48): tag, 40 bytes of the base name, zero-filled
//   96   block SCLH (length 32): tag, "SANYO-SCL002", 02 00 00 00, background width, height
//   128  block SCLD (length to the end of the file): tag, "CLCK", 2, the transparent colour's
//        R, G, B bytes, 1, then the three group records
//   151  group records 1 (background), 2 (time), 3 (date): length, number, x, y, 0, then the
//        part records of the group's slots in slot order: length, kind code, glyph count,
//        glyph width, height, PNG size, the PNG stream
//
// A part's kind code, glyph count and group come from the part slot table (kPartSlots).
#pragma once

#include <cstdint>

#include "clock/ClockDesign.h"

namespace qv::clockfile {

// The fixed bytes of the file (the text constants are not zero-terminated in the file).
inline constexpr char kMagic[] = "SANYO-DLDATA";
inline constexpr int64_t kMagicSize = 12;
inline constexpr char kSclVersion[] = "SANYO-SCL002";
inline constexpr int64_t kSclVersionSize = 12;
inline constexpr uint8_t kDldhFixed[12] = {0x00, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
inline constexpr uint8_t kSclhFixed[4] = {0x02, 0x00, 0x00, 0x00};

// A top-level block: its length field stands at `offset`, its four-letter tag after it.
struct Block {
    const char* tag;
    int64_t offset;
    int32_t length;  // 0: the SCLD block, whose length runs to the end of the file
};
inline constexpr Block kDldh{"DLDH", 12, 20};
inline constexpr Block kTitl{"TITL", 48, 48};
inline constexpr Block kSclh{"SCLH", 96, 32};
inline constexpr Block kScld{"SCLD", 128, 0};
inline constexpr Block kBlocks[] = {kDldh, kTitl, kSclh, kScld};

inline constexpr int64_t kBlockHeadSize = 8;  // length and tag
inline constexpr int64_t kNameOffset = 32;
inline constexpr int64_t kNameSize = 16;
inline constexpr int64_t kTitleOffset = kTitl.offset + kBlockHeadSize;
inline constexpr int64_t kTitleSize = 40;
inline constexpr int64_t kSclVersionOffset = kSclh.offset + kBlockHeadSize;
inline constexpr int64_t kSclhFixedOffset = kSclVersionOffset + kSclVersionSize;
inline constexpr int64_t kSclhWidthOffset = kSclhFixedOffset + 4;
inline constexpr int64_t kSclhHeightOffset = kSclhWidthOffset + 4;

// The clock data at the head of the SCLD block.
inline constexpr char kClockTag[] = "CLCK";
inline constexpr int64_t kClockTagOffset = kScld.offset + kBlockHeadSize;
inline constexpr int64_t kClockField1Offset = kClockTagOffset + 4;
inline constexpr int32_t kClockField1 = 2;
inline constexpr int64_t kTransparentOffset = kClockField1Offset + 4;  // R, G, B
inline constexpr int64_t kClockField2Offset = kTransparentOffset + 3;
inline constexpr int32_t kClockField2 = 1;
inline constexpr int64_t kFirstGroupOffset = kClockField2Offset + 4;

inline constexpr int64_t kGroupHeadSize = 20;  // length, number, x, y, 0
inline constexpr int64_t kPartHeadSize = 24;   // length, kind, glyphs, glyph width, height, PNG size

// The groups, numbered from 1 in the order they stand in the file (GroupNumber).
inline constexpr int32_t kGroupCount = 3;

inline constexpr const char* GroupName(int32_t group) {
    switch (group) {
        case GroupNumber(Group::Background): return "background";
        case GroupNumber(Group::Time): return "time";
        default: return "date";
    }
}

// The slot of the group's index-th part record; nullptr past the group's last part.
inline const PartSlotInfo* SlotOfPart(int32_t group, size_t index) {
    size_t seen = 0;
    for (const PartSlotInfo& s : kPartSlots) {
        if (GroupNumber(s.group) != group) continue;
        if (seen++ == index) return &s;
    }
    return nullptr;
}

static_assert(kDldh.offset == kMagicSize);
static_assert(kDldh.length == kBlockHeadSize + sizeof kDldhFixed);
static_assert(kNameOffset == kDldh.offset + kDldh.length);
static_assert(kTitl.offset == kNameOffset + kNameSize);
static_assert(kTitl.length == kBlockHeadSize + kTitleSize);
static_assert(kSclh.offset == kTitl.offset + kTitl.length);
static_assert(kSclh.length == kBlockHeadSize + kSclVersionSize + sizeof kSclhFixed + 8);
static_assert(kScld.offset == kSclh.offset + kSclh.length);
static_assert(sizeof kMagic == kMagicSize + 1 && sizeof kSclVersion == kSclVersionSize + 1);

}  // namespace qv::clockfile
