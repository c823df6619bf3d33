#include "app/ArrowRepeat.h"

namespace qv {

void ArrowRepeat::Tick(const std::function<void(int32_t)>& step) {
    if (heldCode_ == 0) {
        ticks_ = 0;
    } else if (ticks_ == 0) {
        step(heldCode_);
        ticks_ = 1;
    } else if (ticks_ < kTicksBeforeRepeat) {
        ++ticks_;
    } else {
        step(heldCode_);
    }
}

}  // namespace qv
