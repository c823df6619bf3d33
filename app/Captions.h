// Every text the editor window shows, in one place: the page tabs, the controls' captions, the
// part list's lines and the load buttons' captions, the title and the file filters. The core
// knows the parts by slot only; what a person reads lives here.
//
// The texts are written in Japanese, the window's own language. Each text of the tables and
// the filters is marked for Qt's translation tools (context "Captions") and shown through
// Translated(), so that app/translations/ can give it in another language; the title, the
// address and the offset prefixes read the same in every language.
#pragma once

#include <QString>

#include <array>
#include <string_view>

#include "clock/ClockDesign.h"

namespace qv {

// The application title: window caption, taskbar text and caption of every error box.
inline constexpr const char* kApplicationTitle = "Quorvane";
// The presenter's web address, shown under the logo and opened by a click on the logo.
inline constexpr const char* kPresenterAddress = "http://www.quorvane.example/";
// The offset boxes' texts in front of the number: "X : 12".
inline constexpr const char* kOffsetLabelX = "X : ";
inline constexpr const char* kOffsetLabelY = "Y : ";
// The save dialog's filter, "description|patterns".
extern const char* const kClockFileFilter;
// The save dialog's filter of projects, "description|patterns".
extern const char* const kProjectFileFilter;
// The open dialog's first filter entry, the one with the patterns of projects and clock files.
extern const char* const kOpenableFilesCaption;
// The name of a document that has none yet (in the title and the question before it is lost).
extern const char* const kUntitledName;
// Caption of the open-picture dialog's first filter entry, the one with every format's pattern.
extern const char* const kAllPicturesCaption;
// The open-picture dialog's description of a format, "%1" its name ("PNG").
extern const char* const kPictureFormatDescription;

// The translation context of every text here.
inline constexpr const char* kCaptionContext = "Captions";
// A text of this file in the window's language (the text itself when no translation is loaded).
QString Translated(const char* text);

// A control's caption, by the control's object name.
struct ControlCaption {
    const char* control;
    const char* text;
};
extern const std::array<ControlCaption, 40> kControlCaptions;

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
