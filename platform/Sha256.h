// SHA-256 (FIPS 180-4): the identity of a file's bytes, where two files must be told apart
// whatever they hold (the autosave's small file names the full file it belongs to so).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

std::array<uint8_t, 32> Sha256(const uint8_t* data, size_t size);
// The digest as 64 lowercase hexadecimal digits.
std::string Sha256Hex(const std::vector<uint8_t>& bytes);

}  // namespace qv
