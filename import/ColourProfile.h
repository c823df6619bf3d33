// The one conversion of decoded pictures into sRGB: a picture whose file embeds an ICC profile
// has its colours turned from that profile into sRGB (lcms2, perceptual intent), and the
// profile is dropped, so that every part picture holds sRGB. A picture without a profile is
// taken as sRGB and left as it is.
// - RGB profiles convert every pixel (palette pictures: every colour table entry).
// - A grey profile converts a picture whose pixels are all grey (as the readers spread grey
//   samples to red, green and blue); on a picture with colour it is ignored.
// - A profile that lcms2 cannot read, one of another colour space (CMYK, Lab, ...) or one it
//   cannot make a transform from is ignored: the picture is taken as sRGB. (The readers have
//   already turned CMYK samples into RGB without it.)
// - Alpha is kept as it is.
// Without lcms2 in the build (QV_WITH_LCMS2 off) the profile is dropped and the pixels kept.
//
// Samples of another colour space are turned into sRGB as a reader reads them, through
// SampleConversion: 8-bit CMYK through the CMYK profile the file embeds, and CIE L*a*b*
// through lcms2's Lab profile, whose D50 white is adapted to sRGB's D65 (white stays white).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "import/Picture.h"

namespace qv::import {

void ConvertToSrgb(Picture& picture);

class SampleConversion {
public:
    enum class Space {
        Cmyk,          // 0 = no ink, 255 = full ink, through the given CMYK profile
        InvertedCmyk,  // 255 = no ink (Adobe's JPEG), through the given CMYK profile
        Lab,           // ICC's 8-bit L*a*b*: L 0..255 for 0..100, a and b offset by 128
    };
    // The conversion, or nullptr when it cannot be made: no lcms2 in the build, or a profile
    // that lcms2 cannot read or that is not a CMYK one.
    static std::unique_ptr<SampleConversion> Make(Space space, const std::vector<uint8_t>& profile = {});
    ~SampleConversion();
    SampleConversion(const SampleConversion&) = delete;
    SampleConversion& operator=(const SampleConversion&) = delete;

    // `count` pixels of samples (4 a pixel for CMYK, 3 for Lab) into red, green and blue.
    void Convert(const uint8_t* samples, uint8_t* rgb, size_t count) const;

private:
    SampleConversion() = default;
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace qv::import
