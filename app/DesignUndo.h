// The editor's undo steps. A step holds the design's state before and after a change: part
// pictures share their storage with the design (loads put new storage in place, so a held
// picture never changes), offsets are four numbers. Moves of one gesture (a drag, a hold of an
// arrow button, a burst of arrow keys) merge into one step.
#pragma once

#include <QUndoCommand>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "clock/ClockDesign.h"

namespace qv {

// The four offsets of the time and the date.
struct DesignOffsets {
    int32_t timeX = 0, timeY = 0, dateX = 0, dateY = 0;
    friend bool operator==(const DesignOffsets&, const DesignOffsets&) = default;
};
DesignOffsets OffsetsOf(const ClockDesign& design);
void SetOffsets(ClockDesign& design, const DesignOffsets& offsets);

// Everything of the design that a step restores.
struct DesignState {
    std::array<std::shared_ptr<TNkDIB>, kPartSlotCount> parts;
    TColor transparentColor = clWhite;
    bool transparentChosen = false;
    std::array<std::vector<uint8_t>, kPartSlotCount> keyMasks;
    std::array<std::string, kPartSlotCount> partFiles;
    std::array<bool, kPartSlotCount> partLoaded{};
    DesignOffsets offsets;

    // The same pictures (shared storage), colour, masks, files and offsets.
    bool SameAs(const DesignState& other) const;
};
DesignState CaptureDesign(const ClockDesign& design);
void RestoreDesign(ClockDesign& design, const DesignState& state);

// Called after a step changed the design, so that the window shows it.
using DesignRefresh = std::function<void()>;

// A change of parts or colour (a load, a fit, a pick): the whole state before and after.
class DesignChangeCommand : public QUndoCommand {
public:
    DesignChangeCommand(const QString& text, ClockDesign& design, DesignState before,
                        DesignState after, DesignRefresh refresh);
    void undo() override;
    void redo() override;

private:
    ClockDesign& design_;
    DesignState before_, after_;
    DesignRefresh refresh_;
};

// A move of the time or the date. Moves with the same gesture number merge; a gesture that
// ends where it started leaves no step.
class MoveCommand : public QUndoCommand {
public:
    static constexpr int kId = 1;
    MoveCommand(const QString& text, ClockDesign& design, const DesignOffsets& before,
                const DesignOffsets& after, int64_t gesture, DesignRefresh refresh);
    void undo() override;
    void redo() override;
    int id() const override { return kId; }
    bool mergeWith(const QUndoCommand* other) override;
    int64_t Gesture() const { return gesture_; }

private:
    ClockDesign& design_;
    DesignOffsets before_, after_;
    int64_t gesture_;
    DesignRefresh refresh_;
};

}  // namespace qv
