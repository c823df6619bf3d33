/*
 * Checks the bytes of a built clock file and what writing one does to the disk. The tests in
 * memory call BuildClockFile either with an encoder of fixed-size streams, so that every offset is
 * known beforehand, or with the PNG encoder, whose streams are decoded again. Lengths in the file
 * are big-endian and lead from group to group and from part to part. The tests on disk write into
 * a scratch folder and then compare both the target and the folder's entries, since a failed write
 * must leave the two as they were.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
// The file-size limit that stands in for a full disk, on the systems that have it.
#if __has_include(<sys/resource.h>)
#include <sys/resource.h>
#define QV_HAVE_RLIMIT 1
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "clock/ClockFile.h"
#include "tests/support/ByteOrder.h"
#include "tests/support/PngDecode.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestBmp.h"
#include "tests/support/TestDesign.h"

namespace qv {
namespace {

// Blanks may stand between bytes: "14 0A" gives 0x14 and 0x0A, the index moving by one for a blank
// and by two for a pair. A single digit left at the end is dropped by the loop's bound.
Bytes Hex(const std::string& hex) {
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size();) {
        if (hex[i] == ' ') { ++i; continue; }
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

// An encoder that yields streams of fixed sizes, filled with the slot number + 1.
PartEncoder FixedSizeEncoder(std::vector<size_t> sizes) {
    // Captured by copy, because the parameter is gone by the time the encoder is called.
    return [sizes](const ClockDesign&, PartSlot slot) {
        return Bytes(sizes[static_cast<size_t>(slot)], static_cast<uint8_t>(slot + 1));
    };
}

TEST(ClockFile, WorkedExampleIsByteExact) {
    ClockDesign d;
    // Width and height in slot order. The file holds the width of one cell, not of the strip: 220
    // / 11 = 20 and 110 / 11 = 10 for the digits, 200 / 8 = 25 (0x19) for the weekday.
    const int32_t sizes[6][2] = {{240, 320}, {220, 40}, {12, 40}, {110, 20}, {10, 20}, {200, 20}};
    for (int i = 0; i < 6; ++i) test::LoadSolid(test::Into(d, static_cast<PartSlot>(i)), sizes[i][0], sizes[i][1], 0);
    d.TransparentColor = RGB(255, 0, 255);
    // These come back in the group headers: 20 and 100 as 0x14 and 0x64 in the row at 399, 30 and
    // 160 as 0x1E and 0xA0 in the row at 617.
    d.Time.x = 20; d.Time.y = 100; d.Date.x = 30; d.Date.y = 160;
    const Bytes file = BuildClockFile(d, "C:\\clocks\\night.scl", FixedSizeEncoder({200, 90, 60, 80, 50, 100}));

    // A row is its hex bytes followed by fillCount copies of fill. Rows with empty hex are the
    // encoder's streams, filled with slot + 1.
    struct Row { size_t offset; std::string hex; size_t fillCount = 0; uint8_t fill = 0; };
    const std::vector<Row> rows = {
        {0, "53414E594F2D444C44415441"}, {12, "00000014"}, {16, "444C4448"},
        {20, "000200000000000000000000"}, {32, "6E69676874 0000000000000000000000"},
        {48, "00000030"}, {52, "5449544C"}, {56, "6E69676874" + std::string(70, '0')},
        {96, "00000020"}, {100, "53434C48"}, {104, "53414E594F2D53434C303032"},
        {116, "02000000"}, {120, "000000F0"}, {124, "00000140"}, {128, "00000327"},
        {132, "53434C44434C434B"}, {140, "00000002"}, {144, "FF00FF"}, {147, "00000001"},
        {151, "000000F4"}, {155, "00000001 00000000 00000000 00000000"}, {171, "000000E0"},
        {175, "0000000B 00000001 000000F0 00000140"}, {191, "000000C8"}, {195, "", 200, 1},
        {395, "000000DA"}, {399, "00000002 00000014 00000064 00000000"}, {415, "00000072"},
        {419, "00000015 0000000B 00000014 00000028"}, {435, "0000005A"}, {439, "", 90, 2},
        {529, "00000054"}, {533, "00000016 00000001 0000000C 00000028"}, {549, "0000003C"},
        {553, "", 60, 3}, {613, "00000142"}, {617, "00000003 0000001E 000000A0 00000000"},
        {633, "00000068"}, {637, "0000001F 0000000B 0000000A 00000014"}, {653, "00000050"},
        {657, "", 80, 4}, {737, "0000004A"}, {741, "00000020 00000001 0000000A 00000014"},
        {757, "00000032"}, {761, "", 50, 5}, {811, "0000007C"},
        {815, "00000022 00000008 00000019 00000014"}, {831, "00000064"}, {835, "", 100, 6},
    };
    Bytes expected;
    for (const Row& r : rows) {
        // Ties each row to the end of the one before, so a slip in the table stops the test here
        // and is not taken for a difference in the file.
        ASSERT_EQ(expected.size(), r.offset);
        const Bytes b = Hex(r.hex);
        expected.insert(expected.end(), b.begin(), b.end());
        expected.insert(expected.end(), r.fillCount, r.fill);
    }
    // 355 bytes of headers and 580 of streams (200 + 90 + 60 + 80 + 50 + 100).
    ASSERT_EQ(expected.size(), 935u);
    EXPECT_EQ(file, expected);
}

TEST(ClockFile, BaseNames) {
    struct Case { std::string fileName; std::string expected; };
    // The name starts after the last slash, backslash or drive colon and ends before the last dot,
    // so a dot in a folder name does not count. The result is in code page 932, where each
    // character without a form there becomes one question mark, however many UTF-8 bytes it had.
    const std::vector<Case> cases = {
        {"C:\\clocks\\night.scl", "night"},
        {"clocks/sub.d/night.scl", "night"},
        {"a.b.scl", "a.b"},
        {".scl", ""},
        {"noext", "noext"},
        {"dir.x/noext", "noext"},
        {"表示.scl", "\x95\x5C\x8E\xA6"},     // 0x5C is the second byte of the first character
        {"d:表示", "\x95\x5C\x8E\xA6"},
        {"caf\xC3\xA9.scl", "caf?"},            // e with acute accent has no code page 932 form
        {"\xF0\x9F\x98\x80.scl", "?"},        // an emoji has no code page 932 form
    };
    for (const Case& c : cases) EXPECT_EQ(ClockBaseName(c.fileName), c.expected) << c.fileName;
}

// Built from iterators, so the zero bytes of the padding stay in the string and are compared too.
std::string NameField(const Bytes& f) { return std::string(f.begin() + 32, f.begin() + 48); }
std::string TitleField(const Bytes& f) { return std::string(f.begin() + 56, f.begin() + 96); }

TEST(ClockFile, NameFieldAndTitleAreCutInBytes) {
    ClockDesign d;
    const auto enc = FixedSizeEncoder({1, 1, 1, 1, 1, 1});
    const std::string fifty(50, 'n');
    // Fifty letters overfill both fields: 16 and 40 of them are kept, with no room left for a
    // closing zero.
    Bytes f = BuildClockFile(d, fifty + ".scl", enc);
    EXPECT_EQ(NameField(f), std::string(16, 'n'));
    EXPECT_EQ(TitleField(f), std::string(40, 'n'));

    f = BuildClockFile(d, ".scl", enc);
    EXPECT_EQ(NameField(f), std::string(16, '\0'));
    EXPECT_EQ(TitleField(f), std::string(40, '\0'));

    // The 16th byte is the first byte of 表 (95 5C): the name field ends with it alone.
    f = BuildClockFile(d, std::string(15, 'a') + "表x.scl", enc);
    EXPECT_EQ(NameField(f), std::string(15, 'a') + "\x95");
    // The title has room for the whole character: 15 letters, its two bytes and the x make the 18
    // bytes compared.
    EXPECT_EQ(TitleField(f).substr(0, 18), std::string(15, 'a') + "\x95\x5C" "x");
}

TEST(ClockFile, NothingLoaded) {
    ClockDesign d;
    std::vector<Bytes> pngs;
    for (int s = 0; s < 6; ++s) pngs.push_back(EncodePartAsPng(d, PartSlot(s)));
    size_t total = 0;
    for (const Bytes& p : pngs) total += p.size();
    const Bytes f = BuildClockFile(d, "fresh.scl");
    // The fixed part is 151 bytes up to the first group, 3 group headers of 20 and 6 part headers
    // of 24: 151 + 60 + 144 = 355.
    ASSERT_EQ(f.size(), 355 + total);
    EXPECT_EQ(test::BE32(f, 120), 1u);
    EXPECT_EQ(test::BE32(f, 124), 1u);
    EXPECT_EQ(Bytes(f.begin() + 144, f.begin() + 147), Hex("FFFFFF"));
    // Walk the part records: glyph width 1 for single glyphs, 0 for strips; height 1.
    size_t at = 151;
    int slot = 0;
    for (int group = 1; group <= 3; ++group) {
        // A group's length counts its own 20-byte header and all its parts, so it leads straight
        // to the next group.
        const size_t groupEnd = at + test::BE32(f, at);
        EXPECT_EQ(test::BE32(f, at + 4), uint32_t(group));
        at += 20;
        while (at < groupEnd) {
            // A fresh strip is one pixel wide, and dividing that by 11 or 8 cells gives 0.
            const uint32_t expectedWidth = (slot == 1 || slot == 3 || slot == 5) ? 0 : 1;
            EXPECT_EQ(test::BE32(f, at + 12), expectedWidth) << "slot " << slot;
            EXPECT_EQ(test::BE32(f, at + 16), 1u);
            EXPECT_EQ(test::BE32(f, at + 20), pngs[size_t(slot)].size());
            EXPECT_EQ(Bytes(f.begin() + long(at) + 24, f.begin() + long(at) + 24 + long(pngs[size_t(slot)].size())),
                      pngs[size_t(slot)]);
            // The part's length includes its 24-byte header: a stream of 200 bytes gives 224
            // (0xE0) in the worked example.
            at += test::BE32(f, at);
            ++slot;
        }
    }
    EXPECT_EQ(slot, 6);
    // Ending exactly here shows that the lengths add up and that nothing follows the last part.
    EXPECT_EQ(at, f.size());

    // The never-loaded picture is one black pixel, indexed with 256 palette entries.
    const test::DecodedPng png = test::DecodePng(pngs[0]);
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, 1u);
    EXPECT_EQ(png.height, 1u);
    EXPECT_EQ(png.At(0, 0), 0u);
    // The PNG signature (8 bytes), the chunk's length and type (8) and width and height (8) come
    // before this byte.
    EXPECT_EQ(pngs[0][24], 8);   // bit depth
    EXPECT_EQ(pngs[0][25], 3);   // colour type
    // IHDR takes 25 bytes after the signature, so the next chunk starts at 33; 256 entries of 3
    // bytes make 768.
    EXPECT_EQ(test::BE32(pngs[0], 33), 768u);  // PLTE length
}

TEST(ClockFile, WideStripKeepsItsLeftoverColumns) {
    ClockDesign d;
    test::LoadBmp(test::Into(d, TimeDigits),
                  test::MakeBmp(230, 3, 24, [](int32_t x, int32_t y) { return uint32_t(x * 7 + y); }));
    const Bytes f = BuildClockFile(d, "w.scl");
    // Group 2 follows group 1; its first part record is the time digit strip.
    const size_t group2 = 151 + test::BE32(f, 151);
    // Past the group header (20), the cell width is 12 bytes into the part record. Eleven cells of
    // 20 use 220 columns and leave 10.
    EXPECT_EQ(test::BE32(f, group2 + 20 + 12), 20u);  // 230 div 11
    const Bytes png = EncodePartAsPng(d, TimeDigits);
    const test::DecodedPng decoded = test::DecodePng(png);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.width, 230u);
    // Every column of the row has its own colour, so a column dropped, moved or scaled would show,
    // the last ten included.
    for (uint32_t x = 0; x < 230; ++x) EXPECT_EQ(decoded.At(x, 2), x * 7 + 2) << x;
}

TEST(ClockFile, DeterministicAndIndependentOfTransparentColour) {
    ClockDesign d;
    test::LoadBmp(test::Into(d, Background),
                  test::MakeBmp(9, 7, 24, [](int32_t x, int32_t y) { return x == y ? 0xFFFFFFu : uint32_t(x * 30); }));
    const Bytes a = BuildClockFile(d, "x.scl");
    // Equal bytes from two builds mean that nothing such as a time or a random number enters the
    // file.
    EXPECT_EQ(BuildClockFile(d, "x.scl"), a);
    const Bytes pngBefore = EncodePartAsPng(d, Background);
    d.TransparentColor = 0;
    EXPECT_EQ(EncodePartAsPng(d, Background), pngBefore);
    const test::DecodedPng decoded = test::DecodePng(pngBefore);
    ASSERT_TRUE(decoded.ok);
    // The diagonal was drawn in white, which is also a fresh design's transparent colour.
    EXPECT_EQ(decoded.At(3, 3), 0xFFFFFFu);  // a pixel of the transparent colour keeps it
}

// ---- Writing to disk ----

class ClockFileOnDisk : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return dir_ / name; }
    std::vector<std::string> Entries() const { return dir_.List(); }  // sorted
    static Bytes Read(const std::string& path) { return test::ReadFile(path); }
    static void Write(const std::string& path, const Bytes& b) { test::WriteFile(path, b); }
    // Googletest makes a new fixture object for each test, so each has its own ScratchDir member.
    test::ScratchDir dir_;
};

TEST_F(ClockFileOnDisk, ReplacesALongerFileEntirely) {
    ClockDesign d;
    const std::string target = Path("night.scl");
    Write(target, Bytes(5000, 0xAB));
    WriteClockFile(d, target);
    // Both calls get the same full path, as the name and title fields are derived from it.
    EXPECT_EQ(Read(target), BuildClockFile(d, target));
    // The whole folder is compared, so a temporary file left beside the target would fail the
    // test.
    EXPECT_EQ(Entries(), std::vector<std::string>{"night.scl"});
}

TEST_F(ClockFileOnDisk, FailuresLeaveTheOldFileAndNoTemporary) {
#ifndef QV_HAVE_RLIMIT
    GTEST_SKIP() << "a full disk is made with the file-size limit (setrlimit) and /proc, which this system lacks";
#else
    ClockDesign d;
    const std::string target = Path("keep.scl");
    const Bytes old(777, 0x5A);
    Write(target, old);
    // A folder under the target's name: a file cannot take its place, hence EISDIR below.
    mkdir(Path("folder.scl").c_str(), 0755);

    // The reason: the system's (error) or the failure behind it (cause); neither: any.
    struct Case { std::string target; PartEncoder encoder; int error; std::optional<Failure> cause; };
    // A full disk: while the part is encoded, lower the file-size limit below what has been
    // written, so the next write fails as it would on a full disk (EFBIG instead of ENOSPC).
    const PartEncoder diskFills = [](const ClockDesign& design, PartSlot slot) -> Bytes {
        if (slot == Weekday) {
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            // Only the soft limit is lowered. The hard one stays, so the process may raise the
            // soft limit again after the case.
            limit.rlim_cur = 64;
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        return EncodePartAsPng(design, slot);
    };
    const PartEncoder failing = [](const ClockDesign& design, PartSlot slot) -> Bytes {
        // Fails for one slot only; the message must come back as the cause inside the write error.
        if (slot == DateDigits) throw EOutOfMemory("injected encoding failure");
        return EncodePartAsPng(design, slot);
    };
    const std::vector<Case> cases = {
        {target, failing, 0, TextFailure("injected encoding failure")},
        {Path("folder.scl"), EncodePartAsPng, EISDIR, std::nullopt},
        {Path("missing/x.scl"), EncodePartAsPng, ENOENT, std::nullopt},
        {"/proc/quorvane-unwritable.scl", EncodePartAsPng, 0, std::nullopt},  // a folder nobody may write into
        {target, diskFills, EFBIG, std::nullopt},  // named with the system's reason, not a bare write error
    };
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write return EFBIG.
    signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    for (const Case& c : cases) {
        try {
            WriteClockFile(d, c.target, c.encoder);
            ADD_FAILURE() << "no error for " << c.target;
        } catch (const EFileWriteError& e) {
            EXPECT_EQ(e.Data().kind, FailureKind::CannotWriteFile);
            EXPECT_EQ(e.Data().file, FullPathName(c.target));
            if (c.cause) {
                EXPECT_EQ(e.Data(), FileFailure(FailureKind::CannotWriteFile, FullPathName(c.target), *c.cause));
            } else if (c.error != 0) {
                // With neither a cause nor an error number, as for /proc, only the kind and the
                // full path are checked.
                EXPECT_EQ(e.Data(), FileFailure(FailureKind::CannotWriteFile, FullPathName(c.target), c.error));
            }
        }
        // Restored before anything else, or the low limit would carry over into the next case.
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_EQ(Read(target), old);
        // Holds for every case, whichever target it named: no temporary file, and no "missing"
        // folder made on the way.
        EXPECT_EQ(Entries(), (std::vector<std::string>{"folder.scl", "keep.scl"}));
    }
#endif
}

}  // namespace
}  // namespace qv
