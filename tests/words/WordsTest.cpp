// Failures worded per language: each kind the core reports, with its fields, as the exact
// sentence a person reads in Japanese and in English; the command line's language from the
// environment.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "project/SchemaRule.h"
#include "words/Words.h"

namespace qv {
namespace {

// Makes a failure from the fields most rows need; a row that also needs file, detail, second or
// offset sets them on the result. What number and limit mean depends on the kind. For GlyphMissing
// number is a code point, for InputTooLarge it is a byte count above limit. The lower end of a
// range comes from the kind and not from a field: limit 1000 reads 1..1000 for the font size, 100
// reads 0..100 for the outline and 20 reads -20..20 for the shadow.
Failure With(FailureKind kind, std::string value, int64_t number = 0, int64_t limit = 0) {
    Failure f(kind);
    f.value = std::move(value);
    f.number = number;
    f.limit = limit;
    return f;
}

// Makes the refusal of a picture format. An empty format selects the sentence "Not a picture", and
// "ICO" is called "Icon" in English while Japanese keeps ICO.
Failure Unsupported(std::string format) {
    Failure f(FailureKind::UnsupportedPicture);
    f.value = std::move(format);
    // A list with bare commas, which the words join in the manner of the language: "BMP, PNG and
    // JPEG" in English, the Japanese comma between the names in Japanese.
    f.detail = "BMP,PNG,JPEG";
    return f;
}

// Makes a damaged clock file failure. The offset is shown in both languages, the detail in English
// only, so the Japanese sentence ends at the offset.
Failure Damaged(int64_t offset, std::string detail) {
    Failure f(FailureKind::ClockFileDamaged);
    f.offset = offset;
    f.detail = std::move(detail);
    return f;
}

// One row of the failure table. Both sentences come from the same failure, so a field that one
// language leaves out on purpose is pinned as well.
struct WordsCase {
    // Used for the failure trace alone and not looked up, so it need not be unique: two rows are
    // called PictureDamaged.
    const char* name;
    Failure failure;
    // Japanese stands before English here. Both fields are strings, so a row with the two swapped
    // still compiles and fails in both comparisons.
    std::string japanese;
    std::string english;
};

// Builds the table in a function because many failures need several fields set before they can
// stand in a row. Each named failure below is prepared for the row, or rows, that use it in the
// returned list.
std::vector<WordsCase> Cases() {
    Failure journal = With(FailureKind::JournalLineIgnored, "payload/../home/notes.txt");
    journal.file = "/parts/.quorvane-set.77.journal";
    // Rows read and rows in the whole picture are number and second. The percentage is cut, not
    // rounded: 1234 of 3024 is 40.8%, and the words say 40%. The jpegDamaged failure further down
    // has the same kind with a format name and no row counts, and gets a different sentence.
    Failure cutShort(FailureKind::PictureReadInPart);
    cutShort.file = "/in/photo.jpg";
    cutShort.number = 1234;
    cutShort.second = 3024;
    Failure controls = With(FailureKind::ProjectBadEntryName, std::string("\x1b]0;x\x07\x1b[2J\0\u202e\u0085\u00e9", 18));
    // The class assigned from is value and the class assigned to is detail; swapped, the sentence
    // would tell the assignment backwards.
    Failure assign(FailureKind::CannotAssign);
    assign.value = "TNkDIB";
    assign.detail = "TPNGObject";
    // The same missing font as in the NoFontAtAll row, but with the substitute in detail and its
    // path in file. These two select the sentence that offers a font instead of the one that says
    // there is none.
    Failure offered = With(FailureKind::FontNotFound, "Nonexistent Sans");
    offered.detail = "DejaVu Sans:style=Book";
    offered.file = "/fonts/DejaVuSans.ttf";
    // The code point of the character held in detail, written as U+ and at least four hexadecimal
    // digits: 0x65E5 reads U+65E5, and in other rows 0x41 reads U+0041 and 0x1F600 reads U+1F600.
    Failure glyph = With(FailureKind::GlyphMissing, "DejaVu Sans", 0x65E5);
    glyph.detail = "日";
    Failure notAFont(FailureKind::NotAFont);
    notAFont.file = "/x/readme.txt";
    // The limit here is for one side: a width of 70000 exceeds 16384 although the height, set
    // further down, is just 40.
    Failure tooLarge = With(FailureKind::StripTooLarge, "", 70000, 16384);
    Failure fifo(FailureKind::NotRegularFile);
    fifo.file = "/in/fifo";
    Failure huge = With(FailureKind::InputTooLarge, "", 300000000, 268435456);
    huge.file = "/in/big.png";
    // The limit here is for the pixels of the whole picture, not for a side: 16384 x 16384 makes
    // 268435456 pixels, above 67108864. Width is number and height is second.
    Failure picture = With(FailureKind::PictureTooLarge, "", 16384, 67108864);
    picture.second = 16384;
    Failure readOnly(FailureKind::ReadOnlyFile);
    readOnly.file = "/out/face.scl";
    // The height of the strip prepared above; left at its default, the sentence would not show
    // 70000 x 40.
    tooLarge.second = 40;
    // Here detail is shown in Japanese too, in parentheses, unlike the detail of a damaged file.
    // It is the text that tells which library could not be opened.
    Failure reader = With(FailureKind::ReaderNotLoaded, "AVIF");
    reader.file = "/usr/lib/quorvane/readers/heif.so";
    reader.detail = "libheif.so.1: cannot open shared object file";
    // For this kind limit carries the turn in degrees and not a bound, while number and second are
    // the width and height after the turn. The crop is 3000 wide and the turned picture 2000, so
    // it reaches beyond the right edge.
    Failure outside = With(FailureKind::CropOutsidePicture, "0,10,3000,100", 2000, 90);
    outside.second = 3000;
    // With limit left at 0 the words drop the part about the turn. The crop starts at -1, so this
    // row covers the left edge.
    Failure outsideUnturned = With(FailureKind::CropOutsidePicture, "-1,0,5,5", 300);
    outsideUnturned.second = 200;
    // Used twice: on its own, and as the cause inside the CannotReadFile row. There the English
    // sentence follows a colon and so begins with a small letter.
    const Failure damaged = Damaged(128, "SCLD block length 147473 does not match");
    // Also used twice, alone and as the cause of entryDamaged below. The offset is shown as the
    // byte position in both languages, the detail in English only.
    Failure json(FailureKind::BadJson);
    json.offset = 14;
    json.detail = "expected a key in double quotes";
    Failure zipDamaged(FailureKind::ProjectZipDamaged);
    zipDamaged.detail = "Not a zip archive";
    // The format of the project is number, 2, and the newest format that can be read is limit, 1.
    Failure newer = With(FailureKind::ProjectNewerFormat, "", 2, 1);
    Failure entryTooLarge = With(FailureKind::ProjectEntryTooLarge, "face.json", 2097152, 1048576);
    Failure entryDamaged = With(FailureKind::ProjectEntryDamaged, "face.json");
    // The cause is a shared pointer to a constant copy, so json can still stand in a row of its
    // own. The words for the entry go on with the full sentence of the cause, its first letter
    // made small in English.
    entryDamaged.cause = std::make_shared<const Failure>(json);
    // The same kind as entryDamaged but with a text in place of a cause. English shows "CRC
    // error"; Japanese replaces it with its own phrase for damaged ZIP data.
    Failure entryText = With(FailureKind::ProjectEntryDamaged, "pictures/background.png");
    entryText.detail = "CRC error";
    // A reader's refusal: the decoding library's own text stays out of both languages.
    Failure jpegDamaged = With(FailureKind::PictureDamaged, "JPEG");
    jpegDamaged.detail = "Premature end of JPEG file";
    // Width and height of the picture are number and second; the sentence gives no file size, so
    // there is none to set.
    Failure tooShort(FailureKind::PictureFileTooShort);
    tooShort.number = 8000;
    tooShort.second = 6000;
    // The languages use different fields here. Japanese shows number, the offset 12 at which the
    // file ends; English shows offset, 0, and the detail, which names 12 itself.
    Failure cut(FailureKind::ClockFileCut);
    cut.offset = 0;
    cut.number = 12;
    cut.detail = "DLDH block length is cut off by the end of the file at offset 12";
    Failure schema = With(FailureKind::ProjectSchema, "parts.Background.fit");
    // The broken rule travels as a number, so it has to be cast from SchemaRule. OneOf then makes
    // the words present detail as the list of permitted values; value is the path of the field
    // inside face.json.
    schema.number = static_cast<int64_t>(project::SchemaRule::OneOf);
    schema.detail = "none, cover, contain";
    // FileFailure rows take either an errno value or another failure as the reason, and both end
    // up after the colon in English. A fixed text alone is returned without change, while as a
    // reason it gets the closing full stop of the sentence around it. In the DecodeTooLargeFailure
    // rows the third argument is the number of tiles, and 0 selects the wording without tiles.
    return {
        // The fixed texts of the picture and PNG classes stay as they are, in either language.
        {"Text", TextFailure("TNkInternalDIB.LoadFromStream: Invalid BitCout"),
         "TNkInternalDIB.LoadFromStream: Invalid BitCout", "TNkInternalDIB.LoadFromStream: Invalid BitCout"},
        {"Open", FileFailure(FailureKind::CannotOpen, "/d/nosuch.scl", ENOENT),
         "ファイル /d/nosuch.scl を開けません。そのようなファイルやディレクトリはありません",
         "Cannot open the file /d/nosuch.scl: there is no such file or folder."},
        {"Create", FileFailure(FailureKind::CannotCreate, "/ro/x.png", EROFS),
         "ファイル /ro/x.png を作成できません。読み込み専用のファイルシステムです",
         "Cannot create the file /ro/x.png: the file system is read-only."},
        {"ReadDamaged", FileFailure(FailureKind::CannotReadFile, "/d/night.scl", damaged),
         "ファイル /d/night.scl を読み込めません。時計ファイルが壊れています（オフセット 128）",
         "Cannot read the file /d/night.scl: the clock file is damaged (offset 128: SCLD block length 147473 "
         "does not match)."},
        {"ReadFolder", FileFailure(FailureKind::CannotReadFile, "/d", EISDIR),
         "ファイル /d を読み込めません。ディレクトリです", "Cannot read the file /d: it is a folder."},
        {"WriteFull", FileFailure(FailureKind::CannotWriteFile, "/d/x.scl", ENOSPC),
         "ファイル /d/x.scl を書き出せません。デバイスに空き領域がありません",
         "Cannot write the file /d/x.scl: there is no space left on the device."},
        {"WriteStream", FileFailure(FailureKind::CannotWriteFile, "/d/x.scl", Failure(FailureKind::WriteError)),
         "ファイル /d/x.scl を書き出せません。ストリームへの書き込みエラー",
         "Cannot write the file /d/x.scl: not every byte could be written (write error)."},
        {"WriteText", FileFailure(FailureKind::CannotWriteFile, "/d/x.scl", TextFailure("TPNGObject: zlib failed")),
         "ファイル /d/x.scl を書き出せません。TPNGObject: zlib failed",
         "Cannot write the file /d/x.scl: TPNGObject: zlib failed."},
        {"ReadError", Failure(FailureKind::ReadError), "ストリームからの読み込みエラー",
         "The data ends before it should (read error)."},
        {"WriteError", Failure(FailureKind::WriteError), "ストリームへの書き込みエラー",
         "Not every byte could be written (write error)."},
        {"OutOfMemory", Failure(FailureKind::OutOfMemory), "メモリが不足しています", "There is not enough memory."},
        {"Assign", assign, "TNkDIB を TPNGObject に代入できません", "A TNkDIB cannot be assigned to a TPNGObject."},
        {"Damaged", damaged, "時計ファイルが壊れています（オフセット 128）",
         "The clock file is damaged (offset 128: SCLD block length 147473 does not match)."},
        {"NoFont", Failure(FailureKind::NoFontGiven),
         "フォントが指定されていません。フォント名かフォントファイルを指定してください",
         "No font is given: name a font family or a font file."},
        {"FontName", With(FailureKind::FontNameNotUnderstood, ":::"), "フォント名 \":::\" を解釈できません",
         "The font name \":::\" is not one that fontconfig understands."},
        {"NoFontAtAll", With(FailureKind::FontNotFound, "Nonexistent Sans"),
         "フォント \"Nonexistent Sans\" が見つかりません。使えるフォントがありません",
         "Font \"Nonexistent Sans\" not found; fontconfig offers no font at all."},
        {"FontOffered", offered,
         "フォント \"Nonexistent Sans\" が見つかりません（代わりにあるのは \"DejaVu Sans:style=Book\" "
         "(/fonts/DejaVuSans.ttf)）",
         "Font \"Nonexistent Sans\" not found; fontconfig offers \"DejaVu Sans:style=Book\" "
         "(/fonts/DejaVuSans.ttf) instead."},
        {"NotAFont", notAFont,
         "ファイル /x/readme.txt をフォントとして使えません。ないか、読めないか、フォントとして読めないファイルです",
         "Cannot use the file /x/readme.txt as a font: it is missing, cannot be read or is no font that FreeType "
         "reads."},
        {"DrawSize", With(FailureKind::FontCannotDrawSize, "Fixed", 33),
         "フォント \"Fixed\" は 33 ピクセルでは描けません", "The font \"Fixed\" cannot be drawn at 33 px."},
        {"Glyph", glyph, "フォント \"DejaVu Sans\" には U+65E5 の字形がありません（\"日\"）",
         "The font \"DejaVu Sans\" has no glyph for U+65E5 in \"日\"."},
        {"GlyphNotDrawn", With(FailureKind::GlyphNotDrawn, "Fixed", 0x41), "フォント \"Fixed\" は U+0041 を描けません",
         "The font \"Fixed\" cannot draw U+0041."},
        {"GlyphFormat", With(FailureKind::GlyphPixelFormat, "Colour Emoji", 0x1F600),
         "フォント \"Colour Emoji\" は U+1F600 を扱えない画素形式で描きます",
         "The font \"Colour Emoji\" draws U+1F600 in a pixel format not supported."},
        {"Weekdays", With(FailureKind::WeekdayNameCount, "", 2), "曜日の名前は日曜日から順に7つか8つ必要です（2 個あります）",
         "7 or 8 weekday names are needed, Sunday first; 2 given."},
        {"Utf8", With(FailureKind::TextNotUtf8, "\xff"), "文字列 \"\\xff\" は正しい UTF-8 ではありません",
         "The text \"\\xff\" is not valid UTF-8."},
        {"Size", With(FailureKind::FontSizeOutOfRange, "", 0, 1000), "大きさ 0 ピクセルは 1～1000 の範囲にありません",
         "The font size 0 px is out of range 1..1000."},
        {"Outline", With(FailureKind::OutlineOutOfRange, "", 101, 100), "縁取りの幅 101 ピクセルは 0～100 の範囲にありません",
         "The outline width 101 px is out of range 0..100."},
        {"FillIsKey", Failure(FailureKind::FillIsKey), "文字の色が透過色と同じです。文字が消えてしまいます",
         "The fill colour equals the key colour: the glyphs would vanish."},
        {"OutlineIsKey", Failure(FailureKind::OutlineIsKey), "縁取りの色が透過色と同じです。縁取りが消えてしまいます",
         "The outline colour equals the key colour: the outline would vanish."},
        {"MatteIsKey", Failure(FailureKind::MatteIsKey), "縁をなじませる色が透過色と同じです。縁が透過色になじんでしまいます",
         "The matte colour equals the key colour: edges must not blend toward the key."},
        {"Shadow", With(FailureKind::ShadowOutOfRange, "", -21, 20), "影のずれ -21 ピクセルは -20～20 の範囲にありません",
         "The shadow offset -21 px is out of range -20..20."},
        {"ShadowIsKey", Failure(FailureKind::ShadowIsKey), "影の色が透過色と同じです。影が消えてしまいます",
         "The shadow colour equals the key colour: the shadow would vanish."},
        {"Gap", With(FailureKind::GapOutOfRange, "", 101, 100), "曜日の前の間隔 101 ピクセルは 0～100 の範囲にありません",
         "The gap before the weekday 101 px is out of range 0..100."},
        {"Turn", With(FailureKind::TurnNotRightAngle, "", 45), "回転 45 度は 0、90、180、270 のどれでもありません",
         "The turn of 45 degrees is not one of 0, 90, 180 and 270."},
        {"CropEmpty", With(FailureKind::CropEmpty, "1,1,0,5"), "切り抜き 1,1,0,5 にピクセルがありません。幅と高さは 1 以上にしてください",
         "The crop 1,1,0,5 has no pixels: give a width and a height above 0."},
        {"CropOutside", outside, "切り抜き 0,10,3000,100 が画像からはみ出しています。画像は 90 度回転して 2000 × 3000 ピクセルです",
         "The crop 0,10,3000,100 reaches beyond the picture, which is 2000 x 3000 pixels as turned by 90 degrees."},
        {"CropOutsideUnturned", outsideUnturned, "切り抜き -1,0,5,5 が画像からはみ出しています。画像は 300 × 200 ピクセルです",
         "The crop -1,0,5,5 reaches beyond the picture, which is 300 x 200 pixels."},
        {"FramingNeedsFit", Failure(FailureKind::FramingNeedsFit),
         "画像の回転と切り抜きは、画面に合わせる（cover または contain）ときだけできます",
         "A picture is turned or cropped only when it is fitted to the screen (cover or contain)."},
        {"JournalLineIgnored", journal,
         "組の記録 /parts/.quorvane-set.77.journal の \"payload/../home/notes.txt\" はその組のファイルではないので、手を付けませんでした",
         "The set journal /parts/.quorvane-set.77.journal names \"payload/../home/notes.txt\", which is no file of its set: "
         "it was left alone."},
        {"PictureDamaged", cutShort,
         "画像 /in/photo.jpg は壊れているか途中で切れています。3024 行のうち 1234 行（40%）しか読めず、残りは欠けているか乱れています",
         "The picture /in/photo.jpg is damaged or cut short: only 1234 of its 3024 rows could be read (40%); the rest is "
         "missing or garbled."},
        {"ProjectTooLargeBytes", With(FailureKind::ProjectTooLarge, "", 300000000, 268435456),
         "プロジェクトの項目は展開すると合わせて 300000000 バイトになり、上限の 268435456 バイトを超えます",
         "The project's entries unpack to 300000000 bytes together, more than the 268435456 bytes a project may hold."},
        // Text from a file reaches no terminal raw: a control character is an escape, in every field.
        {"ControlCharacters", controls,
         "プロジェクトに使えない名前の項目 \"\\x1b]0;x\\x07\\x1b[2J\\x00\\u{202e}\\u{85}é\" があります（絶対パス、\"..\"、"
         "バックスラッシュ、ドライブ名は使えません）",
         "The project holds an entry named \"\\x1b]0;x\\x07\\x1b[2J\\x00\\u{202e}\\u{85}é\": an absolute name, \"..\", "
         "a backslash or a drive letter is not allowed."},
        {"ReaderNotLoaded", reader,
         "AVIF 画像は読み込めません。読み込むためのモジュール /usr/lib/quorvane/readers/heif.so を開けません (libheif.so.1: "
         "cannot open shared object file)。Quorvane をインストールし直してください",
         "AVIF pictures do not load: their reader /usr/lib/quorvane/readers/heif.so cannot be opened (libheif.so.1: cannot "
         "open shared object file); install Quorvane again."},
        {"NoInk", Failure(FailureKind::StripNoInk), "描ける文字がありません。どの文字も空白です",
         "The strip has no ink: every glyph is blank."},
        {"TooLarge", tooLarge, "パーツが 70000 × 40 ピクセルになり、一辺の上限 16384 ピクセルを超えます",
         "The strip would be 70000 x 40 pixels, larger than 16384 on a side."},
        {"Unsupported", Unsupported("TGA"), "TGA 画像は読み込めません。読み込めるのは BMP、PNG、JPEG の画像です",
         "TGA picture: only BMP, PNG and JPEG pictures load."},
        {"UnsupportedIcon", Unsupported("ICO"), "ICO 画像は読み込めません。読み込めるのは BMP、PNG、JPEG の画像です",
         "Icon: only BMP, PNG and JPEG pictures load."},
        {"NotRegularFile", fifo,
         "/in/fifo は読み込めるファイルではありません (フォルダー、デバイスまたはパイプです)。ファイルを指定してください",
         "/in/fifo is not a file that can be read (a folder, a device or a pipe): name a file."},
        {"InputTooLarge", huge, "ファイル /in/big.png は 300000000 バイトあり、入力の上限 268435456 バイトを超えます",
         "The file /in/big.png holds 300000000 bytes, more than the 268435456 bytes an input may have."},
        {"PictureTooLarge", picture, "画像が 16384 × 16384 ピクセルあり、上限の 67108864 ピクセルを超えます",
         "The picture is 16384 x 16384 pixels, more than the 67108864 pixels it may have."},
        {"ReadOnly", readOnly, "ファイル /out/face.scl は読み込み専用です", "The file /out/face.scl is read-only."},
        {"PictureDecodeTooLarge", DecodeTooLargeFailure(FailureKind::PictureDecodeTooLarge, 55705600, 850, 50331648),
         "画像は 850 枚のタイルからなり、復号すると 55705600 ピクセルになり、上限の 50331648 ピクセルを超えます"
         "（画面に合わせるときも全体を復号します）",
         "The picture is made of 850 tiles whose decoding makes 55705600 pixels, more than the 50331648 a picture "
         "may make (it is decoded whole, also when fitted)."},
        {"PictureDecodeTooLargeWhole", DecodeTooLargeFailure(FailureKind::PictureDecodeTooLarge, 200000000, 0, 50331648),
         "画像を復号すると 200000000 ピクセルになり、上限の 50331648 ピクセルを超えます（画面に合わせるときも全体を復号します）",
         "Decoding the picture makes 200000000 pixels, more than the 50331648 a picture may make (it is decoded whole, "
         "also when fitted)."},
        {"PictureDataTooLarge", DecodeTooLargeFailure(FailureKind::PictureDataTooLarge, 98000000, 256, 33554432),
         "画像は 256 枚のタイルからなり、復号に 98000000 バイトの符号を読み、上限の 33554432 バイトを超えます",
         "The picture is made of 256 tiles whose decoding reads 98000000 bytes of coded data, more than the 33554432 "
         "bytes a picture may read."},
        {"NotAPicture", Unsupported(""), "画像ではありません。読み込めるのは BMP、PNG、JPEG の画像です",
         "Not a picture: only BMP, PNG and JPEG pictures load."},
        {"BadJson", json, "JSON として正しくありません（14 バイト目）",
         "The JSON text is not valid at byte 14: expected a key in double quotes."},
        {"ProjectNotZip", Failure(FailureKind::ProjectNotZip), "プロジェクトファイルではありません（ZIP 形式ではありません）",
         "It is not a project file: the data is not a ZIP container."},
        {"ProjectZipDamaged", zipDamaged, "プロジェクトの ZIP が途中で切れているか壊れています",
         "The project's ZIP container is cut short or damaged (Not a zip archive)."},
        {"ProjectWrongType", Failure(FailureKind::ProjectWrongType),
         "Quorvane のプロジェクトではありません（先頭に application/x-quorvane-project を無圧縮で収めた \"mimetype\" "
         "がありません）",
         "The ZIP container is not a Quorvane project: it does not start with the entry \"mimetype\", stored, holding "
         "application/x-quorvane-project."},
        {"ProjectNewerFormat", newer, "プロジェクトの形式 2 は新しすぎます（この版が読めるのは形式 1 までです）",
         "The project is of format 2, newer than format 1, the newest this version reads."},
        {"ProjectBadEntryName", With(FailureKind::ProjectBadEntryName, "../evil"),
         "プロジェクトに使えない名前の項目 \"../evil\" があります（絶対パス、\"..\"、バックスラッシュ、ドライブ名は使えません）",
         "The project holds an entry named \"../evil\": an absolute name, \"..\", a backslash or a drive letter is not "
         "allowed."},
        {"ProjectLinkEntry", With(FailureKind::ProjectLinkEntry, "pictures/link"),
         "プロジェクトの項目 \"pictures/link\" はシンボリックリンクです（プロジェクトに入れられるのはファイルだけです）",
         "The entry \"pictures/link\" of the project is a symbolic link: a project holds only files."},
        {"ProjectDuplicateEntry", With(FailureKind::ProjectDuplicateEntry, "face.json"),
         "プロジェクトに同じ名前の項目 \"face.json\" が二つあります", "The project holds two entries named \"face.json\"."},
        {"ProjectEncryptedEntry", With(FailureKind::ProjectEncryptedEntry, "face.json"),
         "プロジェクトの項目 \"face.json\" は暗号化されています", "The entry \"face.json\" of the project is encrypted."},
        {"ProjectEntryTooLarge", entryTooLarge,
         "プロジェクトの項目 \"face.json\" は展開すると 2097152 バイトになり、上限の 1048576 バイトを超えます",
         "The entry \"face.json\" of the project unpacks to 2097152 bytes, more than the 1048576 bytes it may have."},
        {"ProjectMissingEntry", With(FailureKind::ProjectMissingEntry, "pictures/background.png"),
         "プロジェクトが指す項目 \"pictures/background.png\" がありません",
         "The entry \"pictures/background.png\" that the project names is missing."},
        {"ProjectEntryDamaged", entryDamaged,
         "プロジェクトの項目 \"face.json\" を読み込めません。JSON として正しくありません（14 バイト目）",
         "The entry \"face.json\" of the project cannot be read: the JSON text is not valid at byte 14: expected a key "
         "in double quotes."},
        {"ProjectEntryDamagedText", entryText, "プロジェクトの項目 \"pictures/background.png\" を読み込めません。ZIP のデータが壊れています",
         "The entry \"pictures/background.png\" of the project cannot be read: CRC error."},
        {"PictureDamaged", jpegDamaged, "JPEG ファイルは壊れています。画像のデータを読み取れません",
         "The JPEG file is damaged: its picture data cannot be read."},
        {"PictureFileTooShort", tooShort, "ファイルが短すぎて 8000 × 6000 ピクセルの画像が入りません",
         "The file is too short for a picture of 8000 x 6000 pixels."},
        {"ClockFileCut", cut, "時計ファイルが途中で切れています（オフセット 12 で終わっています）",
         "The clock file is damaged (offset 0: DLDH block length is cut off by the end of the file at offset 12)."},
        {"ProjectSchema", schema,
         "face.json の parts.Background.fit が正しくありません（none, cover, contain のどれかでなければなりません）",
         "The project's face.json does not describe a face: parts.Background.fit must be one of none, cover, contain."},
    };
}

TEST(Words, EveryFailureInBothLanguages) {
    for (const WordsCase& c : Cases()) {
        // The table is built in one place, so without the row's name a failure would point to the
        // same two lines whichever row it came from.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Describe(c.failure, Language::Japanese), c.japanese);
        EXPECT_EQ(Describe(c.failure, Language::English), c.english);
    }
}

// Guards against a kind that is added without words. Describe gives the same text as Summary when
// a kind has none, so the two must differ for each kind in both languages. The loop turns numbers
// into kinds, which needs the values to run without gaps from 1 to kLastFailureKind; that constant
// has to move when a kind is added at the end.
TEST(Words, EveryKindHasItsOwnWords) {
    // No kind falls back to the technical summary in either language (Text is its own text).
    for (int k = 1; k <= static_cast<int>(kLastFailureKind); ++k) {
        Failure f(static_cast<FailureKind>(k));
        // A file name and an errno value are set for every kind, so that a sentence built around a
        // path or a system reason has something to show. The other fields keep their defaults,
        // which also runs the words with empty values and zeros.
        f.file = "/f";
        f.error = ENOENT;
        for (const Language language : {Language::Japanese, Language::English})
            EXPECT_NE(Describe(f, language), Summary(f)) << k;
    }
}

// The rules are walked by number from 0 to StyleMissing, which therefore has to stay the last
// rule, with no gaps before it.
TEST(Words, EverySchemaRuleHasItsOwnWords) {
    // A rule without words would fall back to the failure's detail alone.
    for (int r = 0; r <= static_cast<int>(project::SchemaRule::StyleMissing); ++r) {
        Failure f(FailureKind::ProjectSchema);
        // These two short values fix what the fallback would read, so the strings below are
        // exactly the sentences of a rule without words. A rule passes by saying anything else;
        // its exact words are not checked in this loop.
        f.value = "x";
        f.detail = "a";
        f.number = r;
        EXPECT_NE(Describe(f, Language::Japanese), "face.json の x が正しくありません（a）") << r;
        EXPECT_NE(Describe(f, Language::English), "The project's face.json does not describe a face: x a.") << r;
    }
    // The WholeNumber rule takes its range from second and limit, lower end first: 1 and 400 read
    // "from 1 to 400". Its detail stays empty because the words are built from the two numbers
    // alone.
    Failure range(FailureKind::ProjectSchema);
    range.value = "style.timeSize";
    range.number = static_cast<int64_t>(project::SchemaRule::WholeNumber);
    range.second = 1;
    range.limit = 400;
    EXPECT_EQ(Describe(range, Language::Japanese), "face.json の style.timeSize が正しくありません（1～400 の整数でなければなりません）");
    EXPECT_EQ(Describe(range, Language::English),
              "The project's face.json does not describe a face: style.timeSize must be a whole number from 1 to 400.");
}

// Checks the reasons that file failures place after their first clause. The English ones begin
// with a small letter and have no full stop, since the sentence around them supplies both.
TEST(Words, SystemReasonsInBothLanguagesAndStrerrorForTheRest) {
    // Keyed by errno value, with Japanese first and English second. ELOOP stands for the values
    // without words of their own: its text comes from the C library in both languages, so it is
    // asked from strerror at run time and not written out here.
    const std::map<int, std::pair<std::string, std::string>> reasons = {
        {ENOENT, {"そのようなファイルやディレクトリはありません", "there is no such file or folder"}},
        {EACCES, {"アクセスが拒否されました", "permission denied"}},
        {EPERM, {"許可されていない操作です", "the operation is not permitted"}},
        {ENOSPC, {"デバイスに空き領域がありません", "there is no space left on the device"}},
        {EROFS, {"読み込み専用のファイルシステムです", "the file system is read-only"}},
        {EISDIR, {"ディレクトリです", "it is a folder"}},
        {ENOTDIR, {"ディレクトリではありません", "a name in the path is not a folder"}},
        {ENAMETOOLONG, {"ファイル名が長すぎます", "the name is too long"}},
        {EEXIST, {"ファイルが存在します", "the file exists already"}},
        {EFBIG, {"ファイルが大きすぎます", "the file is too large"}},
        {EIO, {"入出力エラーです", "an input/output error occurred"}},
        {ELOOP, {std::strerror(ELOOP), std::strerror(ELOOP)}},
    };
    for (const auto& [error, words] : reasons) {
        // The errno value is added to the message because the loop has no trace to tell the rows
        // apart.
        EXPECT_EQ(SystemReason(error, Language::Japanese), words.first) << error;
        EXPECT_EQ(SystemReason(error, Language::English), words.second) << error;
    }
}

// DescribeException takes exceptions of different origins: those that carry a Failure are worded
// as Describe words it, and others by the rules pinned below.
TEST(Words, AnythingThrownIsWorded) {
    // An EReadError made without arguments must give the sentence of FailureKind::ReadError, as in
    // the table above.
    EXPECT_EQ(DescribeException(EReadError(), Language::English), "The data ends before it should (read error).");
    // The failure given to the exception keeps its file and errno value on the way, so the
    // Japanese sentence still names /a and the reason for EACCES.
    EXPECT_EQ(DescribeException(EFOpenError(FileFailure(FailureKind::CannotOpen, "/a", EACCES)), Language::Japanese),
              "ファイル /a を開けません。アクセスが拒否されました");
    // bad_alloc comes from the standard library and carries no Failure, so it must be mapped to
    // the words of FailureKind::OutOfMemory and not shown by its own what().
    EXPECT_EQ(DescribeException(std::bad_alloc(), Language::Japanese), "メモリが不足しています");
    EXPECT_EQ(DescribeException(std::bad_alloc(), Language::English), "There is not enough memory.");
    // An exception with no words of its own is shown by its what() text, unchanged and with no
    // full stop added.
    EXPECT_EQ(DescribeException(std::runtime_error("iconv failed"), Language::English), "iconv failed");
}

// LANGUAGE is read first, as a list from left to right in which the first Japanese or English
// entry decides: fr:de:ja_JP:en gives Japanese, fr:en_GB:ja English. It counts even when LANG is
// C. Without such an entry the first of LC_ALL, LC_MESSAGES and LANG that is not empty decides,
// and a locale that is not Japanese gives English. The language code is compared whole and without
// regard to case, so JA_jp is Japanese and jv_ID is not.
TEST(Words, CommandLineLanguageFromTheEnvironment) {
    struct Case {
        // The variables that are set for the row. A name that is missing is unset, while one with
        // an empty value is set but empty; the rows need both, since an empty LC_ALL must let
        // LC_MESSAGES decide.
        std::map<std::string, std::string> environment;
        Language expected;
    } cases[] = {
        {{}, Language::English},
        {{{"LANG", "C"}}, Language::English},
        {{{"LANG", "POSIX"}}, Language::English},
        {{{"LANG", "C.UTF-8"}}, Language::English},
        {{{"LANG", "ja_JP.UTF-8"}}, Language::Japanese},
        {{{"LANG", "ja"}}, Language::Japanese},
        {{{"LANG", "de_DE.UTF-8"}}, Language::English},
        {{{"LANG", "jv_ID"}}, Language::English},  // not Japanese by its first letter
        {{{"LANGUAGE", "ja"}, {"LANG", "C"}}, Language::Japanese},
        {{{"LANGUAGE", "en"}, {"LANG", "ja_JP.UTF-8"}}, Language::English},
        {{{"LANGUAGE", "fr:de:ja_JP:en"}, {"LANG", "C"}}, Language::Japanese},
        {{{"LANGUAGE", "fr:en_GB:ja"}, {"LANG", "ja_JP.UTF-8"}}, Language::English},
        {{{"LANGUAGE", "fr:de"}, {"LANG", "ja_JP.UTF-8"}}, Language::Japanese},  // neither: the locale
        {{{"LANGUAGE", ""}, {"LC_ALL", "ja_JP.UTF-8"}, {"LANG", "en_US.UTF-8"}}, Language::Japanese},
        {{{"LC_ALL", "C"}, {"LC_MESSAGES", "ja_JP.UTF-8"}}, Language::English},  // LC_ALL first
        {{{"LC_ALL", ""}, {"LC_MESSAGES", "ja_JP.UTF-8"}, {"LANG", "C"}}, Language::Japanese},
        {{{"LC_MESSAGES", ""}, {"LANG", "ja_JP.eucJP"}}, Language::Japanese},
        {{{"LANG", "JA_jp"}}, Language::Japanese},
    };
    for (const Case& c : cases) {
        std::string shown;
        // Writes the row's variables as LANG=C and so on for the failure message. The map keeps
        // them sorted by name, so the text does not follow the order of lookup.
        for (const auto& [name, value] : c.environment) shown += name + "=" + value + " ";
        // The lookup is passed in, so the test reads the row's map and neither depends on nor
        // changes the environment of the process. It answers as getenv does: a null pointer for an
        // unset name, a pointer to the text otherwise, which may be empty.
        const Language language = LanguageFromEnvironment([&](const char* name) -> const char* {
            const auto it = c.environment.find(name);
            // The pointer leads into the string held by the map of the row, which outlives the
            // call, so no copy is needed.
            return it == c.environment.end() ? nullptr : it->second.c_str();
        });
        EXPECT_EQ(language, c.expected) << shown;
    }
}

}  // namespace
}  // namespace qv
