// The editor's undo steps. A step holds the design before and after a change as two
// ClockDesign values: copies are cheap, since the pictures are shared and never change in
// place. Moves of one gesture (a drag, a hold of an arrow button, a burst of arrow keys) merge
// into one step; a gesture that ends where it started leaves none.
#pragma once

#include <QUndoCommand>

#include <cstdint>
#include <functional>

#include "clock/ClockDesign.h"

namespace qv {

// Called after a step changed the design, so that the window shows it.
using DesignRefresh = std::function<void()>;

class DesignCommand : public QUndoCommand {
public:
    // Steps with the same gesture number (kNoGesture: none) merge.
    static constexpr int64_t kNoGesture = -1;
    static constexpr int kMoveId = 1;
    DesignCommand(const QString& text, ClockDesign& design, ClockDesign before, ClockDesign after,
                  int64_t gesture, DesignRefresh refresh);
    void undo() override;
    void redo() override;
    int id() const override { return gesture_ == kNoGesture ? -1 : kMoveId; }
    bool mergeWith(const QUndoCommand* other) override;
    int64_t Gesture() const { return gesture_; }

private:
    ClockDesign& design_;
    ClockDesign before_, after_;
    int64_t gesture_;
    DesignRefresh refresh_;
};

}  // namespace qv
