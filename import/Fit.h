// Fitting a picture to the screen: cover (scale until the box is covered, keep the centre),
// contain (scale until the picture fits, centre it on black) or none. The scaling averages
// the source area under each target pixel, on premultiplied alpha, so that no colour of a
// transparent pixel bleeds into its neighbours; thresholding alpha comes afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "import/Picture.h"

namespace qv::import {

enum class FitMode { None, Cover, Contain };

// "none", "cover", "contain"; nullopt for anything else.
std::optional<FitMode> ParseFitMode(const std::string& text);
// The spelling ParseFitMode reads: "none", "cover", "contain".
const char* FitModeName(FitMode mode);

struct FitRequest {
    FitMode mode = FitMode::None;
    int32_t width = 240;
    int32_t height = 320;
};

// The size the whole picture takes when it is scaled for the request (for cover at least the
// box, for contain at most the box, each side at least 1). None: the picture's own size.
struct Size {
    int64_t width = 0;
    int64_t height = 0;
};
Size ScaledSize(const FitRequest& fit, int64_t width, int64_t height);

// The picture fitted to the request's box: a colour picture of exactly the box (its own size
// for None, returned unchanged). Alpha is kept where the source has it; contain's border is
// opaque black.
Picture Fit(const Picture& source, const FitRequest& fit);

// Fitting fed with the source's rows one at a time, so that a picture that is fitted is never
// held whole. Rows may come top row first or bottom row first (as a bottom-up BMP holds them),
// each at most once; a row never given counts as black (transparent when the source has alpha).
// Finish gives what Fit gives for the whole source. The mode is not None.
class RowFit {
public:
    RowFit(const FitRequest& fit, int32_t width, int32_t height, bool hasAlpha);
    ~RowFit();
    RowFit(const RowFit&) = delete;
    RowFit& operator=(const RowFit&) = delete;

    // Source row y (0 is the top): width pixels of red, green, blue, and width alpha values
    // when the source has alpha (nullptr otherwise).
    void AddRow(int32_t y, const uint8_t* rgb, const uint8_t* alpha);
    Picture Finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace qv::import
