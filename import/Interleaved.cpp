/*
 * Turns a decoder's finished buffer into a Picture by one of two paths: fitted, the rows pass in
 * order through one RowFit; otherwise they are copied into planes allocated at full size.
 */
#include "import/Interleaved.h"

#include <cstring>
#include <vector>

namespace qv::import {

namespace {

// One row of RGBA split into its colour and alpha.
void SplitRow(const uint8_t* row, int32_t width, uint8_t* rgb, uint8_t* alpha) {
    for (int32_t x = 0; x < width; ++x) {
        const auto i = static_cast<size_t>(x);
        // Pixel 2 takes its colour from bytes 8 to 10 and its alpha from byte 11.
        std::memcpy(rgb + 3 * i, row + 4 * i, 3);
        alpha[i] = row[4 * i + 3];
    }
}

}  // namespace

// Nothing is checked here: the caller must make sure that stride covers width times 3 bytes, or 4
// with alpha.
Picture FromInterleaved(const uint8_t* pixels, int32_t width, int32_t height, size_t stride, bool hasAlpha,
                        const FitRequest& fit) {
    const auto w = static_cast<size_t>(width);
    if (fit.mode != FitMode::None) {
        RowFit rowFit(fit, width, height, hasAlpha);
        std::vector<uint8_t> rgb, alpha;
        // One row of scratch, overwritten for each row; without alpha the decoder's rows are
        // already plain colour and need none.
        if (hasAlpha) {
            Reserve(rgb, w * 3);
            Reserve(alpha, w);
        }
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* row = pixels + stride * static_cast<size_t>(y);
            if (!hasAlpha) {
                rowFit.AddRow(y, row, nullptr);
                continue;
            }
            SplitRow(row, width, rgb.data(), alpha.data());
            rowFit.AddRow(y, rgb.data(), alpha.data());
        }
        return rowFit.Finish();
    }
    Picture picture;
    picture.width = width;
    picture.height = height;
    const size_t count = w * static_cast<size_t>(height);
    Reserve(picture.pixels, count * 3);
    if (hasAlpha) Reserve(picture.alpha, count);
    bool translucent = false;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = pixels + stride * static_cast<size_t>(y);
        const size_t at = w * static_cast<size_t>(y);
        if (!hasAlpha) {
            // Copies 3 * w bytes, not stride, which leaves out any padding at the row's end.
            std::memcpy(&picture.pixels[3 * at], row, 3 * w);
            continue;
        }
        SplitRow(row, width, &picture.pixels[3 * at], &picture.alpha[at]);
        // The first alpha below 255 ends the search, but later rows are still split.
        for (size_t x = 0; x < w && !translucent; ++x) translucent = picture.alpha[at + x] != 255;
    }
    if (!translucent) picture.alpha.clear();
    return picture;
}

}  // namespace qv::import
