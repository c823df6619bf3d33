#include "import/Picture.h"

#include <algorithm>
#include <new>

namespace qv::import {

namespace {
int64_t pixelLimit = kMaxPixels;
}

int64_t PixelLimit() { return pixelLimit; }
void SetPixelLimit(int64_t pixels) { pixelLimit = std::min(pixels, kMaxPixels); }

void CheckPictureSize(int64_t width, int64_t height) {
    if (width <= 0 || height <= 0) throw EPictureError("the picture has no pixels");
    if (width > pixelLimit || height > pixelLimit || width * height > pixelLimit) {
        throw EPictureError("the picture is too large (" + std::to_string(width) + " x " +
                            std::to_string(height) + " pixels, at most " +
                            std::to_string(pixelLimit) + ")");
    }
}

void Reserve(std::vector<uint8_t>& buffer, size_t size) {
    try {
        buffer.assign(size, 0);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
}

}  // namespace qv::import
