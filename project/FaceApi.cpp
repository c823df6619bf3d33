/*
 * Puts one document behind a plain C handle, so that a front end can open, change, preview and
 * export a clock face with bytes and JSON text alone. Calls that can fail run inside Guarded,
 * which turns an exception into a 0 and a kept failure. Changes to the design are made on a copy
 * and handed to the document last, since that is what keeps the face whole when a step raises.
 * Calls with something to give leave it in the handle's result buffer, which is read afterwards
 * through its pointer and size. Small helpers read the change JSON strictly and build the JSON
 * that describes the face.
 */
#include "project/FaceApi.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "clock/ClockDesign.h"
#include "clock/DesignCheck.h"
#include "clock/FaceRecipe.h"
#include "clock/FaceStyle.h"
#include "clock/PartLoader.h"
#include "clock/Preview.h"
#include "clock/Screen.h"
#include "clock/Snapping.h"
#include "import/PictureFormats.h"
#include "platform/Colour.h"
#include "platform/Exceptions.h"
#include "platform/Json.h"
#include "platform/Streams.h"
#include "platform/System.h"
#include "project/Document.h"
#include "project/ProjectFile.h"
#include "text/TextStrip.h"

using namespace qv;

// What the opaque C handle points at. The document holds the lasting state; the result and the
// failure belong to the calls and are overwritten as calls go by.
struct qv_face {
    // The face with its history and clean mark, as the window keeps it.
    project::Document document;
    // The number of the last change's gesture: a change that continues it takes the same.
    int64_t gesture = 0;
    // Set once when the handle is made and handed to StartingStyle wherever a style has to be
    // derived from the current face.
    WeekdayNames names = WeekdayNames::EnglishUpper;
    // Written by SetResult only. qv_face_result hands out a pointer into this buffer, so the next
    // SetResult may leave that pointer dangling; the front end has to copy the bytes out first.
    std::vector<uint8_t> result;
    // Null again after a guarded call that succeeds, so it has to be read before the next call is
    // made.
    std::exception_ptr failure;
};

namespace {

// Runs one call: its result kept on success, its failure kept as data otherwise.
template <class Call>
int Guarded(qv_face* face, Call&& call) {
    // Exceptions must not cross the C boundary, so everything is caught, a failed allocation
    // included. Nothing is rolled back here: a call keeps the face as it was only by working on
    // copies and touching the document as its last step.
    try {
        call();
        face->failure = nullptr;
        return 1;
    } catch (...) {
        // The exception object itself is kept alive, so C++ code can rethrow it later and word it
        // by its type and data.
        face->failure = std::current_exception();
        return 0;
    }
}

// Taken by value and moved in, so a large buffer such as the preview's pixels is not copied a
// second time.
void SetResult(qv_face* face, std::vector<uint8_t> bytes) { face->result = std::move(bytes); }
// The text is stored without a terminating zero; its length comes from qv_face_result_size.
void SetResult(qv_face* face, const std::string& text) { face->result.assign(text.begin(), text.end()); }

// A failure of the file: named by the name it came with, unless it names one already.
[[noreturn]] void Rethrow(const Exception& e, const std::string& name) {
    // Works on a copy of the data, since the caught exception is const. A file name set closer to
    // the failure is more exact and wins over the one given here.
    Failure f = e.Data();
    if (f.file.empty()) f.file = name;
    throw Exception(std::move(f));
}

// The match is exact and in lower case: "Time" raises just as an unknown word does.
Group GroupNamed(const std::string& name) {
    if (name == "time") return Group::Time;
    if (name == "date") return Group::Date;
    throw Exception(TextFailure("no group " + name));
}

// For members that must be there. The reference points into the parsed JSON, so it may be used
// only while that value lives.
const json::Value& Member(const json::Value& object, const char* key) {
    const json::Value* v = object.Find(key);
    if (v == nullptr) throw Exception(TextFailure(std::string("the change has no member ") + key));
    return *v;
}
// The type is tested before AsInteger is called, and the bounds, both included, make the narrowing
// to 32 bits lossless: 1000000 passes, 1000001 raises. They also leave ample room for later sums
// of coordinates.
int32_t Int(const json::Value& object, const char* key) {
    const json::Value& v = Member(object, key);
    if (v.GetType() != json::Value::Type::Integer || v.AsInteger() < -1000000 || v.AsInteger() > 1000000)
        throw Exception(TextFailure(std::string("the change's ") + key + " must be a whole number"));
    return static_cast<int32_t>(v.AsInteger());
}

// Edges, not a size: an area at 10, 20 that is 100 wide and 30 high is written [10, 20, 110, 50].
json::Value RectJson(const TRect& r) {
    json::Value v = json::Value::MakeArray();
    for (const int32_t n : {r.Left, r.Top, r.Right, r.Bottom}) v.Append(n);
    return v;
}

// One object for each row of kPartSlots, in the table's order, loaded or not, so the front end can
// rely on finding every slot.
json::Value PartsJson(const ClockDesign& design) {
    json::Value parts = json::Value::MakeArray();
    for (const PartSlotInfo& slot : kPartSlots) {
        const DesignPart& part = design.Part(slot.slot);
        json::Value p = json::Value::MakeObject();
        p.Set("slot", slot.name);
        p.Set("loaded", part.loaded);
        p.Set("width", design.Picture(slot.slot).GetWidth());
        p.Set("height", design.Picture(slot.slot).GetHeight());
        p.Set("source", project::SourceKindName(part.source.kind));
        // File names may carry bytes that are not UTF-8, while the JSON text must be valid UTF-8.
        p.Set("name", json::ValidUtf8(part.source.name));
        // Fit and framing mean something only for a part made from a picture, so other sources
        // leave the two members out.
        if (part.source.kind == PartSource::Kind::Picture) {
            p.Set("fit", part.source.fit == import::FitMode::Contain ? "contain"
                         : part.source.fit == import::FitMode::Cover ? "cover"
                                                                     : "none");
            // A plain framing is written as null rather than left out, which tells "not framed"
            // apart from a part that is no picture.
            p.Set("framing", part.source.framing.IsPlain() ? json::Value() : project::FramingJson(part.source.framing));
        }
        parts.Append(std::move(p));
    }
    return parts;
}

json::Value LegibilityJson(const ClockDesign& design, Group group) {
    const TextLegibility l = LegibilityOf(design, group);
    json::Value v = json::Value::MakeObject();
    v.Set("cells", l.cells);
    v.Set("fill", ColourText(l.fill));
    v.Set("outlined", l.outlined);
    v.Set("shadowed", l.shadowed);
    v.Set("lowest", l.lowest);
    v.Set("median", l.median);
    v.Set("shareUnder", l.shareUnder);
    return v;
}

// These words are part of the interface, since the front end matches on them; renaming one breaks
// it. The switch has no default, so a compiler that checks enum switches can point out a kind
// added without a word.
const char* WarningName(DesignWarningKind kind) {
    switch (kind) {
        case DesignWarningKind::PictureReadInPart: return "pictureReadInPart";
        case DesignWarningKind::PartNotLoaded: return "partNotLoaded";
        case DesignWarningKind::ColumnsDropped: return "columnsDropped";
        case DesignWarningKind::BackgroundNotScreenSize: return "backgroundNotScreenSize";
        case DesignWarningKind::GroupOutside: return "groupOutside";
        case DesignWarningKind::LowContrast: return "lowContrast";
        case DesignWarningKind::LineHeightsDiffer: return "lineHeightsDiffer";
    }
    return "";
}

json::Value WarningsJson(const ClockDesign& design) {
    json::Value list = json::Value::MakeArray();
    for (const DesignWarning& w : CheckDesign(design)) {
        json::Value v = json::Value::MakeObject();
        v.Set("kind", WarningName(w.kind));
        // Uses the slot's value as an index, so the rows of kPartSlots must stay in the order of
        // the PartSlot values.
        v.Set("slot", kPartSlots[static_cast<size_t>(w.slot)].name);
        // A warning whose group is neither the date nor the time is reported as the background's.
        v.Set("group", w.group == Group::Date ? "date" : w.group == Group::Time ? "time" : "background");
        v.Set("contrast", w.contrast);
        list.Append(std::move(v));
    }
    return list;
}

// Every font face the lookup finds, named as a style names it ("Family:style=Style").
json::Value FontsJson() {
    json::Value list = json::Value::MakeArray();
    for (const std::string& family : FontFamilies())
        for (const std::string& style : FontStyles(family)) list.Append(json::ValidUtf8(family + ":style=" + style));
    return list;
}

json::Value TemplatesJson() {
    json::Value list = json::Value::MakeArray();
    for (const FaceTemplate& t : FaceTemplates()) {
        json::Value v = json::Value::MakeObject();
        // The same id is what a change's "template" member takes, so the two must go on matching
        // exactly.
        v.Set("id", t.id);
        v.Set("style", project::FaceStyleJson(t.style));
        list.Append(std::move(v));
    }
    return list;
}

// The face style a change asks for: a template by its id (with the face's weekday names kept),
// or a style as face.json writes it.
std::optional<FaceStyle> StyleOfChange(const json::Value& change, const ClockDesign& design, WeekdayNames names) {
    // The template is looked at first: when a change holds both "template" and "style", the style
    // is not read.
    if (const json::Value* id = change.Find("template")) {
        for (const FaceTemplate& t : FaceTemplates()) {
            // An id that is no string matches no template and so ends in the failure below,
            // without AsString being called on it.
            if (id->GetType() != json::Value::Type::String || id->AsString() != t.id) continue;
            FaceStyle style = t.style;
            // The template's own weekday names are replaced by those of the face's starting style,
            // so choosing a look does not switch the language of the names.
            style.names = StartingStyle(design, names).names;
            return style;
        }
        throw Exception(TextFailure("no template of that name"));
    }
    if (const json::Value* style = change.Find("style")) return project::ReadFaceStyle(*style);
    // No style asked for: the caller then leaves the text parts as they are.
    return std::nullopt;
}

// The face a photo makes, by the recipe the window and the command line share: the photo fitted
// to cover the screen, the text in the current face's style, both lines placed.
ClockDesign FaceFromPhotoBytes(const ClockDesign& current, WeekdayNames names, const std::string& name,
                               const std::vector<uint8_t>& bytes) {
    // The photo goes into a fresh design, and the current face is only read for its style. Nothing
    // of the document has changed if the picture fails to load.
    ClockDesign photo;
    PartSource source;
    source.kind = PartSource::Kind::Picture;
    // The file's bytes are kept with the part, shared and const, so copies of the design in the
    // history point at one buffer and the photo can be framed again from its original.
    source.bytes = std::make_shared<const std::vector<uint8_t>>(bytes);
    source.name = name;
    source.fit = import::FitMode::Cover;
    LoadPartSource(photo, Background, bytes, std::move(source), name);
    return FaceFromPhoto(photo, StartingStyle(current, names));
}

}  // namespace

extern "C" {

// The allocation gives null instead of throwing, because there is no handle yet to keep a failure
// in. The front end has to test for null: the other calls use the handle unchecked.
qv_face* qv_face_new(int japanese) {
    qv_face* face = new (std::nothrow) qv_face;
    if (face == nullptr) return nullptr;
    face->names = japanese != 0 ? WeekdayNames::Japanese : WeekdayNames::EnglishUpper;
    return face;
}

// A null handle is allowed, as delete ignores it. Pointers got from qv_face_result end with the
// handle.
void qv_face_free(qv_face* face) { delete face; }

// Before any result the buffer is empty and the pointer may be null, so go by the size.
const uint8_t* qv_face_result(const qv_face* face) { return face->result.data(); }
size_t qv_face_result_size(const qv_face* face) { return face->result.size(); }

int qv_face_open(qv_face* face, const char* name, const uint8_t* bytes, size_t size) {
    return Guarded(face, [&] {
        const std::string fileName = name;
        // Copied at once, so the caller's buffer needs to last only for the call.
        const std::vector<uint8_t> data(bytes, bytes + size);
        try {
            // The project test comes first, so bytes taken as a project are never tried as a
            // picture. Whatever is neither goes to OpenData, which reads it as a clock file or
            // raises the reader's failure.
            if (!project::TakenAsProject(data, fileName) && import::SniffPicture(data.data(), data.size()) != nullptr)
                face->document.StartAnew(FaceFromPhotoBytes(face->document.Design(), face->names, fileName, data));
            else
                face->document.OpenData(fileName, data);
        } catch (const Exception& e) {
            // OpenData's failures name no file, so the name is added here for the front end's
            // message.
            Rethrow(e, fileName);
        }
    });
}

int qv_face_restore(qv_face* face, const uint8_t* bytes, size_t size) {
    return Guarded(face, [&] {
        // The bytes are read in full before Restore is entered, so damaged work leaves the
        // document alone. No file names are passed, which makes the restored face untitled.
        face->document.Restore(project::ReadProject(std::vector<uint8_t>(bytes, bytes + size)));
    });
}

int qv_face_load_part(qv_face* face, int32_t slot, const char* name, const uint8_t* bytes, size_t size) {
    return Guarded(face, [&] {
        // Checked before the cast to PartSlot, since the number comes straight from the caller and
        // would otherwise pick a part that does not exist.
        if (slot < 0 || slot >= kPartSlotCount) throw Exception(TextFailure("no part slot " + std::to_string(slot)));
        const std::string fileName = name;
        ClockDesign next = face->document.Design();
        PartSource source;
        source.kind = PartSource::Kind::Picture;
        source.bytes = std::make_shared<const std::vector<uint8_t>>(bytes, bytes + size);
        source.name = fileName;
        try {
            // Loads into the copy, so a picture that fails halfway never shows in the document.
            // The source's fit is left at its default, unlike a photo opened as a new face, which
            // is fitted to cover.
            LoadPartSource(next, static_cast<PartSlot>(slot), *source.bytes, source, fileName);
        } catch (const Exception& e) {
            Rethrow(e, fileName);
        }
        // No gesture number is given, so each loaded part is an undo step of its own and never
        // merges with a drag before it.
        face->document.Change(std::move(next));
    });
}

int qv_face_describe(qv_face* face) {
    return Guarded(face, [&] {
        const project::Document& document = face->document;
        const ClockDesign& design = document.Design();
        json::Value root = json::Value::MakeObject();
        // Writes the members face.json has; the ones set below are added to the same object, so
        // their names must not clash with those.
        project::SetFaceMembers(document.AsProject(), root);
        root.Set("parts", PartsJson(design));
        json::Value areas = json::Value::MakeObject();
        areas.Set("time", RectJson(GroupArea(design, Group::Time)));
        areas.Set("date", RectJson(GroupArea(design, Group::Date)));
        root.Set("areas", std::move(areas));
        json::Value legibility = json::Value::MakeObject();
        legibility.Set("time", LegibilityJson(design, Group::Time));
        legibility.Set("date", LegibilityJson(design, Group::Date));
        root.Set("legibility", std::move(legibility));
        root.Set("legibleContrast", kLegibleContrast);
        root.Set("warnings", WarningsJson(design));
        root.Set("templates", TemplatesJson());
        root.Set("fonts", FontsJson());
        // Worked out by the same call that a photo or a template uses, so the front end sees the
        // style those would start from.
        root.Set("startingStyle", project::FaceStyleJson(StartingStyle(design, face->names)));
        root.Set("canUndo", document.CanUndo());
        root.Set("canRedo", document.CanRedo());
        root.Set("modified", document.IsModified());
        SetResult(face, json::Write(root));
    });
}

// Applies the members in a fixed order, whatever their order in the JSON: key, framing, style,
// offsets, placing, centring. Each works on what the ones before left, all on one copy, so a bad
// member late in the list discards the whole change.
int qv_face_change(qv_face* face, const char* change) {
    return Guarded(face, [&] {
        const json::Value c = json::Parse(change);
        if (c.GetType() != json::Value::Type::Object) throw Exception(TextFailure("a change is a JSON object"));
        ClockDesign design = face->document.Design();
        if (const json::Value* key = c.Find("key")) {
            const std::optional<TColor> colour = ParseColour(Member(*key, "colour").GetType() == json::Value::Type::String
                                                                 ? Member(*key, "colour").AsString()
                                                                 : std::string());
            if (!colour) throw Exception(TextFailure("the key colour is written RRGGBB"));
            ChooseTransparentColour(design, *colour);
        }
        if (const json::Value* framing = c.Find("framing")) {
            import::Framing f;
            // "turn" and "fit" must be present, while "crop" may be missing or null, which leaves
            // the framing without one. A crop that is given needs all four of its numbers.
            f.turn = Int(*framing, "turn");
            if (const json::Value* crop = framing->Find("crop"); crop != nullptr && !crop->IsNull())
                f.crop = import::PixelRect{Int(*crop, "x"), Int(*crop, "y"), Int(*crop, "width"), Int(*crop, "height")};
            const json::Value& fit = Member(*framing, "fit");
            // Any value but the string "contain" counts as cover.
            const import::FitMode mode = fit.GetType() == json::Value::Type::String && fit.AsString() == "contain"
                                             ? import::FitMode::Contain
                                             : import::FitMode::Cover;
            design.Reframe(Background, f, mode);
        }
        if (const std::optional<FaceStyle> style = StyleOfChange(c, design, face->names)) design = StyledFace(design, *style);
        // Offsets are set after the style, so a change with both moves the text as newly made.
        // Both x and y are required, even for a move along one axis.
        for (const char* group : {"time", "date"}) {
            if (const json::Value* p = c.Find(group)) design.Offset(GroupNamed(group)) = Point{Int(*p, "x"), Int(*p, "y")};
        }
        // The member's presence is enough; its value is not looked at.
        if (const json::Value* place = c.Find("place"); place != nullptr) PlaceLines(design, LinesToPlace{true, true});
        if (const json::Value* centre = c.Find("centre"); centre != nullptr && centre->GetType() == json::Value::Type::String)
            CentreGroup(design, GroupNamed(centre->AsString()));
        // A change that continues the last (a drag, move by move) is of its gesture: one step with it.
        const json::Value* continues = c.Find("continues");
        // Only a true Boolean continues a gesture. From 0, a first change takes 1, two more with
        // "continues" stay at 1 and merge with it, and the next without it takes 2. The number
        // goes up only after the members are read and applied, so a refused change does not break
        // a drag in two.
        if (continues == nullptr || continues->GetType() != json::Value::Type::Bool || !continues->AsBool())
            ++face->gesture;
        face->document.Change(std::move(design), face->gesture);
    });
}

int qv_face_snap(qv_face* face, const char* group, int32_t dx, int32_t dy) {
    return Guarded(face, [&] {
        const Group moving = GroupNamed(group);
        const ClockDesign& design = face->document.Design();
        // The dragged group snaps with the other group's area as its neighbour. The design is only
        // read, so this may be called at every pointer move without adding steps.
        const SnapResult snap = SnapTravel(GroupArea(design, moving),
                                           GroupArea(design, moving == Group::Time ? Group::Date : Group::Time), dx, dy);
        json::Value v = json::Value::MakeObject();
        v.Set("dx", snap.dx);
        v.Set("dy", snap.dy);
        json::Value guides = json::Value::MakeArray();
        for (const SnapGuide& g : snap.guides) {
            json::Value guide = json::Value::MakeObject();
            guide.Set("axis", g.axis == SnapGuide::Axis::X ? "x" : "y");
            guide.Set("position", g.position);
            guides.Append(std::move(guide));
        }
        v.Set("guides", std::move(guides));
        SetResult(face, json::Write(v));
    });
}

int qv_face_undo(qv_face* face) {
    return Guarded(face, [&] {
        // The document quietly does nothing when there is no step to undo; the check turns that
        // into a failure the front end can see.
        if (!face->document.CanUndo()) throw Exception(TextFailure("nothing to undo"));
        face->document.Undo();
    });
}

int qv_face_redo(qv_face* face) {
    return Guarded(face, [&] {
        if (!face->document.CanRedo()) throw Exception(TextFailure("nothing to redo"));
        face->document.Redo();
    });
}

int qv_face_preview(qv_face* face, int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute) {
    return Guarded(face, [&] {
        // With year 0 the other four numbers are not looked at.
        const PreviewTime time = year == 0 ? kSampleTime : PreviewTimeAt(year, month, day, hour, minute);
        // UpdatePreview fills a swatch along with the preview; it is needed for the call and then
        // dropped.
        TBitmap swatch;
        swatch.SetSize(kSwatchSize, kSwatchSize);
        TBitmap preview;
        preview.SetPixelFormat(TPixelFormat::pf24bit);
        preview.SetSize(kScreenWidth, kScreenHeight);
        UpdatePreview(face->document.Design(), swatch, preview, time);
        // Four bytes a pixel, rows without padding: 240 x 320 x 4 = 307200 bytes. The loops below
        // write exactly that many, so the index ends at the size.
        std::vector<uint8_t> rgba(static_cast<size_t>(kScreenWidth) * kScreenHeight * 4);
        const TCanvas canvas(preview);
        size_t at = 0;
        for (int32_t y = 0; y < kScreenHeight; ++y) {
            for (int32_t x = 0; x < kScreenWidth; ++x) {
                const TColor c = canvas.GetPixel(x, y);
                rgba[at++] = GetRValue(c);
                rgba[at++] = GetGValue(c);
                rgba[at++] = GetBValue(c);
                // The bitmap has 24 bits and no alpha, so each pixel is written as opaque.
                rgba[at++] = 0xFF;
            }
        }
        SetResult(face, std::move(rgba));
    });
}

int qv_face_export_clock(qv_face* face, const char* fileName) {
    return Guarded(face, [&] {
        SetResult(face, face->document.ExportData(fileName));
    });
}

int qv_face_export_project(qv_face* face, int save) {
    return Guarded(face, [&] {
        // SaveData moves the clean mark, WriteProject does not: an autosave must leave the face
        // modified, as the user has not saved it yet.
        SetResult(face, save != 0 ? face->document.SaveData() : project::WriteProject(face->document.AsProject()));
    });
}

int qv_face_add_font(qv_face* face, const char* name, const uint8_t* bytes, size_t size) {
    return Guarded(face, [&] {
        const std::vector<std::string> folders = sys::FontFolders();
        // An empty list means there is no folder of its own to put a font in, so adding one cannot
        // work.
        if (folders.empty()) throw Exception(TextFailure("this build finds fonts through the system"));
        // The name without any folder, so that the font stays in the font folder.
        const std::string leaf = sys::Utf8Of(sys::PathOf(name).filename());
        // A name that ends in a slash has an empty last part, and "." and ".." name folders; none
        // of them can be a file to create. "a/b/Some.ttf" passes as "Some.ttf".
        if (leaf.empty() || leaf == "." || leaf == "..") throw Exception(TextFailure("a font needs a file name"));
        std::error_code ec;
        std::filesystem::create_directories(sys::PathOf(folders.front()), ec);
        TFileStream file(folders.front() + "/" + leaf, FileMode::Create);
        file.WriteBuffer(bytes, static_cast<int64_t>(size));
        // Lets go of the present font lookup, so that a later one can take in the file just added.
        ReleaseFontLookup();
    });
}

}  // extern "C"

std::exception_ptr qv::project::FaceFailure(const qv_face* face) { return face->failure; }

// Not guarded, unlike the C calls: an exception from the checks reaches the C++ caller, and the
// handle's kept failure is not touched.
std::vector<qv::DesignWarning> qv::project::FaceWarnings(const qv_face* face) { return face->document.ExportChecks(); }
