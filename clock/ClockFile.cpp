#include "clock/ClockFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "png/pngimage.h"
#include "platform/TextEncoding.h"

namespace qv {

namespace {

constexpr char kMagic[] = "SANYO-DLDATA";
constexpr char kSclVersion[] = "SANYO-SCL002";
constexpr size_t kNameFieldSize = 16;
constexpr size_t kTitleSize = 40;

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

int32_t ToLength(int64_t n) {
    if (n < 0 || n > INT32_MAX) throw EOutOfMemory("clock file record is too large");
    return static_cast<int32_t>(n);
}

// Writes the whole clock file to the stream: the four top-level blocks, with each part
// encoded once, in slot order, before any of the clock data is written (every length stands
// in front of what it measures).
void WriteClockStream(TStream& s, const ClockDesign& design, const std::string& fileName,
                      const PartEncoder& encoder) {
    const std::string baseName = ClockBaseName(fileName);
    Bytes head;
    AppendText(head, kMagic);
    Bytes body;
    AppendText(body, "DLDH");
    const uint8_t fixed[12] = {0x00, 0x02};
    Append(body, fixed, sizeof fixed);
    PackBE32(head, static_cast<int32_t>(4 + body.size()));
    Append(head, body.data(), body.size());
    AppendFixed(head, baseName, kNameFieldSize);

    body.clear();
    AppendText(body, "TITL");
    AppendFixed(body, baseName, kTitleSize);
    PackBE32(head, static_cast<int32_t>(4 + body.size()));
    Append(head, body.data(), body.size());

    body.clear();
    AppendText(body, "SCLH");
    AppendText(body, kSclVersion);
    const uint8_t version[4] = {0x02, 0x00, 0x00, 0x00};
    Append(body, version, sizeof version);
    PackBE32(body, design.Part(Background).GetWidth());
    PackBE32(body, design.Part(Background).GetHeight());
    PackBE32(head, static_cast<int32_t>(4 + body.size()));
    Append(head, body.data(), body.size());

    std::vector<Bytes> pngs;
    pngs.reserve(kPartSlotCount);
    for (const PartSlotInfo& info : kPartSlots) pngs.push_back(encoder(design, info.slot));

    // Counted lengths: a part record is 24 + P, a group 20 + its parts, the clock data
    // 4 + 4 ("SCLD") + 4 ("CLCK") + 4 + 3 + 4 + the groups.
    int64_t groupLength[4] = {0, 20, 20, 20};
    for (const PartSlotInfo& info : kPartSlots)
        groupLength[info.group] += 24 + static_cast<int64_t>(pngs[static_cast<size_t>(info.slot)].size());
    const int64_t scldLength = 23 + groupLength[1] + groupLength[2] + groupLength[3];

    s.WriteBuffer(head.data(), static_cast<int64_t>(head.size()));
    WriteBE32(s, ToLength(scldLength));
    Bytes clock;
    AppendText(clock, "SCLD");
    AppendText(clock, "CLCK");
    PackBE32(clock, 2);
    const TColor tc = design.TransparentColor;
    const uint8_t rgb[3] = {GetRValue(tc), GetGValue(tc), GetBValue(tc)};
    Append(clock, rgb, sizeof rgb);
    PackBE32(clock, 1);
    s.WriteBuffer(clock.data(), static_cast<int64_t>(clock.size()));

    const int32_t groupX[4] = {0, 0, design.TimeX, design.DateX};
    const int32_t groupY[4] = {0, 0, design.TimeY, design.DateY};
    for (int32_t group = 1; group <= 3; ++group) {
        WriteBE32(s, ToLength(groupLength[group]));
        WriteBE32(s, group);
        WriteBE32(s, groupX[group]);
        WriteBE32(s, groupY[group]);
        WriteBE32(s, 0);
        for (const PartSlotInfo& info : kPartSlots) {
            if (info.group != group) continue;
            const Bytes& png = pngs[static_cast<size_t>(info.slot)];
            TNkDIB& picture = design.Part(info.slot);
            WriteBE32(s, ToLength(24 + static_cast<int64_t>(png.size())));
            WriteBE32(s, info.kindCode);
            WriteBE32(s, info.glyphCount);
            WriteBE32(s, GlyphWidth(info.slot, picture.GetWidth()));
            WriteBE32(s, picture.GetHeight());
            WriteBE32(s, ToLength(static_cast<int64_t>(png.size())));
            s.WriteBuffer(png.data(), static_cast<int64_t>(png.size()));
        }
    }
}

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// A new, empty file beside the target, with a name of its own.
std::string MakeTemporaryName(const std::string& target) {
    std::random_device rd;
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(rd()));
    const std::string dir = DirectoryOf(target);
    const size_t slash = target.find_last_of('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    return (dir == "/" ? "" : dir) + "/." + name + suffix;
}

}  // namespace

void PackBE32(Bytes& out, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    out.push_back(static_cast<uint8_t>((v >> 24) & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 16) & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    out.push_back(static_cast<uint8_t>(v & 0xFF));
}

Bytes PackBE32(int32_t value) {
    Bytes out;
    PackBE32(out, value);
    return out;
}

void WriteSizedBlock(TStream& file, const Bytes& body) {
    WriteBE32(file, ToLength(4 + static_cast<int64_t>(body.size())));
    file.WriteBuffer(body.data(), static_cast<int64_t>(body.size()));
}

Bytes EncodePartAsPng(const ClockDesign& design, PartSlot slot) {
    Bytes result;
    TPNGObject png;
    TMemoryStream stream;
    TBitmap bitmap;
    bitmap.Assign(design.Part(slot));
    png.Assign(bitmap);
    stream.Clear();
    png.SaveToStream(stream);
    stream.SetPosition(0);
    result = stream.Release();
    return result;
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
        if (b == '\\' || b == ':' || b == '/') {
            start = i + 1;
            dot = std::string::npos;
        } else if (b == '.') {
            dot = i;
        }
        ++i;
    }
    const size_t end = dot == std::string::npos ? s.size() : dot;
    return s.substr(start, end - start);
}

Bytes BuildClockFile(const ClockDesign& design, const std::string& fileName,
                     const PartEncoder& encoder) {
    TMemoryStream stream;
    WriteClockStream(stream, design, fileName, encoder);
    return stream.Release();
}

EClockWriteError::EClockWriteError(const std::string& fileName, const std::string& reason)
    : Exception("ファイル " + FullPathName(fileName) + " を書き出せません。" + reason) {}

void WriteClockFile(const ClockDesign& design, const std::string& fileName,
                    const PartEncoder& encoder) {
    struct stat st {};
    mode_t mode = 0;
    if (::stat(fileName.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) throw EClockWriteError(fileName, std::strerror(EISDIR));
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    std::string temporary;
    for (int attempt = 0;; ++attempt) {
        temporary = MakeTemporaryName(fileName);
        const int fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            break;
        }
        const int error = errno;
        if (error == EEXIST && attempt < 16) continue;
        throw EClockWriteError(fileName, std::strerror(error));
    }
    try {
        TFileStream file(temporary, FileMode::Create);
        WriteClockStream(file, design, fileName, encoder);
        file.Flush();
        file.Close();
        if (::chmod(temporary.c_str(), mode) != 0) { /* keep the default mode */ }
        if (::rename(temporary.c_str(), fileName.c_str()) != 0)
            throw EClockWriteError(fileName, std::strerror(errno));
    } catch (const EClockWriteError&) {
        ::unlink(temporary.c_str());
        throw;
    } catch (const Exception& e) {
        ::unlink(temporary.c_str());
        throw EClockWriteError(fileName, e.Message());
    } catch (const std::bad_alloc&) {
        ::unlink(temporary.c_str());
        throw EClockWriteError(fileName, kOutOfMemoryText);
    }
}

}  // namespace qv
