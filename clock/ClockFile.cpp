/*
 * Turns a ClockDesign into the bytes of a clock file. BuildClockFile and WriteClockFile both run
 * WriteClockStream, one into memory and the other through WriteNamedFile, so the layout cannot
 * differ between them. Each part picture passes through the PartEncoder, by default
 * EncodePartAsPng, and the PNG streams stay in memory until all lengths are known. The layout
 * constants are shared with ReadClockFile, so a change to the order or size of a field must be
 * made on both sides.
 */
#include "clock/ClockFile.h"

#include <cstring>
#include <new>

#include "clock/ClockFileLayout.h"
#include "png/pngimage.h"
#include "platform/AtomicFile.h"
#include "platform/ByteOrder.h"
#include "platform/TextEncoding.h"

namespace qv {

namespace {

// The data must not point into the vector itself, since the insert may reallocate what it reads
// from.
void Append(Bytes& out, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + size);
}
void AppendText(Bytes& out, const char* text) { Append(out, text, std::strlen(text)); }

// The first `width` bytes of the text, zero-filled: cut at the width even inside a
// double-byte character.
void AppendFixed(Bytes& out, const std::string& text, size_t width) {
    const size_t n = std::min(text.size(), width);
    Append(out, text.data(), n);
    out.insert(out.end(), width - n, 0);
}

void WriteBE32(TStream& s, int32_t v) {
    const Bytes b = PackBE32(v);
    s.WriteBuffer(b.data(), 4);
}

// Narrows a 64-bit count to the file's length field: 2147483647 passes, and one more throws
// instead of wrapping to a negative length.
int32_t ToLength(int64_t n) {
    if (n < 0 || n > INT32_MAX) throw EOutOfMemory("clock file record is too large");
    return static_cast<int32_t>(n);
}

// The length counts the head too: DLDH is 8 + 12 = 20, written 00 00 00 14 before the tag. SCLD
// does not come through here, as its length is known only after encoding.
void AppendBlockHead(Bytes& out, const clockfile::Block& block) {
    PackBE32(out, block.length);
    AppendText(out, block.tag);
}

// Writes the whole clock file to the stream: the four top-level blocks, with each part
// encoded once, in slot order, before any of the clock data is written (every length stands
// in front of what it measures).
void WriteClockStream(TStream& s, const ClockDesign& design, const std::string& fileName,
                      const PartEncoder& encoder) {
    using namespace clockfile;
    const std::string baseName = ClockBaseName(fileName);
    Bytes head;
    Append(head, kMagic, kMagicSize);
    AppendBlockHead(head, kDldh);
    Append(head, kDldhFixed, sizeof kDldhFixed);
    // Name and title are cut from the same bytes, because the reader refuses a title whose first
    // 16 bytes differ from the name field.
    AppendFixed(head, baseName, kNameSize);
    AppendBlockHead(head, kTitl);
    AppendFixed(head, baseName, kTitleSize);
    AppendBlockHead(head, kSclh);
    Append(head, kSclVersion, kSclVersionSize);
    Append(head, kSclhFixed, sizeof kSclhFixed);
    PackBE32(head, design.Picture(Background).GetWidth());
    PackBE32(head, design.Picture(Background).GetHeight());
    Assert(static_cast<int64_t>(head.size()) == kScld.offset, "clock file head size");

    std::vector<Bytes> pngs;
    pngs.reserve(kPartSlotCount);
    // Pushed in table order but looked up by slot value below, so kPartSlots must list the slots
    // in the order of their values, from 0.
    for (const PartSlotInfo& info : kPartSlots) pngs.push_back(encoder(design, info.slot));

    // Counted lengths: a part record is its head and its PNG stream, a group its head and its
    // parts, the SCLD block everything from its start to the end of the last group.
    int64_t groupLength[kGroupCount + 1] = {0, kGroupHeadSize, kGroupHeadSize, kGroupHeadSize};
    for (const PartSlotInfo& info : kPartSlots)
        groupLength[GroupNumber(info.group)] +=
            kPartHeadSize + static_cast<int64_t>(pngs[static_cast<size_t>(info.slot)].size());
    // Starts at 151 - 128 = 23 bytes for the block's head and clock data; groups of 1044, 520 and
    // 520 bytes make it 2107.
    int64_t scldLength = kFirstGroupOffset - kScld.offset;
    for (int32_t group = 1; group <= kGroupCount; ++group) scldLength += groupLength[group];

    s.WriteBuffer(head.data(), static_cast<int64_t>(head.size()));
    // This length covers every group and part, so once it fits, the ToLength calls below cannot
    // throw.
    WriteBE32(s, ToLength(scldLength));
    Bytes clock;
    AppendText(clock, kScld.tag);
    AppendText(clock, kClockTag);
    PackBE32(clock, kClockField1);
    const TColor tc = design.TransparentColor;
    // Three bytes without padding, red first: RGB(255, 128, 0) is written FF 80 00.
    const uint8_t rgb[3] = {GetRValue(tc), GetGValue(tc), GetBValue(tc)};
    Append(clock, rgb, sizeof rgb);
    PackBE32(clock, kClockField2);
    s.WriteBuffer(clock.data(), static_cast<int64_t>(clock.size()));

    const int32_t groupX[kGroupCount + 1] = {0, 0, design.Time.x, design.Date.x};
    const int32_t groupY[kGroupCount + 1] = {0, 0, design.Time.y, design.Date.y};
    for (int32_t group = 1; group <= kGroupCount; ++group) {
        WriteBE32(s, ToLength(groupLength[group]));
        WriteBE32(s, group);
        WriteBE32(s, groupX[group]);
        WriteBE32(s, groupY[group]);
        WriteBE32(s, 0);
        for (const PartSlotInfo& info : kPartSlots) {
            if (GroupNumber(info.group) != group) continue;
            const Bytes& png = pngs[static_cast<size_t>(info.slot)];
            const TNkDIB& picture = design.Picture(info.slot);
            // For a PNG of 1000 bytes this is 1024, counting the length field itself, while the
            // PNG size below stays 1000.
            WriteBE32(s, ToLength(kPartHeadSize + static_cast<int64_t>(png.size())));
            WriteBE32(s, info.kindCode);
            WriteBE32(s, info.glyphCount);
            WriteBE32(s, GlyphWidth(info.slot, picture.GetWidth()));
            WriteBE32(s, picture.GetHeight());
            WriteBE32(s, ToLength(static_cast<int64_t>(png.size())));
            s.WriteBuffer(png.data(), static_cast<int64_t>(png.size()));
        }
    }
}

}  // namespace

void PackBE32(Bytes& out, int32_t value) {
    uint8_t b[4];
    // The cast keeps the bit pattern: 300 gives 00 00 01 2C and -1 gives FF FF FF FF.
    PutBE32(b, static_cast<uint32_t>(value));
    out.insert(out.end(), b, b + 4);
}

Bytes PackBE32(int32_t value) {
    Bytes out;
    PackBE32(out, value);
    return out;
}

void WritePartAsPng(const ClockDesign& design, PartSlot slot, TStream& stream) {
    TPNGObject png;
    TBitmap bitmap;
    bitmap.Assign(*SharedPicture(design.Picture(slot)));
    png.Assign(bitmap);
    png.SaveToStream(stream);
}

Bytes EncodePartAsPng(const ClockDesign& design, PartSlot slot) {
    TMemoryStream stream;
    WritePartAsPng(design, slot, stream);
    return stream.Release();
}

std::string ClockBaseName(const std::string& fileName) {
    const std::string s = Utf8ToCp932(fileName);
    size_t start = 0;
    size_t dot = std::string::npos;
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (IsCp932LeadByte(b) && i + 1 < s.size()) {
            i += 2;  // the second byte never counts as a separator or a dot
            continue;
        }
        // A separator also forgets an earlier dot, so "dir.old/clock" gives "clock". The last dot
        // wins, so "a.b.scl" gives "a.b".
        if (b == '\\' || b == ':' || b == '/') {
            start = i + 1;
            dot = std::string::npos;
        } else if (b == '.') {
            dot = i;
        }
        ++i;
    }
    // A name whose only dot comes first, such as ".scl", gives an empty base name.
    const size_t end = dot == std::string::npos ? s.size() : dot;
    return s.substr(start, end - start);
}

Bytes BuildClockFile(const ClockDesign& design, const std::string& fileName,
                     const PartEncoder& encoder) {
    TMemoryStream stream;
    WriteClockStream(stream, design, fileName, encoder);
    return stream.Release();
}

void WriteClockFile(const ClockDesign& design, const std::string& fileName,
                    const PartEncoder& encoder, ReplaceOptions options) {
    // The lambda holds references to the arguments, so it is valid only during this call.
    WriteNamedFile(
        fileName, [&](TStream& stream) { WriteClockStream(stream, design, fileName, encoder); }, options);
}

}  // namespace qv
