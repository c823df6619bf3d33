#include "app/DesignUndo.h"

#include <utility>

namespace qv {

DesignOffsets OffsetsOf(const ClockDesign& design) {
    return {design.TimeX, design.TimeY, design.DateX, design.DateY};
}

void SetOffsets(ClockDesign& design, const DesignOffsets& offsets) {
    design.TimeX = offsets.timeX;
    design.TimeY = offsets.timeY;
    design.DateX = offsets.dateX;
    design.DateY = offsets.dateY;
}

bool DesignState::SameAs(const DesignState& other) const {
    for (size_t i = 0; i < parts.size(); ++i) {
        if (parts[i]->InternalDIB() != other.parts[i]->InternalDIB()) return false;
    }
    return transparentColor == other.transparentColor &&
           transparentChosen == other.transparentChosen && keyMasks == other.keyMasks &&
           partFiles == other.partFiles && partLoaded == other.partLoaded &&
           offsets == other.offsets;
}

DesignState CaptureDesign(const ClockDesign& design) {
    DesignState state;
    for (size_t i = 0; i < state.parts.size(); ++i) {
        state.parts[i] = std::make_shared<TNkDIB>();
        state.parts[i]->Assign(*design.PartImages[i]);
    }
    state.transparentColor = design.TransparentColor;
    state.transparentChosen = design.TransparentChosen;
    state.keyMasks = design.KeyMasks;
    state.partFiles = design.PartFiles;
    state.partLoaded = design.PartLoaded;
    state.offsets = OffsetsOf(design);
    return state;
}

void RestoreDesign(ClockDesign& design, const DesignState& state) {
    for (size_t i = 0; i < state.parts.size(); ++i) design.PartImages[i]->Assign(*state.parts[i]);
    design.TransparentColor = state.transparentColor;
    design.TransparentChosen = state.transparentChosen;
    design.KeyMasks = state.keyMasks;
    design.PartFiles = state.partFiles;
    design.PartLoaded = state.partLoaded;
    SetOffsets(design, state.offsets);
}

DesignChangeCommand::DesignChangeCommand(const QString& text, ClockDesign& design,
                                         DesignState before, DesignState after,
                                         DesignRefresh refresh)
    : QUndoCommand(text),
      design_(design),
      before_(std::move(before)),
      after_(std::move(after)),
      refresh_(std::move(refresh)) {}

void DesignChangeCommand::undo() {
    RestoreDesign(design_, before_);
    refresh_();
}

void DesignChangeCommand::redo() {
    RestoreDesign(design_, after_);
    refresh_();
}

MoveCommand::MoveCommand(const QString& text, ClockDesign& design, const DesignOffsets& before,
                         const DesignOffsets& after, int64_t gesture, DesignRefresh refresh)
    : QUndoCommand(text),
      design_(design),
      before_(before),
      after_(after),
      gesture_(gesture),
      refresh_(std::move(refresh)) {}

void MoveCommand::undo() {
    SetOffsets(design_, before_);
    refresh_();
}

void MoveCommand::redo() {
    SetOffsets(design_, after_);
    refresh_();
}

bool MoveCommand::mergeWith(const QUndoCommand* other) {
    const auto* move = static_cast<const MoveCommand*>(other);
    if (move->gesture_ != gesture_) return false;
    after_ = move->after_;
    setObsolete(after_ == before_);
    return true;
}

}  // namespace qv
