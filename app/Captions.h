// Every text the editor window shows, in one place: the page tabs, the controls' captions, the
// part list's lines and the load buttons' captions, the title and the file filter. The core
// knows the parts by slot only; what a person reads lives here.
#pragma once

#include <array>
#include <string_view>

#include "clock/ClockDesign.h"

namespace qv {

// The application title: window caption, taskbar text and caption of every error box.
inline constexpr const char* kApplicationTitle = "Quorvane";
// The presenter's web address, shown under the logo and opened by a click on the logo.
inline constexpr const char* kPresenterAddress = "http://www.quorvane.example/";
// The offset labels' texts in front of the number: "X : 12".
inline constexpr const char* kOffsetLabelX = "X : ";
inline constexpr const char* kOffsetLabelY = "Y : ";
// The save dialog's filter, "description|patterns".
inline constexpr const char* kClockFileFilter = "時計ファイル(*.scl)|*.scl";

// A control's caption, by the control's object name.
struct ControlCaption {
    const char* control;
    const char* text;
};
extern const std::array<ControlCaption, 31> kControlCaptions;

// The caption of the named control; a name missing from the table is a programming error and
// throws std::out_of_range.
const char* CaptionOf(std::string_view control);

// What the window calls each part slot: its line in the part list and its load button.
struct PartCaption {
    const char* listLine;
    const char* loadButton;
};
extern const std::array<PartCaption, kPartSlotCount> kPartCaptions;

}  // namespace qv
