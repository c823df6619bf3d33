// Reading numbers out of byte blocks in the tests: big-endian, as PNG streams and clock files
// store them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv::test {

inline uint32_t BE32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}
inline uint32_t BE32(const std::vector<uint8_t>& bytes, size_t at) { return BE32(bytes.data() + at); }

}  // namespace qv::test
