// Reading clock files back: every field of a written file, and refusal of damaged files at the
// offset of the first fault.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clock/ClockFile.h"
#include "platform/TextEncoding.h"
#include "tests/support/TestBmp.h"
#include "tests/support/TestDesign.h"

namespace qv {
namespace {

struct Written {
    Bytes file;
    std::vector<Bytes> pngs;  // by slot
    int64_t group[3] = {};
};

// A design like the handset's usual one, written with the real part encoding. Group records
// stand from offset 151, each 20 + its part records, a part record 24 + its PNG.
Written Write(const ClockDesign& d, const std::string& fileName) {
    Written w;
    w.file = BuildClockFile(d, fileName);
    for (const PartSlotInfo& s : kPartSlots) w.pngs.push_back(EncodePartAsPng(d, s.slot));
    w.group[0] = 151;
    w.group[1] = w.group[0] + 44 + int64_t(w.pngs[0].size());
    w.group[2] = w.group[1] + 68 + int64_t(w.pngs[1].size() + w.pngs[2].size());
    return w;
}

ClockDesign SampleDesign() {
    ClockDesign d;
    const int32_t sizes[6][2] = {{24, 32}, {230, 4}, {3, 4}, {23, 2}, {2, 2}, {17, 2}};
    for (int i = 0; i < 6; ++i)
        test::LoadSolid(test::Into(d, static_cast<PartSlot>(i)), sizes[i][0], sizes[i][1], 0x102030u * uint32_t(i + 1));
    d.TransparentColor = RGB(255, 0, 254);
    d.Time.x = 20;
    d.Time.y = 32;
    d.Date.x = 24;
    d.Date.y = 3;
    return d;
}

TEST(ClockFileReader, ReadsBackEveryField) {
    const ClockDesign d = SampleDesign();
    // "a", 20 double-byte characters and "-x": both the name field (16 bytes) and the title
    // (40 bytes) end on the first byte of a character.
    const std::string base = Utf8ToCp932("aとても長い名前の時計ファイルです夜空と星-x");
    ASSERT_EQ(base.size(), 43u);
    const Written w = Write(d, Cp932ToUtf8(base) + ".scl");
    const ClockFileInfo info = ReadClockFile(w.file);

    EXPECT_EQ(info.fileSize, int64_t(w.file.size()));
    EXPECT_EQ(info.name, base.substr(0, 16));
    EXPECT_EQ(info.title, base.substr(0, 40));
    EXPECT_EQ(info.width, 24);
    EXPECT_EQ(info.height, 32);
    EXPECT_EQ(info.scldLength, int32_t(w.file.size() - 128));
    EXPECT_EQ(info.red, 255);
    EXPECT_EQ(info.green, 0);
    EXPECT_EQ(info.blue, 254);
    ASSERT_EQ(info.groups.size(), 3u);
    const int32_t xy[3][2] = {{0, 0}, {20, 32}, {24, 3}};
    size_t slot = 0;
    for (size_t g = 0; g < 3; ++g) {
        const GroupRecordInfo& group = info.groups[g];
        EXPECT_EQ(group.offset, w.group[g]);
        EXPECT_EQ(group.number, int32_t(g + 1));
        EXPECT_EQ(group.x, xy[g][0]);
        EXPECT_EQ(group.y, xy[g][1]);
        int64_t at = group.offset + 20;
        for (const PartRecordInfo& p : group.parts) {
            SCOPED_TRACE("slot " + std::to_string(slot));
            const PartSlotInfo& s = kPartSlots[slot];
            const Bytes& png = w.pngs[slot];
            const TNkDIB& picture = d.Picture(s.slot);
            EXPECT_EQ(GroupNumber(s.group), int32_t(g + 1));
            EXPECT_EQ(p.offset, at);
            EXPECT_EQ(p.length, int32_t(24 + png.size()));
            EXPECT_EQ(p.kind, s.kindCode);
            EXPECT_EQ(p.glyphCount, s.glyphCount);
            EXPECT_EQ(p.glyphWidth, picture.GetWidth() / s.glyphCount);
            EXPECT_EQ(p.height, picture.GetHeight());
            EXPECT_EQ(p.pngSize, int32_t(png.size()));
            EXPECT_EQ(p.png.width, uint32_t(picture.GetWidth()));
            EXPECT_EQ(p.png.height, uint32_t(picture.GetHeight()));
            EXPECT_EQ(p.png.bitDepth, png[24]);
            EXPECT_EQ(p.png.colorType, png[25]);
            at += p.length;
            ++slot;
        }
        EXPECT_EQ(at, group.offset + group.length);
    }
    EXPECT_EQ(slot, 6u);
    EXPECT_EQ(info.groups[2].offset + info.groups[2].length, info.fileSize);
}

// Every byte of the file is checked: flipping any one of them is refused, except the colour
// bytes and the low three bytes of the time and date offsets, which may hold any value.
TEST(ClockFileReader, EveryByteFlipIsRefusedOrHarmless) {
    const ClockDesign d = SampleDesign();
    const Written w = Write(d, "night.scl");
    auto harmless = [&](int64_t i) {
        if (i >= 144 && i <= 146) return true;
        for (const int64_t g : {w.group[1], w.group[2]})
            if ((i >= g + 9 && i <= g + 11) || (i >= g + 13 && i <= g + 15)) return true;
        return false;
    };
    for (int64_t i = 0; i < int64_t(w.file.size()); ++i) {
        Bytes b = w.file;
        b[size_t(i)] ^= 0xFF;
        try {
            ReadClockFile(b);
            EXPECT_TRUE(harmless(i)) << "flip at " << i << " was not refused";
        } catch (const EClockFileError& e) {
            EXPECT_FALSE(harmless(i)) << "flip at " << i << ": " << e.Message();
            EXPECT_EQ(e.Message().rfind("offset " + std::to_string(e.Offset()) + ": ", 0), 0u);
            EXPECT_GE(e.Offset(), 0);
            EXPECT_LT(e.Offset(), int64_t(w.file.size()));
        }
    }
}

// A file cut inside the clock data whose SCLD length was made to fit: the group record that
// the cut falls into (or whose length field it cuts) is named.
TEST(ClockFileReader, CutClockDataNamesTheGroupRecordThatRunsPast) {
    const Written w = Write(SampleDesign(), "night.scl");
    for (int64_t length = 151; length < int64_t(w.file.size()); ++length) {
        Bytes b(w.file.begin(), w.file.begin() + length);
        const Bytes scld = PackBE32(int32_t(length - 128));
        std::copy(scld.begin(), scld.end(), b.begin() + 128);
        int64_t expected = w.group[0];
        for (const int64_t g : w.group)
            if (g <= length) expected = g;
        try {
            ReadClockFile(b);
            ADD_FAILURE() << "length " << length << " was read";
        } catch (const EClockFileError& e) {
            EXPECT_EQ(e.Offset(), expected) << "length " << length << ": " << e.Message();
        }
    }
}

// Several random changes at once never make the reader read outside the file or fail in any
// other way than EClockFileError.
TEST(ClockFileReader, RandomDamageIsRefusedCleanly) {
    const Written w = Write(SampleDesign(), "night.scl");
    uint32_t state = 12345;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    for (int round = 0; round < 3000; ++round) {
        Bytes b = w.file;
        const uint32_t changes = 1 + next() % 4;
        for (uint32_t k = 0; k < changes; ++k) {
            // Mostly the record heads, where lengths and sizes live.
            const size_t at = next() % 2 ? next() % 260 : next() % b.size();
            b[at] = uint8_t(next() % 3 == 0 ? 0xFF : next());
        }
        if (next() % 4 == 0) b.resize(next() % b.size());
        try {
            ReadClockFile(b);
        } catch (const EClockFileError& e) {
            EXPECT_LE(e.Offset(), int64_t(b.size()));
        }
    }
}

}  // namespace
}  // namespace qv
