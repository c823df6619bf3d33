// The clock design: six parts (picture, where it came from, its key mask), the transparent
// colour and the time and date offsets. A value: copies are cheap (the pictures are shared and
// never change in place), independent, and compare with ==. The editor window and the
// command-line tool both hold one; the window's undo steps hold copies.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "clock/FaceStyle.h"
#include "clock/PartLoader.h"
#include "dib/NkDIB.h"
#include "platform/Graphics.h"
#include "text/TextStrip.h"

namespace qv {

enum PartSlot : int32_t {
    Background = 0,
    TimeDigits = 1,
    TimeColon = 2,
    DateDigits = 3,
    DateSlash = 4,
    Weekday = 5,
};
inline constexpr int32_t kPartSlotCount = 6;

// The groups of parts, valued as the clock file numbers its group records. The time and the
// date are the groups that have offsets and move.
enum class Group : int32_t { Background = 1, Time = 2, Date = 3 };
// The group's number in the clock file.
constexpr int32_t GroupNumber(Group group) { return static_cast<int32_t>(group); }

// The one table of the part slots: names, glyph counts, the clock file's codes, and the strip
// each text slot is drawn as (its group is the line of that strip).
struct PartSlotInfo {
    PartSlot slot;
    const char* name;    // "Background", ...
    int32_t glyphCount;  // 1, 11, 1, 11, 1, 8
    int32_t kindCode;    // 11, 21, 22, 31, 32, 34
    Group group;         // background, time, time, date, date, date
    std::optional<StripKind> strip;  // none for the background
};
extern const std::array<PartSlotInfo, kPartSlotCount> kPartSlots;

// The group of the parts drawn on the strip line.
constexpr Group GroupOfLine(StripLine line) { return line == StripLine::Time ? Group::Time : Group::Date; }

// Picture width div glyph count (signed, remainder dropped).
int32_t GlyphWidth(PartSlot slot, int32_t pictureWidth);

// An offset on the background, from its top-left corner.
struct Point {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// A part made from a font: the font as asked for (a fontconfig name or a font file) and the
// strip's kind and style. What a project keeps so that the part can be made again or changed.
struct TextRecipe {
    std::string font;
    StripKind kind = StripKind::TimeDigits;
    StripStyle style;
};

// How a part's picture was made. A project keeps this (not only the pixels): the bytes of the
// picture the person gave, as they came, with the fitting asked for; or the text recipe.
struct PartSource {
    enum class Kind {
        None,       // a fresh part, or a picture given as pixels with no file behind it
        Picture,    // a picture file: bytes (the whole file) and fit
        Text,       // made from a font: text
        ClockFile,  // a part of an opened clock file: bytes (the part's PNG stream)
        Style,      // made from the design's face style (ClockDesign::Style)
    };
    Kind kind = Kind::None;
    // Picture, ClockFile: the bytes as given. Shared and never changed in place.
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    // Picture: the file's name without its folder (what the project's entry is named after).
    std::string name;
    import::FitMode fit = import::FitMode::None;
    // Text: the recipe. Shared and never changed in place.
    std::shared_ptr<const TextRecipe> text;
    // Picture: the turn and crop chosen by hand, applied before the fit (plain: none).
    import::Framing framing;

    // Bytes and recipes compare by identity, as the pictures do.
    friend bool operator==(const PartSource&, const PartSource&) = default;
};

// One part of the design.
struct DesignPart {
    // Never null and never changed in place: a change puts a new picture here, so copies of
    // the design keep theirs.
    std::shared_ptr<const TNkDIB> picture;
    // The file the part was last loaded from; empty for none (a fresh part, a picture made
    // from a font, a part of a clock file read from memory).
    std::string file;
    // Set once a picture was put into the slot by any loading path (a file, a picture made
    // from a font, a part of an opened clock file); false for the fresh 1 x 1 picture.
    bool loaded = false;
    // 1 for each pixel (top row first) that alpha made transparent, so that the pixels follow
    // when the transparent colour changes; null when there are none. Shared and never changed
    // in place, like the picture, so that copying a design (an undo step) copies no pixels.
    std::shared_ptr<const std::vector<uint8_t>> keyMask;
    // How the picture was made (what a project keeps and makes the part from again).
    PartSource source;
    // A picture file read only in part (PictureReadInPart: the file, the rows read and all rows);
    // none for a whole picture.
    std::optional<Failure> damage;

    // True when the picture came from a picture file whose bytes the part keeps: it can be
    // fitted and framed again from them (ClockDesign::Refit, Reframe), also when the file has
    // gone since or the part came from a project.
    bool KeepsPictureFile() const { return source.kind == PartSource::Kind::Picture && source.bytes != nullptr; }
    // The picture file's name as a person knows it: the file it was loaded from, else the name
    // a project keeps for it.
    const std::string& PictureFileName() const { return file.empty() ? source.name : file; }

    // Pictures and key masks compare by identity: two parts are equal when they hold the same
    // shared ones. Every change makes new ones, so a copy compares equal exactly while nothing
    // changed.
    friend bool operator==(const DesignPart&, const DesignPart&) = default;
};

class ClockDesign {
public:
    // The defaults of a fresh start: six fresh 1 x 1 pictures (one shared picture, so that
    // fresh designs compare equal), white as transparent colour, every offset 0.
    ClockDesign();

    const DesignPart& Part(PartSlot slot) const { return parts_[static_cast<size_t>(slot)]; }
    const TNkDIB& Picture(PartSlot slot) const { return *Part(slot).picture; }
    // Replaces the part; its picture must not be null.
    void SetPart(PartSlot slot, DesignPart part);
    // Puts a new picture into the part, keeping its file, loaded flag and key mask.
    void SetPicture(PartSlot slot, std::shared_ptr<const TNkDIB> picture);

    TColor TransparentColor = clWhite;
    // Set when the user chose the transparent colour (picked, typed, --transparent): loading
    // then keeps it. Otherwise a part with alpha makes the loader pick one of its own.
    bool TransparentChosen = false;
    Point Time;
    Point Date;
    // The face style the text parts were last made from (ApplyFaceStyle); none for a design
    // whose text parts were all given as pictures or made one by one.
    std::optional<FaceStyle> Style;

    // The offset of the time or the date (any other group: the time's).
    Point& Offset(Group group) { return group == Group::Date ? Date : Time; }
    const Point& Offset(Group group) const { return group == Group::Date ? Date : Time; }

    // The one bound rule of the offsets: 0 .. background width (x) and 0 .. background height
    // (y), inclusive. The arrows, drags and centring keep to it; the command line checks the
    // offsets it is given against it.
    bool WithinBounds(Point offset) const;
    // Where an offset lands when it moves by dx, dy from `from`: each coordinate within the
    // bounds, except that one already beyond them (a file made with a larger background) can
    // move back but not further out.
    Point MovedWithinBounds(Point from, int32_t dx, int32_t dy) const;
    // Moves the group's offset by dx, dy from where it is, by MovedWithinBounds. Returns true
    // when it moved.
    bool Move(Group group, int32_t dx, int32_t dy);

    // Loads a picture file of a format that loads (import/PictureFormats.h) into the slot,
    // framed and fitted to the screen as asked (LoadPartFile). On failure the design is unchanged
    // and the reader's or the file's exception passes on.
    PartLoadReport LoadPart(PartSlot slot, const std::string& fileName,
                            import::FitMode fit = import::FitMode::None, import::Framing framing = {});
    // Puts the bitmap's picture into the slot, with the same pixels and picture layout as
    // loading it from a BMP file of the bitmap would give (1, 4 and 8 bits keep the colour
    // table; 24 and 32 bits become 24 bits), as loaded, no file. With a recipe (the bitmap was
    // drawn from a font) the part's source is that recipe (kind Text); without, kind None.
    PartLoadReport LoadPart(PartSlot slot, const TBitmap& picture,
                            std::shared_ptr<const TextRecipe> recipe = nullptr);
    // Fits the slot's picture file again, from the bytes the part kept (no file is read), as
    // asked, the whole picture (the framing becomes the plain one); the part keeps its file
    // name. Only for a part whose source is a picture file (EAssertionFailed otherwise); on
    // failure the design is unchanged.
    PartLoadReport Refit(PartSlot slot, import::FitMode fit);
    // The same with a framing: the picture turned and cropped as the framing says, the crop
    // fitted as asked (cover or contain). A framing that does not apply to the picture raises
    // EPictureError (FramingFailure) and leaves the design unchanged.
    PartLoadReport Reframe(PartSlot slot, import::Framing framing, import::FitMode fit);

    friend bool operator==(const ClockDesign&, const ClockDesign&) = default;

private:
    std::array<DesignPart, kPartSlotCount> parts_;
};

// A picture object of its own that shares the storage of `picture` (nothing is copied; a change
// to it would take its own copy), for the toolkit's calls that take pictures as mutable objects
// although they only read them (TBitmap::Assign, TCanvas::Draw).
std::unique_ptr<TNkDIB> SharedPicture(const TNkDIB& picture);

}  // namespace qv
