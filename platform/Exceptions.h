// Exception classes of our toolkit stand-in. Every failure in the core is one of these. A
// failure is reported as data (Failure: a kind and the file, offset, value and system reason
// it concerns); the front ends word it in the user's language (words/). The picture and PNG
// classes keep their fixed English texts, which travel as FailureKind::Text.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

namespace qv {

enum class FailureKind {
    Text,                  // a fixed text of its own (detail), shown as it is
    CannotOpen,            // file could not be opened for reading (error)
    CannotCreate,          // file could not be created or replaced (error)
    ReadError,             // a stream gave fewer bytes than it had to: the data is cut short
    WriteError,            // a stream took fewer bytes than it was given
    OutOfMemory,           // not enough memory
    CannotAssign,          // a value of class `value` cannot be assigned to class `detail`
    ClockFileDamaged,      // the clock file reader refused the bytes at offset (detail: why)
    CannotReadFile,        // file could not be read; the reason is error or cause
    CannotWriteFile,       // file could not be written; the reason is error or cause
    NoFontGiven,           // neither a font family nor a font file was named
    FontNameNotUnderstood, // value is no font name fontconfig can parse
    FontNotFound,          // value is not installed; detail: what fontconfig offers instead
    NotAFont,              // file is missing, cannot be read or is not a font FreeType reads
    FontCannotDrawSize,    // the font value cannot be drawn at number px
    GlyphMissing,          // the font value has no glyph for code point number (in the text detail)
    GlyphNotDrawn,         // the font value cannot draw code point number
    GlyphPixelFormat,      // the font value draws code point number in an unsupported pixel format
    WeekdayNameCount,      // number weekday names given where 7 or 8 are needed
    TextNotUtf8,           // the text value is not valid UTF-8
    FontSizeOutOfRange,    // font size number px outside 1..limit
    OutlineOutOfRange,     // outline width number px outside 0..limit
    FillIsKey,             // the glyph colour is the key colour
    OutlineIsKey,          // the outline colour is the key colour
    MatteIsKey,            // the colour edges blend toward is the key colour
    StripNoInk,            // every glyph of the strip is blank
    StripTooLarge,         // the strip would be number x second pixels, over limit on a side
    UnsupportedPicture,    // the file is a value ("TGA"; empty: not a picture) that does not
                           // load; detail lists what loads ("BMP, PNG and JPEG")
    NotRegularFile,        // file is a folder, a device or a pipe, not a file to read
    InputTooLarge,         // file holds number bytes, more than the limit an input may have
    PictureTooLarge,       // a picture of number x second pixels, more than limit pixels
    ReadOnlyFile,          // file is read-only and is not replaced without being forced
    BadJson,               // the JSON text is not valid at offset (detail: what is wrong)
    ProjectNotZip,         // the data is no project file: not a ZIP container at all
    ProjectZipDamaged,     // the project's ZIP container is cut short or damaged (detail: how)
    ProjectWrongType,      // a ZIP container that does not start with the project's `mimetype`
    ProjectNewerFormat,    // the project's format number is newer than limit, the newest read
    ProjectBadEntryName,   // an entry named value: absolute, "..", a backslash or a drive letter
    ProjectLinkEntry,      // the entry value is a symbolic link
    ProjectDuplicateEntry, // two entries are named value
    ProjectEncryptedEntry, // the entry value is encrypted
    ProjectEntryTooLarge,  // the entry value unpacks to number bytes, more than limit
    ProjectMissingEntry,   // the entry value that the description names is not there
    ProjectEntryDamaged,   // the entry value cannot be read: cause (or detail)
    ProjectSchema,         // face.json at value is not as it must be (detail: what is due)
    ShadowOutOfRange,      // shadow offset number px outside -limit..limit
    ShadowIsKey,           // the shadow colour is the key colour
    GapOutOfRange,         // the gap before the weekday, number px, outside 0..limit
    TurnNotRightAngle,     // a turn of number degrees, not 0, 90, 180 or 270
    CropEmpty,             // the crop value ("X,Y,W,H") has no pixels
    CropOutsidePicture,    // the crop value reaches beyond the picture, number x second pixels
                           // as turned by limit degrees
    FramingNeedsFit,       // a turn or crop is asked for a picture that is not fitted
    // The picture readers: value is the format ("JPEG"; empty for any), detail the decoding
    // library's own text when it gave one (for logs: it is not worded for a person).
    PictureEndsEarly,      // the file ends before its picture does
    PictureNoImage,        // the file holds no picture (no frame, no image)
    PictureDamaged,        // the picture's data is damaged
    PictureNotDecoded,     // the decoder cannot read this picture (a layout it does not handle)
    PictureNoPixels,       // the picture is number x second pixels: it has none
    PictureFileTooShort,   // the file is too short for the number x second pixels it declares
    PictureTooManyScans,   // a progressive JPEG of more than limit scans
    PictureTooManyTiles,   // a picture of number tiles, more than limit
    ClockFileCut,          // the clock file ends at number, inside what starts at offset (detail: why)
    FolderNotMade,         // the folder file could not be made (error)
    PartsFolderAmbiguous,  // the parts folder file holds more than one picture for value (detail: the names)
    PartFileInTheWay,      // file stands in the way of the part file value (both would be found)
    PartFilesExist,        // the part files (detail: the list, number of them) exist, not forced
    ProjectEntryWrongSize, // the entry value unpacks to number bytes, not the limit it declares
    ProjectEntryMethod,    // the entry value is packed by compression method number, not one a project uses
    ProjectNotPacked,      // the project could not be packed into its ZIP container (detail: libzip's text)
    BmpTooLarge,           // a picture of number bytes, more than a BMP file can hold (limit)
    CardFull,              // the card has limit bytes free where writing file needs number
    CardFaceExists,        // file is on the card already and the write was not told to replace it
    NoCardFound,           // no memory card is mounted
    SeveralCards,          // number memory cards are mounted (detail: their folders); one must be named
    JournalLineIgnored,    // the set journal file names value, which is no file of its set; left alone
    PictureReadInPart,     // the picture file is damaged or cut short: only number of its second rows could be read
    ProjectTooLarge,       // the project's entries together unpack to number bytes (or, with
                           // second set, hold pictures of number pixels), more than limit
    PictureDecodeTooLarge, // decoding the picture makes number pixels, more than limit; second:
                           // the tiles decoded (0: the picture is one piece)
    PictureDataTooLarge,   // decoding the picture reads number bytes of coded data (second
                           // tiles), more than limit
    ReaderNotLoaded,       // the reader of format value (a module, file) cannot be opened;
                           // detail: the system's reason
};
// The last kind, for loops over every kind.
inline constexpr FailureKind kLastFailureKind = FailureKind::ReaderNotLoaded;

// What failed. Only the fields a kind names are set.
struct Failure {
    Failure() = default;
    explicit Failure(FailureKind k) : kind(k) {}

    FailureKind kind = FailureKind::Text;
    std::string file;      // the file concerned, as a full path
    int64_t offset = -1;   // byte offset of the fault in the file; -1 when none
    std::string value;     // the value at fault: a font, a text, a class name
    std::string detail;    // the text of a Text failure, or a reader's technical detail
    int64_t number = 0;    // a number the failure names (a size, a count, a code point)
    int64_t second = 0;    // a second number (a height beside a width)
    int64_t limit = 0;     // the bound that number broke
    int error = 0;         // the system's reason (an errno value); 0 when none
    std::shared_ptr<const Failure> cause;  // the failure behind this one, when there is one

    bool operator==(const Failure& other) const;
};

// Short constructors for the common failures.
Failure TextFailure(std::string text);
Failure FileFailure(FailureKind kind, std::string fullPath, int error);
// A failure of the file (CannotReadFile, CannotWriteFile) because of another failure.
Failure FileFailure(FailureKind kind, std::string fullPath, const Failure& cause);
// A picture of width x height pixels, more than the limit a reader allows (PictureTooLarge).
Failure PictureTooLargeFailure(int64_t width, int64_t height, int64_t limit);
// Decoding a picture of `tiles` tiles costs `amount` (pixels for PictureDecodeTooLarge, bytes
// of coded data for PictureDataTooLarge), more than the limit.
Failure DecodeTooLargeFailure(FailureKind kind, int64_t amount, int64_t tiles, int64_t limit);

// The failure as one line for logs and what(): the kind's name and its fields, not worded for
// a person (words/ does that). A Text failure's summary is its text.
std::string Summary(const Failure& failure);

class Exception : public std::exception {
public:
    // A failure with a fixed text of its own.
    explicit Exception(std::string message);
    explicit Exception(Failure failure);
    const char* what() const noexcept override { return message_.c_str(); }
    // The text of a Text failure; the summary of any other.
    const std::string& Message() const noexcept { return message_; }
    const Failure& Data() const noexcept { return failure_; }

protected:
    // A failure whose Message() is a technical text of its own (a reader's offset and detail).
    Exception(Failure failure, std::string message)
        : failure_(std::move(failure)), message_(std::move(message)) {}

private:
    Failure failure_;
    std::string message_;
};

#define QV_DECLARE_EXCEPTION(Name, Base)                                                     \
    class Name : public Base {                                                               \
    public:                                                                                  \
        using Base::Base;                                                                    \
    };

// An exception class whose default construction reports the kind.
#define QV_DECLARE_KIND_EXCEPTION(Name, Base, Kind)                                          \
    class Name : public Base {                                                               \
    public:                                                                                  \
        using Base::Base;                                                                    \
        Name() : Base(Failure{Kind}) {}                                                      \
    };

QV_DECLARE_EXCEPTION(EOutOfResources, Exception)
QV_DECLARE_KIND_EXCEPTION(EOutOfMemory, Exception, FailureKind::OutOfMemory)
QV_DECLARE_EXCEPTION(EConvertError, Exception)
QV_DECLARE_EXCEPTION(EAssertionFailed, Exception)
QV_DECLARE_EXCEPTION(EStreamError, Exception)
QV_DECLARE_KIND_EXCEPTION(EReadError, EStreamError, FailureKind::ReadError)
QV_DECLARE_KIND_EXCEPTION(EWriteError, EStreamError, FailureKind::WriteError)
QV_DECLARE_EXCEPTION(EFOpenError, EStreamError)
QV_DECLARE_EXCEPTION(EFCreateError, EStreamError)

// Internal-consistency check: raises EAssertionFailed with the text when the condition fails.
inline void Assert(bool condition, const char* text) {
    if (!condition) throw EAssertionFailed(text);
}

}  // namespace qv
