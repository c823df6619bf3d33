// Reading whole files (the outputs are written with WriteFileAtomically, platform/AtomicFile.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// The whole file; the toolkit's open or read error when it cannot be read.
std::vector<uint8_t> ReadWholeFile(const std::string& fileName);

}  // namespace qv
