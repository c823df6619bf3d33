// Fitting a picture to the screen: cover (scale until the box is covered, keep the centre),
// contain (scale until the picture fits, centre it on black) or none. The scaling averages
// the source area under each target pixel, on premultiplied alpha, so that no colour of a
// transparent pixel bleeds into its neighbours; thresholding alpha comes afterwards. A framing
// (a turn and a crop, chosen by hand) is applied on the way: the crop of the turned picture is
// what is fitted.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "import/Picture.h"
#include "platform/Exceptions.h"
#include "platform/Screen.h"

namespace qv::import {

enum class FitMode { None, Cover, Contain };

// "none", "cover", "contain"; nullopt for anything else.
std::optional<FitMode> ParseFitMode(const std::string& text);
// The spelling ParseFitMode reads: "none", "cover", "contain".
const char* FitModeName(FitMode mode);

// A size in pixels.
struct Size {
    int64_t width = 0;
    int64_t height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// A rectangle of whole pixels: left, top, width, height.
struct PixelRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

struct Framing {
    // Degrees clockwise: 0, 90, 180 or 270, after the picture's own orientation.
    int32_t turn = 0;
    // In the pixels of the turned picture; none: the whole turned picture.
    std::optional<PixelRect> crop;

    // No turn and no crop: the plain fit of the whole picture.
    bool IsPlain() const { return turn == 0 && !crop; }
    friend bool operator==(const Framing&, const Framing&) = default;
};

// The crop as "X,Y,W,H" (what the command line takes and a failure shows).
std::string CropText(const PixelRect& crop);
// Reads "X,Y,W,H" (four decimal integers, the size positive); nullopt otherwise.
std::optional<PixelRect> ParseCrop(const std::string& text);

// Why a framing cannot be applied to a picture.
enum class FramingFault {
    None,
    BadTurn,      // the turn is not 0, 90, 180 or 270
    EmptyCrop,    // the crop has no pixels
    CropOutside,  // the crop reaches beyond the turned picture
    NeedsFit,     // a framing other than the plain one with fit mode none
};

// The picture's size (as it shows, after its own orientation) turned by `turn` degrees.
Size TurnedSize(int32_t turn, Size picture);

// The fault of a framing for a picture of that size (as it shows, before the turn), fitted
// with the mode; FramingFault::None when it applies.
FramingFault CheckFraming(const Framing& framing, FitMode mode, Size picture);

// The failure for a fault (kinds TurnNotRightAngle, CropEmpty, CropOutsidePicture with the
// turned picture's size, FramingNeedsFit), for a front end to word.
Failure FramingFailure(FramingFault fault, const Framing& framing, Size picture);

// Raises EPictureError with FramingFailure when the framing does not apply.
void RequireFraming(const Framing& framing, FitMode mode, Size picture);

struct FitRequest {
    FitRequest() = default;
    FitRequest(FitMode m, int32_t w, int32_t h, Framing f = {}) : mode(m), width(w), height(h), framing(std::move(f)) {}

    FitMode mode = FitMode::None;
    int32_t width = kScreenWidth;
    int32_t height = kScreenHeight;
    // Applied to the picture before it is fitted: its turn, then its crop. A framing other
    // than the plain one needs a mode other than None.
    Framing framing;
};

// The size the whole picture takes when it is scaled for the request (for cover at least the
// box, for contain at most the box, each side at least 1). None: the picture's own size. The
// request's framing is not looked at: width x height is the picture that is scaled.
Size ScaledSize(const FitRequest& fit, int64_t width, int64_t height);

// Where a picture of width x height (the crop, when framed) lands in the request's box: target
// column ox + t covers the picture's columns [x0 + t * stepX, x0 + (t + 1) * stepX) for t in
// 0 .. columns - 1, and the same for rows. The mode is not None.
struct FitPlacement {
    double x0 = 0, y0 = 0;
    double stepX = 1, stepY = 1;
    int32_t columns = 1, rows = 1;
    int32_t ox = 0, oy = 0;
};
FitPlacement PlaceFit(const FitRequest& fit, int32_t width, int32_t height);

// The picture fitted to the request's box: a colour picture of exactly the box (its own size
// for None, returned unchanged). Alpha is kept where the source has it; contain's border is
// opaque black.
Picture Fit(const Picture& source, const FitRequest& fit);

// Fitting fed with the source's rows one at a time, so that a picture that is fitted is never
// held whole. Rows may come top row first or bottom row first (as a bottom-up BMP holds them),
// each at most once; a row never given counts as black (transparent when the source has alpha).
// Finish gives what Fit gives for the whole source. The mode is not None. width x height is the
// picture as it shows; the request's framing is checked against it (EPictureError with
// FramingFailure) and applied as rows come: with no turn or half a turn only the crop's rows
// and columns are kept, with a quarter turn the crop is held (as the turned crop, at most
// kMaxWholeDecodePixels) and fitted at Finish.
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
