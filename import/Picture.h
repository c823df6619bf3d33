// A picture as the readers of import/ (PNG, JPEG, GIF, TIFF) decode it, before it becomes a part picture: either
// colour-table indices or 24-bit colours, with an optional alpha plane. The readers and the
// fitting work on this; clock/ turns it into a part picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Exceptions.h"

namespace qv::import {

// Every refusal of the readers and of fitting, as a failure of its own kind (PictureDamaged,
// PictureTooLarge, ...), worded by words/.
QV_DECLARE_EXCEPTION(EPictureError, Exception)

// A reader's refusal: the kind, the format ("GIF") and the decoding library's own text when it
// gave one (kept for logs).
EPictureError PictureFault(FailureKind kind, std::string format, std::string libraryText = {});

struct Rgb {
    uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const Rgb&) const = default;
};

struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    // Palette pictures: the file's bits per index (1, 2, 4 or 8). 8 for colour pictures.
    int32_t bitDepth = 8;
    // Not empty: a palette picture whose pixels are indices into it.
    std::vector<Rgb> palette;
    // Top row first, no padding: one index a pixel (palette) or red, green, blue (colour).
    std::vector<uint8_t> pixels;
    // 0 transparent .. 255 opaque, one a pixel, top row first; empty when opaque. Only colour
    // pictures have one.
    std::vector<uint8_t> alpha;
    // Palette pictures of 1, 2 or 4 bits whose rows end inside a byte: per row, the last
    // byte's bits after the last pixel as the file holds them (the bits of pixels are 0), so
    // that the picture is written back with the same bytes. Empty otherwise.
    std::vector<uint8_t> rowTails;
    // The ICC colour profile the file embeds, as its bytes; empty when it has none (the picture
    // is then taken as sRGB). Readers fill it; the loading path turns the pixels into sRGB and
    // empties it, so that every part picture holds sRGB.
    std::vector<uint8_t> iccProfile;
    // A fitted picture: the size of the whole picture it was made from, as it showed (its
    // orientation applied) before any framing; 0 x 0 for a picture not fitted.
    int32_t sourceWidth = 0;
    int32_t sourceHeight = 0;
    // A file that holds the picture only in part (a JPEG that ends early or holds corrupt
    // data, shown as far as it could be read): the stored picture's rows that were read before
    // the fault, of all its rows. 0 of 0 for a whole picture.
    int32_t rowsRead = 0;
    int32_t rowsTotal = 0;

    bool IsPalette() const { return !palette.empty(); }
    // The colour of pixel i (palette entries looked up; an index beyond the table is black).
    Rgb ColourAt(size_t i) const {
        if (!IsPalette()) return Rgb{pixels[3 * i], pixels[3 * i + 1], pixels[3 * i + 2]};
        const uint8_t index = pixels[i];
        return index < palette.size() ? palette[index] : Rgb{};
    }
};

// Refuses a size that is empty, or of more than `limit` pixels (PictureTooLarge: number x second
// pixels, limit). The limits are those of platform/Budgets.h: kMaxPartPixels for a picture used
// as it is, kMaxFittedPixels for one that is fitted.
void CheckPictureSize(int64_t width, int64_t height, int64_t limit);
// The refusal of a file too short to hold the width x height pixels it declares.
EPictureError FileTooShort(int64_t width, int64_t height);
// The limit for a picture read for the fit request.
int64_t PixelLimitFor(bool fitted);

// Reserves a buffer, turning a failed allocation into the toolkit's out-of-memory error.
void Reserve(std::vector<uint8_t>& buffer, size_t size);

}  // namespace qv::import
