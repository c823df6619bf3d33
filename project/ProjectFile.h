// The project file (.quorvane): the document the editor saves and opens, beside the clock file
// it exports. A ZIP container:
// - `mimetype` first, stored uncompressed: "application/x-quorvane-project", so the type is known
//   from the bytes (as OpenDocument and OpenRaster do);
// - `face.json`: the design described in a small versioned schema ("format": 1 to 4): the
//   key colour and whether it was chosen, the offsets, the preview time choice, the face style
//   (2), and each part's source, with a picture's framing by hand (3);
// - the bytes of every picture the person gave, as they came;
// - the parts made from text or the face style (and those of an opened clock file) as the PNGs the clock file
//   would hold, so that a project opens to the same pixels without the font;
// - the font file the face style draws with, when it is a file (`fonts/style.ttf`, format 4);
// - `thumbnail.png`: the preview.
// The same project gives the same bytes (fixed entry times, fixed order); a project read and
// written again is unchanged, and exports to the clock file it exported before.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "clock/ClockDesign.h"
#include "platform/Json.h"

namespace qv::project {

inline constexpr char kMimeType[] = "application/x-quorvane-project";
// The newest schema this build reads and writes. A project whose face has no style and whose text
// recipes have no shadow or weekday gap is written as format 1, with the bytes it had before
// format 2 added the face style ("style" and parts made from it) and those recipe members; a
// project with no picture framed by hand (turned or cropped) is written in format 1 or 2, as
// before format 3 added a picture part's "framing".
// A face style that keeps its font file (the member "fontFile" of "style", naming the entry
// that holds the file) needs format 4; every other project is written as before.
inline constexpr int32_t kFormat = 4;
inline constexpr char kExtension[] = ".quorvane";

// What the preview shows while the face is made (the editor's choice, kept in the project).
struct PreviewChoice {
    enum class Mode { Sample, Now, At };
    Mode mode = Mode::Sample;
    // Mode::At: the date and time shown.
    int32_t year = 2027, month = 12, day = 31, hour = 23, minute = 59;
    friend bool operator==(const PreviewChoice&, const PreviewChoice&) = default;
};

// Everything a project file holds.
struct Project {
    ClockDesign design;
    PreviewChoice preview;
    friend bool operator==(const Project&, const Project&) = default;
};

// The names face.json gives to part sources and preview modes (and what `inspect` prints).
const char* SourceKindName(PartSource::Kind kind);
const char* PreviewModeName(PreviewChoice::Mode mode);
// A text recipe's style as face.json writes it.
json::Value StyleJson(const StripStyle& style);
// A picture's framing by hand as face.json writes it (the member "framing" of a part).
json::Value FramingJson(const import::Framing& framing);
// The face style as face.json writes it (the member "style").
json::Value FaceStyleJson(const FaceStyle& style);
// The format a project of the design is written in: 4 when the face style keeps a font file,
// 3 when a picture is framed by hand, else 1 unless the face style or the recipe members of
// format 2 are needed.
int32_t FormatNeeded(const ClockDesign& design);
// The members of face.json that describe the face apart from its parts and the format, in
// their order: key, time, date, preview, style. Set on the object (the inspected project's
// description shares them).
void SetFaceMembers(const Project& project, json::Value& object);

// How the pictures a person gave are packed. AsSaved: PNG and JPEG stored, every other format
// deflated, as a saved project has always had them (its bytes stay). StoreCompressed: HEIF, AVIF
// and WebP stored as well, which deflating only makes larger and slower (the autosave, written
// again and again). Both read back to the same project.
enum class PicturePacking { AsSaved, StoreCompressed };

// The project file's bytes.
std::vector<uint8_t> WriteProject(const Project& project, PicturePacking packing = PicturePacking::AsSaved);

// One entry of a project file: its name, its bytes (shared: a picture's are the design's own)
// and whether it is deflated.
struct ProjectEntry {
    std::string name;
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    bool deflate = false;
};
// The entries of the project's file in their order, `mimetype` first: what WriteProject packs.
// Raises as WriteProject does for a project too large to be read again.
std::vector<ProjectEntry> ProjectEntries(const Project& project, PicturePacking packing = PicturePacking::AsSaved);
// The entries as a ZIP archive in their order, with the fixed times of a project file's.
std::vector<uint8_t> PackEntries(const std::vector<ProjectEntry>& entries);
// Every entry of a ZIP archive in its order, its name, size and the budgets checked as a
// project's are (an Exception with the project failure ReadProject gives for such an archive).
std::vector<ProjectEntry> UnpackEntries(const std::vector<uint8_t>& bytes);
// True for the entry of a file the person gave, kept as it came (a picture, the face style's
// font file): the large entries, which stay the same while the design changes around them.
bool IsGivenFileEntry(const std::string& name);

// The project the bytes hold. Raises an Exception whose Failure says what is wrong (a project
// failure kind; the file field empty) for bytes it refuses; reads nothing outside the bytes.
Project ReadProject(const std::vector<uint8_t>& bytes);

// True when the bytes start as a project file does (a ZIP whose first entry is `mimetype`
// holding kMimeType): how a file is told apart from a clock file by its bytes, not its name.
bool IsProjectData(const std::vector<uint8_t>& bytes);

// The face style that face.json's member "style" describes, checked as a project's is (an
// Exception with a ProjectSchema failure for one it refuses).
FaceStyle ReadFaceStyle(const json::Value& style);

// Whether a file whose first bytes are `head` is read as a project: one that starts as a project
// does, and also a ZIP or a file named as a project that is no clock file, so that a damaged or
// foreign project is refused as a project ("the mimetype entry is missing") and not as a clock
// file with the wrong magic.
bool TakenAsProject(const std::vector<uint8_t>& head, const std::string& fileName);

// Reads the file and its project; every failure names the file (as OpenClockFile does).
Project OpenProject(const std::string& fileName);
// The same with the project made from the file's bytes by read (ReadProject, or one that reads
// more beside the file): its failures name the file, and the parts loaded are named after it.
Project OpenProject(const std::string& fileName, const std::function<Project(const std::vector<uint8_t>&)>& read);

// True when the file is read as a project: it starts as a project does (whatever its name), or
// it is no clock file and is a ZIP or named *.quorvane (so that a damaged project is refused
// as a project). False for anything else, also for a file that cannot be read or is no regular
// file (its opener then says why).
bool IsProjectFile(const std::string& fileName);

// A file that the editor or the command line opens as a face: a project, or a clock file taken
// as a project of its own (the preview's defaults), told apart as IsProjectFile does.
struct OpenedFace {
    Project project;
    bool isProject = false;  // false: the file is a clock file
};
// The face a file's bytes hold, told apart as TakenAsProject does with the file's name; raises
// the reader's failure, naming no file, and names no file in the parts (bytes from memory).
OpenedFace ReadFace(const std::vector<uint8_t>& bytes, const std::string& fileName);
// Reads the file once; every failure names the file (as OpenProject and OpenClockFile do).
OpenedFace OpenFaceFile(const std::string& fileName);

// Writes the project to the file through the one file replace (platform/AtomicFile).
void SaveProject(const Project& project, const std::string& fileName, bool force = false);

}  // namespace qv::project
