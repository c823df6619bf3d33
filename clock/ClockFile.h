// The clock file (.scl): writer, part encoding and the reader behind "inspect".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "clock/ClockDesign.h"
#include "platform/AtomicFile.h"
#include "platform/NamedFile.h"
#include "platform/Streams.h"

namespace qv {

using Bytes = std::vector<uint8_t>;

// The clock files' suffix, without the dot.
inline constexpr const char* kClockFileSuffix = "scl";

// Four big-endian bytes of the value (two's complement for negative values).
void PackBE32(Bytes& out, int32_t value);
Bytes PackBE32(int32_t value);

// The PNG stream of one part picture.
Bytes EncodePartAsPng(const ClockDesign& design, PartSlot slot);
// The same PNG stream written into a stream as it is made.
void WritePartAsPng(const ClockDesign& design, PartSlot slot, TStream& stream);

// The base name of a file name (UTF-8), in code page 932 bytes: directory and extension
// dropped, double-byte aware.
std::string ClockBaseName(const std::string& fileName);

using PartEncoder = std::function<Bytes(const ClockDesign&, PartSlot)>;

// The whole clock file for the design; the base name comes from fileName.
Bytes BuildClockFile(const ClockDesign& design, const std::string& fileName,
                     const PartEncoder& encoder = EncodePartAsPng);

// Streams the clock file into a TAtomicFile (platform/AtomicFile.h): the target is replaced
// only when the file is complete, keeps its permission bits, and a symbolic link is written
// through to the file it points to. A failure (an encoding error, a full disk, an unwritable folder, a
// directory as target) leaves an existing file unchanged and no temporary file, and raises
// EFileWriteError (platform/NamedFile.h) naming the file with the system's reason; a read-only file is refused with
// EReadOnlyFile unless options.force. The design is never changed.
void WriteClockFile(const ClockDesign& design, const std::string& fileName,
                    const PartEncoder& encoder = EncodePartAsPng, ReplaceOptions options = {});

// ---- Reading back (the command-line tool's "inspect") ----

struct PngInfo {
    uint32_t width = 0, height = 0;
    uint8_t bitDepth = 0, colorType = 0;
};
struct PartRecordInfo {
    int64_t offset = 0;
    int32_t length = 0, kind = 0, glyphCount = 0, glyphWidth = 0, height = 0, pngSize = 0;
    PngInfo png;
};
struct GroupRecordInfo {
    int64_t offset = 0;
    int32_t length = 0, number = 0, x = 0, y = 0, reserved = 0;
    std::vector<PartRecordInfo> parts;
};
struct ClockFileInfo {
    int64_t fileSize = 0;
    std::string name;   // name field bytes up to the first zero (code page 932)
    std::string title;  // title bytes up to the first zero (code page 932)
    int32_t width = 0, height = 0;
    int32_t scldLength = 0;
    uint8_t red = 0, green = 0, blue = 0;
    std::vector<GroupRecordInfo> groups;
};

// Raised by ReadClockFile: a ClockFileDamaged failure with the byte offset of the first thing
// that is wrong and what it is (detail); the message is "offset <offset>: <what>".
class EClockFileError : public Exception {
public:
    EClockFileError(int64_t offset, const std::string& what);
    // A failure of its own kind (ClockFileCut) with the same technical text.
    EClockFileError(Failure failure, const std::string& what);
    int64_t Offset() const { return Data().offset; }
};

ClockFileInfo ReadClockFile(const Bytes& file);

}  // namespace qv
