/*
 * Builds the refusals for picture reading and guards its memory use: PictureFault and FileTooShort
 * only return the exception, for the caller to throw, while CheckPictureSize and Reserve throw
 * themselves.
 */
#include "import/Picture.h"

#include <algorithm>
#include <new>
#include <string>

#include "platform/Budgets.h"

namespace qv::import {

EPictureError PictureFault(FailureKind kind, std::string format, std::string libraryText) {
    Failure f(kind);
    f.value = std::move(format);
    f.detail = std::move(libraryText);
    return EPictureError(std::move(f));
}

// The limit itself still passes: with a limit of 100, 20 x 5 is accepted and 101 x 1 refused.
void CheckPictureSize(int64_t width, int64_t height, int64_t limit) {
    if (width <= 0 || height <= 0) {
        Failure f(FailureKind::PictureNoPixels);
        f.number = width;
        f.second = height;
        throw EPictureError(std::move(f));
    }
    // Each side is checked first, so that the product cannot overflow.
    if (width > limit || height > limit || width * height > limit)
        throw EPictureError(PictureTooLargeFailure(width, height, limit));
}

EPictureError FileTooShort(int64_t width, int64_t height) {
    Failure f(FailureKind::PictureFileTooShort);
    f.number = width;
    f.second = height;
    return EPictureError(std::move(f));
}

int64_t PixelLimitFor(bool fitted) { return fitted ? budget::kMaxFittedPixels : budget::kMaxPartPixels; }

void Reserve(std::vector<uint8_t>& buffer, size_t size) {
    try {
        // Sets the length, not just the capacity, so bytes can be written by index at once;
        // earlier contents become zeros.
        buffer.assign(size, 0);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
}

}  // namespace qv::import
