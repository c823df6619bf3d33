// Reading whole files and writing files that appear complete or not at all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// The whole file; the toolkit's open or read error when it cannot be read.
std::vector<uint8_t> ReadWholeFile(const std::string& fileName);

// Writes the bytes to a new file beside the target and renames it over the target only when
// every byte is on disk. On failure no temporary file is left, an existing target is
// unchanged, and EFCreateError names the target and the system's reason.
void WriteFileReplacing(const std::string& fileName, const std::vector<uint8_t>& data);

}  // namespace qv
