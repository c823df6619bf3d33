// The layout preview: a white 240 x 320 picture of the handset screen with the centred
// background, the time and the date (the sample 12:34 and 12/14 with the first weekday, or any
// other), every pixel of the transparent colour left out; and the swatch of the transparent
// colour. Also where the time and the date land, for hit tests, centring and checks.
#pragma once

#include <cstdint>
#include <vector>

#include "clock/ClockDesign.h"
#include "clock/Screen.h"
#include "platform/Graphics.h"

namespace qv {

inline constexpr int32_t kSwatchSize = 25;

// Draws one glyph cell of the picture at (x, y) on the canvas, leaving out pixels that equal
// the transparent colour. Pictures with a colour table show their colours; RLE pictures draw
// from their expanded pixels. Raises the pixel reader's error for pictures it cannot read.
void DrawGlyph(TCanvas& canvas, int32_t x, int32_t y, const TNkDIB& picture, int32_t cellWidth,
               int32_t cellHeight, int32_t glyphIndex, TColor transparentColour);

// What the preview shows: the time as HH:MM (24 hours, leading zero), the date as MM/DD (leading
// zero) followed by the weekday glyph (Sunday = 0 ... Saturday = 6). Digit d is glyph d of its
// strip; the colon and the slash are glyph 0 of theirs.
struct PreviewTime {
    int32_t hour = 12, minute = 34, month = 12, day = 14, weekday = 0;
};
// The fixed sample: 12:34, 12/14, weekday 0.
inline constexpr PreviewTime kSampleTime{};

// A calendar date and time (year 1..9999 of the proleptic Gregorian calendar) with its weekday
// computed. Raises an Exception whose message says what is wrong for a date or a time that does
// not exist ("2027-02-29 does not exist: that month has 28 days", "hour 24 is not in 0 to 23").
PreviewTime PreviewTimeAt(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute);

// Repaints the swatch (filled with the transparent colour) and the whole preview, showing the
// time. The swatch and preview bitmaps keep their sizes (25 x 25 and 240 x 320 in the window).
// Raises EAssertionFailed for a time with a field out of its range (hour 0..23, minute 0..59,
// month 1..12, day 1..31, weekday 0..6) before drawing anything.
void UpdatePreview(const ClockDesign& design, TBitmap& swatch, TBitmap& preview,
                   const PreviewTime& time = kSampleTime);

// The preview of the design at the time (UpdatePreview on a 240 x 320 picture) as a PNG stream:
// what the command line's preview writes and a project keeps as its thumbnail.
std::vector<uint8_t> PreviewPng(const ClockDesign& design, const PreviewTime& time = kSampleTime);

// The area a group's glyph cells take on the 240 x 320 preview (preview coordinates, right and
// bottom exclusive; the background centred as the preview draws it): from the group's offset,
// as wide as its cells side by side (parts too narrow for one cell take no room, as in the
// drawing) and as high as its highest drawn part. Empty (Left == Right and Top == Bottom, at the
// group's corner) when the group draws nothing. The cells of digits, colon and slash have one
// width per part, so the area is the same whatever time is shown. group: Group::Time or
// Group::Date; the background group is empty at (0, 0).
TRect GroupArea(const ClockDesign& design, Group group);
// The same area relative to the background's top-left corner (offset coordinates).
TRect GroupAreaOnBackground(const ClockDesign& design, Group group);
// One glyph cell the preview draws: the part, the glyph in it and the cell's area relative to
// the background's top-left corner (right and bottom exclusive).
struct GlyphCell {
    PartSlot slot = Background;
    int32_t glyph = 0;
    TRect area{};
};
// The cells of the group (Group::Time or Group::Date) at the time, left to right, as
// UpdatePreview draws them (parts too narrow for one cell draw none).
std::vector<GlyphCell> GroupCells(const ClockDesign& design, Group group, const PreviewTime& time = kSampleTime);
// The X offset that centres the group horizontally on the background, measured on the drawn
// sample's cells: (background width - group width) / 2 rounded down, clamped into
// 0 .. background width (ClockDesign::WithinBounds).
int32_t CentredOffsetX(const ClockDesign& design, Group group);
// Moves the group to CentredOffsetX, its Y offset kept. Returns true when it moved.
bool CentreGroup(ClockDesign& design, Group group);

}  // namespace qv
