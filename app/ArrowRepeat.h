// The arrow buttons' repeat: the held button's step code and the timer's tick count. A press
// records the code; on the next tick one step is made at once, then after 20 ticks one on
// every tick until the button is released. A press released before it made a step (a tap
// shorter than one tick) makes its one step on the release. While the pointer is off the held
// button no step is made; when it comes back, the repeat starts again with the initial wait.
#pragma once

#include <cstdint>
#include <functional>

namespace qv {

class ArrowRepeat {
public:
    static constexpr int32_t kTicksBeforeRepeat = 20;
    using Step = std::function<void(int32_t)>;

    void Press(int32_t code) {
        heldCode_ = code;
        stepped_ = false;
        away_ = false;
    }
    // The button was released with the pointer on it or off it.
    void Release(const Step& step);
    // The hold ends without a step (the error display took the mouse capture).
    void Cancel() { heldCode_ = 0; }
    // The pointer left the held button, or came back onto it.
    void Leave() { away_ = true; }
    void Enter();

    int32_t HeldCode() const { return heldCode_; }
    int32_t Ticks() const { return ticks_; }
    bool Away() const { return away_; }

    // One tick of the 20 ms timer: calls step(HeldCode()) when a step is due. With no button
    // held the count clears; a release and a new press between two ticks keep it.
    void Tick(const Step& step);

private:
    int32_t heldCode_ = 0;
    int32_t ticks_ = 0;
    bool stepped_ = false;  // the current press made a step
    bool away_ = false;     // the pointer is off the held button
};

}  // namespace qv
