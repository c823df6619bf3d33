// Hostile and damaged projects, made here from a valid one: each is refused with the failure
// that says what is wrong, quickly, and opening one from a file names the file and leaves
// nothing behind. With QV_WRITE_HOSTILE_PROJECTS=FOLDER the fixtures are written there too
// (how the fuzz regression folder got its files).
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <zip.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/Budgets.h"
#include "clock/FaceStyle.h"
#include "clock/PartLoader.h"
#include "platform/ByteOrder.h"
#include "platform/Json.h"
#include "platform/NamedFile.h"
#include "project/ProjectFile.h"
#include "tests/support/CpuTime.h"
#include "tests/support/PngEncode.h"
#include "tests/support/TestFiles.h"
#include "text/TextStrip.h"
#include "words/Words.h"

namespace qv::project {
namespace {

using Bytes = std::vector<uint8_t>;

// One archive member as the helpers pass it round: `bytes` is the content before compression, and
// its place in the vector is its place in the archive. The defaults make `{name, bytes}` an
// ordinary file stored without compression.
struct Entry {
    std::string name;
    Bytes bytes;
    bool deflate = false;
    bool link = false;
};

Bytes AsBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }
std::string AsText(const Bytes& b) { return std::string(b.begin(), b.end()); }

// The entries as a ZIP archive written by libzip, in their order.
Bytes Zip(const std::vector<Entry>& entries) {
    // One error object serves both the buffer source and the archive opened on it, and is released
    // once both calls are done. The archive exists in memory alone.
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* zip = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    // Closing the archive gives up its reference to the buffer. This extra one keeps the buffer
    // alive, so that the finished archive can be read out of it below.
    zip_source_keep(buffer);
    for (const Entry& e : entries) {
        // The 0 leaves the bytes owned by the entry: libzip takes no copy and reads them at
        // zip_close, so `entries` must stay unchanged until then.
        zip_source_t* source = zip_source_buffer(zip, e.bytes.data(), e.bytes.size(), 0);
        // The raw flag stores the name byte for byte, hostile ones included. Without an overwrite
        // flag libzip refuses a name the archive already holds, so two entries of one name cannot
        // be made here; Renamed makes them afterwards.
        const zip_int64_t index = zip_file_add(zip, e.name.c_str(), source, ZIP_FL_ENC_RAW);
        EXPECT_GE(index, 0) << e.name << ": " << zip_strerror(zip);
        const auto at = static_cast<zip_uint64_t>(index);
        zip_set_file_compression(zip, at, e.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
        if (e.link) zip_file_set_external_attributes(zip, at, 0, ZIP_OPSYS_UNIX, 0120777u << 16);  // a Unix mode: symbolic link, rwxrwxrwx
    }
    // The archive is written here, with sizes and CRCs worked out from the bytes. Before this the
    // buffer is still empty, so its size is asked for afterwards.
    EXPECT_EQ(zip_close(zip), 0);
    zip_stat_t stat;
    zip_source_stat(buffer, &stat);
    Bytes out(static_cast<size_t>(stat.size));
    zip_source_open(buffer);
    zip_source_read(buffer, out.data(), out.size());
    zip_source_close(buffer);
    // Drops the reference kept above, which frees the buffer; the result was copied out first.
    zip_source_free(buffer);
    return out;
}

// The entries of a valid project: mimetype, face.json, a PNG background, the thumbnail.
std::vector<Entry> ValidEntries() {
    // The entries come from WriteProject's own output, taken apart again, so the fixtures follow
    // the writer when the format changes and differ from a real project just in what a case
    // alters.
    Project p;
    test::ScratchDir dir;
    // 12 x 8 opaque pixels, no two alike: the largest low part is 11 * 20 + 7 = 227, which stays
    // inside the lowest byte. Other cases depend on this size, such as the crops of the turned
    // picture.
    test::WriteFile(dir / "b.png", test::EncodePng(12, 8, [](int32_t x, int32_t y) { return 0xFF000000u | static_cast<uint32_t>(x * 20 + y); }));
    // The unfitted mode is what puts "fit": "none" into face.json, the text that Framed and the
    // unknown fit case look for.
    p.design.LoadPart(Background, dir / "b.png", import::FitMode::None);
    const Bytes project = WriteProject(p);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(project.data(), project.size(), 0, &error);
    zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    std::vector<Entry> entries;
    // Going by index keeps the archive's order: mimetype at 0, face.json at 1, the background at
    // 2. Cases that erase or swap by position depend on it.
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &stat);
        // The content is sized by its uncompressed length, and the compression is remembered so
        // that Zip packs the entry the same way again.
        Entry e{stat.name, Bytes(static_cast<size_t>(stat.size)), stat.comp_method == ZIP_CM_DEFLATE};
        zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
        zip_fread(file, e.bytes.data(), e.bytes.size());
        zip_fclose(file);
        entries.push_back(std::move(e));
    }
    // Closes the archive without writing anything back. `project` has to live until here, because
    // the source reads from it without owning it.
    zip_discard(zip);
    return entries;
}

// The valid project with one change to its entries.
Bytes Changed(const std::function<void(std::vector<Entry>&)>& change) {
    // A fresh set for each call, so a change can erase, swap or overwrite entries without touching
    // another case. Zip then computes matching sizes and CRCs, which leaves the change as the one
    // thing wrong.
    std::vector<Entry> entries = ValidEntries();
    change(entries);
    return Zip(entries);
}

// The reference points into the vector, so it must not be used after entries are added or erased.
Entry& Named(std::vector<Entry>& entries, const std::string& name) {
    for (Entry& e : entries)
        if (e.name == name) return e;
    // A name that is not there stops the test instead of leaving a valid project that claims to be
    // a damaged one.
    throw std::runtime_error("no entry " + name);
}

// The valid project with face.json's text changed: each `from` replaced by its `to` (once).
Bytes Described(const std::vector<std::pair<std::string, std::string>>& changes) {
    return Changed([&](std::vector<Entry>& entries) {
        std::string text = AsText(Named(entries, "face.json").bytes);
        // The replacements run in order, each on the text the earlier ones left, and each takes
        // the first match. So "x": 0 changes the first such member in the file, which the offset
        // case expects to be time.x.
        for (const auto& [from, to] : changes) {
            const size_t at = text.find(from);
            // The searched text must match the writer's spelling and spacing exactly. If the
            // writer's layout changes, this says so at once rather than passing the file on
            // unaltered.
            if (at == std::string::npos) throw std::runtime_error("face.json holds no " + from);
            text.replace(at, from.size(), to);
        }
        Named(entries, "face.json").bytes = AsBytes(text);
    });
}
Bytes Described(const std::string& from, const std::string& to) { return Described({{from, to}}); }

// A face style as face.json writes it, with one member's text replaced.
std::string StyleText(const std::string& from = "", const std::string& to = "") {
    std::string text =
        R"({"font": "DejaVu Sans", "timeSize": 48, "dateSize": 24, "fill": "FFFFFF", "outline": "000000",)"
        R"( "outlineWidth": 2, "shadow": null, "matte": null, "names": ["a", "b", "c", "d", "e", "f", "g"],)"
        R"( "weekdayGap": 4})";
    // `from` must occur in the text, or replace throws std::out_of_range. A member is added by
    // replacing a name with the new member followed by that name, as the font file cases do with
    // "timeSize".
    if (!from.empty()) text.replace(text.find(from), from.size(), to);
    return text;
}

// The valid project with its background framed as the members say (the text between the
// braces of "framing"), in the format given, the picture fitted as given.
Bytes Framed(const std::string& members, int format = 3, const std::string& fit = "contain") {
    // With "turn": 90, "crop": null as members, the part reads "fit": "contain", "framing":
    // {"turn": 90, "crop": null}. Format 3 is the default because a framing is refused in format
    // 2; passing 2 or the fit "none" tests those refusals.
    return Described({{"\"format\": 1", "\"format\": " + std::to_string(format)},
                      {"\"fit\": \"none\"", "\"fit\": \"" + fit + "\", \"framing\": {" + members + "}"}});
}
// 64-bit numbers, so that a value one past the largest int, 2147483648, can be written as it is.
std::string CropJson(int64_t x, int64_t y, int64_t width, int64_t height) {
    return "{\"x\": " + std::to_string(x) + ", \"y\": " + std::to_string(y) + ", \"width\": " + std::to_string(width) +
           ", \"height\": " + std::to_string(height) + "}";
}

// Every occurrence of a name in the archive (local and central headers) replaced by another
// of the same length.
Bytes Renamed(Bytes zip, const std::string& from, const std::string& to) {
    // Equal lengths keep the offsets and name lengths in the headers true. The scan covers entry
    // contents as well, so `from` must be a name that occurs nowhere else, like face.jsoX. The
    // bound adds to `at` rather than subtracting from the size, which would wrap for a very short
    // archive.
    for (size_t at = 0; at + from.size() <= zip.size(); ++at)
        if (std::memcmp(&zip[at], from.data(), from.size()) == 0) std::memcpy(&zip[at], to.data(), to.size());
    return zip;
}

// The central directory record of the entry and its local header, changed by change(central,
// local): pointers to the records' first bytes.
Bytes Patched(Bytes zip, const std::string& name, const std::function<void(uint8_t*, uint8_t*)>& change) {
    // The end record is 22 bytes long when it carries no comment, so the search starts there and
    // steps back over a possible comment. The archive must be whole: the loop relies on finding
    // the signature.
    size_t end = zip.size() - 22;
    while (std::memcmp(&zip[end], "PK\5\6", 4) != 0) --end;
    // The end record holds the central directory's offset at 16 and the number of entries at 10,
    // which bound the walk below.
    size_t at = GetLE32(&zip[end + 16]);
    for (uint16_t i = 0; i < GetLE16(&zip[end + 10]); ++i) {
        const uint16_t nameLength = GetLE16(&zip[at + 28]);
        if (std::string(zip.begin() + static_cast<std::ptrdiff_t>(at + 46), zip.begin() + static_cast<std::ptrdiff_t>(at + 46 + nameLength)) == name) {
            // Offset 42 of a central record gives the place of its local header. Both are handed
            // over because a ZIP states the flags, CRC and sizes twice, and a change to one copy
            // would be a mismatch between headers instead of the damage meant.
            change(&zip[at], &zip[GetLE32(&zip[at + 42])]);
            return zip;
        }
        // A central record is 46 fixed bytes, then the name, the extra field and the comment. For
        // face.json with neither of the last two, the next record is 46 + 9 = 55 bytes on.
        at += 46 + nameLength + GetLE16(&zip[at + 30]) + GetLE16(&zip[at + 32]);
    }
    throw std::runtime_error("no entry " + name);
}

// An empty value means that the case does not check the value, just the kind.
Failure Kind(FailureKind kind, const std::string& value = "") {
    Failure f(kind);
    f.value = value;
    return f;
}

// One refused project: how to make it and the failure that must come back.
struct HostileCase {
    const char* name;
    // A function rather than the bytes, so a fixture is built when its turn comes and the large
    // ones are not all held at once.
    std::function<Bytes()> make;
    Failure expected;             // kind and value
    // Compared just when the expected kind is ProjectEntryDamaged; for other kinds it is left at
    // its default and ignored.
    FailureKind cause = FailureKind::Text;  // ProjectEntryDamaged: the cause's kind
};

std::vector<HostileCase> Cases() {
    // Built once and copied into the cases that cut or patch finished bytes. Cases that change
    // entries build their own through Changed.
    const Bytes valid = Zip(ValidEntries());
    return {
        {"empty", [] { return Bytes(); }, Kind(FailureKind::ProjectNotZip)},
        {"a PNG, not a ZIP", [] { return test::EncodePng(2, 2, [](int32_t, int32_t) { return 0xFF000000u; }); },
         Kind(FailureKind::ProjectNotZip)},
        {"cut short to half", [valid] { return Bytes(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(valid.size() / 2)); },
         Kind(FailureKind::ProjectZipDamaged)},
        {"cut short by one byte", [valid] { return Bytes(valid.begin(), valid.end() - 1); }, Kind(FailureKind::ProjectZipDamaged)},
        {"a plain ZIP", [] { return Zip({{"readme.txt", AsBytes("hello")}}); }, Kind(FailureKind::ProjectWrongType)},
        {"mimetype missing", [] { return Changed([](auto& e) { e.erase(e.begin()); }); }, Kind(FailureKind::ProjectWrongType)},
        {"mimetype not first", [] { return Changed([](auto& e) { std::swap(e[0], e[1]); }); }, Kind(FailureKind::ProjectWrongType)},
        {"mimetype of another type",
         [] { return Changed([](auto& e) { e[0].bytes = AsBytes("application/vnd.oasis.opendocument.text"); }); },
         Kind(FailureKind::ProjectWrongType)},
        {"mimetype deflated", [] { return Changed([](auto& e) { e[0].deflate = true; }); }, Kind(FailureKind::ProjectWrongType)},
        {"face.json missing", [] { return Changed([](auto& e) { e.erase(e.begin() + 1); }); },
         Kind(FailureKind::ProjectMissingEntry, "face.json")},
        {"face.json not JSON", [] { return Changed([](auto& e) { Named(e, "face.json").bytes = AsBytes("{\"format\": 1,}"); }); },
         Kind(FailureKind::ProjectEntryDamaged, "face.json"), FailureKind::BadJson},
        {"face.json nested 100000 deep",
         [] { return Changed([](auto& e) { Named(e, "face.json").bytes = AsBytes(std::string(100000, '[')); }); },
         Kind(FailureKind::ProjectEntryDamaged, "face.json"), FailureKind::BadJson},
        {"face.json over 1 MB",
         [] {
             return Changed([](auto& e) {
                 Entry& face = Named(e, "face.json");
                 // Spaces in front leave the JSON valid, so its size is the one thing to refuse:
                 // 1048576 bytes of them plus the text itself is over 1 MB.
                 face.bytes.insert(face.bytes.begin(), size_t{1} << 20, ' ');
                 // Deflated, the spaces shrink to very little, which shows that the limit applies
                 // to the unpacked size and not to the size in the archive.
                 face.deflate = true;
             });
         },
         Kind(FailureKind::ProjectEntryTooLarge, "face.json")},
        {"a newer format", [] { return Described("\"format\": 1", "\"format\": 5"); }, Kind(FailureKind::ProjectNewerFormat)},
        {"a font file in format 3",
         [] {
             // A font file needs format 4. In format 3 the member itself is refused, before its
             // entry matters; the next two cases use 4 to get past this and fail on the entry's
             // name and on its absence.
             return Described({{"\"format\": 1", "\"format\": 3"},
                               {"\"style\": null", "\"style\": " + StyleText("\"timeSize\"", "\"fontFile\": \"fonts/style.ttf\", \"timeSize\"")}});
         },
         Kind(FailureKind::ProjectSchema, "style.fontFile")},
        {"a font file outside the project",
         [] {
             // The path is treated as the name of an entry, so an absolute one is refused by the
             // same rule as the archive's own names.
             return Described({{"\"format\": 1", "\"format\": 4"},
                               {"\"style\": null", "\"style\": " + StyleText("\"timeSize\"", "\"fontFile\": \"/etc/shadow\", \"timeSize\"")}});
         },
         Kind(FailureKind::ProjectBadEntryName, "/etc/shadow")},
        {"a font file entry missing",
         [] {
             // The name is well formed, but no entry of that name was added to the archive.
             return Described({{"\"format\": 1", "\"format\": 4"},
                               {"\"style\": null", "\"style\": " + StyleText("\"timeSize\"", "\"fontFile\": \"fonts/style.ttf\", \"timeSize\"")}});
         },
         Kind(FailureKind::ProjectMissingEntry, "fonts/style.ttf")},
        {"a face style in format 1", [] { return Described("\"style\": null", "\"style\": " + StyleText()); },
         Kind(FailureKind::ProjectSchema, "style")},
        {"a face style of 100000 px",
         [] {
             // Format 2 is the one that admits a style, so the failure comes from the size and
             // names the member.
             return Described({{"\"format\": 1", "\"format\": 2"},
                               {"\"style\": null", "\"style\": " + StyleText("\"timeSize\": 48", "\"timeSize\": 100000")}});
         },
         Kind(FailureKind::ProjectSchema, "style.timeSize")},
        {"a face style of nine weekday names",
         [] {
             // Replacing the end of the list makes nine names out of the seven that a style has.
             return Described({{"\"format\": 1", "\"format\": 2"},
                               {"\"style\": null", "\"style\": " + StyleText("\"g\"]", "\"g\", \"h\", \"i\"]")}});
         },
         Kind(FailureKind::ProjectSchema, "style.names")},
        {"a framing in format 2", [] { return Framed("\"turn\": 90, \"crop\": null", 2); },
         Kind(FailureKind::ProjectSchema, "parts.Background.framing")},
        {"a framing of a picture not fitted", [] { return Framed("\"turn\": 90, \"crop\": null", 3, "none"); },
         Kind(FailureKind::ProjectSchema, "parts.Background.framing")},
        {"a framing that does nothing", [] { return Framed("\"turn\": 0, \"crop\": null"); },
         Kind(FailureKind::ProjectSchema, "parts.Background.framing")},
        {"a framing with a member of its own", [] { return Framed("\"turn\": 90, \"crop\": null, \"zoom\": 2"); },
         Kind(FailureKind::ProjectSchema, "parts.Background.framing.zoom")},
        {"a turn of 45 degrees", [] { return Framed("\"turn\": 45, \"crop\": null"); },
         Kind(FailureKind::ProjectSchema, "parts.Background.framing.turn")},
        {"a turn of 360 degrees", [] { return Framed("\"turn\": 360, \"crop\": null"); },
         Kind(FailureKind::ProjectSchema, "parts.Background.framing.turn")},
        {"a turn as text", [] { return Framed("\"turn\": \"90\", \"crop\": null"); },
         Kind(FailureKind::ProjectSchema, "parts.Background.framing.turn")},
        {"a crop with no width", [] { return Framed("\"turn\": 0, \"crop\": " + CropJson(0, 0, 0, 4)); },
         Kind(FailureKind::ProjectSchema, "parts.Background.framing.crop.width")},
        {"a crop left of the picture", [] { return Framed("\"turn\": 0, \"crop\": " + CropJson(-1, 0, 4, 4)); },
         Kind(FailureKind::ProjectSchema, "parts.Background.framing.crop.x")},
        {"a crop beyond int", [] { return Framed("\"turn\": 0, \"crop\": " + CropJson(0, 2147483648, 4, 4)); },
         Kind(FailureKind::ProjectSchema, "parts.Background.framing.crop.y")},
        {"a crop as a list", [] { return Framed("\"turn\": 0, \"crop\": [0, 0, 4, 4]"); },
         Kind(FailureKind::ProjectSchema, "parts.Background.framing.crop")},
        // The picture is 12 x 8, so 8 x 12 turned by a quarter.
        {"a crop beyond the turned picture", [] { return Framed("\"turn\": 90, \"crop\": " + CropJson(0, 0, 12, 8)); },
         Kind(FailureKind::ProjectEntryDamaged, "pictures/background.png"), FailureKind::CropOutsidePicture},
        {"format as text", [] { return Described("\"format\": 1", "\"format\": \"1\""); }, Kind(FailureKind::ProjectSchema, "format")},
        {"an unknown slot", [] { return Described("\"Weekday\"", "\"Clock\""); }, Kind(FailureKind::ProjectSchema, "parts.Clock")},
        {"an offset beyond int", [] { return Described("\"x\": 0", "\"x\": 2147483648"); }, Kind(FailureKind::ProjectSchema, "time.x")},
        {"the key's choice as text", [] { return Described("\"chosen\": false", "\"chosen\": \"no\""); },
         Kind(FailureKind::ProjectSchema, "key.chosen")},
        {"an unknown fit", [] { return Described("\"fit\": \"none\"", "\"fit\": \"stretch\""); },
         Kind(FailureKind::ProjectSchema, "parts.Background.fit")},
        {"a part's entry climbing out",
         [] { return Described("\"entry\": \"pictures/background.png\"", "\"entry\": \"../background.png\""); },
         Kind(FailureKind::ProjectBadEntryName, "../background.png")},
        {"a picture entry missing", [] { return Changed([](auto& e) { e.erase(e.begin() + 2); }); },
         Kind(FailureKind::ProjectMissingEntry, "pictures/background.png")},
        {"a picture entry that is no picture",
         [] { return Changed([](auto& e) { Named(e, "pictures/background.png").bytes = AsBytes("#!/bin/sh\nrm -rf ~\n"); }); },
         Kind(FailureKind::ProjectEntryDamaged, "pictures/background.png"), FailureKind::UnsupportedPicture},
        // Counted with the project's other pictures from its header, before it is decoded.
        {"a picture declaring 2^32 pixels",
         [] {
             return Changed([](auto& e) {
                 Entry& picture = Named(e, "pictures/background.png");
                 // 65536 * 65536 is 4294967296, which would be 0 in 32 bits. Just the declared
                 // size changes; the file stays small, so a reader that trusted its length would
                 // notice nothing.
                 picture.bytes = test::WithPngSize(picture.bytes, 65536, 65536);
             });
         },
         Kind(FailureKind::ProjectTooLarge)},
        // A size whose product does not fit 64 bits is held at the budget, not wrapped round.
        {"a picture declaring 4294967295 x 4294967295 pixels",
         [] {
             return Changed([](auto& e) {
                 Entry& picture = Named(e, "pictures/background.png");
                 // The pixel count alone is 18446744065119617025, above the 9223372036854775807
                 // that int64_t holds, and four bytes a pixel would pass 2^64 too.
                 picture.bytes = test::WithPngSize(picture.bytes, 0xFFFFFFFFu, 0xFFFFFFFFu);
             });
         },
         Kind(FailureKind::ProjectTooLarge)},
        {"an entry named ../evil", [] { return Changed([](auto& e) { e.push_back({"../evil", AsBytes("x")}); }); },
         Kind(FailureKind::ProjectBadEntryName, "../evil")},
        {"an absolute entry", [] { return Changed([](auto& e) { e.push_back({"/etc/cron.d/evil", AsBytes("x")}); }); },
         Kind(FailureKind::ProjectBadEntryName, "/etc/cron.d/evil")},
        {"a backslash", [] { return Changed([](auto& e) { e.push_back({"pictures\\..\\..\\evil", AsBytes("x")}); }); },
         Kind(FailureKind::ProjectBadEntryName, "pictures\\..\\..\\evil")},
        {"a drive letter", [] { return Changed([](auto& e) { e.push_back({"C:evil", AsBytes("x")}); }); },
         Kind(FailureKind::ProjectBadEntryName, "C:evil")},
        {"a symbolic link", [] { return Changed([](auto& e) { e.push_back({"pictures/link", AsBytes("/etc/passwd"), false, true}); }); },
         Kind(FailureKind::ProjectLinkEntry, "pictures/link")},
        {"two entries of one name",
         [] { return Renamed(Changed([](auto& e) { e.push_back({"face.jsoX", AsBytes("{}")}); }), "face.jsoX", "face.json"); },
         Kind(FailureKind::ProjectDuplicateEntry, "face.json")},
        {"an encrypted entry",
         [valid] {
             return Patched(valid, "face.json", [](uint8_t* central, uint8_t* local) {
                 // The flags are at 8 in the central record and at 6 in the local header, and bit
                 // 0 marks the entry as encrypted. The content stays plain, so the refusal has to
                 // come from the flag.
                 central[8] |= 1;
                 local[6] |= 1;
             });
         },
         Kind(FailureKind::ProjectEncryptedEntry, "face.json")},
        {"a bomb: declares 4 GB",
         [valid] {
             return Patched(valid, "pictures/background.png", [](uint8_t* central, uint8_t* local) {
                 // The uncompressed size is at 24 in the central record and at 22 in the local
                 // header. The value stays below 0xFFFFFFFF, which in a ZIP means that the real
                 // size stands in a ZIP64 field.
                 PutLE32(central + 24, 0xFFFFFFF0u);
                 PutLE32(local + 22, 0xFFFFFFF0u);
             });
         },
         Kind(FailureKind::ProjectEntryTooLarge, "pictures/background.png")},
        {"a bomb: 64 MB of zeros declaring 100 bytes",
         [] {
             // The opposite lie: the declared size is harmless and the data is not. The archive is
             // first made properly from 67108864 zeros, which deflate to a small fraction of that.
             const Bytes zip = Changed([](auto& e) {
                 Entry& picture = Named(e, "pictures/background.png");
                 picture.bytes.assign(size_t{64} << 20, 0);
                 picture.deflate = true;
             });
             return Patched(zip, "pictures/background.png", [](uint8_t* central, uint8_t* local) {
                 // With 100 declared, a limit on the declared size lets the entry through. The
                 // expected failure is the wrong size, found when unpacking yields more than was
                 // promised.
                 PutLE32(central + 24, 100);
                 PutLE32(local + 22, 100);
             });
         },
         Kind(FailureKind::ProjectEntryWrongSize, "pictures/background.png")},
        {"a damaged CRC",
         [valid] {
             return Patched(valid, "pictures/background.png", [](uint8_t* central, uint8_t* local) {
                 // One flipped bit of the stored CRC, at 16 in the central record and 14 in the
                 // local header. The picture's data is intact, so the checksum is the one thing
                 // that can give the damage away.
                 central[16] ^= 1;
                 local[14] ^= 1;
             });
         },
         Kind(FailureKind::ProjectEntryDamaged, "pictures/background.png"), FailureKind::Text},
    };
}

TEST(ProjectHostile, AFramingWithinItsBoundsIsRead) {
    // Turned by 90 degrees the 12 x 8 picture is 8 x 12. The crop ends at 1 + 7 = 8 and 2 + 10 =
    // 12, exactly on both far edges, so it is the accepted neighbour of the refused 12 x 8 crop
    // above.
    const Project project = ReadProject(Framed("\"turn\": 90, \"crop\": " + CropJson(1, 2, 7, 10)));
    const PartSource& source = project.design.Part(Background).source;
    EXPECT_EQ(source.framing, (import::Framing{90, import::PixelRect{1, 2, 7, 10}}));
    EXPECT_EQ(source.fit, import::FitMode::Contain);
}

TEST(ProjectHostile, EachIsRefusedWithWhatIsWrongQuickly) {
    const char* folder = std::getenv("QV_WRITE_HOSTILE_PROJECTS");
    // The undamaged project is written beside the damaged ones, as a starting point that reads
    // well.
    if (folder != nullptr) test::WriteFile(std::string(folder) + "/valid.quorvane", Zip(ValidEntries()));
    for (const HostileCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = c.make();
        if (folder != nullptr) {
            std::string file = c.name;
            // Characters other than letters and digits become hyphens, so "a drive letter" is
            // written as a-drive-letter.quorvane. The cast matters because isalnum is undefined
            // for negative values.
            for (char& ch : file)
                if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '-';
            test::WriteFile(std::string(folder) + "/" + file + ".quorvane", bytes);
        }
        // Started after the fixture is made, so packing 64 MB of zeros does not count against the
        // reader's second.
        const test::CpuStopwatch cpu;
        try {
            ReadProject(bytes);
            // Reached when the project was accepted. It records the failure without throwing, so
            // the remaining cases still run.
            ADD_FAILURE() << "read";
        } catch (const Exception& e) {
            const Failure& f = e.Data();
            EXPECT_EQ(f.kind, c.expected.kind) << Summary(f);
            // Kinds that concern the project as a whole, such as ProjectNotZip, are listed without
            // a value and skip this check.
            if (!c.expected.value.empty()) {
                EXPECT_EQ(f.value, c.expected.value) << Summary(f);
            }
            if (c.expected.kind == FailureKind::ProjectEntryDamaged) {
                // Fatal, unlike the checks around it, because the next line reads through the
                // cause.
                ASSERT_TRUE(f.cause) << Summary(f);
                EXPECT_EQ(f.cause->kind, c.cause) << Summary(f);
            }
            // Prints the case, the bare kind and the English message side by side, so the wording
            // can be read over in the test's output.
            std::printf("%-44s %-22s %s\n", c.name, Summary(Failure(f.kind)).c_str(),
                        Describe(f, Language::English).c_str());
        }
        // Outside the try, so the limit holds whether the project was refused or read.
        EXPECT_LT(cpu.Seconds(), 1.0);
    }
}

TEST(ProjectHostile, OpeningOneNamesTheFileAndLeavesNothing) {
    test::ScratchDir dir;
    const std::string path = dir / "evil.quorvane";
    // The entry's name would lead one folder above the place it was unpacked to, which is what the
    // last check looks at.
    test::WriteFile(path, Changed([](auto& e) { e.push_back({"../evil", AsBytes("x")}); }));
    try {
        OpenProject(path);
        ADD_FAILURE() << "opened";
    } catch (const EFileReadError& e) {  // the error of a file not read, not of a clock file
        // The failure has two layers: the outer one says which file could not be read, and its
        // cause is the one ReadProject gives for the same bytes. The messages below join the two.
        EXPECT_EQ(e.Data().kind, FailureKind::CannotReadFile);
        EXPECT_EQ(e.Data().file, path);
        ASSERT_TRUE(e.Data().cause);
        EXPECT_EQ(e.Data().cause->kind, FailureKind::ProjectBadEntryName);
        EXPECT_EQ(Describe(e.Data(), Language::English),
                  "Cannot read the file " + path +
                      ": the project holds an entry named \"../evil\": an absolute name, \"..\", a backslash or a "
                      "drive letter is not allowed.");
        EXPECT_EQ(Describe(e.Data(), Language::Japanese),
                  "ファイル " + path + " を読み込めません。プロジェクトに使えない名前の項目 \"../evil\" があります"
                  "（絶対パス、\"..\"、バックスラッシュ、ドライブ名は使えません）");
    }
    // The folder still holds the project file and nothing else: no temporary file and no unpacked
    // entry.
    EXPECT_EQ(dir.List(), std::vector<std::string>{"evil.quorvane"});
    // ../evil would land in the parent folder, which the listing above does not cover.
    EXPECT_FALSE(std::filesystem::exists(dir.Path().parent_path() / "evil"));
}

// What opens a face file (the editor and the command line) reads a damaged or foreign project as a
// project, so that the failure says what is wrong with it, not that a clock file's magic is
// missing: a ZIP whatever its name, anything named *.quorvane that is no clock file.
TEST(ProjectHostile, AFaceFileThatIsNoClockFileIsRefusedAsAProject) {
    test::ScratchDir dir;
    const Bytes plainZip = Zip({{"readme.txt", AsBytes("hello")}});
    const Bytes noMimetype = Changed([](auto& e) { e.erase(e.begin()); });
    // The same ZIP under .zip and .scl shows that content decides for a ZIP, while plain text and
    // an empty file are taken for projects by their ending, in capitals as well. `cause` is the
    // inner failure; the outer one names the file.
    const struct {
        const char* file;
        Bytes bytes;
        FailureKind cause;
    } cases[] = {
        {"plain.zip", plainZip, FailureKind::ProjectWrongType},
        {"plain.scl", plainZip, FailureKind::ProjectWrongType},
        {"no-mimetype.quorvane", noMimetype, FailureKind::ProjectWrongType},
        {"text.QUORVANE", AsBytes("not a project"), FailureKind::ProjectNotZip},
        {"empty.quorvane", Bytes(), FailureKind::ProjectNotZip},
        // Anything else that is no project is a clock file that is damaged.
        {"text.scl", AsBytes("not a clock file"), FailureKind::ClockFileDamaged},
        {"text", AsBytes("not a clock file"), FailureKind::ClockFileDamaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = dir / c.file;
        test::WriteFile(path, c.bytes);
        try {
            OpenFaceFile(path);
            ADD_FAILURE() << "opened";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Data().file, path) << Summary(e.Data());
            // Stops the test before the cause is read through on the next line.
            ASSERT_TRUE(e.Data().cause) << Summary(e.Data());
            EXPECT_EQ(e.Data().cause->kind, c.cause) << Summary(e.Data());
        }
    }
}

// A face style that names its font by a path (a project of an older version, or a planted
// one) reaches no file: the font is looked up by the file's name among the installed fonts,
// and a name no font has is refused alike whatever the path was: a FIFO, a file only root may
// read, a missing one. Applying the style then says which font is missing, without waiting.
TEST(ProjectHostile, AFontNamedByAPathIsLookedUpByNameAndNoFileIsOpened) {
    test::ScratchDir dir;
    const std::string fifo = dir / "fifo.ttf";
#ifndef _WIN32
    // Opening a FIFO for reading waits until someone writes to it, and nobody does here. Code that
    // opened the path would hang the test instead of passing it unnoticed.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
#endif
    const struct {
        std::string path;
        // The folders and the ending are dropped, and hyphens and underscores become spaces:
        // Nowhere_Sans.otf gives "Nowhere Sans". A backslash separates folders too, on any system,
        // as the Windows path shows.
        std::string name;  // what the style names after reading
    } cases[] = {
        {fifo, "fifo"},
        {"/etc/shadow", "shadow"},
        {"../../fonts/DejaVuSans-Bold.ttf", "DejaVuSans Bold"},
        {dir / "missing/Nowhere_Sans.otf", "Nowhere Sans"},
        {"C:\\Windows\\Fonts\\IPAGothic.ttf", "IPAGothic"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Format 2 lets the style in, and Quote escapes the path's backslashes so that face.json
        // stays valid JSON. Reading succeeds even for these paths; the missing font shows up when
        // the style is applied.
        const Project project = ReadProject(Described(
            {{"\"format\": 1", "\"format\": 2"},
             {"\"style\": null", "\"style\": " + StyleText("\"DejaVu Sans\"", json::Quote(c.path))}}));
        ASSERT_TRUE(project.design.Style);
        EXPECT_EQ(project.design.Style->font, c.name);
        // Written again, the project names the font and not the path.
        const Project again = ReadProject(WriteProject(project));
        EXPECT_EQ(again.design.Style->font, c.name);
        // The outcome of drawing would depend on the machine for these two, so they end after the
        // checks on the name.
        if (c.name == "IPAGothic" || c.name == "DejaVuSans Bold") continue;  // may be installed
        // Applying a style changes the design it is given, so a copy is used and the project read
        // stays as it was.
        ClockDesign design = project.design;
        try {
            ApplyFaceStyle(design, *project.design.Style);
            ADD_FAILURE() << "drawn";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Data().kind, FailureKind::FontNotFound) << Summary(e.Data());
            EXPECT_EQ(e.Data().value, c.name);
            std::printf("%-44s %s\n", c.path.c_str(), Describe(e.Data(), Language::English).c_str());
        }
    }
}

// A face style drawn from a font file keeps the file in the project: the project opens and draws
// the same face where the file is gone (another machine), from the entry's bytes.
TEST(ProjectFonts, AFontFileKeptInTheProjectDrawsTheFaceWithoutTheFile) {
    test::ScratchDir dir;
    // Any installed font would do, since its bytes are copied to a file of our own that can be
    // deleted later.
    const Bytes font = test::ReadFile(FindFont("DejaVu Serif:style=Bold").file);
    const std::string copy = dir / "MySerif.ttf";
    test::WriteFile(copy, font);
    Project project;
    FaceStyle style;
    SetStyleFont(style, copy);
    // A font chosen as a file keeps its full file name, ending included, unlike a path read from
    // face.json in the test above, which is turned into a font's name.
    EXPECT_EQ(style.font, "MySerif.ttf");
    project.design.Style = style;
    ApplyFaceStyle(project.design, style);
    const Bytes written = WriteProject(project);
    // Removed after writing and before reading, so the bytes compared below must have come out of
    // the project.
    std::filesystem::remove(copy);

    const Project read = ReadProject(written);
    // Both are checked before the bytes are read through: a style could be present without a font
    // file.
    ASSERT_TRUE(read.design.Style && read.design.Style->fontFile);
    EXPECT_EQ(*read.design.Style->fontFile.bytes, font);
    EXPECT_EQ(read.design.Style, project.design.Style);
    EXPECT_EQ(read.design.Style->font, "MySerif.ttf");
    ClockDesign again = read.design;
    ApplyFaceStyle(again, *read.design.Style);
    // The time digits and the weekday are drawn in both designs and must match pixel for pixel, so
    // the kept bytes give the same face as the file did.
    for (const PartSlot slot : {TimeDigits, Weekday}) {
        const import::Picture before = PartPixels(project.design.Picture(slot));
        const import::Picture after = PartPixels(again.Picture(slot));
        EXPECT_EQ(after.width, before.width);
        EXPECT_EQ(after.pixels, before.pixels);
    }
    // Reading loses nothing that the writer puts down, and writing adds nothing that varies from
    // one run to the next, such as a time of day.
    EXPECT_EQ(WriteProject(read), written);  // the same bytes again
}

}  // namespace
}  // namespace qv::project
