/*
 * Builds, compares and prints the record of what went wrong that an Exception carries. The helper
 * functions fill in a Failure for the common cases, and the Exception constructors keep it
 * together with a message fixed at that moment. Summary makes that message from the kind's name
 * and the fields that are set, and follows the chain of causes, as the comparison does.
 */
#include "platform/Exceptions.h"

#include <cstring>
#include <iterator>

namespace qv {

namespace {

// The kinds' names for summaries, in the order of FailureKind.
constexpr const char* kKindNames[] = {
    "Text",           "CannotOpen",         "CannotCreate",   "ReadError",
    "WriteError",     "OutOfMemory",        "CannotAssign",   "ClockFileDamaged",
    "CannotReadFile", "CannotWriteFile",    "NoFontGiven",    "FontNameNotUnderstood",
    "FontNotFound",   "NotAFont",           "FontCannotDrawSize", "GlyphMissing",
    "GlyphNotDrawn",  "GlyphPixelFormat",   "WeekdayNameCount", "TextNotUtf8",
    "FontSizeOutOfRange", "OutlineOutOfRange", "FillIsKey",   "OutlineIsKey",
    "MatteIsKey",     "StripNoInk",         "StripTooLarge",      "UnsupportedPicture",
    "NotRegularFile", "InputTooLarge",      "PictureTooLarge", "ReadOnlyFile",
    "BadJson", "ProjectNotZip", "ProjectZipDamaged", "ProjectWrongType", "ProjectNewerFormat",
    "ProjectBadEntryName", "ProjectLinkEntry", "ProjectDuplicateEntry", "ProjectEncryptedEntry",
    "ProjectEntryTooLarge", "ProjectMissingEntry", "ProjectEntryDamaged", "ProjectSchema",
    "ShadowOutOfRange", "ShadowIsKey", "GapOutOfRange", "TurnNotRightAngle", "CropEmpty",
    "CropOutsidePicture", "FramingNeedsFit",
    "PictureEndsEarly", "PictureNoImage", "PictureDamaged", "PictureNotDecoded", "PictureNoPixels",
    "PictureFileTooShort", "PictureTooManyScans", "PictureTooManyTiles", "ClockFileCut", "FolderNotMade",
    "PartsFolderAmbiguous", "PartFileInTheWay", "PartFilesExist", "ProjectEntryWrongSize", "ProjectEntryMethod",
    "ProjectNotPacked", "BmpTooLarge",
    "CardFull", "CardFaceExists", "NoCardFound", "SeveralCards",
    "JournalLineIgnored", "PictureReadInPart", "ProjectTooLarge", "PictureDecodeTooLarge", "PictureDataTooLarge",
    "ReaderNotLoaded",
};
// Catches a kind added without a name, provided kLastFailureKind was moved along. It compares
// counts only, so two names in the wrong order still compile.
static_assert(std::size(kKindNames) == static_cast<size_t>(kLastFailureKind) + 1);

}  // namespace

bool Failure::operator==(const Failure& other) const {
    // Causes are compared by content, so separately built but equal chains match; a cause on one
    // side only does not.
    const bool sameCause = cause == other.cause || (cause && other.cause && *cause == *other.cause);
    return kind == other.kind && file == other.file && offset == other.offset && value == other.value &&
           detail == other.detail && number == other.number && second == other.second &&
           limit == other.limit && error == other.error && sameCause;
}

Failure TextFailure(std::string text) {
    Failure f;
    f.detail = std::move(text);
    return f;
}

Failure FileFailure(FailureKind kind, std::string fullPath, int error) {
    Failure f{kind};
    f.file = std::move(fullPath);
    f.error = error;
    return f;
}

Failure FileFailure(FailureKind kind, std::string fullPath, const Failure& cause) {
    Failure f{kind};
    f.file = std::move(fullPath);
    // Copies the cause onto the heap, so the new failure does not depend on the lifetime of the
    // one passed in.
    f.cause = std::make_shared<const Failure>(cause);
    return f;
}

Failure PictureTooLargeFailure(int64_t width, int64_t height, int64_t limit) {
    Failure f{FailureKind::PictureTooLarge};
    f.number = width;
    f.second = height;
    f.limit = limit;
    return f;
}

Failure DecodeTooLargeFailure(FailureKind kind, int64_t amount, int64_t tiles, int64_t limit) {
    Failure f{kind};
    f.number = amount;
    f.second = tiles;
    f.limit = limit;
    return f;
}

std::string Summary(const Failure& f) {
    if (f.kind == FailureKind::Text) return f.detail;
    // For example, CannotOpen on /a with error 2 reads on Linux "CannotOpen file=/a error=2 (No
    // such file or directory)".
    std::string s = kKindNames[static_cast<size_t>(f.kind)];
    if (!f.file.empty()) s += " file=" + f.file;
    // Offset 0 is a real position, hence the test against -1; the numbers below use 0 for not set
    // and are then left out.
    if (f.offset >= 0) s += " offset=" + std::to_string(f.offset);
    if (!f.value.empty()) s += " value=" + f.value;
    if (f.number != 0) s += " number=" + std::to_string(f.number);
    if (f.second != 0) s += " second=" + std::to_string(f.second);
    if (f.limit != 0) s += " limit=" + std::to_string(f.limit);
    if (f.error != 0) s += " error=" + std::to_string(f.error) + " (" + std::strerror(f.error) + ")";
    if (!f.detail.empty()) s += " detail=" + f.detail;
    // The brackets keep a nested cause's fields apart from those of the outer failure.
    if (f.cause) s += " cause=(" + Summary(*f.cause) + ")";
    return s;
}

// Relies on failure_ being declared before message_: the text has been moved into failure_ by the
// time message_ copies it back.
Exception::Exception(std::string message)
    : failure_(TextFailure(std::move(message))), message_(failure_.detail) {}

// Summary must read the member, since the parameter has been moved from.
Exception::Exception(Failure failure) : failure_(std::move(failure)), message_(Summary(failure_)) {}

}  // namespace qv
