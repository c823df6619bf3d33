#include "import/Picture.h"

#include <new>

namespace qv::import {

void CheckPictureSize(int64_t width, int64_t height) {
    if (width <= 0 || height <= 0) throw EPictureError("the picture has no pixels");
    if (width > kMaxPixels || height > kMaxPixels || width * height > kMaxPixels) {
        throw EPictureError("the picture is too large (" + std::to_string(width) + " x " +
                            std::to_string(height) + " pixels, at most " +
                            std::to_string(kMaxPixels) + ")");
    }
}

void Reserve(std::vector<uint8_t>& buffer, size_t size) {
    try {
        buffer.assign(size, 0);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory(kOutOfMemoryText);
    }
}

}  // namespace qv::import
