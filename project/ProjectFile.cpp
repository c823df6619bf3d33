#include "project/ProjectFile.h"
#include "project/FaceMembers.h"
#include "project/SchemaRule.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <new>
#include <set>
#include <utility>

#include "clock/ClockFile.h"
#include "clock/ClockFileDesign.h"
#include "clock/ClockFileLayout.h"
#include "clock/PartLoader.h"
#include "dib/NkDIB.h"
#include "clock/Preview.h"
#include "import/PictureFormats.h"
#include "platform/AtomicFile.h"
#include "platform/Budgets.h"
#include "platform/ByteOrder.h"
#include "platform/Colour.h"
#include "platform/Json.h"
#include "platform/Memory.h"
#include "platform/NamedFile.h"
#include "platform/Streams.h"
#include "platform/System.h"

namespace qv::project {

namespace {

using Bytes = std::vector<uint8_t>;

// The file type bits of a Unix mode, as a zip entry made on Unix keeps them in the upper half
// of its external attributes, and the type of a symbolic link (the same on every system).
constexpr uint32_t kUnixFileType = 0170000;
constexpr uint32_t kUnixSymbolicLink = 0120000;

constexpr char kMimeEntry[] = "mimetype";
constexpr char kDescriptionEntry[] = "face.json";
constexpr char kThumbnailEntry[] = "thumbnail.png";
// The folders of the files the person gave, as they came.
const std::string kPicturesFolder = "pictures/";
const std::string kFontsFolder = "fonts/";

// Every entry's time: 1980-01-01 00:00, the first an entry can hold (MS-DOS date and time), so
// that the bytes never depend on when or where they were written.
constexpr zip_uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;
constexpr zip_uint16_t kDosTime = 0;

// The local file header of the first entry: signature, method at 8, sizes at 18 and 22, the
// name's and the extra field's lengths at 26 and 28, the name at 30.
constexpr size_t kLocalHeaderSize = 30;

// Pairs a source kind with its word in the description. The writer searches by kind and the reader
// by word, so a changed word makes existing files unreadable.
struct SourceKindEntry {
    PartSource::Kind kind;
    const char* name;
};
constexpr SourceKindEntry kSourceKinds[] = {
    {PartSource::Kind::None, "none"},
    {PartSource::Kind::Picture, "picture"},
    {PartSource::Kind::Text, "text"},
    {PartSource::Kind::ClockFile, "clock-file"},
    {PartSource::Kind::Style, "style"},
};

// Serves both directions like the source kinds: PreviewModeName searches by mode, Describe by
// word.
struct PreviewModeEntry {
    PreviewChoice::Mode mode;
    const char* name;
};
constexpr PreviewModeEntry kPreviewModes[] = {
    {PreviewChoice::Mode::Sample, "sample"},
    {PreviewChoice::Mode::Now, "now"},
    {PreviewChoice::Mode::At, "at"},
};

// The slot's name in entry names: "background", "timedigits", ...
std::string SlotKey(const PartSlotInfo& slot) {
    std::string key = slot.name;
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which a plain char can hold.
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

// The font a project names, as a name of an installed font and never a file: a project names
// its fonts by family and style, so that it reaches nothing outside itself on the machine that
// opens it. A path (in a project written before this rule, or by another program) is taken as
// the name of the font its file is named after: "/usr/share/fonts/IPAGothic.ttf" is "IPAGothic",
// "DejaVuSans-Bold.ttf" is "DejaVuSans Bold"; the file itself is never opened.
std::string FontName(const std::string& font) {
    const size_t slash = font.find_last_of("/\\");
    if (slash == std::string::npos) return font;
    std::string name = font.substr(slash + 1);
    if (const size_t dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    for (char& c : name)
        if (c == '-' || c == '_' || c == ':') c = ' ';
    return name.empty() ? std::string("DejaVu Sans:style=Bold") : name;
}

[[noreturn]] void Refuse(FailureKind kind, const std::string& entry, int64_t number = 0, int64_t limit = 0) {
    Failure f(kind);
    f.value = entry;
    f.number = number;
    f.limit = limit;
    throw Exception(std::move(f));
}

// ---- Writing ----

// The project could not be packed; libzip's text says why (for English and logs).
Failure NotPacked(std::string why) {
    Failure f(FailureKind::ProjectNotPacked);
    f.detail = std::move(why);
    return f;
}

// A ZIP archive written into memory. Every entry gets the fixed time and no extra field; the
// entries stand in the order they are added.
class ZipWriter {
public:
    ZipWriter() {
        zip_error_t error;
        zip_error_init(&error);
        buffer_ = zip_source_buffer_create(nullptr, 0, 0, &error);
        if (buffer_ != nullptr) archive_ = zip_open_from_source(buffer_, ZIP_TRUNCATE, &error);
        if (archive_ == nullptr) {
            const std::string what = zip_error_strerror(&error);
            zip_error_fini(&error);
            if (buffer_ != nullptr) zip_source_free(buffer_);
            throw Exception(NotPacked(what));
        }
        zip_error_fini(&error);
        zip_source_keep(buffer_);  // the archive's close writes into it; it is read afterwards
    }
    ~ZipWriter() {
        if (archive_ != nullptr) zip_discard(archive_);
        if (buffer_ != nullptr) zip_source_free(buffer_);
    }
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    void Add(const std::string& name, std::shared_ptr<const Bytes> data, bool deflate) {
        kept_.push_back(std::move(data));
        const Bytes& bytes = *kept_.back();
        zip_source_t* source = zip_source_buffer(archive_, bytes.data(), bytes.size(), 0);
        if (source == nullptr) Fail();
        const zip_int64_t index = zip_file_add(archive_, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            Fail();
        }
        const auto at = static_cast<zip_uint64_t>(index);
        if (zip_set_file_compression(archive_, at, deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, deflate ? 9 : 0) != 0 ||
            zip_file_set_dostime(archive_, at, kDosTime, kDosDate, 0) != 0)
            Fail();
    }

    Bytes Finish() {
        if (zip_close(archive_) != 0) Fail();
        archive_ = nullptr;
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_source_stat(buffer_, &stat) != 0 || zip_source_open(buffer_) != 0)
            throw Exception(NotPacked("the container cannot be read back from memory"));
        Bytes out(static_cast<size_t>(stat.size));
        const zip_int64_t read = zip_source_read(buffer_, out.data(), out.size());
        zip_source_close(buffer_);
        if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size)
            throw Exception(NotPacked("the container cannot be read back from memory"));
        return out;
    }

private:
    [[noreturn]] void Fail() { throw Exception(NotPacked(zip_strerror(archive_))); }

    zip_source_t* buffer_ = nullptr;
    zip_t* archive_ = nullptr;
    std::vector<std::shared_ptr<const Bytes>> kept_;  // the entries' bytes, alive until the archive is closed
};

json::Value ColourValue(TColor colour) { return json::Value(ColourText(colour)); }

json::Value ShadowJson(const TextShadow& shadow) {
    json::Value v = json::Value::MakeObject();
    v.Set(NameOf(FaceMember::Dx), shadow.dx);
    v.Set(NameOf(FaceMember::Dy), shadow.dy);
    v.Set(NameOf(FaceMember::Colour), ColourValue(shadow.colour));
    return v;
}

// The format of picture bytes kept as they came; nullptr when they are no picture known.
const import::PictureFormat* FormatOf(const Bytes& bytes) {
    return import::SniffPicture(bytes.data(), std::min(bytes.size(), import::kSniffSize));
}

// Picks the moment the thumbnail shows. Sample and Now both give the fixed sample time; At gives
// the stored moment, or the sample time when PreviewTimeAt refuses it. The fallback matters
// because a project may hold numbers that form no date, such as month 13, and must still be
// savable.
PreviewTime ThumbnailTime(const PreviewChoice& preview) {
    // The clock's own time would make the bytes depend on when they were written.
    if (preview.mode != PreviewChoice::Mode::At) return kSampleTime;
    try {
        return PreviewTimeAt(preview.year, preview.month, preview.day, preview.hour, preview.minute);
    } catch (const Exception&) {
        return kSampleTime;
    }
}

}  // namespace

const char* SourceKindName(PartSource::Kind kind) {
    for (const SourceKindEntry& k : kSourceKinds)
        if (k.kind == kind) return k.name;
    // Reached only for a value outside the table, such as one cast from a number.
    return "?";
}

const char* PreviewModeName(PreviewChoice::Mode mode) {
    for (const PreviewModeEntry& m : kPreviewModes)
        if (m.mode == mode) return m.name;
    return "?";
}

json::Value StyleJson(const StripStyle& style) {
    json::Value v = json::Value::MakeObject();
    v.Set(NameOf(FaceMember::SizePx), style.sizePx);
    v.Set(NameOf(FaceMember::Fill), ColourValue(style.fill));
    v.Set(NameOf(FaceMember::OutlineWidth), style.outlineWidth);
    v.Set(NameOf(FaceMember::Outline), ColourValue(style.outline));
    v.Set(NameOf(FaceMember::KeyColourOfStrip), ColourValue(style.key));
    v.Set(NameOf(FaceMember::Matte), style.matte ? ColourValue(*style.matte) : json::Value());
    json::Value names = json::Value::MakeArray();
    for (const std::string& name : style.names) names.Append(json::ValidUtf8(name));
    v.Set(NameOf(FaceMember::Names), std::move(names));
    v.Set(NameOf(FaceMember::Eleventh), json::ValidUtf8(style.eleventh));
    // Written only when set, so that a recipe without them keeps the bytes of format 1.
    if (style.shadow) v.Set(NameOf(FaceMember::Shadow), ShadowJson(*style.shadow));
    if (style.leadingGap != 0) v.Set(NameOf(FaceMember::LeadingGap), style.leadingGap);
    return v;
}

std::string FontEntryName(const FaceStyle& style) {
    std::string extension;
    if (const size_t dot = style.font.find_last_of('.'); dot != std::string::npos)
        for (const char c : style.font.substr(dot + 1))
            extension += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool plain = !extension.empty() && extension.size() <= 5 &&
                       std::all_of(extension.begin(), extension.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
    return kFontsFolder + "style." + (plain ? extension : std::string("ttf"));
}

json::Value FaceStyleJson(const FaceStyle& style) {
    json::Value v = json::Value::MakeObject();
    v.Set(NameOf(FaceMember::Font), json::ValidUtf8(FontName(style.font)));
    if (style.fontFile) v.Set(NameOf(FaceMember::FontFile), FontEntryName(style));
    v.Set(NameOf(FaceMember::TimeSize), style.timeSize);
    v.Set(NameOf(FaceMember::DateSize), style.dateSize);
    v.Set(NameOf(FaceMember::Fill), ColourValue(style.fill));
    v.Set(NameOf(FaceMember::Outline), ColourValue(style.outline));
    v.Set(NameOf(FaceMember::OutlineWidth), style.outlineWidth);
    v.Set(NameOf(FaceMember::Shadow), style.shadow ? ShadowJson(*style.shadow) : json::Value());
    v.Set(NameOf(FaceMember::Matte), style.matte ? ColourValue(*style.matte) : json::Value());
    json::Value names = json::Value::MakeArray();
    for (const std::string& name : style.names) names.Append(json::ValidUtf8(name));
    v.Set(NameOf(FaceMember::Names), std::move(names));
    v.Set(NameOf(FaceMember::WeekdayGap), style.weekdayGap);
    return v;
}

// {"turn": 90, "crop": {"x", "y", "width", "height"} or null}.
json::Value FramingJson(const import::Framing& framing) {
    json::Value v = json::Value::MakeObject();
    v.Set(NameOf(FaceMember::Turn), framing.turn);
    if (framing.crop) {
        json::Value crop = json::Value::MakeObject();
        crop.Set(NameOf(FaceMember::X), framing.crop->x);
        crop.Set(NameOf(FaceMember::Y), framing.crop->y);
        crop.Set(NameOf(FaceMember::Width), framing.crop->width);
        crop.Set(NameOf(FaceMember::Height), framing.crop->height);
        v.Set(NameOf(FaceMember::Crop), std::move(crop));
    } else {
        v.Set(NameOf(FaceMember::Crop), json::Value());
    }
    return v;
}

int32_t FormatNeeded(const ClockDesign& design) {
    if (design.Style && design.Style->fontFile) return 4;
    for (const PartSlotInfo& slot : kPartSlots) {
        const PartSource& source = design.Part(slot.slot).source;
        if (source.kind == PartSource::Kind::Picture && source.bytes && !source.framing.IsPlain()) return 3;
    }
    if (design.Style) return 2;
    for (const PartSlotInfo& slot : kPartSlots) {
        const PartSource& source = design.Part(slot.slot).source;
        if (source.kind == PartSource::Kind::Style) return 2;
        if (source.kind == PartSource::Kind::Text && source.text &&
            (source.text->style.shadow || source.text->style.leadingGap != 0))
            return 2;
    }
    return 1;
}

void SetFaceMembers(const Project& project, json::Value& root) {
    const ClockDesign& design = project.design;
    json::Value key = json::Value::MakeObject();
    key.Set(NameOf(FaceMember::KeyColour), ColourValue(design.TransparentColor));
    key.Set(NameOf(FaceMember::KeyChosen), design.TransparentChosen);
    root.Set(NameOf(FaceMember::Key), std::move(key));
    for (const Group group : {Group::Time, Group::Date}) {
        json::Value offset = json::Value::MakeObject();
        offset.Set(NameOf(FaceMember::X), design.Offset(group).x);
        offset.Set(NameOf(FaceMember::Y), design.Offset(group).y);
        root.Set(NameOf(group == Group::Time ? FaceMember::Time : FaceMember::Date), std::move(offset));
    }
    json::Value preview = json::Value::MakeObject();
    preview.Set(NameOf(FaceMember::Mode), PreviewModeName(project.preview.mode));
    preview.Set(NameOf(FaceMember::Year), project.preview.year);
    preview.Set(NameOf(FaceMember::Month), project.preview.month);
    preview.Set(NameOf(FaceMember::Day), project.preview.day);
    preview.Set(NameOf(FaceMember::Hour), project.preview.hour);
    preview.Set(NameOf(FaceMember::Minute), project.preview.minute);
    root.Set(NameOf(FaceMember::Preview), std::move(preview));
    root.Set(NameOf(FaceMember::Style), design.Style ? FaceStyleJson(*design.Style) : json::Value());
}

namespace {

// Whether a picture of the format is deflated in the project: not when its format compresses
// already (PNG and JPEG always; HEIF, AVIF and WebP too when packed for the autosave).
bool Deflated(const import::PictureFormat* format, PicturePacking packing) {
    if (format == nullptr) return true;
    for (const char* name : {"PNG", "JPEG"})
        if (std::strcmp(format->name, name) == 0) return false;
    if (packing == PicturePacking::StoreCompressed)
        for (const char* name : {"HEIF", "AVIF", "WebP"})
            if (std::strcmp(format->name, name) == 0) return false;
    return true;
}

}  // namespace

bool IsGivenFileEntry(const std::string& name) {
    return name.rfind(kPicturesFolder, 0) == 0 || name.rfind(kFontsFolder, 0) == 0;
}

std::vector<ProjectEntry> ProjectEntries(const Project& project, PicturePacking packing) {
    const ClockDesign& design = project.design;
    json::Value root = json::Value::MakeObject();
    root.Set(NameOf(FaceMember::Format), FormatNeeded(design));
    SetFaceMembers(project, root);

    const auto made = [](Bytes bytes) { return std::make_shared<const Bytes>(std::move(bytes)); };
    std::vector<ProjectEntry> entries;
    json::Value parts = json::Value::MakeObject();
    for (const PartSlotInfo& slot : kPartSlots) {
        const DesignPart& part = design.Part(slot.slot);
        const PartSource& source = part.source;
        PartSource::Kind kind = source.kind;
        // A source that lacks what its kind needs is kept as its pixels.
        if ((kind == PartSource::Kind::Picture && !source.bytes) || (kind == PartSource::Kind::Text && !source.text))
            kind = PartSource::Kind::None;
        json::Value v = json::Value::MakeObject();
        for (const SourceKindEntry& k : kSourceKinds)
            if (k.kind == kind) v.Set(NameOf(FaceMember::Source), k.name);
        if (kind == PartSource::Kind::Picture) {
            // The picture as it came, under a name of the slot (never the person's file name).
            const import::PictureFormat* format = FormatOf(*source.bytes);
            const std::string extension = format != nullptr ? format->extensions.front() : "bin";
            std::string name = kPicturesFolder + SlotKey(slot) + "." + extension;
            const bool deflate = Deflated(format, packing);
            v.Set(NameOf(FaceMember::Entry), name);
            v.Set(NameOf(FaceMember::Name), json::ValidUtf8(source.name));
            v.Set(NameOf(FaceMember::Fit), import::FitModeName(source.fit));
            // Written only when framed by hand, so that other projects keep their bytes.
            if (!source.framing.IsPlain()) v.Set(NameOf(FaceMember::Framing), FramingJson(source.framing));
            entries.push_back({std::move(name), source.bytes, deflate});
        } else if (kind == PartSource::Kind::None && !part.loaded) {
            v.Set(NameOf(FaceMember::Entry), json::Value());
        } else {
            // The part as the clock file holds it: it opens to the same pixels without the
            // font or the clock file.
            std::string name = "parts/" + SlotKey(slot) + ".png";
            v.Set(NameOf(FaceMember::Entry), name);
            if (kind == PartSource::Kind::Text) {
                v.Set(NameOf(FaceMember::Font), json::ValidUtf8(FontName(source.text->font)));
                v.Set(NameOf(FaceMember::Kind), StripKindName(source.text->kind));
                v.Set(NameOf(FaceMember::TextStyle), StyleJson(source.text->style));
            }
            entries.push_back({std::move(name), made(EncodePartAsPng(design, slot.slot)), false});
        }
        parts.Set(slot.name, std::move(v));
    }
    root.Set(NameOf(FaceMember::Parts), std::move(parts));
    // The font file the face style draws with, as it came, so that the face moves whole.
    if (design.Style && design.Style->fontFile) entries.push_back({FontEntryName(*design.Style), design.Style->fontFile.bytes, true});

    // A project is written only when it can be read again: within the budgets its reader holds
    // it to (the entries' bytes together, the pixels of the parts used as they are).
    int64_t bytes = 0, pixels = 0;
    for (const ProjectEntry& e : entries) bytes += static_cast<int64_t>(e.bytes->size());
    for (const PartSlotInfo& slot : kPartSlots) {
        const DesignPart& part = design.Part(slot.slot);
        const bool fitted = part.source.kind == PartSource::Kind::Picture && part.source.bytes &&
                            part.source.fit != import::FitMode::None;
        if (part.loaded && !fitted) pixels += int64_t{part.picture->GetWidth()} * part.picture->GetHeight();
    }
    if (bytes > budget::kMaxProjectBytes || pixels > budget::kMaxProjectPixels) {
        Failure f(FailureKind::ProjectTooLarge);
        const bool inPixels = bytes <= budget::kMaxProjectBytes;
        f.number = inPixels ? pixels : bytes;
        f.second = inPixels ? 1 : 0;
        f.limit = inPixels ? budget::kMaxProjectPixels : budget::kMaxProjectBytes;
        throw Exception(std::move(f));
    }

    const std::string description = json::Write(root, true);
    entries.insert(entries.begin(), {{kMimeEntry, made(Bytes(kMimeType, kMimeType + std::strlen(kMimeType))), false},
                                     {kDescriptionEntry, made(Bytes(description.begin(), description.end())), true}});
    entries.push_back({kThumbnailEntry, made(PreviewPng(design, ThumbnailTime(project.preview))), false});
    return entries;
}

std::vector<uint8_t> PackEntries(const std::vector<ProjectEntry>& entries) {
    ZipWriter zip;
    for (const ProjectEntry& e : entries) zip.Add(e.name, e.bytes, e.deflate);
    return zip.Finish();
}

std::vector<uint8_t> WriteProject(const Project& project, PicturePacking packing) {
    return PackEntries(ProjectEntries(project, packing));
}

// Recognises a project from its first bytes without opening the archive, so the head of a file is
// enough. It demands a first entry that is stored (method 0), with both sizes equal to the type's
// length and no extra field. The name of 8 characters then fills offsets 30 to 37 and the type
// text begins at 38.
bool IsProjectData(const std::vector<uint8_t>& bytes) {
    const size_t nameLength = std::strlen(kMimeEntry);
    const size_t typeLength = std::strlen(kMimeType);
    // Checked first, because the comparisons below read at fixed offsets up to exactly this
    // length.
    if (bytes.size() < kLocalHeaderSize + nameLength + typeLength) return false;
    const uint8_t* p = bytes.data();
    return std::memcmp(p, "PK\3\4", 4) == 0 && GetLE16(p + 8) == 0 && GetLE32(p + 18) == typeLength &&
           GetLE32(p + 22) == typeLength && GetLE16(p + 26) == nameLength && GetLE16(p + 28) == 0 &&
           std::memcmp(p + kLocalHeaderSize, kMimeEntry, nameLength) == 0 &&
           std::memcmp(p + kLocalHeaderSize + nameLength, kMimeType, typeLength) == 0;
}

namespace {

// ---- Reading ----

// An archive opened for reading from memory (nothing else is ever opened).
class ZipReader {
public:
    // Opens the bytes (which must outlive the reader); on failure Archive() is null and
    // ErrorCode() and ErrorText() say why.
    ZipReader(const Bytes& bytes, int flags) {
        // The source borrows the bytes: the third argument, 0, tells libzip not to free them. As
        // in ZipWriter, the archive owns the source once opened, and it is freed here only when
        // opening fails.
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
        if (source != nullptr) {
            archive_ = zip_open_from_source(source, flags | ZIP_RDONLY, &error);
            if (archive_ == nullptr) zip_source_free(source);
        }
        if (archive_ == nullptr) {
            // Code and text are copied out before the error is finished, so they remain readable
            // for the life of the reader.
            code_ = zip_error_code_zip(&error);
            text_ = zip_error_strerror(&error);
        }
        zip_error_fini(&error);
    }
    ~ZipReader() {
        if (archive_ != nullptr) zip_discard(archive_);
    }
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    zip_t* Archive() const { return archive_; }
    int ErrorCode() const { return code_; }
    const std::string& ErrorText() const { return text_; }

    zip_uint64_t Count() const { return static_cast<zip_uint64_t>(zip_get_num_entries(archive_, 0)); }
    // The entry's name as stored.
    std::string Name(zip_uint64_t index) const {
        zip_stat_t stat;
        zip_stat_init(&stat);
        // The raw flag returns the name without converting its character set, so the checks see
        // the stored bytes. A name that cannot be had comes back empty, which SafeEntryName
        // refuses.
        if (zip_stat_index(archive_, index, ZIP_FL_ENC_RAW, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME)) return {};
        return stat.name;
    }

private:
    zip_t* archive_ = nullptr;
    int code_ = 0;
    std::string text_;
};

// Names that could lead outside a folder the entries were put in, or mean another place on
// another system: absolute, a drive letter, a backslash, a ".." component, control characters.
bool SafeEntryName(const std::string& name) {
    if (name.empty() || name.front() == '/') return false;
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) return false;
    for (const char c : name)
        if (c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
    // Walks the components between slashes. "a/../b" yields "a" and then "..", and is refused;
    // "a..b" is a single component and passes, because two dots matter only when they are the
    // whole component.
    size_t start = 0;
    for (;;) {
        const size_t slash = name.find('/', start);
        const std::string component = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (component == "..") return false;
        if (slash == std::string::npos) return true;
        start = slash + 1;
    }
}

class ProjectReader {
public:
    // Reads a face style as a project's description does.
    friend FaceStyle qv::project::ReadFaceStyle(const json::Value& style);

    explicit ProjectReader(const Bytes& bytes) : bytes_(bytes) {}

    // Every entry of the archive in its order, each checked and read as a project's are.
    std::vector<ProjectEntry> Entries() {
        Open();
        std::vector<ProjectEntry> entries;
        for (zip_uint64_t i = 0; i < zip_->Count(); ++i) {
            const std::string name = zip_->Name(i);
            zip_stat_t stat;
            zip_stat_init(&stat);
            const bool stored = zip_stat_index(zip_->Archive(), i, 0, &stat) == 0 && (stat.valid & ZIP_STAT_COMP_METHOD) &&
                                stat.comp_method == ZIP_CM_STORE;
            entries.push_back({name, std::make_shared<const Bytes>(ReadEntry(i, name, budget::kMaxInputBytes)), !stored});
        }
        return entries;
    }

    Project Read() {
        Open();
        if (!IsProjectData(bytes_) || zip_->Count() == 0 || zip_->Name(0) != kMimeEntry)
            throw Exception(Failure(FailureKind::ProjectWrongType));
        const Bytes type = ReadEntry(0, kMimeEntry, 64);
        if (std::string(type.begin(), type.end()) != kMimeType) throw Exception(Failure(FailureKind::ProjectWrongType));

        const Bytes text = ReadNamed(kDescriptionEntry, budget::kMaxDescriptionBytes);
        json::Value root;
        try {
            json::Limits limits;
            limits.maxBytes = static_cast<size_t>(budget::kMaxDescriptionBytes);
            root = json::Parse(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), limits);
        } catch (const json::EJsonError& e) {
            Damaged(kDescriptionEntry, e.Data());
        }
        return Describe(root);
    }

private:
    // Opens the archive and checks every entry's name and declared size, before any is read.
    void Open() {
        if (bytes_.size() < 4 || std::memcmp(bytes_.data(), "PK\3\4", 4) != 0) throw Exception(Failure(FailureKind::ProjectNotZip));
        zip_ = std::make_unique<ZipReader>(bytes_, ZIP_CHECKCONS);
        if (zip_->Archive() == nullptr) {
            // libzip refuses two entries of one name only when it checks consistency: name it.
            if (zip_->ErrorCode() == ZIP_ER_EXISTS) {
                ZipReader lenient(bytes_, 0);
                if (lenient.Archive() != nullptr) CheckNames(lenient);
            }
            Failure f(FailureKind::ProjectZipDamaged);
            f.detail = zip_->ErrorText();
            throw Exception(std::move(f));
        }
        CheckNames(*zip_);
        CheckDeclaredBytes(*zip_);
    }

    // Every entry's name, kind and encryption, before any is read.
    static void CheckNames(const ZipReader& zip) {
        std::set<std::string> seen;
        for (zip_uint64_t i = 0; i < zip.Count(); ++i) {
            const std::string name = zip.Name(i);
            if (!SafeEntryName(name)) Refuse(FailureKind::ProjectBadEntryName, name);
            if (!seen.insert(name).second) Refuse(FailureKind::ProjectDuplicateEntry, name);
            zip_uint8_t system = 0;
            zip_uint32_t attributes = 0;
            if (zip_file_get_external_attributes(zip.Archive(), i, 0, &system, &attributes) == 0 &&
                system == ZIP_OPSYS_UNIX && ((attributes >> 16) & kUnixFileType) == kUnixSymbolicLink)
                Refuse(FailureKind::ProjectLinkEntry, name);
            zip_stat_t stat;
            zip_stat_init(&stat);
            if (zip_stat_index(zip.Archive(), i, 0, &stat) == 0 && (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) &&
                stat.encryption_method != ZIP_EM_NONE)
                Refuse(FailureKind::ProjectEncryptedEntry, name);
        }
    }

    // The entries' declared sizes together, before any is unpacked. An entry over the limit of
    // one input is left to its own refusal when it is read (ProjectEntryTooLarge names it).
    static void CheckDeclaredBytes(const ZipReader& zip) {
        int64_t declared = 0;
        for (zip_uint64_t i = 0; i < zip.Count(); ++i) {
            zip_stat_t stat;
            zip_stat_init(&stat);
            if (zip_stat_index(zip.Archive(), i, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) ||
                stat.size > static_cast<zip_uint64_t>(budget::kMaxInputBytes))
                continue;
            // A file within the input budget holds at most a few million entries: no overflow.
            declared += static_cast<int64_t>(stat.size);
        }
        if (declared <= budget::kMaxProjectBytes) return;
        Failure f(FailureKind::ProjectTooLarge);
        f.number = declared;
        f.limit = budget::kMaxProjectBytes;
        throw Exception(std::move(f));
    }

    // The pixels that a picture used as it is will hold: what its header declares (PNG, BMP),
    // read from the entry's first bytes only; 0 where the header does not say (the reader's
    // own limit holds for it, and it counts once decoded).
    int64_t DeclaredPixels(const std::string& name) {
        const zip_int64_t index = zip_name_locate(zip_->Archive(), name.c_str(), ZIP_FL_ENC_RAW);
        if (index < 0) return 0;
        zip_file_t* file = zip_fopen_index(zip_->Archive(), static_cast<zip_uint64_t>(index), 0);
        if (file == nullptr) return 0;
        uint8_t head[32];
        const zip_int64_t got = zip_fread(file, head, sizeof head);
        zip_fclose(file);
        if (got <= 0) return 0;
        const import::Size size = import::DeclaredSize(head, static_cast<size_t>(got));
        // A product past 64 bits is held at the largest number (the sums saturate there too).
        return CheckedMul(size.width, size.height).value_or(std::numeric_limits<int64_t>::max());
    }

    [[noreturn]] static void TooManyPixels(int64_t pixels) {
        Failure f(FailureKind::ProjectTooLarge);
        f.number = pixels;
        f.second = 1;
        f.limit = budget::kMaxProjectPixels;
        throw Exception(std::move(f));
    }

    // Wraps the cause instead of replacing it: the outer failure names the entry and the inner one
    // keeps its own kind and details.
    [[noreturn]] static void Damaged(const std::string& entry, const Failure& cause) {
        Failure f(FailureKind::ProjectEntryDamaged);
        f.value = entry;
        f.cause = std::make_shared<const Failure>(cause);
        throw Exception(std::move(f));
    }
    [[noreturn]] static void Damaged(const std::string& entry, const std::string& what) {
        Damaged(entry, TextFailure(what));
    }

    Bytes ReadNamed(const std::string& name, int64_t limit) {
        // With the raw flag and no case-folding flag the name must match byte for byte, the form
        // in which CheckNames compared the names.
        const zip_int64_t index = zip_name_locate(zip_->Archive(), name.c_str(), ZIP_FL_ENC_RAW);
        if (index < 0) Refuse(FailureKind::ProjectMissingEntry, name);
        return ReadEntry(static_cast<zip_uint64_t>(index), name, limit);
    }

    // The entry's bytes: its declared size is checked against the limit (and what is left of
    // the budget of the whole project) before anything is unpacked, and no more than that size
    // and one byte is ever unpacked, so that an entry that lies about its size stops there.
    Bytes ReadEntry(zip_uint64_t index, const std::string& name, int64_t limit) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(zip_->Archive(), index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
            Damaged(name, zip_strerror(zip_->Archive()));
        // The entry's own limit first; then what is left of the whole project's budget.
        const int64_t allowed = stat.size > static_cast<zip_uint64_t>(limit) ? limit : budget::kMaxInputBytes - used_;
        if (stat.size > static_cast<zip_uint64_t>(allowed)) {
            Failure f(FailureKind::ProjectEntryTooLarge);
            f.value = name;
            f.number = stat.size > static_cast<zip_uint64_t>(std::numeric_limits<int64_t>::max())
                           ? std::numeric_limits<int64_t>::max()
                           : static_cast<int64_t>(stat.size);
            f.limit = allowed;
            throw Exception(std::move(f));
        }
        if ((stat.valid & ZIP_STAT_COMP_METHOD) && stat.comp_method != ZIP_CM_STORE && stat.comp_method != ZIP_CM_DEFLATE)
            Refuse(FailureKind::ProjectEntryMethod, name, stat.comp_method);
        zip_file_t* file = zip_fopen_index(zip_->Archive(), index, 0);
        if (file == nullptr) Damaged(name, zip_strerror(zip_->Archive()));
        const std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> closer(file, zip_fclose);
        Bytes out(static_cast<size_t>(stat.size) + 1);
        zip_uint64_t got = 0;
        while (got < out.size()) {
            const zip_int64_t n = zip_fread(file, out.data() + got, out.size() - got);
            if (n < 0) Damaged(name, zip_file_strerror(file));
            if (n == 0) break;
            got += static_cast<zip_uint64_t>(n);
        }
        if (got != stat.size)
            Refuse(FailureKind::ProjectEntryWrongSize, name, static_cast<int64_t>(got), static_cast<int64_t>(stat.size));
        out.resize(static_cast<size_t>(got));
        used_ += static_cast<int64_t>(got);
        return out;
    }

    // ---- The description ----

    // The place of a member: "key.colour", "parts.Background.fit".
    static std::string Path(const std::string& where, const std::string& key) {
        return where.empty() ? key : where + "." + key;
    }
    static std::string Path(const std::string& where, FaceMember key) { return Path(where, NameOf(key)); }

    // A member that is not as the rule says; choices for OneOf and Part, lo .. hi for WholeNumber.
    [[noreturn]] static void Schema(const std::string& where, SchemaRule rule, std::string choices = {},
                                    int64_t lo = 0, int64_t hi = 0) {
        Failure f(FailureKind::ProjectSchema);
        f.value = where;
        f.number = static_cast<int64_t>(rule);
        f.detail = std::move(choices);
        f.second = lo;
        f.limit = hi;
        throw Exception(std::move(f));
    }

    static const json::Value& Object(const json::Value& v, const std::string& where) {
        if (v.GetType() != json::Value::Type::Object) Schema(where, SchemaRule::Object);
        return v;
    }
    // The member; the object must have it.
    static const json::Value& Member(const json::Value& object, const std::string& where, FaceMember key) {
        const json::Value* v = object.Find(NameOf(key));
        if (v == nullptr) Schema(Path(where, key), SchemaRule::Present);
        return *v;
    }
    // Members that the table (project/FaceMembers.h) does not give the object in this format are
    // refused: a description this build does not understand is not read as if it did.
    void OnlyKeys(const json::Value& object, const std::string& where, FaceObject kind) const {
        for (const json::Value::Member& m : object.Members())
            if (!MayHold(kind, m.first, format_)) Schema(Path(where, m.first), SchemaRule::Known);
    }
    static int32_t Int(const json::Value& object, const std::string& where, FaceMember key) {
        const json::Value& v = Member(object, where, key);
        if (v.GetType() != json::Value::Type::Integer || v.AsInteger() < std::numeric_limits<int32_t>::min() ||
            v.AsInteger() > std::numeric_limits<int32_t>::max())
            Schema(Path(where, key), SchemaRule::WholeNumber, {}, std::numeric_limits<int32_t>::min(),
                   std::numeric_limits<int32_t>::max());
        return static_cast<int32_t>(v.AsInteger());
    }
    static const std::string& String(const json::Value& object, const std::string& where, FaceMember key) {
        const json::Value& v = Member(object, where, key);
        if (v.GetType() != json::Value::Type::String) Schema(Path(where, key), SchemaRule::String);
        return v.AsString();
    }
    static bool Bool(const json::Value& object, const std::string& where, FaceMember key) {
        const json::Value& v = Member(object, where, key);
        if (v.GetType() != json::Value::Type::Bool) Schema(Path(where, key), SchemaRule::Bool);
        return v.AsBool();
    }
    static TColor Colour(const json::Value& object, const std::string& where, FaceMember key) {
        return ColourOf(Member(object, where, key), Path(where, key));
    }

    Point Offset(const json::Value& root, FaceMember key) const {
        const std::string where = NameOf(key);
        const json::Value& v = Object(Member(root, "", key), where);
        OnlyKeys(v, where, kOffsetObject);
        return {Int(v, where, FaceMember::X), Int(v, where, FaceMember::Y)};
    }

    static TColor ColourOf(const json::Value& v, const std::string& where) {
        const std::optional<TColor> colour =
            v.GetType() == json::Value::Type::String && v.AsString().size() == 6 ? ParseColour(v.AsString()) : std::nullopt;
        if (!colour) Schema(where, SchemaRule::Colour);
        return *colour;
    }
    // A whole number within lo .. hi.
    static int32_t Ranged(const json::Value& object, const std::string& where, FaceMember key, int32_t lo, int32_t hi) {
        const json::Value& v = Member(object, where, key);
        if (v.GetType() != json::Value::Type::Integer || v.AsInteger() < lo || v.AsInteger() > hi)
            Schema(Path(where, key), SchemaRule::WholeNumber, {}, lo, hi);
        return static_cast<int32_t>(v.AsInteger());
    }
    TextShadow Shadow(const json::Value& v, const std::string& where) const {
        Object(v, where);
        OnlyKeys(v, where, kShadowObject);
        TextShadow shadow;
        shadow.dx = Ranged(v, where, FaceMember::Dx, -kMaxStripShadow, kMaxStripShadow);
        shadow.dy = Ranged(v, where, FaceMember::Dy, -kMaxStripShadow, kMaxStripShadow);
        shadow.colour = Colour(v, where, FaceMember::Colour);
        return shadow;
    }
    static std::vector<std::string> Names(const json::Value& v, const std::string& where) {
        if (v.GetType() != json::Value::Type::Array) Schema(where, SchemaRule::StringList);
        std::vector<std::string> names;
        for (const json::Value& name : v.Items()) {
            if (name.GetType() != json::Value::Type::String) Schema(where, SchemaRule::StringList);
            names.push_back(name.AsString());
        }
        return names;
    }

    StripStyle Style(const json::Value& v, const std::string& where) const {
        Object(v, where);
        OnlyKeys(v, where, kStripStyleObject);
        StripStyle style;
        style.sizePx = Int(v, where, FaceMember::SizePx);
        style.fill = Colour(v, where, FaceMember::Fill);
        style.outlineWidth = Int(v, where, FaceMember::OutlineWidth);
        style.outline = Colour(v, where, FaceMember::Outline);
        style.key = Colour(v, where, FaceMember::KeyColourOfStrip);
        if (!Member(v, where, FaceMember::Matte).IsNull()) style.matte = Colour(v, where, FaceMember::Matte);
        style.names = Names(Member(v, where, FaceMember::Names), Path(where, FaceMember::Names));
        style.eleventh = String(v, where, FaceMember::Eleventh);
        if (const json::Value* shadow = v.Find(NameOf(FaceMember::Shadow)))
            style.shadow = Shadow(*shadow, Path(where, FaceMember::Shadow));
        if (v.Find(NameOf(FaceMember::LeadingGap)) != nullptr)
            style.leadingGap = Ranged(v, where, FaceMember::LeadingGap, 1, kMaxStripGap);
        return style;
    }

    // A picture's framing (format 3): a right-angle turn and a crop of whole pixels, or none.
    // Whether the crop lies inside the picture is known when it is decoded (CropOutsidePicture).
    import::Framing Framing(const json::Value& v, const std::string& where) const {
        Object(v, where);
        OnlyKeys(v, where, kFramingObject);
        import::Framing framing;
        framing.turn = Ranged(v, where, FaceMember::Turn, 0, 270);
        if (framing.turn % 90 != 0) Schema(Path(where, FaceMember::Turn), SchemaRule::OneOf, "0, 90, 180, 270");
        const json::Value& crop = Member(v, where, FaceMember::Crop);
        if (!crop.IsNull()) {
            const std::string at = Path(where, FaceMember::Crop);
            Object(crop, at);
            OnlyKeys(crop, at, kCropObject);
            constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
            framing.crop = import::PixelRect{Ranged(crop, at, FaceMember::X, 0, kMax), Ranged(crop, at, FaceMember::Y, 0, kMax),
                                             Ranged(crop, at, FaceMember::Width, 1, kMax),
                                             Ranged(crop, at, FaceMember::Height, 1, kMax)};
        }
        if (framing.IsPlain()) Schema(where, SchemaRule::TurnOrCrop);
        return framing;
    }

    // The face style (format 2), every member checked against what a style can hold.
    FaceStyle Face(const json::Value& v) {
        const std::string where = NameOf(FaceMember::Style);
        Object(v, where);
        OnlyKeys(v, where, kFaceStyleObject);
        FaceStyle style;
        style.font = FontName(String(v, where, FaceMember::Font));
        if (style.font.empty()) Schema(Path(where, FaceMember::Font), SchemaRule::FontNamed);
        // A font file kept in the project (format 4): read from its entry, never from a path.
        if (v.Find(NameOf(FaceMember::FontFile)) != nullptr) {
            const std::string& entry = String(v, where, FaceMember::FontFile);
            if (!SafeEntryName(entry)) Refuse(FailureKind::ProjectBadEntryName, entry);
            style.fontFile.bytes = std::make_shared<const Bytes>(ReadNamed(entry, budget::kMaxInputBytes));
        }
        style.timeSize = Ranged(v, where, FaceMember::TimeSize, 1, kMaxStripFontSize);
        style.dateSize = Ranged(v, where, FaceMember::DateSize, 1, kMaxStripFontSize);
        style.fill = Colour(v, where, FaceMember::Fill);
        style.outline = Colour(v, where, FaceMember::Outline);
        style.outlineWidth = Ranged(v, where, FaceMember::OutlineWidth, 0, kMaxStripOutline);
        const json::Value& shadow = Member(v, where, FaceMember::Shadow);
        if (!shadow.IsNull()) style.shadow = Shadow(shadow, Path(where, FaceMember::Shadow));
        const json::Value& matte = Member(v, where, FaceMember::Matte);
        if (!matte.IsNull()) style.matte = ColourOf(matte, Path(where, FaceMember::Matte));
        style.names = Names(Member(v, where, FaceMember::Names), Path(where, FaceMember::Names));
        if (style.names.size() != 7 && style.names.size() != 8) Schema(Path(where, FaceMember::Names), SchemaRule::NameCount);
        style.weekdayGap = Ranged(v, where, FaceMember::WeekdayGap, 0, kMaxStripGap);
        return style;
    }

    // What the description says of one part, checked whole before anything is loaded.
    struct PartPlan {
        const PartSlotInfo* slot = nullptr;
        PartSource source;
        std::string entry;  // empty: the fresh part
    };

    PartPlan Part(const json::Value& v, const PartSlotInfo& slot) const {
        const std::string where = Path(NameOf(FaceMember::Parts), slot.name);
        Object(v, where);
        PartPlan plan;
        plan.slot = &slot;
        const std::string& kind = String(v, where, FaceMember::Source);
        bool known = false;
        for (const SourceKindEntry& k : kSourceKinds) {
            if (kind == k.name) {
                plan.source.kind = k.kind;
                known = true;
            }
        }
        if (!known || (plan.source.kind == PartSource::Kind::Style && format_ < 2))
            Schema(Path(where, FaceMember::Source), SchemaRule::OneOf,
                   format_ < 2 ? "none, picture, text, clock-file" : "none, picture, text, clock-file, style");
        if (plan.source.kind == PartSource::Kind::Style && slot.slot == Background)
            Schema(Path(where, FaceMember::Source), SchemaRule::NotStyleBackground);
        const json::Value& entry = Member(v, where, FaceMember::Entry);
        if (entry.IsNull() && plan.source.kind != PartSource::Kind::None) Schema(Path(where, FaceMember::Entry), SchemaRule::String);
        if (!entry.IsNull()) {
            if (entry.GetType() != json::Value::Type::String) Schema(Path(where, FaceMember::Entry), SchemaRule::StringOrNull);
            plan.entry = entry.AsString();
            if (!SafeEntryName(plan.entry)) Refuse(FailureKind::ProjectBadEntryName, plan.entry);
        }
        switch (plan.source.kind) {
            case PartSource::Kind::None:
            case PartSource::Kind::ClockFile:
            case PartSource::Kind::Style: OnlyKeys(v, where, kStoredPartObject); break;
            case PartSource::Kind::Picture: {
                OnlyKeys(v, where, kPicturePartObject);
                plan.source.name = String(v, where, FaceMember::Name);
                const std::optional<import::FitMode> fit = import::ParseFitMode(String(v, where, FaceMember::Fit));
                if (!fit) Schema(Path(where, FaceMember::Fit), SchemaRule::OneOf, "none, cover, contain");
                plan.source.fit = *fit;
                if (const json::Value* framing = v.Find(NameOf(FaceMember::Framing))) {
                    plan.source.framing = Framing(*framing, Path(where, FaceMember::Framing));
                    if (*fit == import::FitMode::None)
                        Schema(Path(where, FaceMember::Framing), SchemaRule::FramingNeedsFit);
                }
                break;
            }
            case PartSource::Kind::Text: {
                OnlyKeys(v, where, kTextPartObject);
                auto recipe = std::make_shared<TextRecipe>();
                recipe->font = FontName(String(v, where, FaceMember::Font));
                const std::optional<StripKind> strip = StripKindFromName(String(v, where, FaceMember::Kind));
                if (!strip)
                    Schema(Path(where, FaceMember::Kind), SchemaRule::OneOf,
                           "time-digits, time-colon, date-digits, date-slash, weekday");
                recipe->kind = *strip;
                recipe->style = Style(Member(v, where, FaceMember::TextStyle), Path(where, FaceMember::TextStyle));
                plan.source.text = std::move(recipe);
                break;
            }
        }
        return plan;
    }

    Project Describe(const json::Value& root) {
        Object(root, "the whole");
        // The format first: a newer description is refused as newer, whatever else it holds.
        const json::Value& format = Member(root, "", FaceMember::Format);
        if (format.GetType() != json::Value::Type::Integer || format.AsInteger() < 1)
            Schema(NameOf(FaceMember::Format), SchemaRule::FormatNumber);
        if (format.AsInteger() > kFormat) {
            Failure f(FailureKind::ProjectNewerFormat);
            f.number = format.AsInteger();
            f.limit = kFormat;
            throw Exception(std::move(f));
        }
        format_ = static_cast<int32_t>(format.AsInteger());
        OnlyKeys(root, "", kRootObject);

        const std::string keyAt = NameOf(FaceMember::Key);
        const json::Value& key = Object(Member(root, "", FaceMember::Key), keyAt);
        OnlyKeys(key, keyAt, kKeyObject);
        const TColor keyColour = Colour(key, keyAt, FaceMember::KeyColour);
        const bool chosen = Bool(key, keyAt, FaceMember::KeyChosen);

        Project project;
        project.design.Time = Offset(root, FaceMember::Time);
        project.design.Date = Offset(root, FaceMember::Date);

        const std::string previewAt = NameOf(FaceMember::Preview);
        const json::Value& preview = Object(Member(root, "", FaceMember::Preview), previewAt);
        OnlyKeys(preview, previewAt, kPreviewObject);
        const std::string& mode = String(preview, previewAt, FaceMember::Mode);
        bool knownMode = false;
        for (const PreviewModeEntry& m : kPreviewModes) {
            if (mode == m.name) {
                project.preview.mode = m.mode;
                knownMode = true;
            }
        }
        if (!knownMode) Schema(Path(previewAt, FaceMember::Mode), SchemaRule::OneOf, "sample, now, at");
        project.preview.year = Int(preview, previewAt, FaceMember::Year);
        project.preview.month = Int(preview, previewAt, FaceMember::Month);
        project.preview.day = Int(preview, previewAt, FaceMember::Day);
        project.preview.hour = Int(preview, previewAt, FaceMember::Hour);
        project.preview.minute = Int(preview, previewAt, FaceMember::Minute);

        const json::Value& style = Member(root, "", FaceMember::Style);
        if (!style.IsNull() && format_ < 2) Schema(NameOf(FaceMember::Style), SchemaRule::NullInFormat1);
        if (!style.IsNull()) project.design.Style = Face(style);

        const std::string partsAt = NameOf(FaceMember::Parts);
        const json::Value& parts = Object(Member(root, "", FaceMember::Parts), partsAt);
        std::vector<PartPlan> plans;
        for (const json::Value::Member& m : parts.Members()) {
            bool known = false;
            for (const PartSlotInfo& slot : kPartSlots) known = known || m.first == slot.name;
            if (!known) Schema(Path(partsAt, m.first), SchemaRule::Part, "Background, TimeDigits, TimeColon, DateDigits, DateSlash, Weekday");
        }
        for (const PartSlotInfo& slot : kPartSlots) {
            const json::Value* part = parts.Find(slot.name);
            if (part == nullptr) Schema(Path(partsAt, slot.name), SchemaRule::Present);
            plans.push_back(Part(*part, slot));
        }
        for (const PartPlan& plan : plans) {
            if (plan.source.kind == PartSource::Kind::Style && !project.design.Style)
                Schema(Path(Path(partsAt, plan.slot->name), FaceMember::Source), SchemaRule::StyleMissing);
        }

        // The parts in the stored key colour as if it were chosen, so that loading keeps it;
        // then the stored choice.
        ClockDesign& design = project.design;
        design.TransparentColor = keyColour;
        design.TransparentChosen = true;
        // The pictures used as they are, counted together before any is decoded: those still
        // to come as their headers declare them, those loaded as they are.
        std::vector<int64_t> declared;
        const auto asItIs = [](const PartPlan& plan) {
            return !plan.entry.empty() && !(plan.source.kind == PartSource::Kind::Picture && plan.source.fit != import::FitMode::None);
        };
        for (const PartPlan& plan : plans) declared.push_back(asItIs(plan) ? DeclaredPixels(plan.entry) : 0);
        const auto add = [](int64_t a, int64_t b) { return CheckedAdd(a, b).value_or(std::numeric_limits<int64_t>::max()); };
        int64_t pixels = 0;
        for (const int64_t p : declared) pixels = add(pixels, p);
        if (pixels > budget::kMaxProjectPixels) TooManyPixels(pixels);
        int64_t loadedPixels = 0;
        for (size_t i = 0; i < plans.size(); ++i) {
            PartPlan& plan = plans[i];
            if (plan.entry.empty()) continue;
            const bool counted = asItIs(plan);
            const auto kept = std::make_shared<const Bytes>(ReadNamed(plan.entry, budget::kMaxInputBytes));
            if (plan.source.kind == PartSource::Kind::Picture || plan.source.kind == PartSource::Kind::ClockFile)
                plan.source.bytes = kept;
            const bool styled = plan.source.kind == PartSource::Kind::Style;
            try {
                LoadPartSource(design, plan.slot->slot, *kept, std::move(plan.source), std::string());
            } catch (const Exception& e) {
                Damaged(plan.entry, e.Data());
            }
            // Drawn on the key colour, as ApplyFaceStyle leaves them: their key pixels follow a
            // change of the transparent colour.
            if (styled) MaskKeyPixels(design, plan.slot->slot);
            if (counted) {
                const TNkDIB& picture = design.Picture(plan.slot->slot);
                loadedPixels += int64_t{picture.GetWidth()} * picture.GetHeight();
                int64_t ahead = 0;
                for (size_t j = i + 1; j < plans.size(); ++j) ahead = add(ahead, declared[j]);
                if (add(loadedPixels, ahead) > budget::kMaxProjectPixels) TooManyPixels(add(loadedPixels, ahead));
            }
        }
        design.TransparentChosen = chosen;
        return project;
    }

    const Bytes& bytes_;
    // Holds the lowest format until Describe has read the real one.
    int32_t format_ = 1;
    std::unique_ptr<ZipReader> zip_;
    // Counts across all entries, so that many entries of permitted size cannot together exceed the
    // budget.
    int64_t used_ = 0;  // bytes unpacked so far
};

}  // namespace

Project ReadProject(const std::vector<uint8_t>& bytes) { return ProjectReader(bytes).Read(); }

std::vector<ProjectEntry> UnpackEntries(const std::vector<uint8_t>& bytes) { return ProjectReader(bytes).Entries(); }

FaceStyle ReadFaceStyle(const json::Value& style) {
    // A style read as the newest format reads it, from a reader of no file.
    static const Bytes none;
    ProjectReader reader(none);
    reader.format_ = kFormat;
    return reader.Face(style);
}

namespace {

// Every part that holds a picture was loaded from the file, as a clock file's parts are.
void NameLoadedParts(ClockDesign& design, const std::string& fileName) {
    for (const PartSlotInfo& slot : kPartSlots) {
        // A slot without a picture gets no file name, as nothing in it came from the file.
        if (!design.Part(slot.slot).loaded) continue;
        // The part is copied, changed and put back through SetPart, so that the design takes the
        // change by its own route.
        DesignPart part = design.Part(slot.slot);
        part.file = fileName;
        design.SetPart(slot.slot, std::move(part));
    }
}

}  // namespace

Project OpenProject(const std::string& fileName) { return OpenProject(fileName, ReadProject); }

Project OpenProject(const std::string& fileName, const std::function<Project(const std::vector<uint8_t>&)>& read) {
    Project project = ReadNamedFile(fileName, read);
    NameLoadedParts(project.design, fileName);
    return project;
}

bool TakenAsProject(const Bytes& head, const std::string& fileName) {
    if (IsProjectData(head)) return true;
    if (head.size() >= static_cast<size_t>(clockfile::kMagicSize) &&
        std::memcmp(head.data(), clockfile::kMagic, static_cast<size_t>(clockfile::kMagicSize)) == 0)
        return false;
    if (head.size() >= 4 && std::memcmp(head.data(), "PK", 2) == 0) return true;
    const std::string name = sys::Utf8Of(sys::PathOf(fileName).filename());
    const size_t length = std::strlen(kExtension);
    if (name.size() <= length) return false;
    std::string extension = name.substr(name.size() - length);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == kExtension;
}

bool IsProjectFile(const std::string& fileName) {
    // The `mimetype` entry's local header, its name and its content come first.
    constexpr int64_t kHeadBytes = 4096;
    try {
        TFileStream stream(fileName, FileMode::OpenRead);
        Bytes head(static_cast<size_t>(kHeadBytes));
        // Cut to what was really read: a short file would otherwise show trailing zeros that are
        // not in it.
        head.resize(static_cast<size_t>(stream.Read(head.data(), kHeadBytes)));
        return TakenAsProject(head, fileName);
    } catch (const Exception&) {
        // A file that cannot be opened or read is simply no project here; the attempt to open it
        // later reports the reason.
        return false;
    }
}

OpenedFace ReadFace(const Bytes& bytes, const std::string& fileName) {
    OpenedFace read;
    read.isProject = TakenAsProject(bytes, fileName);
    if (read.isProject) {
        read.project = ReadProject(bytes);
    } else {
        read.project.design = ReadClockDesign(bytes);
    }
    return read;
}

OpenedFace OpenFaceFile(const std::string& fileName) {
    OpenedFace face = ReadNamedFile(fileName, [&fileName](const Bytes& bytes) { return ReadFace(bytes, fileName); });
    NameLoadedParts(face.project.design, fileName);
    return face;
}

// The whole container is built in memory before the first byte goes to the stream, so a part that
// cannot be encoded raises its exception with nothing yet written to it. WriteBuffer gets the
// bytes in one call.
void SaveProject(const Project& project, const std::string& fileName, bool force) {
    ReplaceOptions options;
    options.force = force;
    WriteNamedFile(
        fileName,
        [&](TStream& stream) {
            const Bytes bytes = WriteProject(project);
            stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        },
        options);
}

}  // namespace qv::project
