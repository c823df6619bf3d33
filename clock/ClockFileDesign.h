// Reopening a clock file (.scl) as a design: the file is checked by ReadClockFile, and each
// part's PNG stream goes through the part loading path into its part picture. A design that
// this project exported reads back into one that exports to the same bytes under the same name.
#pragma once

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "clock/ClockDesign.h"
#include "clock/ClockFile.h"
#include "platform/Streams.h"

namespace qv {

// The design a clock file holds:
// - every part from its record's PNG: a palette PNG as a palette picture with the file's colour
//   table and bit depth (1, 2 and 4 bits are held in a 4-bit picture when not 1), any other PNG
//   as a 24-bit picture; a PNG with alpha (not written by this project) is flattened with the
//   file's transparent colour as key;
// - the transparent colour as chosen (TransparentChosen), no key masks;
// - the time and date offsets from their group records, even beyond the background;
// - every part's file empty (OpenClockFile fills them in).
// Raises EClockFileError (offset and what) for a file it refuses: everything ReadClockFile
// refuses, and a part's PNG that is larger than a part may be (checked from its header before
// anything is allocated), or that does not decode (cut short, bad compressed data).
ClockDesign ReadClockDesign(const std::vector<uint8_t>& file);

// Raised by OpenClockFile, InspectClockFile and OpenProject: a CannotReadFile failure of the full path whose
// cause is the failure that stopped the reading (the reader's ClockFileDamaged with its offset,
// a read error, out of memory). A file that cannot be opened, is no regular file or is over the
// input budget raises EFOpenError (CannotOpen, NotRegularFile, InputTooLarge).
class EClockReadError : public Exception {
public:
    EClockReadError(const std::string& fileName, const Failure& cause);
    // The offset of the first fault in the file; -1 when the file could not be read.
    int64_t Offset() const { return Data().cause ? Data().cause->offset : -1; }
};

// What read(bytes) gives from the file's whole bytes (ReadWholeFile), every failure naming the
// file: one that cannot be opened, is no regular file or is over the input budget raises
// EFOpenError as it is; anything read refuses raises EClockReadError whose cause is its
// failure. For every document the core reads (a clock file, a project).
template <class Read>
auto ReadNamedFile(const std::string& fileName, Read read) {
    try {
        return read(ReadWholeFile(fileName));
    } catch (const EFOpenError&) {
        throw;  // names the file and why it is not read already
    } catch (const Exception& e) {
        throw EClockReadError(fileName, e.Data());
    } catch (const std::bad_alloc&) {
        throw EClockReadError(fileName, Failure(FailureKind::OutOfMemory));
    }
}

// Reads the file and its design (ReadClockDesign); every part's file is the file's name.
ClockDesign OpenClockFile(const std::string& fileName);

// Reads the file and checks its structure (ReadClockFile), raising as OpenClockFile does.
ClockFileInfo InspectClockFile(const std::string& fileName);

}  // namespace qv
