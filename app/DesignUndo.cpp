/*
 * Swaps whole design values in and out of the one design it refers to, then calls the refresh
 * callback.
 */
#include "app/DesignUndo.h"

#include <utility>

namespace qv {

DesignCommand::DesignCommand(const QString& text, ClockDesign& design, ClockDesign before,
                             ClockDesign after, int64_t gesture, DesignRefresh refresh)
    : QUndoCommand(text),
      design_(design),
      before_(std::move(before)),
      after_(std::move(after)),
      gesture_(gesture),
      refresh_(std::move(refresh)) {}

void DesignCommand::undo() {
    design_ = before_;
    refresh_();
}

void DesignCommand::redo() {
    design_ = after_;
    refresh_();
}

bool DesignCommand::mergeWith(const QUndoCommand* other) {
    const auto* step = static_cast<const DesignCommand*>(other);
    if (step->gesture_ != gesture_) return false;
    // Keeping the first before_ makes A to B and B to C undo straight from C to A.
    after_ = step->after_;
    setObsolete(after_ == before_);
    return true;
}

}  // namespace qv
