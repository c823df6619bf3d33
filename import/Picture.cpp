#include "import/Picture.h"

#include <algorithm>
#include <new>
#include <string>

#include "platform/Budgets.h"

namespace qv::import {

void CheckPictureSize(int64_t width, int64_t height, int64_t limit) {
    if (width <= 0 || height <= 0) throw EPictureError("the picture has no pixels");
    // Each side is checked first, so that the product cannot overflow.
    if (width > limit || height > limit || width * height > limit)
        throw EPictureError(PictureTooLargeFailure(width, height, limit));
}

EPictureError FileTooShort(int64_t width, int64_t height) {
    return EPictureError("the file is too short for a picture of " + std::to_string(width) + " x " +
                         std::to_string(height) + " pixels");
}

int64_t PixelLimitFor(bool fitted) { return fitted ? budget::kMaxFittedPixels : budget::kMaxPartPixels; }

void Reserve(std::vector<uint8_t>& buffer, size_t size) {
    try {
        buffer.assign(size, 0);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
}

}  // namespace qv::import
