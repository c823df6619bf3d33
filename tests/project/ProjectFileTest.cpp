// The project file: a design written, read and written again gives the same bytes; the pictures
// are kept byte for byte; a reopened project exports the clock file the design exported; the
// container is laid out as stated (mimetype first and stored, fixed entry order and times).
#include <gtest/gtest.h>

#include <zip.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "clock/ClockFile.h"
#include "clock/ClockFileDesign.h"
#include "clock/FaceStyle.h"
#include "clock/PartLoader.h"
#include "clock/Preview.h"
#include "platform/AtomicFile.h"
#include "platform/ByteOrder.h"
#include "platform/Json.h"
#include "project/Autosave.h"
#include "project/FaceMembers.h"
#include "project/ProjectFile.h"
#include "tests/support/FontLookupRelease.h"
#include "tests/support/JpegEncode.h"
#include "tests/support/PngDecode.h"
#include "tests/support/PngEncode.h"
#include "tests/support/TestBmp.h"
#include "tests/support/TestFiles.h"

namespace qv::project {
namespace {

using Bytes = std::vector<uint8_t>;

// The entries of a ZIP archive in memory, in their order, read by libzip directly.
struct ZipEntry {
    std::string name;
    Bytes bytes;
    // The compression method as libzip numbers it; -1 until the archive's value is put in.
    int32_t method = -1;
    uint16_t dosTime = 0, dosDate = 0;
};

// Reads every entry into memory of its own, so the result outlives the archive's bytes. With 0 as
// its third argument libzip neither copies nor frees those bytes, so they have to stay until the
// archive is discarded at the end.
std::vector<ZipEntry> Entries(const Bytes& archive) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
    // ZIP_CHECKCONS makes libzip compare the headers with the central directory while opening, so
    // an archive whose two descriptions disagree counts as not readable.
    zip_t* zip = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    zip_error_fini(&error);
    if (zip == nullptr) {
        // A failed open leaves the source with the caller, who has to free it. After a good open
        // it belongs to the archive, and zip_discard releases it.
        if (source) zip_source_free(source);
        // Reports and returns no entries, so a caller goes on running; this is why tests check
        // Find's answer or the number of entries before they use it.
        ADD_FAILURE() << "libzip does not open the project";
        return {};
    }
    std::vector<ZipEntry> entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        zip_stat_index(zip, index, 0, &stat);
        ZipEntry e;
        e.name = stat.name;
        e.method = static_cast<int32_t>(stat.comp_method);
        e.bytes.resize(static_cast<size_t>(stat.size));
        zip_file_t* file = zip_fopen_index(zip, index, 0);
        // A short read or the -1 of a failed one differs from the size stated in the directory and
        // is reported with the entry's name.
        EXPECT_EQ(zip_fread(file, e.bytes.data(), e.bytes.size()), static_cast<zip_int64_t>(stat.size)) << e.name;
        zip_fclose(file);
        entries.push_back(std::move(e));
    }
    // Closes without writing anything back; the archive was only opened to be read.
    zip_discard(zip);
    return entries;
}

// The pointer is into the vector given, so that vector must be a named one that outlives it and
// does not change. Null when no entry has the name.
const ZipEntry* Find(const std::vector<ZipEntry>& entries, const std::string& name) {
    for (const ZipEntry& e : entries)
        if (e.name == name) return &e;
    return nullptr;
}

// The seed is fixed, so the pictures have the same pixels in every run.
uint32_t Pattern(int32_t x, int32_t y) { return test::PatternPixel(x, y, 0x5EED); }

// A text strip as the font dialog would hand it over: 24 bits, the key colour around the ink.
void LoadStrip(ClockDesign& design, PartSlot slot, int32_t width, int32_t height,
               std::shared_ptr<const TextRecipe> recipe = nullptr) {
    TBitmap strip;
    strip.SetPixelFormat(TPixelFormat::pf24bit);
    strip.SetSize(width, height);
    // Stripes three pixels wide that shift with each row: at row 0, x 0 to 2 is ink and x 3 to 5
    // the key colour FF00FF, and row 1 is the other way round. The ink's blue is 20 times the row,
    // at most 220 for the strips of 12 rows used here; from row 13 on it would wrap past 255.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            strip.Canvas().SetPixel(x, y, (x / 3 + y) % 2 ? RGB(255, 0, 255) : RGB(0, 0, static_cast<uint8_t>(20 * y)));
    design.LoadPart(slot, strip, std::move(recipe));
}

// Nearly every value differs from its neighbours, and most colours have three different channels,
// so that two members swapped or a colour read in the wrong order shows after a round trip.
std::shared_ptr<const TextRecipe> Recipe() {
    auto recipe = std::make_shared<TextRecipe>();
    recipe->font = "DejaVu Sans:style=Bold";
    // Kept as it is given, not derived from the slot: FromPictures puts this recipe on DateDigits,
    // and the description still has to say "weekday".
    recipe->kind = StripKind::Weekday;
    recipe->style.sizePx = 31;
    recipe->style.fill = RGB(0x12, 0x34, 0x56);
    recipe->style.outlineWidth = 2;
    recipe->style.outline = RGB(0xFE, 0xDC, 0xBA);
    recipe->style.key = RGB(0, 255, 0);
    recipe->style.matte = RGB(1, 2, 3);
    // Names outside ASCII, and an eighth made of a quote, a backslash and a newline, which JSON
    // has to escape.
    recipe->style.names = {"日", "月", "火", "水", "木", "金", "土", "\"\\\n"};
    recipe->style.eleventh = "-";
    return recipe;
}

// The picture files a person gives, written into a scratch folder.
struct PictureFiles {
    test::ScratchDir dir;
    std::string jpeg, png, bmp;
    // The bytes as written to the files, kept for comparing with the entries of a project.
    Bytes jpegBytes, pngBytes, bmpBytes;
    PictureFiles() {
        jpegBytes = test::EncodeJpeg(400, 300, Pattern, 90);
        // Alpha below 128 in a corner: those pixels become the key colour.
        pngBytes = test::EncodePng(33, 9, [](int32_t x, int32_t y) {
            // Alpha is 0x10 = 16 in a corner of 5 x 3 pixels and 255 elsewhere. Only those 15
            // pixels turn into the key colour.
            return (x < 5 && y < 3 ? 0x10000000u : 0xFF000000u) | (Pattern(x, y) & 0xFFFFFFu);
        });
        // Eight bits a pixel with the indexes 0 to 4, all within the table of five greys.
        bmpBytes = test::MakeBmp(24, 7, 8, [](int32_t x, int32_t y) { return static_cast<uint32_t>(x + y) % 5; },
                                 test::GreyTable(5));
        // The extension is in capitals on purpose: the project's entry is named background.jpg,
        // while the description keeps IMG_0042.JPG.
        jpeg = dir / "IMG_0042.JPG";
        png = dir / "digits with alpha.png";
        bmp = dir / "weekday.bmp";
        test::WriteFile(jpeg, jpegBytes);
        test::WriteFile(png, pngBytes);
        test::WriteFile(bmp, bmpBytes);
    }
};

struct DesignCase {
    const char* label;
    // Called inside a test, since the picture files exist only once that test has made them; each
    // call builds a fresh project.
    std::function<Project(const PictureFiles&)> make;
};

// Covers the ways a part can come about in one design: three picture files, a text strip with its
// recipe, bare pixels, and DateSlash, which is left unloaded. Several tests count on exactly this
// mix, down to the entry names and the preview time, so a change here reaches them all.
Project FromPictures(const PictureFiles& files) {
    Project p;
    p.design.LoadPart(Background, files.jpeg, import::FitMode::Cover);
    p.design.LoadPart(TimeDigits, files.png, import::FitMode::None);
    p.design.LoadPart(Weekday, files.bmp, import::FitMode::None);
    LoadStrip(p.design, DateDigits, 44, 12, Recipe());
    LoadStrip(p.design, TimeColon, 4, 9);  // pixels with no file and no recipe
    p.design.Time = {17, 203};
    // The y is the largest int32_t, to show that a number is neither clipped nor rounded on its
    // way through the JSON.
    p.design.Date = {5, 2147483647};
    // A time of its own, so that the thumbnail can be drawn again in a test and compared with the
    // one in the project.
    p.preview.mode = PreviewChoice::Mode::At;
    p.preview.year = 2031;
    p.preview.month = 2;
    p.preview.day = 28;
    p.preview.hour = 7;
    p.preview.minute = 5;
    return p;
}

// Shared by the round trip and by the test of the members table. The second wants every row of the
// table written by at least one case, so a new member needs a case that has it, and a case taken
// away may leave a row without one.
std::vector<DesignCase> DesignCases() {
    return {
        {"fresh", [](const PictureFiles&) { return Project{}; }},
        {"pictures, a text part, pixels, automatic key", FromPictures},
        {"pictures with the key chosen",
         [](const PictureFiles& files) {
             Project p;
             // Chosen before the pictures are loaded, so that they are loaded with a chosen key,
             // where FromPictures leaves the key to be found automatically.
             ChooseTransparentColour(p.design, RGB(0x20, 0x40, 0x60));
             p.design.LoadPart(TimeDigits, files.png, import::FitMode::None);
             p.design.LoadPart(Background, files.bmp, import::FitMode::Contain);
             p.preview.mode = PreviewChoice::Mode::Now;
             return p;
         }},
        {"the face style around kept pictures",
         [](const PictureFiles& files) {
             Project p = FromPictures(files);
             // Starts from the defaults and changes many members, among them a negative shadow
             // offset and a matte, which is null by default. The time digits were loaded from a
             // picture and stay one; the style takes the other text parts.
             FaceStyle style = DefaultFaceStyle(WeekdayNames::EnglishTitle);
             style.font = "DejaVu Serif:style=Bold";
             style.timeSize = 40;
             style.fill = RGB(0xF5, 0xF0, 0xE6);
             style.outlineWidth = 1;
             style.shadow = TextShadow{-2, 3, RGB(0x10, 0x20, 0x30)};
             style.matte = RGB(0x40, 0x40, 0x40);
             style.names = {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"};
             style.weekdayGap = 6;
             ApplyFaceStyle(p.design, style);
             return p;
         }},
        {"a face style drawn from a font file kept in the project",
         [](const PictureFiles& files) {
             Project p = FromPictures(files);
             FaceStyle style = DefaultFaceStyle(WeekdayNames::EnglishUpper);
             // Gives the style the font's file instead of its name, which is the other way a style
             // can refer to a font.
             SetStyleFont(style, FindFont("DejaVu Sans:style=Bold").file);
             ApplyFaceStyle(p.design, style);
             return p;
         }},
        {"a text recipe with a shadow and a gap",
         [](const PictureFiles&) {
             Project p;
             // Recipe() hands out a pointer to const, so its recipe is copied before the shadow
             // and the gap are set.
             auto recipe = std::make_shared<TextRecipe>(*Recipe());
             recipe->style.shadow = TextShadow{1, 1, clBlack};
             recipe->style.leadingGap = 3;
             LoadStrip(p.design, Weekday, 80, 12, std::move(recipe));
             return p;
         }},
        {"a photo framed by hand",
         [](const PictureFiles& files) {
             Project p = FromPictures(files);
             // The rectangle fits the photo only once it is turned: 400 x 300 becomes 300 x 400,
             // and a crop that starts at row 20 and is 320 high ends at row 340, within 400 but
             // beyond 300.
             p.design.Reframe(Background, {90, import::PixelRect{10, 20, 240, 320}}, import::FitMode::Cover);
             return p;
         }},
        {"a clock file opened",
         [](const PictureFiles& files) {
             Project p;
             // Goes through a clock file and back, so the parts come from that file and not from
             // the pictures they were first made of.
             p.design = ReadClockDesign(BuildClockFile(FromPictures(files).design, "face.scl"));
             return p;
         }},
    };
}

// Writes, reads and writes again, then compares the values one by one. Equal bytes alone would not
// do: a member that the writer leaves out is missing from both writings, and only the comparison
// with the first project can show that it was lost.
TEST(ProjectFile, WrittenReadAndWrittenAgainIsTheSameBytesAndExportsTheSameClockFile) {
    const PictureFiles files;
    for (const DesignCase& c : DesignCases()) {
        SCOPED_TRACE(c.label);
        const Project project = c.make(files);
        const Bytes first = WriteProject(project);
        // Writing has to depend on the project alone; a time stamp or an unstable order would show
        // here.
        EXPECT_EQ(WriteProject(project), first) << "the same project gives the same bytes";
        EXPECT_TRUE(IsProjectData(first));
        const Project reopened = ReadProject(first);
        EXPECT_EQ(WriteProject(reopened), first);
        // The clock file also depends on its name, so both sides are built with the same one.
        EXPECT_EQ(BuildClockFile(reopened.design, "face.scl"), BuildClockFile(project.design, "face.scl"));
        EXPECT_EQ(reopened.preview, project.preview);
        EXPECT_EQ(reopened.design.TransparentColor, project.design.TransparentColor);
        EXPECT_EQ(reopened.design.TransparentChosen, project.design.TransparentChosen);
        EXPECT_EQ(reopened.design.Time, project.design.Time);
        EXPECT_EQ(reopened.design.Date, project.design.Date);
        EXPECT_EQ(reopened.design.Style, project.design.Style);
        // A transparent colour chosen afterwards recolours the same pixels in both.
        ClockDesign rekeyed = project.design, rekeyedReopened = reopened.design;
        ChooseTransparentColour(rekeyed, RGB(0x01, 0x02, 0x03));
        ChooseTransparentColour(rekeyedReopened, RGB(0x01, 0x02, 0x03));
        EXPECT_EQ(BuildClockFile(rekeyedReopened, "face.scl"), BuildClockFile(rekeyed, "face.scl"));
        for (const PartSlotInfo& slot : kPartSlots) {
            SCOPED_TRACE(slot.name);
            const PartSource& was = project.design.Part(slot.slot).source;
            const PartSource& is = reopened.design.Part(slot.slot).source;
            EXPECT_EQ(is.kind, was.kind);
            EXPECT_EQ(is.name, was.name);
            EXPECT_EQ(is.fit, was.fit);
            EXPECT_EQ(is.framing, was.framing);
            EXPECT_EQ(reopened.design.Part(slot.slot).loaded, project.design.Part(slot.slot).loaded);
            // Only a picture source is sure to have bytes, and only a text source a recipe, so
            // each is looked into for its own kind. The contents are compared, as the reopened
            // project holds its own copy.
            if (was.kind == PartSource::Kind::Picture) {
                EXPECT_EQ(*is.bytes, *was.bytes);
            }
            if (was.kind == PartSource::Kind::Text) {
                // Stops before the recipe is dereferenced below.
                ASSERT_TRUE(is.text);
                EXPECT_EQ(is.text->font, was.text->font);
                EXPECT_EQ(is.text->kind, was.text->kind);
                const StripStyle &a = is.text->style, &b = was.text->style;
                EXPECT_EQ(a.sizePx, b.sizePx);
                EXPECT_EQ(a.fill, b.fill);
                EXPECT_EQ(a.outlineWidth, b.outlineWidth);
                EXPECT_EQ(a.outline, b.outline);
                EXPECT_EQ(a.key, b.key);
                EXPECT_EQ(a.matte, b.matte);
                EXPECT_EQ(a.names, b.names);
                EXPECT_EQ(a.eleventh, b.eleventh);
                EXPECT_EQ(a.shadow, b.shadow);
                EXPECT_EQ(a.leadingGap, b.leadingGap);
            }
        }
    }
}

// Walks a written face.json by what each object is, recording every member's row in seen and
// checking that the members table gives that object the member in the format the file declares.
void ExpectMembersOfTheTable(const json::Value& object, FaceObject kind, int32_t format, const std::string& where,
                             std::set<std::pair<unsigned, std::string>>& seen) {
    for (const auto& [name, value] : object.Members()) {
        // Builds a path for the messages. The root is called with an empty one, so a member reads
        // like ".parts.Background.framing.crop".
        const std::string at = where + "." + name;
        EXPECT_TRUE(MayHold(kind, name, format)) << at << " in format " << format;
        // Noted with the kind of its object, since one name can occur in several kinds: "style" is
        // in the root and in a text part.
        seen.insert({kind, name});
        // Text, numbers, lists and null end the walk here. A member that is null in one case, such
        // as a style or a crop, is walked into only in a case that gives it a value.
        if (value.GetType() != json::Value::Type::Object) continue;
        FaceObject inner = kRootObject;
        // The kind of an inner object is not written in the file and has to be worked out from
        // where it stands. At the root the name decides, and what is left over, "time" and "date",
        // is an offset. A new object at the root needs a line here, or it would be checked as an
        // offset.
        if (kind == kRootObject) {
            inner = name == "key" ? kKeyObject
                    : name == "preview" ? kPreviewObject
                    : name == "style" ? kFaceStyleObject
                    : name == "parts" ? kRootObject : kOffsetObject;
            if (name == "parts") {
                // The names in here are slots, not members, so they are not looked up in the
                // table. The walk goes on with each part, whose "source" says its kind; "none" and
                // "style" both fall to the stored part.
                for (const auto& [slot, part] : value.Members()) {
                    const std::string& source = part.Find("source")->AsString();
                    ExpectMembersOfTheTable(part, source == "picture" ? kPicturePartObject
                                                  : source == "text"  ? kTextPartObject
                                                                      : kStoredPartObject,
                                            format, at + "." + slot, seen);
                }
                // Leaves out the call at the end of the loop, which would check the slot names as
                // if they were members of the root.
                continue;
            }
        } else if (name == "shadow") {
            // Asked before the kinds below, as a shadow is the same object in a face style and in
            // a strip style.
            inner = kShadowObject;
        } else if (kind == kTextPartObject) {
            // A text part is taken to hold one object, its style; in the same way a picture part
            // holds its framing, and a framing its crop. A second object in any of them needs to
            // be told apart by name.
            inner = kStripStyleObject;
        } else if (kind == kPicturePartObject) {
            inner = kFramingObject;
        } else if (kind == kFramingObject) {
            inner = kCropObject;
        }
        ExpectMembersOfTheTable(value, inner, format, at, seen);
    }
}

TEST(ProjectFile, TheDescriptionHoldsTheMembersOfTheTableAndEveryOneOfThem) {
    const PictureFiles files;
    // Filled over all the cases, because no single project has every member.
    std::set<std::pair<unsigned, std::string>> seen;
    for (const DesignCase& c : DesignCases()) {
        SCOPED_TRACE(c.label);
        const std::vector<ZipEntry> entries = Entries(WriteProject(c.make(files)));
        const ZipEntry* face = Find(entries, "face.json");
        ASSERT_NE(face, nullptr);
        const json::Value root = json::Parse(std::string(face->bytes.begin(), face->bytes.end()));
        // Checked against the format that the file itself declares, so a member written under too
        // low a format number is found.
        ExpectMembersOfTheTable(root, kRootObject, static_cast<int32_t>(root.Find("format")->AsInteger()), "", seen);
    }
    // No row of the table is one the writer never writes.
    for (const FaceMemberRow& row : kFaceMembers) {
        bool written = false;
        // Tries each kind's bit in turn and relies on kTextPartObject being the highest. A kind
        // added above it would not be looked at unless the bound moves too.
        for (unsigned bit = 1; bit <= kTextPartObject; bit <<= 1)
            written = written || ((row.objects & bit) != 0 && seen.count({bit, row.name}) != 0);
        EXPECT_TRUE(written) << row.name;
    }
}

TEST(ProjectFile, PicturesAreKeptByteForByteUnderNamesOfTheirSlots) {
    const PictureFiles files;
    const Project project = FromPictures(files);
    const std::vector<ZipEntry> entries = Entries(WriteProject(project));
    std::vector<std::string> names;
    for (const ZipEntry& e : entries) names.push_back(e.name);
    // The parts follow the order of the slots, whatever folder they go to, with the thumbnail
    // last. The unloaded DateSlash has no entry.
    EXPECT_EQ(names, (std::vector<std::string>{"mimetype", "face.json", "pictures/background.jpg",
                                               "pictures/timedigits.png", "parts/timecolon.png",
                                               "parts/datedigits.png", "pictures/weekday.bmp", "thumbnail.png"}));
    // Stops here if an entry is lacking, since the lines below dereference what Find returns.
    ASSERT_EQ(entries.size(), names.size());
    EXPECT_EQ(Find(entries, "pictures/background.jpg")->bytes, files.jpegBytes);
    EXPECT_EQ(Find(entries, "pictures/timedigits.png")->bytes, files.pngBytes);
    EXPECT_EQ(Find(entries, "pictures/weekday.bmp")->bytes, files.bmpBytes);
    // Compressed pictures are stored; the rest is deflated.
    const std::map<std::string, int32_t> methods = {
        {"mimetype", ZIP_CM_STORE},           {"face.json", ZIP_CM_DEFLATE},     {"pictures/background.jpg", ZIP_CM_STORE},
        {"pictures/timedigits.png", ZIP_CM_STORE}, {"parts/timecolon.png", ZIP_CM_STORE},
        {"parts/datedigits.png", ZIP_CM_STORE}, {"pictures/weekday.bmp", ZIP_CM_DEFLATE}, {"thumbnail.png", ZIP_CM_STORE}};
    // An entry that the map does not list makes at() throw, so it fails the test too.
    for (const ZipEntry& e : entries) EXPECT_EQ(e.method, methods.at(e.name)) << e.name;

    // The parts made from pixels are the PNGs the clock file holds for them.
    EXPECT_EQ(Find(entries, "parts/datedigits.png")->bytes, EncodePartAsPng(project.design, DateDigits));
    EXPECT_EQ(Find(entries, "parts/timecolon.png")->bytes, EncodePartAsPng(project.design, TimeColon));

    // The thumbnail shows the preview at the time chosen, as an independent decoder sees it.
    const test::DecodedPng thumbnail = test::DecodePng(Find(entries, "thumbnail.png")->bytes);
    // The pixels may be read only when decoding worked; the decoder's message goes into the
    // failure.
    ASSERT_TRUE(thumbnail.ok) << thumbnail.message;
    TBitmap swatch, preview;
    // Only here because UpdatePreview draws it as well; the thumbnail is compared with the preview
    // alone.
    swatch.SetSize(kSwatchSize, kSwatchSize);
    preview.SetPixelFormat(TPixelFormat::pf24bit);
    preview.SetSize(240, 320);
    // The time that FromPictures sets, 2031-02-28 07:05. Changed in one place only, the two
    // pictures would differ.
    UpdatePreview(project.design, swatch, preview, PreviewTimeAt(2031, 2, 28, 7, 5));
    ASSERT_EQ(thumbnail.width, 240u);
    ASSERT_EQ(thumbnail.height, 320u);
    // Counts the differing pixels, so that a wrong picture gives one failure and not up to 76800.
    int32_t differing = 0;
    for (int32_t y = 0; y < 320; ++y)
        for (int32_t x = 0; x < 240; ++x)
            differing += thumbnail.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) != (preview.Canvas().GetPixel(x, y) & 0xFFFFFF);
    EXPECT_EQ(differing, 0);
}

TEST(ProjectFile, PackedForTheAutosaveHeifAvifAndWebPAreStored) {
    const PictureFiles files;
    // Picture bytes of each format as they are sniffed (the pixels stay those of the JPEG).
    const auto sniffed = [](std::string_view head) {
        // 4096 bytes of value 7 with the format's first bytes copied over the front. It is no real
        // picture, which does no harm here, as the pixels already loaded stay in use and only the
        // kind is told from these bytes.
        Bytes b(4096, 7);
        std::copy(head.begin(), head.end(), b.begin());
        return b;
    };
    using namespace std::string_view_literals;
    // The sv suffix takes the literal's whole length; without it the view would end at the first
    // zero byte and be empty. The literal is split after \x18 because a hex escape takes in all
    // hex digits that follow, and the f of "ftyp" is one.
    const Bytes heic = sniffed("\0\0\0\x18" "ftypheic\0\0\0\0mif1heic"sv);
    const Bytes avif = sniffed("\0\0\0\x18" "ftypavif\0\0\0\0mif1avif"sv);
    const Bytes webp = sniffed("RIFF\0\0\0\0WEBPVP8 "sv);
    const struct {
        Bytes bytes;
        const char* entry;
    } cases[] = {{heic, "pictures/background.heic"}, {avif, "pictures/background.avif"},
                 {webp, "pictures/background.webp"}};
    // Replaces only the source bytes of the background and puts the part back, with its pixels
    // unchanged. The bytes therefore never have to be decoded.
    const auto withBackground = [&files](const Bytes& bytes) {
        Project project = FromPictures(files);
        DesignPart part = project.design.Part(Background);
        part.source.bytes = std::make_shared<const Bytes>(bytes);
        project.design.SetPart(Background, std::move(part));
        return project;
    };
    for (const auto& c : cases) {
        const Project project = withBackground(c.bytes);
        const Bytes saved = WriteProject(project);
        const Bytes autosaved = WriteProject(project, PicturePacking::StoreCompressed);
        const std::vector<ZipEntry> savedEntries = Entries(saved), autosavedEntries = Entries(autosaved);
        ASSERT_NE(Find(savedEntries, c.entry), nullptr) << c.entry;
        ASSERT_NE(Find(autosavedEntries, c.entry), nullptr) << c.entry;
        EXPECT_EQ(Find(savedEntries, c.entry)->method, ZIP_CM_DEFLATE) << "a saved project keeps its bytes";
        EXPECT_EQ(Find(autosavedEntries, c.entry)->method, ZIP_CM_STORE) << c.entry;
        EXPECT_EQ(Find(autosavedEntries, c.entry)->bytes, c.bytes);
        // The same entries with the same bytes; every other one packed as in the saved project.
        ASSERT_EQ(savedEntries.size(), autosavedEntries.size());
        // Compared by position, so the order of the entries is held equal too. Only the
        // background's packing may differ between the two.
        for (size_t i = 0; i < savedEntries.size(); ++i) {
            EXPECT_EQ(autosavedEntries[i].name, savedEntries[i].name);
            EXPECT_EQ(autosavedEntries[i].bytes, savedEntries[i].bytes) << savedEntries[i].name;
            if (savedEntries[i].name != c.entry) {
                EXPECT_EQ(autosavedEntries[i].method, savedEntries[i].method) << savedEntries[i].name;
            }
        }
    }

    // The autosave is written so.
    const test::ScratchDir root;
    AutosaveWriter writer(root / "autosave");
    writer.Write(withBackground(heic));
    // The file is read back right after this, so the write has to be finished first.
    writer.Wait();
    const std::vector<ZipEntry> autosave = Entries(test::ReadFile(writer.FileName()));
    ASSERT_NE(Find(autosave, "pictures/background.heic"), nullptr);
    EXPECT_EQ(Find(autosave, "pictures/background.heic")->method, ZIP_CM_STORE);
    EXPECT_EQ(Find(autosave, "pictures/background.heic")->bytes, heic);
    // The end of a writer leaves its autosave in place, so it is taken away explicitly.
    writer.Remove();
}

// Reads the raw bytes at the offsets of the ZIP local header, without libzip, because a program
// that tells the file's type by fixed positions sees just these.
TEST(ProjectFile, MimetypeIsTheFirstEntryStoredWithFixedTimes) {
    const Bytes bytes = WriteProject(Project{});
    const std::string type = kMimeType;
    // 30 bytes of fixed header and 8 of the name "mimetype" come before the type. Checked first,
    // as the lines below index without asking.
    ASSERT_GT(bytes.size(), 38 + type.size());
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "PK\3\4");
    EXPECT_EQ(GetLE16(&bytes[8]), 0) << "stored";
    EXPECT_EQ(GetLE16(&bytes[10]), 0) << "time 00:00";
    // A DOS date holds the years since 1980 from bit 9, the month from bit 5 and the day below: 0
    // years, month 1 and day 1 give 32 + 1 = 33, the 0x21 of the loop further down.
    EXPECT_EQ(GetLE16(&bytes[12]), (1 << 5) | 1) << "date 1980-01-01";
    // The compressed size, followed by the plain one; they are equal because the entry is stored.
    EXPECT_EQ(GetLE32(&bytes[18]), type.size());
    EXPECT_EQ(GetLE32(&bytes[22]), type.size());
    EXPECT_EQ(GetLE16(&bytes[26]), 8);
    // An extra field would stand between the name and the contents and move the type away from
    // byte 38.
    EXPECT_EQ(GetLE16(&bytes[28]), 0) << "no extra field";
    EXPECT_EQ(std::string(bytes.begin() + 30, bytes.begin() + 38), "mimetype");
    EXPECT_EQ(std::string(bytes.begin() + 38, bytes.begin() + 38 + static_cast<std::ptrdiff_t>(type.size())), type);

    // Every local header: the fixed time, no extra field, no data descriptor.
    size_t headers = 0;
    // Looks for the signature at every byte instead of following the sizes. The bound leaves room
    // for the 30 bytes of a header, so the reads up to offset 29 stay inside.
    for (size_t at = 0; at + 30 <= bytes.size(); ++at) {
        if (std::memcmp(&bytes[at], "PK\3\4", 4) != 0) continue;
        ++headers;
        // Bit 3 of the flags, value 8, would say that the sizes come in a descriptor after the
        // data.
        EXPECT_EQ(GetLE16(&bytes[at + 6]) & 8, 0) << at;
        EXPECT_EQ(GetLE16(&bytes[at + 10]), 0) << at;
        EXPECT_EQ(GetLE16(&bytes[at + 12]), 0x21) << at;
        EXPECT_EQ(GetLE16(&bytes[at + 28]), 0) << at;
    }
    // Compared with libzip's count, so that neither an overlooked header nor a signature that
    // turns up inside packed data goes unnoticed.
    EXPECT_EQ(headers, Entries(bytes).size());
}

TEST(ProjectFile, DescriptionSaysHowEachPartWasMade) {
    const PictureFiles files;
    const std::vector<ZipEntry> entries = Entries(WriteProject(FromPictures(files)));
    const ZipEntry* face = Find(entries, "face.json");
    ASSERT_NE(face, nullptr);
    const json::Value root = json::Parse(std::string(face->bytes.begin(), face->bytes.end()));
    // Nothing in this project needs a later format: it has no face style and no photo framed by
    // hand.
    EXPECT_EQ(root.Find("format")->AsInteger(), 1);
    // The automatic key of the PNG with alpha: the first that no opaque pixel uses (the strips
    // hold FF00FF).
    EXPECT_EQ(root.Find("key")->Find("colour")->AsString(), "00FF00");
    EXPECT_FALSE(root.Find("key")->Find("chosen")->AsBool());
    EXPECT_EQ(root.Find("time")->Find("y")->AsInteger(), 203);
    EXPECT_EQ(root.Find("date")->Find("y")->AsInteger(), 2147483647);
    EXPECT_EQ(root.Find("preview")->Find("mode")->AsString(), "at");
    // The member is there and null, not left out, when the design has no face style.
    EXPECT_TRUE(root.Find("style")->IsNull());
    // A reference into root, as are those taken from it below, so root has to stay for the whole
    // test.
    const json::Value& parts = *root.Find("parts");
    std::vector<std::string> slots;
    for (const auto& m : parts.Members()) slots.push_back(m.first);
    // All six slots are listed, the unloaded one too.
    EXPECT_EQ(slots, (std::vector<std::string>{"Background", "TimeDigits", "TimeColon", "DateDigits", "DateSlash", "Weekday"}));
    const json::Value& background = *parts.Find("Background");
    EXPECT_EQ(background.Find("source")->AsString(), "picture");
    EXPECT_EQ(background.Find("name")->AsString(), "IMG_0042.JPG");
    EXPECT_EQ(background.Find("fit")->AsString(), "cover");
    EXPECT_EQ(parts.Find("TimeDigits")->Find("name")->AsString(), "digits with alpha.png");
    // A source of "none" does not mean an empty part. TimeColon has pixels of unknown origin, and
    // its entry holds them; DateSlash on the next line is the empty one, told by its null entry.
    EXPECT_EQ(parts.Find("TimeColon")->Find("source")->AsString(), "none");
    EXPECT_TRUE(parts.Find("DateSlash")->Find("entry")->IsNull());
    const json::Value& text = *parts.Find("DateDigits");
    EXPECT_EQ(text.Find("source")->AsString(), "text");
    EXPECT_EQ(text.Find("kind")->AsString(), "weekday");
    // Colours are written red first, two hex digits a channel: RGB(1, 2, 3) gives 010203.
    EXPECT_EQ(text.Find("style")->Find("matte")->AsString(), "010203");
    EXPECT_EQ(text.Find("style")->Find("outline")->AsString(), "FEDCBA");
}

// Format 2 only where it is needed: the face style as its members, the parts it made as the
// PNGs the clock file holds.
TEST(ProjectFile, TheFaceStyleIsDescribedInFormat2) {
    const PictureFiles files;
    Project project = FromPictures(files);
    const auto description = [](const Bytes& bytes) {
        const std::vector<ZipEntry> entries = Entries(bytes);
        const ZipEntry* face = Find(entries, "face.json");
        return json::Parse(std::string(face->bytes.begin(), face->bytes.end()));
    };
    // The same project before the style is applied, so that the change to 2 below comes from the
    // style alone.
    EXPECT_EQ(description(WriteProject(project)).Find("format")->AsInteger(), 1);
    FaceStyle style = DefaultFaceStyle(WeekdayNames::EnglishUpper);
    style.shadow = TextShadow{2, -1, RGB(0x11, 0x22, 0x33)};
    ApplyFaceStyle(project.design, style);
    const Bytes bytes = WriteProject(project);
    const json::Value root = description(bytes);
    EXPECT_EQ(root.Find("format")->AsInteger(), 2);
    // Compared as text, which also fixes the order of the members. A matte that is not set is
    // written as null, and the list has eight names, the last of them empty here.
    EXPECT_EQ(json::Write(*root.Find("style")),
              "{\"font\":\"DejaVu Sans:style=Bold\",\"timeSize\":48,\"dateSize\":24,\"fill\":\"FFFFFF\","
              "\"outline\":\"000000\",\"outlineWidth\":2,\"shadow\":{\"dx\":2,\"dy\":-1,\"colour\":\"112233\"},"
              "\"matte\":null,\"names\":[\"SUN\",\"MON\",\"TUE\",\"WED\",\"THU\",\"FRI\",\"SAT\",\"\"],"
              "\"weekdayGap\":4}");
    const json::Value& parts = *root.Find("parts");
    // Before the style was applied these were bare pixels, a text strip and an unloaded part. All
    // three are now the style's, while TimeDigits, made from a picture, keeps its source.
    for (const char* slot : {"TimeColon", "DateDigits", "DateSlash"}) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(parts.Find(slot)->Find("source")->AsString(), "style");
        EXPECT_EQ(parts.Find(slot)->Members().size(), 2u) << "source and entry only";
    }
    EXPECT_EQ(parts.Find("TimeDigits")->Find("source")->AsString(), "picture");
    const std::vector<ZipEntry> entries = Entries(bytes);
    EXPECT_EQ(Find(entries, "parts/dateslash.png")->bytes, EncodePartAsPng(project.design, DateSlash));
}

// Format 3 only where a photo is framed by hand: a project without keeps its bytes.
TEST(ProjectFile, AFramedPhotoIsDescribedInFormat3) {
    const PictureFiles files;
    Project project = FromPictures(files);
    ApplyFaceStyle(project.design, DefaultFaceStyle(WeekdayNames::EnglishUpper));
    // Kept as the measure for the end of the test, where taking the framing away has to give
    // exactly these bytes.
    const Bytes unframed = WriteProject(project);
    const std::vector<ZipEntry> before = Entries(unframed);
    const std::string description(Find(before, "face.json")->bytes.begin(), Find(before, "face.json")->bytes.end());
    EXPECT_EQ(json::Parse(description).Find("format")->AsInteger(), 2);
    // The word must not occur at all, not even with null, or projects without a framing would get
    // other bytes.
    EXPECT_EQ(description.find("framing"), std::string::npos);

    // A turn, a crop and another fit at once; each has to be found in the description.
    project.design.Reframe(Background, {270, import::PixelRect{3, 4, 150, 200}}, import::FitMode::Contain);
    const std::vector<ZipEntry> after = Entries(WriteProject(project));
    const json::Value root = json::Parse(std::string(Find(after, "face.json")->bytes.begin(), Find(after, "face.json")->bytes.end()));
    EXPECT_EQ(root.Find("format")->AsInteger(), 3);
    const json::Value& background = *root.Find("parts")->Find("Background");
    EXPECT_EQ(json::Write(*background.Find("framing")), "{\"turn\":270,\"crop\":{\"x\":3,\"y\":4,\"width\":150,\"height\":200}}");
    EXPECT_EQ(background.Find("fit")->AsString(), "contain");
    // A turn without a crop still needs the framing, with the crop written as null.
    project.design.Reframe(Background, {180, std::nullopt}, import::FitMode::Cover);
    const std::vector<ZipEntry> turned = Entries(WriteProject(project));
    const json::Value turnedRoot = json::Parse(std::string(Find(turned, "face.json")->bytes.begin(), Find(turned, "face.json")->bytes.end()));
    EXPECT_EQ(json::Write(*turnedRoot.Find("parts")->Find("Background")->Find("framing")), "{\"turn\":180,\"crop\":null}");

    // Fitted whole again as it was, the project is the bytes it was before.
    project.design.Refit(Background, import::FitMode::Cover);
    // A trace of the framing left in the design would show here, in the member itself or in the
    // format number, which has to fall back to 2.
    EXPECT_EQ(WriteProject(project), unframed);
}

TEST(ProjectFile, SavedAndOpenedThroughTheFile) {
    const PictureFiles files;
    const Project project = FromPictures(files);
    const std::string path = files.dir / "face.quorvane";
    SaveProject(project, path);
    EXPECT_EQ(test::ReadFile(path), WriteProject(project));
    const Project opened = OpenProject(path);
    EXPECT_EQ(BuildClockFile(opened.design, "face.scl"), BuildClockFile(project.design, "face.scl"));
    // After opening, each loaded part names the project as its file, not the picture it was first
    // made from. DateSlash was never loaded and names none.
    for (const PartSlotInfo& slot : kPartSlots)
        EXPECT_EQ(opened.design.Part(slot.slot).file, slot.slot == DateSlash ? "" : path) << slot.name;
    EXPECT_EQ(files.dir.List(), (std::vector<std::string>{"IMG_0042.JPG", "digits with alpha.png", "face.quorvane", "weekday.bmp"}))
        << "no temporary left";
}

TEST(ProjectFile, SaveFailuresNameTheFileAndLeaveWhatWasThere) {
    test::ScratchDir dir;
    // The parent folder does not exist, so nothing can be written there.
    const std::string missing = dir / "no such folder/face.quorvane";
    try {
        SaveProject(Project{}, missing);
        // Without this line a save that raised no exception would pass as a success.
        ADD_FAILURE() << "saved";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Data().kind, FailureKind::CannotWriteFile);
        EXPECT_EQ(e.Data().file, missing);
    }
    const std::string readOnly = dir / "kept.quorvane";
    test::WriteFile(readOnly, {1, 2, 3});
    // Replaces all the permissions by reading for the owner. The folder itself stays writable, so
    // the refusal expected next depends on the file's own state.
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read);
    EXPECT_THROW(SaveProject(Project{}, readOnly), EReadOnlyFile);
    EXPECT_EQ(test::ReadFile(readOnly), (Bytes{1, 2, 3}));
    // The last argument allows writing over a read-only file; the same save without it was refused
    // just above.
    SaveProject(Project{}, readOnly, true);
    EXPECT_EQ(test::ReadFile(readOnly), WriteProject(Project{}));
    // Only the one file is left after a failed, a refused and a forced save, so none of them
    // leaves a temporary behind.
    EXPECT_EQ(dir.List(), std::vector<std::string>{"kept.quorvane"});
}

}  // namespace
}  // namespace qv::project
