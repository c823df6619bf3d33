// Reopening a clock file (.scl) as a design: the file is checked by ReadClockFile, and each
// part's PNG stream goes through the part loading path into its part picture. A design that
// this project exported reads back into one that exports to the same bytes under the same name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "clock/ClockDesign.h"
#include "clock/ClockFile.h"
#include "platform/NamedFile.h"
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

// Reads the file and its design (ReadClockDesign); every part's file is the file's name. A
// file refused raises EFileReadError (platform/NamedFile.h) naming it, or EFOpenError.
ClockDesign OpenClockFile(const std::string& fileName);

// Reads the file and checks its structure (ReadClockFile), raising as OpenClockFile does.
ClockFileInfo InspectClockFile(const std::string& fileName);

}  // namespace qv
