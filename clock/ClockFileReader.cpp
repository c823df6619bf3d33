// Reads a clock file back and checks every byte of its structure: the magic, the four
// top-level blocks, the three group records, their part records and the head of each PNG
// stream. The first thing that is wrong raises EClockFileError naming its byte offset; nothing
// is read outside the file, and every offset is computed in 64 bits.
#include <cstring>
#include <string>

#include "clock/ClockFile.h"
#include "clock/ClockFileLayout.h"
#include "platform/ByteOrder.h"
#include "platform/Memory.h"
#include "png/pngimage.h"

namespace qv {

namespace {

// Stands ahead of the constructors because the first one calls it in its initializer list, to have
// the Failure complete before the Exception base is built.
Failure Damaged(int64_t offset, const std::string& what) {
    Failure f(FailureKind::ClockFileDamaged);
    f.offset = offset;
    f.detail = what;
    return f;
}

}  // namespace

EClockFileError::EClockFileError(int64_t offset, const std::string& what)
    : Exception(Damaged(offset, what), "offset " + std::to_string(offset) + ": " + what) {}

// The failure must already carry its offset, as the message is built from it. Need uses this for a
// file that ends too early, LoadPartRecord for a PNG that does not decode.
EClockFileError::EClockFileError(Failure failure, const std::string& what)
    : Exception(failure, "offset " + std::to_string(failure.offset) + ": " + what) {}

namespace {

using namespace clockfile;

constexpr int64_t kPngChunkOverhead = 12;  // length, type and CRC
// The largest chunk length and dimension that PNG permits. A width or height within it can be cast
// to int32_t without turning negative.
constexpr uint32_t kPngMaxLength = 0x7FFFFFFF;

// The high four bits pick the first digit and the low four the second: 10 gives "0x0A".
std::string Hex2(uint8_t b) {
    static const char digits[] = "0123456789ABCDEF";
    return std::string{'0', 'x', digits[b >> 4], digits[b & 15]};
}

// Compares the ASCII ranges directly, so the result does not depend on the locale as isalpha
// would.
bool IsLetter(uint8_t b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }

// Bit depths that each PNG colour type allows.
bool PngDepthAllowed(uint8_t colorType, uint8_t depth) {
    // Every defined colour type allows depth 8. ReadIhdr relies on that to test the type alone.
    switch (colorType) {
        case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case 2:
        case 4:
        case 6: return depth == 8 || depth == 16;
        default: return false;
    }
}

// Walks the file from front to back and throws at the first mismatch, so each step may rely on the
// ones before it. A range is first checked with Need, directly or through ReadI32 and ExpectBytes,
// and only then indexed. Limits are nested: a group's end bounds its parts and a part's end bounds
// its PNG stream, so a wrong inner length cannot reach into the next record.
class Reader {
public:
    explicit Reader(const Bytes& file) : f_(file), size_(static_cast<int64_t>(file.size())) {}

    ClockFileInfo Read() {
        ClockFileInfo info;
        info.fileSize = size_;

        ExpectBytes(0, kMagic, kMagicSize, "the magic \"SANYO-DLDATA\"");
        ExpectBlockHead(kDldh);
        ExpectBytes(kDldh.offset + kBlockHeadSize, kDldhFixed, sizeof kDldhFixed,
                    "the DLDH block's fixed bytes 00 02 00 .. 00");
        info.name = ReadTextField(kNameOffset, kNameSize, "name field");
        ExpectBlockHead(kTitl);
        info.title = ReadTextField(kTitleOffset, kTitleSize, "title");
        // Must follow both ReadTextField calls, which have made sure that the two fields lie
        // inside the file.
        CheckTitleAgainstName();
        ExpectBlockHead(kSclh);
        ExpectBytes(kSclVersionOffset, kSclVersion, kSclVersionSize, "\"SANYO-SCL002\"");
        ExpectBytes(kSclhFixedOffset, kSclhFixed, sizeof kSclhFixed,
                    "the SCLH block's fixed bytes 02 00 00 00");
        // Only the sign is tested here; ReadPart compares the size with the background picture
        // once its PNG header is read.
        info.width = ReadI32(kSclhWidthOffset, "background width");
        if (info.width <= 0)
            Fail(kSclhWidthOffset, "background width " + std::to_string(info.width) + " is not positive");
        info.height = ReadI32(kSclhHeightOffset, "background height");
        if (info.height <= 0)
            Fail(kSclhHeightOffset,
                 "background height " + std::to_string(info.height) + " is not positive");

        // SCLD cannot use ExpectBlockHead, since its length depends on the file: 5000 bytes in all
        // call for 5000 - 128 = 4872.
        info.scldLength = ReadI32(kScld.offset, "SCLD block length");
        if (static_cast<int64_t>(info.scldLength) != size_ - kScld.offset)
            Fail(kScld.offset, "SCLD block length " + std::to_string(info.scldLength) +
                                   " does not match the " + std::to_string(size_ - kScld.offset) +
                                   " bytes from offset " + std::to_string(kScld.offset) +
                                   " to the end of the file");
        ExpectBytes(kScld.offset + 4, kScld.tag, 4, "the tag \"SCLD\"");
        ExpectBytes(kClockTagOffset, kClockTag, 4, "the tag \"CLCK\"");
        ExpectValue(kClockField1Offset, kClockField1, "clock data field");
        // The three colour bytes are indexed directly below, so their range is checked first.
        Need(kTransparentOffset, 3, size_, "transparent colour");
        const auto colour = static_cast<size_t>(kTransparentOffset);
        info.red = f_[colour];
        info.green = f_[colour + 1];
        info.blue = f_[colour + 2];
        ExpectValue(kClockField2Offset, kClockField2, "clock data field");

        // Each group starts where the one before it ends. ReadGroup accepts only lengths of at
        // least 20 that end within the file, so the position moves forward and cannot pass size_.
        int64_t at = kFirstGroupOffset;
        for (int32_t group = 1; group <= kGroupCount; ++group) {
            info.groups.push_back(ReadGroup(at, group, info));
            at = info.groups.back().offset + info.groups.back().length;
        }
        // The position is at most size_ here, so a difference means surplus bytes and the count in
        // the message is positive.
        if (at != size_)
            Fail(at, std::to_string(size_ - at) + " bytes after the last group record");
        return info;
    }

private:
    // The code after each check takes the condition as met, so this must not return.
    [[noreturn]] static void Fail(int64_t offset, const std::string& what) {
        throw EClockFileError(offset, what);
    }

    // A fixed-length block's length field and tag.
    void ExpectBlockHead(const Block& block) const {
        // Fits only blocks of fixed length; kScld holds 0 there, and Read checks that block
        // itself.
        ExpectValue(block.offset, block.length, std::string(block.tag) + " block length");
        ExpectBytes(block.offset + 4, block.tag, 4, std::string("the tag \"") + block.tag + "\"");
    }

    // Makes sure that `count` bytes from `offset` lie before `limit` (the end of the file or
    // of the record that holds them).
    void Need(int64_t offset, int64_t count, int64_t limit, const std::string& what) const {
        // An addition that overflows counts as past the limit, and a range that ends exactly at
        // the limit passes. In a file of 10 bytes the magic needs 0 + 12 = 12, which gives
        // ClockFileCut with offset 0 and number 10.
        const std::optional<int64_t> end = CheckedAdd(offset, count);
        if (!end || *end > limit) {
            // The limit alone decides the kind of failure: a last record that ends with the file
            // also reports ClockFileCut, while a limit inside the file gives ClockFileDamaged.
            if (limit == size_) {
                Failure cut(FailureKind::ClockFileCut);
                cut.offset = offset;
                cut.number = size_;
                cut.detail = what + " is cut off by the end of the file at offset " + std::to_string(size_);
                throw EClockFileError(cut, cut.detail);
            }
            Fail(offset, what + " is cut off by the end of its record at offset " +
                             std::to_string(limit));
        }
    }

    // Has no range check of its own: the caller must have made sure that four bytes lie at the
    // offset.
    uint32_t U32(int64_t offset) const {
        return GetBE32(f_.data() + offset);
    }

    // A negative limit stands for the end of the file. The value is signed, so FF FF FF FF gives
    // -1, and callers must refuse negative numbers where they matter.
    int32_t ReadI32(int64_t offset, const std::string& what, int64_t limit = -1) const {
        Need(offset, 4, limit < 0 ? size_ : limit, what);
        return static_cast<int32_t>(U32(offset));
    }

    void ExpectValue(int64_t offset, int32_t expected, const std::string& what,
                     int64_t limit = -1) const {
        // A mismatch is reported at the start of the field, not at the byte that differs as in
        // ExpectBytes.
        const int32_t v = ReadI32(offset, what, limit);
        if (v != expected)
            Fail(offset, what + " " + std::to_string(v) + " where " + std::to_string(expected) +
                             " is due");
    }

    // The bytes must be there and equal; a wrong byte is named by its own offset.
    void ExpectBytes(int64_t offset, const void* expected, int64_t count, const std::string& what,
                     int64_t limit = -1) const {
        // The whole range is checked before a byte is compared, so a file that ends inside it is
        // reported as cut even if the bytes present are wrong too.
        Need(offset, count, limit < 0 ? size_ : limit, what);
        const auto* e = static_cast<const uint8_t*>(expected);
        for (int64_t i = 0; i < count; ++i) {
            const uint8_t b = f_[static_cast<size_t>(offset + i)];
            if (b != e[i]) Fail(offset + i, "byte " + Hex2(b) + " does not match " + what);
        }
    }

    // A zero-filled text field: its text ends at the first zero byte, and every byte after
    // that is zero too.
    std::string ReadTextField(int64_t offset, int64_t size, const std::string& what) const {
        Need(offset, size, size_, what);
        const auto* p = f_.data() + offset;
        int64_t length = 0;
        while (length < size && p[length] != 0) ++length;
        // A text that fills the field has no zero, so length equals size and nothing is left to
        // check. With "CLOCK" in the name field the length is 5, and bytes 5 to 15 must be zero.
        for (int64_t i = length; i < size; ++i)
            if (p[i] != 0)
                Fail(offset + i, what + " byte " + Hex2(p[i]) + " after the zero that ends its text");
        return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(length));
    }

    // The name field holds the first 16 bytes of the title's base name.
    void CheckTitleAgainstName() const {
        // Compares raw bytes, zeros included. A base name of 20 bytes has 16 in the name field and
        // all 20 in the title, so the last 4 are not compared; one of 5 bytes must show the same
        // zeros in both.
        for (int64_t i = 0; i < kNameSize; ++i) {
            const uint8_t n = f_[static_cast<size_t>(kNameOffset + i)];
            const uint8_t t = f_[static_cast<size_t>(kTitleOffset + i)];
            if (n != t)
                Fail(kTitleOffset + i, "title byte " + Hex2(t) + " differs from the name field's " +
                                           Hex2(n));
        }
    }

    GroupRecordInfo ReadGroup(int64_t at, int32_t group, const ClockFileInfo& info) const {
        GroupRecordInfo g;
        g.offset = at;
        const std::string label = std::string(GroupName(group)) + " group record";
        // Only the length is read against the end of the file; once it is found sound, the group's
        // own end is the limit for the rest.
        g.length = ReadI32(at, label + " length");
        if (g.length < kGroupHeadSize)
            Fail(at, "group record length " + std::to_string(g.length) +
                         " is shorter than its 20-byte head");
        // Summed in 64 bits, as a length near 2147483647 would overflow a 32-bit sum.
        const int64_t end = at + g.length;
        if (end > size_)
            Fail(at, "group record length " + std::to_string(g.length) +
                         " runs past the end of the file");
        ExpectValue(at + 4, group, "group record number", end);
        g.number = group;
        g.x = ReadI32(at + 8, label + " x", end);
        g.y = ReadI32(at + 12, label + " y", end);
        // WriteClockStream puts 0, 0 here for the background. The other groups may lie anywhere
        // from 0 up, even outside the background, since no upper bound is tested.
        if (group == GroupNumber(Group::Background)) {
            if (g.x != 0) Fail(at + 8, "background group x " + std::to_string(g.x) + " is not 0");
            if (g.y != 0) Fail(at + 12, "background group y " + std::to_string(g.y) + " is not 0");
        } else {
            if (g.x < 0) Fail(at + 8, label + " x " + std::to_string(g.x) + " is negative");
            if (g.y < 0) Fail(at + 12, label + " y " + std::to_string(g.y) + " is negative");
        }
        ExpectValue(at + 16, 0, label + " reserved field", end);
        g.reserved = 0;

        // The slot table, not the file, decides how many parts are read. A missing part meets the
        // group's end and fails in ReadPart's first read; a surplus one leaves p short of the end
        // and fails after the loop.
        int64_t p = at + kGroupHeadSize;
        for (const PartSlotInfo& slot : kPartSlots) {
            if (GroupNumber(slot.group) != group) continue;
            // The order is kept because ReadClockDesign finds the slot of a part from its index in
            // this list.
            g.parts.push_back(ReadPart(p, end, slot, info));
            p += g.parts.back().length;
        }
        if (p != end)
            Fail(p, std::to_string(end - p) + " bytes after the last part record of the " + label);
        return g;
    }

    PartRecordInfo ReadPart(int64_t at, int64_t groupEnd, const PartSlotInfo& slot,
                            const ClockFileInfo& info) const {
        PartRecordInfo r;
        r.offset = at;
        const std::string label = std::string(slot.name) + " part record";
        r.length = ReadI32(at, label + " length", groupEnd);
        if (r.length < kPartHeadSize)
            Fail(at, "part record length " + std::to_string(r.length) +
                         " is shorter than its 24-byte head");
        const int64_t end = at + r.length;
        if (end > groupEnd)
            Fail(at, "part record length " + std::to_string(r.length) +
                         " runs past the end of its group record at offset " +
                         std::to_string(groupEnd));
        ExpectValue(at + 4, slot.kindCode, "part record kind", end);
        r.kind = slot.kindCode;
        ExpectValue(at + 8, slot.glyphCount, label + " glyph count", end);
        r.glyphCount = slot.glyphCount;
        // Glyph width and height are only stored for now: they can be tested only against the
        // picture, whose header is read further down.
        r.glyphWidth = ReadI32(at + 12, label + " glyph width", end);
        r.height = ReadI32(at + 16, label + " height", end);
        r.pngSize = ReadI32(at + 20, label + " PNG size", end);
        // The match must be exact, and the length is at least 24, so a negative PNG size is
        // refused too: -4 would give 20. LoadPartRecord depends on this when it slices the file by
        // pngSize.
        if (kPartHeadSize + static_cast<int64_t>(r.pngSize) != r.length)
            Fail(at + 20, "PNG size " + std::to_string(r.pngSize) + " does not fill its part record of " +
                              std::to_string(r.length) + " bytes");
        // Must come before the comparisons below: it yields the picture's real size and keeps it
        // between 1 and 0x7FFFFFFF, so the casts to int32_t hold.
        r.png = ReadPng(at + kPartHeadSize, end);

        // The numbers in front of the PNG describe the picture in it.
        const int32_t width = static_cast<int32_t>(r.png.width);
        const int32_t height = static_cast<int32_t>(r.png.height);
        // The division drops the remainder: a picture 105 wide with a glyph count of 10 calls for
        // a glyph width of 10.
        if (r.glyphWidth != width / slot.glyphCount)
            Fail(at + 12, label + " glyph width " + std::to_string(r.glyphWidth) +
                              " where the picture's width " + std::to_string(width) + " div " +
                              std::to_string(slot.glyphCount) + " is " +
                              std::to_string(width / slot.glyphCount));
        if (r.height != height)
            Fail(at + 16, label + " height " + std::to_string(r.height) +
                              " where the picture is " + std::to_string(height) + " high");
        // Ties the SCLH block to the background picture. The error points at the SCLH fields,
        // offsets 120 and 124, not at this part record.
        if (slot.slot == Background) {
            if (info.width != width)
                Fail(kSclhWidthOffset, "background width " + std::to_string(info.width) +
                                           " where the background picture is " +
                                           std::to_string(width) + " wide");
            if (info.height != height)
                Fail(kSclhHeightOffset, "background height " + std::to_string(info.height) +
                                            " where the background picture is " +
                                            std::to_string(height) + " high");
        }
        return r;
    }

    // The PNG stream from `at` to `end`: signature, then chunks with checked lengths and CRCs,
    // IHDR first, at least one IDAT, IEND last and ending exactly at `end`.
    PngInfo ReadPng(int64_t at, int64_t end) const {
        PngInfo png;
        // Tested ahead of ExpectBytes so that a short stream is named as such and not as a
        // signature cut off by its record.
        if (end - at < 8)
            Fail(at, "PNG stream of " + std::to_string(end - at) +
                         " bytes is too short for the PNG signature");
        ExpectBytes(at, kPngSignature.data(), 8, "the PNG signature", end);
        int64_t c = at + 8;
        bool first = true;
        bool sawData = false;
        for (;;) {
            // An end that falls between two chunks gets its own message; one inside a chunk is
            // caught by the checks that follow.
            if (c == end) Fail(c, "PNG stream ends without an IEND chunk");
            // The cast back to unsigned keeps the bits: FF FF FF FF becomes 4294967295 and fails
            // the next test.
            const uint32_t length = static_cast<uint32_t>(ReadI32(c, "PNG chunk length", end));
            if (length > kPngMaxLength)
                Fail(c, "PNG chunk length " + std::to_string(length) + " is too large");
            // Once this 64-bit sum passes, the chunk's type, data and CRC all lie before the end,
            // which is why the code below reads them without further checks. Even an empty chunk
            // takes 12 bytes.
            if (c + kPngChunkOverhead + length > end)
                Fail(c, "PNG chunk length " + std::to_string(length) +
                            " runs past the end of the PNG stream at offset " + std::to_string(end));
            const int64_t typeAt = c + 4;
            const auto* type = f_.data() + typeAt;
            for (int64_t i = 0; i < 4; ++i)
                if (!IsLetter(type[i]))
                    Fail(typeAt + i, "byte " + Hex2(type[i]) + " in a PNG chunk type is not a letter");
            const std::string name(reinterpret_cast<const char*>(type), 4);
            const int64_t dataAt = c + 8;
            // The header fields are checked before the CRC, so a bad one is reported at its own
            // offset and not as a CRC mismatch. Later chunks with other names, such as PLTE, need
            // only a sound length, type and CRC.
            if (first) {
                if (name != "IHDR") Fail(typeAt, "first PNG chunk is " + name + ", not IHDR");
                if (length != 13)
                    Fail(c, "PNG IHDR length " + std::to_string(length) + " where 13 is due");
                png = ReadIhdr(dataAt);
            } else if (name == "IDAT") {
                // Only the presence of image data is noted; whether it decodes shows later, when
                // LoadPartRecord hands the stream to LoadPartSource.
                sawData = true;
            } else if (name == "IEND") {
                if (length != 0)
                    Fail(c, "PNG IEND length " + std::to_string(length) + " where 0 is due");
                if (!sawData) Fail(c, "PNG stream has no IDAT chunk before its IEND chunk");
            }
            const int64_t crcAt = dataAt + length;
            // A PNG chunk's CRC covers its type and data but not its length field, so the length
            // is not passed on as content.
            const uint32_t stored = U32(crcAt);
            const uint32_t computed =
                PngChunkCrc(reinterpret_cast<const char*>(type), type + 4, length);
            if (stored != computed)
                Fail(crcAt, "PNG " + name + " chunk CRC " + HexU32(stored) +
                                " does not match its content's CRC " + HexU32(computed));
            // Each turn moves on by at least 12 bytes, so the loop ends even when no IEND chunk
            // comes.
            c = crcAt + 4;
            first = false;
            if (name == "IEND") break;
        }
        if (c != end)
            Fail(c, std::to_string(end - c) + " bytes after the PNG stream's IEND chunk");
        return png;
    }

    // Expects 13 bytes that ReadPng has already checked: two 4-byte sizes and five single bytes.
    // No read in here tests the range.
    PngInfo ReadIhdr(int64_t at) const {
        PngInfo png;
        png.width = U32(at);
        // The values stay unsigned, so one with the top bit set is reported as a large number and
        // not as a negative one.
        if (png.width == 0 || png.width > kPngMaxLength)
            Fail(at, "PNG width " + std::to_string(png.width) + " is out of range");
        png.height = U32(at + 4);
        if (png.height == 0 || png.height > kPngMaxLength)
            Fail(at + 4, "PNG height " + std::to_string(png.height) + " is out of range");
        png.bitDepth = f_[static_cast<size_t>(at + 8)];
        png.colorType = f_[static_cast<size_t>(at + 9)];
        // The colour type decides which depths are allowed, so an undefined one is named
        // before the depth that stands in front of it.
        if (!PngDepthAllowed(png.colorType, 8))
            Fail(at + 9, "PNG colour type " + std::to_string(png.colorType) + " is not defined");
        // Colour type 3 with depth 16 passes the type test above and fails here.
        if (!PngDepthAllowed(png.colorType, png.bitDepth))
            Fail(at + 8, "PNG bit depth " + std::to_string(png.bitDepth) +
                             " is not allowed with colour type " + std::to_string(png.colorType));
        const uint8_t compression = f_[static_cast<size_t>(at + 10)];
        if (compression != 0)
            Fail(at + 10, "PNG compression method " + std::to_string(compression) + " is not 0");
        const uint8_t filter = f_[static_cast<size_t>(at + 11)];
        if (filter != 0) Fail(at + 11, "PNG filter method " + std::to_string(filter) + " is not 0");
        const uint8_t interlace = f_[static_cast<size_t>(at + 12)];
        if (interlace > 1)
            Fail(at + 12, "PNG interlace method " + std::to_string(interlace) + " is not 0 or 1");
        return png;
    }

    static std::string HexU32(uint32_t v) {
        static const char digits[] = "0123456789ABCDEF";
        std::string s = "0x";
        // Goes from the top four bits down and keeps leading zeros, so 26 gives "0x0000001A".
        for (int shift = 28; shift >= 0; shift -= 4) s += digits[(v >> shift) & 15];
        return s;
    }

    // Only a reference: the caller's bytes must outlive the Reader and stay unchanged while it
    // works.
    const Bytes& f_;
    // Signed like the offsets, so that differences and comparisons with them involve no unsigned
    // conversion.
    int64_t size_;
};

}  // namespace

// The Reader lives only for this call, and the result holds its own strings and numbers, so the
// caller may drop the file's bytes afterwards.
ClockFileInfo ReadClockFile(const Bytes& file) { return Reader(file).Read(); }

}  // namespace qv
