#include "app/ArrowRepeat.h"

namespace qv {

void ArrowRepeat::Release(const Step& step) {
    const int32_t code = heldCode_;
    const bool tap = code != 0 && !stepped_ && !away_;
    heldCode_ = 0;
    away_ = false;
    if (tap) step(code);
}

void ArrowRepeat::Enter() {
    if (heldCode_ == 0 || !away_) return;
    away_ = false;
    // As after the first step: the next one comes after the initial wait.
    ticks_ = 1;
}

void ArrowRepeat::Tick(const Step& step) {
    if (heldCode_ == 0) {
        ticks_ = 0;
    } else if (away_) {
        return;
    } else if (ticks_ == 0) {
        stepped_ = true;
        step(heldCode_);
        ticks_ = 1;
    } else if (ticks_ < kTicksBeforeRepeat) {
        ++ticks_;
    } else {
        stepped_ = true;
        step(heldCode_);
    }
}

}  // namespace qv
