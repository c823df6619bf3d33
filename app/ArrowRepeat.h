// The arrow buttons' repeat: the held button's step code and the timer's tick count. A press
// records the code; on the next tick one step is made at once, then after 20 ticks one on
// every tick until the button is released.
#pragma once

#include <cstdint>
#include <functional>

namespace qv {

class ArrowRepeat {
public:
    static constexpr int32_t kTicksBeforeRepeat = 20;

    void Press(int32_t code) { heldCode_ = code; }
    void Release() { heldCode_ = 0; }
    int32_t HeldCode() const { return heldCode_; }
    int32_t Ticks() const { return ticks_; }

    // One tick of the 20 ms timer: calls step(HeldCode()) when a step is due. With no button
    // held the count clears; a release and a new press between two ticks keep it.
    void Tick(const std::function<void(int32_t)>& step);

private:
    int32_t heldCode_ = 0;
    int32_t ticks_ = 0;
};

}  // namespace qv
