/*
 * Words failures, system errors and exceptions in English or Japanese, and works out which of the
 * two a user wants. Describe and DescribeAsPhrase first make the failure's texts printable, then
 * look up its kind in a table whose rows hold one function per language. Those functions build the
 * text from the failure's fields and may call back into English or Japanese for the failure behind
 * it, or into SystemReason for an error number. What a field such as number, second or limit means
 * depends on the kind, so whoever fills a failure and its row here must agree. The language comes
 * from a list of wanted languages or from environment variables, with English when neither
 * language is named.
 */
#include "words/Words.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "import/PictureFormats.h"
#include "platform/System.h"
#include "platform/TextEncoding.h"
#include "project/SchemaRule.h"

namespace qv {

namespace {

// Nothing is escaped: a quote inside the text stays as it is, so the result is for reading and not
// for parsing.
std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

std::string CodePoint(int64_t cp) {
    // Holds the longest possible result: "U+", sixteen hexadecimal digits for a full 64-bit value
    // and the closing zero make 19 characters.
    char buf[24];
    // Pads to four digits but never cuts: 0x41 gives "U+0041" and 0x1F600 gives "U+1F600".
    std::snprintf(buf, sizeof buf, "U+%04llX", static_cast<unsigned long long>(cp));
    return buf;
}

std::string N(int64_t n) { return std::to_string(n); }

// One error number with its phrase in both languages. The phrases follow the rule of the failure
// table, without a full stop, because they are put behind or inside a longer sentence.
struct SystemWords {
    int error;
    const char* japanese;
    const char* english;
};
// Errors listed here read the same on every system and in every locale. An error not listed still
// gets a text, from strerror, so a row is needed only where own words or a translation are wanted.
constexpr SystemWords kSystemWords[] = {
    {ENOENT, "そのようなファイルやディレクトリはありません", "there is no such file or folder"},
    {EACCES, "アクセスが拒否されました", "permission denied"},
    {EPERM, "許可されていない操作です", "the operation is not permitted"},
    {ENOSPC, "デバイスに空き領域がありません", "there is no space left on the device"},
    {EROFS, "読み込み専用のファイルシステムです", "the file system is read-only"},
    {EISDIR, "ディレクトリです", "it is a folder"},
    {ENOTDIR, "ディレクトリではありません", "a name in the path is not a folder"},
    {ENAMETOOLONG, "ファイル名が長すぎます", "the name is too long"},
    {EEXIST, "ファイルが存在します", "the file exists already"},
    {EFBIG, "ファイルが大きすぎます", "the file is too large"},
    {EIO, "入出力エラーです", "an input/output error occurred"},
};

// Names separated by commas ("BMP,PNG,JPEG") joined for a sentence: "BMP, PNG and JPEG".
std::string JoinNames(const std::string& names, const char* separator, const char* last) {
    // With ", " as separator and " and " as last, "BMP,PNG,JPEG" is cut at its commas at 3 and 7,
    // start moving from 0 to 4 to 8, and is then joined with " and " before the third name.
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t comma; (comma = names.find(',', start)) != std::string::npos; start = comma + 1)
        parts.push_back(names.substr(start, comma - start));
    // The name behind the last comma has no comma to end it, so the loop leaves it for this line.
    // A list without a comma is thus one name, and an empty list is one empty name, so parts is
    // never empty.
    parts.push_back(names.substr(start));
    std::string joined;
    // The first name is tested before the last one, so a single name, which is both, gets nothing
    // in front of it.
    for (size_t i = 0; i < parts.size(); ++i)
        joined += (i == 0 ? "" : i + 1 == parts.size() ? last : separator) + parts[i];
    return joined;
}

// What English calls a file of the named format: the table's phrase ("TGA picture", "icon").
std::string EnglishFormatNoun(const std::string& name) {
    // The phrase from the table must be a singular that takes a plain "s", since the
    // ReaderNotLoaded row appends one: "TGA picture" becomes "TGA pictures", "icon" becomes
    // "icons".
    for (const import::PictureFormat& format : import::PictureFormats())
        if (name == format.name) return format.what;
    // A format that is not in the table still gets a usable noun made from its name.
    return name + " picture";
}

// The reason a file failed: the system's or the failure behind it.
std::string English(const Failure& f);
// Both functions are declared before the table because its rows reach them through EnglishReason
// and JapaneseReason, while their bodies need the finished table. The recursion goes one cause
// deeper each time and ends at a failure that has none.
std::string Japanese(const Failure& f);

std::string EnglishReason(const Failure& f) {
    // The failure behind it wins over the error number, which is then not looked at. Without a
    // cause, an error of ENOENT makes CannotOpen end in ": there is no such file or folder".
    if (f.cause) return English(*f.cause);
    return SystemReason(f.error, Language::English);
}

std::string JapaneseReason(const Failure& f) {
    // The same choice as in English, but the rows put this text behind a full stop, as a sentence
    // of its own.
    if (f.cause) return Japanese(*f.cause);
    return SystemReason(f.error, Language::Japanese);
}

// The file a picture reader refused: "the JPEG file", "JPEG ファイル".
std::string EnglishPictureFile(const Failure& f) { return f.value.empty() ? "the file" : "the " + f.value + " file"; }
// Ends without a particle: the rows add the one their sentence needs directly behind it.
std::string JapanesePictureFile(const Failure& f) { return f.value.empty() ? "ファイル" : f.value + " ファイル"; }

// What a member of face.json must be (project::SchemaRule in the failure's number).
std::string EnglishRule(const Failure& f) {
    using project::SchemaRule;
    // Each phrase continues a sentence whose subject is the member's name, so it has to begin with
    // a verb. With WholeNumber, second is the lowest and limit the highest value allowed: 0 and
    // 255 read "must be a whole number from 0 to 255". OneOf and Part take their list from detail
    // as it is.
    switch (static_cast<SchemaRule>(f.number)) {
        case SchemaRule::Object: return "must be an object";
        case SchemaRule::Present: return "is missing";
        case SchemaRule::Known: return "is not a member it may have";
        case SchemaRule::WholeNumber: return "must be a whole number from " + N(f.second) + " to " + N(f.limit);
        case SchemaRule::FormatNumber: return "must be a whole number, 1 or more";
        case SchemaRule::String: return "must be a string";
        case SchemaRule::StringOrNull: return "must be a string or null";
        case SchemaRule::Bool: return "must be true or false";
        case SchemaRule::Colour: return "must be a colour written RRGGBB";
        case SchemaRule::StringList: return "must be a list of strings";
        case SchemaRule::OneOf: return "must be one of " + f.detail;
        case SchemaRule::Part: return "is not a part (" + f.detail + ")";
        case SchemaRule::TurnOrCrop: return "must turn or crop the picture (leave it out otherwise)";
        case SchemaRule::FontNamed: return "must name a font";
        case SchemaRule::NameCount: return "must hold 7 or 8 names";
        case SchemaRule::NotStyleBackground: return "must not be style: the face style makes text parts only";
        case SchemaRule::FramingNeedsFit: return "must not be given when fit is none: only a fitted picture is framed";
        case SchemaRule::NullInFormat1: return "must be null in format 1";
        case SchemaRule::StyleMissing: return "is style, but the face has no style";
    }
    // A number that matches no rule falls out of the switch, and the failure's own detail stands
    // in for the phrase.
    return f.detail;
}

std::string JapaneseRule(const Failure& f) {
    using project::SchemaRule;
    // These phrases stand in brackets at the end of the ProjectSchema sentence, so they carry no
    // full stop. A new rule needs a case here as well as in EnglishRule; without one, only the
    // bare detail is shown.
    switch (static_cast<SchemaRule>(f.number)) {
        case SchemaRule::Object: return "オブジェクトでなければなりません";
        case SchemaRule::Present: return "ありません";
        case SchemaRule::Known: return "この位置に置ける項目ではありません";
        case SchemaRule::WholeNumber: return N(f.second) + "～" + N(f.limit) + " の整数でなければなりません";
        case SchemaRule::FormatNumber: return "1 以上の整数でなければなりません";
        case SchemaRule::String: return "文字列でなければなりません";
        case SchemaRule::StringOrNull: return "文字列か null でなければなりません";
        case SchemaRule::Bool: return "true か false でなければなりません";
        case SchemaRule::Colour: return "RRGGBB と書いた色でなければなりません";
        case SchemaRule::StringList: return "文字列の並びでなければなりません";
        case SchemaRule::OneOf: return f.detail + " のどれかでなければなりません";
        case SchemaRule::Part: return "パーツの名前ではありません（" + f.detail + "）";
        case SchemaRule::TurnOrCrop: return "画像を回転するか切り抜くものでなければなりません（しないときは書きません）";
        case SchemaRule::FontNamed: return "フォントを指定しなければなりません";
        case SchemaRule::NameCount: return "名前が7つか8つなければなりません";
        case SchemaRule::NotStyleBackground: return "style にはできません（文字の体裁から作れるのは文字のパーツだけです）";
        case SchemaRule::FramingNeedsFit: return "fit が none のときは書けません（回転と切り抜きは画面に合わせる画像だけです）";
        case SchemaRule::NullInFormat1: return "形式 1 では null でなければなりません";
        case SchemaRule::StyleMissing: return "style ですが、文字の体裁がありません";
    }
    // Like the English function, this falls back to the detail, which is not translated.
    return f.detail;
}

// The words of each failure kind, English beside Japanese. English is a phrase: no capital at
// its start, no full stop at its end, so that it can stand behind "...: " as a reason; Japanese
// keeps the texts the program has always shown. A new kind of failure is one row here.
using Wording = std::string (*)(const Failure&);
// Both functions must be set in every row, because English and Japanese call them without testing
// for null.
struct FailureWords {
    FailureKind kind;
    Wording english;
    Wording japanese;
};
// Rows are found by their kind, not by position, so their order is free, but of two rows with the
// same kind only the first would be used. The lambdas must capture nothing to convert to a
// Wording. The written return type is needed too: a body that returns a bare literal would
// otherwise return a const char* and not convert.
const FailureWords kFailureWords[] = {
    {FailureKind::Text,
     [](const Failure& f) -> std::string { return f.detail; },
     [](const Failure& f) -> std::string { return f.detail; }},
    {FailureKind::CannotOpen,
     [](const Failure& f) -> std::string { return "cannot open the file " + f.file + ": " + EnglishReason(f); },
     [](const Failure& f) -> std::string { return "ファイル " + f.file + " を開けません。" + JapaneseReason(f); }},
    {FailureKind::CannotCreate,
     [](const Failure& f) -> std::string { return "cannot create the file " + f.file + ": " + EnglishReason(f); },
     [](const Failure& f) -> std::string { return "ファイル " + f.file + " を作成できません。" + JapaneseReason(f); }},
    {FailureKind::CannotReadFile,
     [](const Failure& f) -> std::string { return "cannot read the file " + f.file + ": " + EnglishReason(f); },
     [](const Failure& f) -> std::string { return "ファイル " + f.file + " を読み込めません。" + JapaneseReason(f); }},
    {FailureKind::CannotWriteFile,
     [](const Failure& f) -> std::string { return "cannot write the file " + f.file + ": " + EnglishReason(f); },
     [](const Failure& f) -> std::string { return "ファイル " + f.file + " を書き出せません。" + JapaneseReason(f); }},
    {FailureKind::ReadError,
     [](const Failure&) -> std::string { return "the data ends before it should (read error)"; },
     [](const Failure&) -> std::string { return "ストリームからの読み込みエラー"; }},
    {FailureKind::WriteError,
     [](const Failure&) -> std::string { return "not every byte could be written (write error)"; },
     [](const Failure&) -> std::string { return "ストリームへの書き込みエラー"; }},
    {FailureKind::OutOfMemory,
     [](const Failure&) -> std::string { return "there is not enough memory"; },
     [](const Failure&) -> std::string { return "メモリが不足しています"; }},
    {FailureKind::CannotAssign,
     [](const Failure& f) -> std::string { return "a " + f.value + " cannot be assigned to a " + f.detail; },
     [](const Failure& f) -> std::string { return f.value + " を " + f.detail + " に代入できません"; }},
    {FailureKind::ClockFileDamaged,
     [](const Failure& f) -> std::string {
         // The cause goes inside the brackets behind the detail, so a damaged block and what was
         // wrong within it read as "(offset 120: DETAIL: CAUSE)". Without a cause the bracket
         // closes after the detail.
         return "the clock file is damaged (offset " + N(f.offset) + ": " + f.detail +
                (f.cause ? ": " + English(*f.cause) : "") + ")";
     },
     // The reader's detail names the file's own blocks and fields: English and logs show it.
     [](const Failure& f) -> std::string {
         return "時計ファイルが壊れています（オフセット " + N(f.offset) + "）" + (f.cause ? "。" + Japanese(*f.cause) : "");
     }},
    {FailureKind::NoFontGiven,
     [](const Failure&) -> std::string { return "no font is given: name a font family or a font file"; },
     [](const Failure&) -> std::string { return "フォントが指定されていません。フォント名かフォントファイルを指定してください"; }},
    {FailureKind::FontNameNotUnderstood,
     [](const Failure& f) -> std::string { return "the font name " + Quoted(f.value) + " is not one that fontconfig understands"; },
     [](const Failure& f) -> std::string { return "フォント名 " + Quoted(f.value) + " を解釈できません"; }},
    {FailureKind::FontNotFound,
     [](const Failure& f) -> std::string { if (f.detail.empty()) return "font " + Quoted(f.value) + " not found; fontconfig offers no font at all"; return "font " + Quoted(f.value) + " not found; fontconfig offers " + Quoted(f.detail) + (f.file.empty() ? "" : " (" + f.file + ")") + " instead"; },
     [](const Failure& f) -> std::string { if (f.detail.empty()) return "フォント " + Quoted(f.value) + " が見つかりません。使えるフォントがありません"; return "フォント " + Quoted(f.value) + " が見つかりません（代わりにあるのは " + Quoted(f.detail) + (f.file.empty() ? "" : " (" + f.file + ")") + "）"; }},
    {FailureKind::NotAFont,
     [](const Failure& f) -> std::string {
         // Names the three possible reasons together and reads neither error nor cause, so it
         // holds whichever of them applied.
         return "cannot use the file " + f.file + " as a font: it is missing, cannot be read or is no font that FreeType reads";
     },
     [](const Failure& f) -> std::string {
         return "ファイル " + f.file + " をフォントとして使えません。ないか、読めないか、フォントとして読めないファイルです";
     }},
    {FailureKind::FontCannotDrawSize,
     [](const Failure& f) -> std::string { return "the font " + Quoted(f.value) + " cannot be drawn at " + N(f.number) + " px"; },
     [](const Failure& f) -> std::string { return "フォント " + Quoted(f.value) + " は " + N(f.number) + " ピクセルでは描けません"; }},
    {FailureKind::GlyphMissing,
     [](const Failure& f) -> std::string { return "the font " + Quoted(f.value) + " has no glyph for " + CodePoint(f.number) + " in " + Quoted(f.detail); },
     [](const Failure& f) -> std::string { return "フォント " + Quoted(f.value) + " には " + CodePoint(f.number) + " の字形がありません（" + Quoted(f.detail) + "）"; }},
    {FailureKind::GlyphNotDrawn,
     [](const Failure& f) -> std::string { return "the font " + Quoted(f.value) + " cannot draw " + CodePoint(f.number); },
     [](const Failure& f) -> std::string { return "フォント " + Quoted(f.value) + " は " + CodePoint(f.number) + " を描けません"; }},
    {FailureKind::GlyphPixelFormat,
     [](const Failure& f) -> std::string { return "the font " + Quoted(f.value) + " draws " + CodePoint(f.number) + " in a pixel format not supported"; },
     [](const Failure& f) -> std::string { return "フォント " + Quoted(f.value) + " は " + CodePoint(f.number) + " を扱えない画素形式で描きます"; }},
    {FailureKind::WeekdayNameCount,
     [](const Failure& f) -> std::string { return "7 or 8 weekday names are needed, Sunday first; " + N(f.number) + " given"; },
     [](const Failure& f) -> std::string { return "曜日の名前は日曜日から順に7つか8つ必要です（" + N(f.number) + " 個あります）"; }},
    {FailureKind::TextNotUtf8,
     [](const Failure& f) -> std::string { return "the text " + Quoted(f.value) + " is not valid UTF-8"; },
     [](const Failure& f) -> std::string { return "文字列 " + Quoted(f.value) + " は正しい UTF-8 ではありません"; }},
    {FailureKind::FontSizeOutOfRange,
     [](const Failure& f) -> std::string { return "the font size " + N(f.number) + " px is out of range 1.." + N(f.limit); },
     [](const Failure& f) -> std::string { return "大きさ " + N(f.number) + " ピクセルは 1～" + N(f.limit) + " の範囲にありません"; }},
    {FailureKind::OutlineOutOfRange,
     [](const Failure& f) -> std::string { return "the outline width " + N(f.number) + " px is out of range 0.." + N(f.limit); },
     [](const Failure& f) -> std::string { return "縁取りの幅 " + N(f.number) + " ピクセルは 0～" + N(f.limit) + " の範囲にありません"; }},
    {FailureKind::FillIsKey,
     [](const Failure&) -> std::string { return "the fill colour equals the key colour: the glyphs would vanish"; },
     [](const Failure&) -> std::string { return "文字の色が透過色と同じです。文字が消えてしまいます"; }},
    {FailureKind::OutlineIsKey,
     [](const Failure&) -> std::string { return "the outline colour equals the key colour: the outline would vanish"; },
     [](const Failure&) -> std::string { return "縁取りの色が透過色と同じです。縁取りが消えてしまいます"; }},
    {FailureKind::MatteIsKey,
     [](const Failure&) -> std::string { return "the matte colour equals the key colour: edges must not blend toward the key"; },
     [](const Failure&) -> std::string { return "縁をなじませる色が透過色と同じです。縁が透過色になじんでしまいます"; }},
    {FailureKind::StripNoInk,
     [](const Failure&) -> std::string { return "the strip has no ink: every glyph is blank"; },
     [](const Failure&) -> std::string { return "描ける文字がありません。どの文字も空白です"; }},
    {FailureKind::StripTooLarge,
     [](const Failure& f) -> std::string { return "the strip would be " + N(f.number) + " x " + N(f.second) + " pixels, larger than " + N(f.limit) + " on a side"; },
     [](const Failure& f) -> std::string { return "パーツが " + N(f.number) + " × " + N(f.second) + " ピクセルになり、一辺の上限 " + N(f.limit) + " ピクセルを超えます"; }},
    {FailureKind::UnsupportedPicture,
     [](const Failure& f) -> std::string { return (f.value.empty() ? std::string("not a picture") : EnglishFormatNoun(f.value)) + ": only " + JoinNames(f.detail, ", ", " and ") + " pictures load"; },
     [](const Failure& f) -> std::string { return (f.value.empty() ? std::string("画像ではありません") : f.value + " 画像は読み込めません") + "。読み込めるのは " + JoinNames(f.detail, "、", "、") + " の画像です"; }},
    {FailureKind::NotRegularFile,
     [](const Failure& f) -> std::string { return f.file + " is not a file that can be read (a folder, a device or a pipe): name a file"; },
     [](const Failure& f) -> std::string { return f.file + " は読み込めるファイルではありません (フォルダー、デバイスまたはパイプです)。ファイルを指定してください"; }},
    {FailureKind::InputTooLarge,
     [](const Failure& f) -> std::string { return "the file " + f.file + " holds " + N(f.number) + " bytes, more than the " + N(f.limit) + " bytes an input may have"; },
     [](const Failure& f) -> std::string { return "ファイル " + f.file + " は " + N(f.number) + " バイトあり、入力の上限 " + N(f.limit) + " バイトを超えます"; }},
    {FailureKind::PictureTooLarge,
     [](const Failure& f) -> std::string { return "the picture is " + N(f.number) + " x " + N(f.second) + " pixels, more than the " + N(f.limit) + " pixels it may have"; },
     [](const Failure& f) -> std::string { return "画像が " + N(f.number) + " × " + N(f.second) + " ピクセルあり、上限の " + N(f.limit) + " ピクセルを超えます"; }},
    {FailureKind::ReadOnlyFile,
     [](const Failure& f) -> std::string { return "the file " + f.file + " is read-only"; },
     [](const Failure& f) -> std::string { return "ファイル " + f.file + " は読み込み専用です"; }},
    {FailureKind::BadJson,
     [](const Failure& f) -> std::string { return "the JSON text is not valid at byte " + N(f.offset) + ": " + f.detail; },
     [](const Failure& f) -> std::string { return "JSON として正しくありません（" + N(f.offset) + " バイト目）"; }},
    {FailureKind::ProjectNotZip,
     [](const Failure&) -> std::string { return "it is not a project file: the data is not a ZIP container"; },
     [](const Failure&) -> std::string { return "プロジェクトファイルではありません（ZIP 形式ではありません）"; }},
    {FailureKind::ProjectZipDamaged,
     [](const Failure& f) -> std::string { return "the project's ZIP container is cut short or damaged (" + f.detail + ")"; },
     // The detail is libzip's own text: English and logs show it.
     [](const Failure&) -> std::string { return "プロジェクトの ZIP が途中で切れているか壊れています"; }},
    {FailureKind::ProjectWrongType,
     [](const Failure&) -> std::string { return "the ZIP container is not a Quorvane project: it does not start with the entry " "\"mimetype\", stored, holding application/x-quorvane-project"; },
     [](const Failure&) -> std::string { return "Quorvane のプロジェクトではありません（先頭に application/x-quorvane-project を無圧縮で収めた " "\"mimetype\" がありません）"; }},
    {FailureKind::ProjectNewerFormat,
     [](const Failure& f) -> std::string { return "the project is of format " + N(f.number) + ", newer than format " + N(f.limit) + ", the newest this version reads"; },
     [](const Failure& f) -> std::string { return "プロジェクトの形式 " + N(f.number) + " は新しすぎます（この版が読めるのは形式 " + N(f.limit) + " までです）"; }},
    {FailureKind::ProjectBadEntryName,
     [](const Failure& f) -> std::string { return "the project holds an entry named " + Quoted(f.value) + ": an absolute name, \"..\", a backslash or a drive letter is not allowed"; },
     [](const Failure& f) -> std::string { return "プロジェクトに使えない名前の項目 " + Quoted(f.value) + " があります（絶対パス、\"..\"、バックスラッシュ、ドライブ名は使えません）"; }},
    {FailureKind::ProjectLinkEntry,
     [](const Failure& f) -> std::string { return "the entry " + Quoted(f.value) + " of the project is a symbolic link: a project holds only files"; },
     [](const Failure& f) -> std::string { return "プロジェクトの項目 " + Quoted(f.value) + " はシンボリックリンクです（プロジェクトに入れられるのはファイルだけです）"; }},
    {FailureKind::ProjectDuplicateEntry,
     [](const Failure& f) -> std::string { return "the project holds two entries named " + Quoted(f.value); },
     [](const Failure& f) -> std::string { return "プロジェクトに同じ名前の項目 " + Quoted(f.value) + " が二つあります"; }},
    {FailureKind::ProjectEncryptedEntry,
     [](const Failure& f) -> std::string { return "the entry " + Quoted(f.value) + " of the project is encrypted"; },
     [](const Failure& f) -> std::string { return "プロジェクトの項目 " + Quoted(f.value) + " は暗号化されています"; }},
    {FailureKind::ProjectEntryTooLarge,
     [](const Failure& f) -> std::string { return "the entry " + Quoted(f.value) + " of the project unpacks to " + N(f.number) + " bytes, more than the " + N(f.limit) + " bytes it may have"; },
     [](const Failure& f) -> std::string { return "プロジェクトの項目 " + Quoted(f.value) + " は展開すると " + N(f.number) + " バイトになり、上限の " + N(f.limit) + " バイトを超えます"; }},
    {FailureKind::ProjectMissingEntry,
     [](const Failure& f) -> std::string { return "the entry " + Quoted(f.value) + " that the project names is missing"; },
     [](const Failure& f) -> std::string { return "プロジェクトが指す項目 " + Quoted(f.value) + " がありません"; }},
    {FailureKind::ProjectEntryDamaged,
     [](const Failure& f) -> std::string { return "the entry " + Quoted(f.value) + " of the project cannot be read: " + (f.cause ? English(*f.cause) : f.detail); },
     // Without a cause of its own kind the detail is libzip's text: English and logs show it.
     [](const Failure& f) -> std::string {
         // A cause of kind Text has the same wording in both languages and would put an
         // untranslated detail into the Japanese sentence. It is therefore treated like no cause
         // at all and replaced by the general remark about damaged ZIP data.
         return "プロジェクトの項目 " + Quoted(f.value) + " を読み込めません。" +
                (f.cause && f.cause->kind != FailureKind::Text ? Japanese(*f.cause) : "ZIP のデータが壊れています");
     }},
    {FailureKind::ProjectSchema,
     [](const Failure& f) -> std::string {
         // The value names the member and the rule completes the sentence: a value of "size" with
         // the rule String ends in "size must be a string".
         return "the project's face.json does not describe a face: " + f.value + " " + EnglishRule(f);
     },
     [](const Failure& f) -> std::string { return "face.json の " + f.value + " が正しくありません（" + JapaneseRule(f) + "）"; }},
    {FailureKind::ShadowOutOfRange,
     [](const Failure& f) -> std::string { return "the shadow offset " + N(f.number) + " px is out of range -" + N(f.limit) + ".." + N(f.limit); },
     [](const Failure& f) -> std::string { return "影のずれ " + N(f.number) + " ピクセルは -" + N(f.limit) + "～" + N(f.limit) + " の範囲にありません"; }},
    {FailureKind::ShadowIsKey,
     [](const Failure&) -> std::string { return "the shadow colour equals the key colour: the shadow would vanish"; },
     [](const Failure&) -> std::string { return "影の色が透過色と同じです。影が消えてしまいます"; }},
    {FailureKind::GapOutOfRange,
     [](const Failure& f) -> std::string { return "the gap before the weekday " + N(f.number) + " px is out of range 0.." + N(f.limit); },
     [](const Failure& f) -> std::string { return "曜日の前の間隔 " + N(f.number) + " ピクセルは 0～" + N(f.limit) + " の範囲にありません"; }},
    {FailureKind::TurnNotRightAngle,
     [](const Failure& f) -> std::string { return "the turn of " + N(f.number) + " degrees is not one of 0, 90, 180 and 270"; },
     [](const Failure& f) -> std::string { return "回転 " + N(f.number) + " 度は 0、90、180、270 のどれでもありません"; }},
    {FailureKind::CropEmpty,
     [](const Failure& f) -> std::string { return "the crop " + f.value + " has no pixels: give a width and a height above 0"; },
     [](const Failure& f) -> std::string { return "切り抜き " + f.value + " にピクセルがありません。幅と高さは 1 以上にしてください"; }},
    {FailureKind::CropOutsidePicture,
     [](const Failure& f) -> std::string { return "the crop " + f.value + " reaches beyond the picture, which is " + N(f.number) + " x " + N(f.second) + " pixels" + (f.limit != 0 ? " as turned by " + N(f.limit) + " degrees" : ""); },
     [](const Failure& f) -> std::string { return "切り抜き " + f.value + " が画像からはみ出しています。画像は" + (f.limit != 0 ? " " + N(f.limit) + " 度回転して" : std::string()) + " " + N(f.number) + " × " + N(f.second) + " ピクセルです"; }},
    {FailureKind::FramingNeedsFit,
     [](const Failure&) -> std::string { return "a picture is turned or cropped only when it is fitted to the screen (cover or contain)"; },
     [](const Failure&) -> std::string { return "画像の回転と切り抜きは、画面に合わせる（cover または contain）ときだけできます"; }},
    {FailureKind::PictureEndsEarly,
     [](const Failure& f) -> std::string { return EnglishPictureFile(f) + " ends before its picture does"; },
     [](const Failure& f) -> std::string { return JapanesePictureFile(f) + "は画像の途中で終わっています"; }},
    {FailureKind::PictureNoImage,
     [](const Failure& f) -> std::string { return EnglishPictureFile(f) + " holds no picture"; },
     [](const Failure& f) -> std::string { return JapanesePictureFile(f) + "には画像がありません"; }},
    {FailureKind::PictureDamaged,
     [](const Failure& f) -> std::string { return EnglishPictureFile(f) + " is damaged: its picture data cannot be read"; },
     [](const Failure& f) -> std::string { return JapanesePictureFile(f) + "は壊れています。画像のデータを読み取れません"; }},
    {FailureKind::PictureNotDecoded,
     [](const Failure& f) -> std::string { return EnglishPictureFile(f) + " holds a picture of a kind this build cannot decode"; },
     [](const Failure& f) -> std::string { return JapanesePictureFile(f) + "の画像は、この版では読み取れない種類です"; }},
    {FailureKind::PictureNoPixels,
     [](const Failure& f) -> std::string { return "the picture is " + N(f.number) + " x " + N(f.second) + " pixels: it has none"; },
     [](const Failure& f) -> std::string { return "画像が " + N(f.number) + " × " + N(f.second) + " ピクセルで、ピクセルがありません"; }},
    {FailureKind::PictureFileTooShort,
     [](const Failure& f) -> std::string {
         // As in the other picture rows that give a size, number is the width and second the
         // height.
         return "the file is too short for a picture of " + N(f.number) + " x " + N(f.second) + " pixels";
     },
     [](const Failure& f) -> std::string {
         return "ファイルが短すぎて " + N(f.number) + " × " + N(f.second) + " ピクセルの画像が入りません";
     }},
    {FailureKind::PictureTooManyScans,
     [](const Failure& f) -> std::string { return "the picture has more than " + N(f.limit) + " scans"; },
     [](const Failure& f) -> std::string { return "画像のスキャンが上限の " + N(f.limit) + " を超えます"; }},
    {FailureKind::PictureTooManyTiles,
     [](const Failure& f) -> std::string {
         return "the picture is made of " + N(f.number) + " tiles, more than " + N(f.limit);
     },
     [](const Failure& f) -> std::string {
         return "画像が " + N(f.number) + " 枚のタイルからなり、上限の " + N(f.limit) + " 枚を超えます";
     }},
    {FailureKind::ClockFileCut,
     [](const Failure& f) -> std::string {
         // English gives the offset and the reader's detail, in the same form as ClockFileDamaged
         // without a cause.
         return "the clock file is damaged (offset " + N(f.offset) + ": " + f.detail + ")";
     },
     [](const Failure& f) -> std::string {
         // Japanese reads number, the offset at which the file ends, instead of offset and detail.
         // A failure of this kind therefore has to carry both values to be complete in either
         // language.
         return "時計ファイルが途中で切れています（オフセット " + N(f.number) + " で終わっています）";
     }},
    {FailureKind::FolderNotMade,
     [](const Failure& f) -> std::string {
         // The reason stands in the middle of the sentence here, which works only because no
         // reason ends in a full stop.
         return "cannot make the folder " + f.file + ": " + EnglishReason(f) + "; name a folder that can be made";
     },
     [](const Failure& f) -> std::string {
         return "フォルダー " + f.file + " を作成できません。" + JapaneseReason(f) + "。作成できるフォルダーを指定してください";
     }},
    {FailureKind::PartsFolderAmbiguous,
     [](const Failure& f) -> std::string {
         // The detail lists the pictures that compete for the part named in value; it is printed
         // as given, so the list has to arrive already joined.
         return "the folder " + f.file + " holds more than one picture for " + f.value + " (" + f.detail + "); keep one";
     },
     [](const Failure& f) -> std::string {
         return "フォルダー " + f.file + " に " + f.value + " の画像が複数あります（" + f.detail + "）。一つだけにしてください";
     }},
    {FailureKind::PartFileInTheWay,
     [](const Failure& f) -> std::string {
         return f.file + " is in the way of " + f.value + " (--parts would find both); remove it or name another folder";
     },
     [](const Failure& f) -> std::string {
         return f.file + " があるため " + f.value +
                " を書き出せません（--parts が両方を見つけてしまいます）。取り除くか、別のフォルダーを指定してください";
     }},
    {FailureKind::PartFilesExist,
     [](const Failure& f) -> std::string {
         // Here number counts the files listed in detail and serves only to choose the verb: 1
         // gives "exists", any other number "exist".
         return f.detail + (f.number == 1 ? " exists" : " exist") + "; give --force to replace, or name another folder";
     },
     [](const Failure& f) -> std::string {
         return f.detail + " がすでにあります。置き換えるには --force を付けるか、別のフォルダーを指定してください";
     }},
    {FailureKind::ProjectEntryWrongSize,
     [](const Failure& f) -> std::string {
         // The field limit is the size the entry declares and number the size found. With a limit
         // of 100, a number of 40 reads "it ends after 40 of the 100 bytes it declares", while 101
         // reads "more than the 100 bytes" without giving the number itself.
         return "the entry " + Quoted(f.value) + " of the project cannot be read: " +
                (f.number > f.limit ? "it unpacks to more than the " + N(f.limit) + " bytes it declares"
                                    : "it ends after " + N(f.number) + " of the " + N(f.limit) + " bytes it declares");
     },
     [](const Failure& f) -> std::string {
         // One sentence covers too many and too few bytes, saying only that the size does not
         // match, so number is not read.
         return "プロジェクトの項目 " + Quoted(f.value) + " を読み込めません。展開した大きさが、記録された " +
                N(f.limit) + " バイトと合いません";
     }},
    {FailureKind::ProjectEntryMethod,
     [](const Failure& f) -> std::string {
         return "the entry " + Quoted(f.value) + " of the project cannot be read: compression method " +
                N(f.number) + " is not one a project uses";
     },
     [](const Failure& f) -> std::string {
         return "プロジェクトの項目 " + Quoted(f.value) + " を読み込めません。圧縮方式 " + N(f.number) +
                " はプロジェクトでは使いません";
     }},
    {FailureKind::JournalLineIgnored,
     [](const Failure& f) -> std::string {
         return "the set journal " + f.file + " names " + Quoted(f.value) + ", which is no file of its set: it was left alone";
     },
     [](const Failure& f) -> std::string {
         return "組の記録 " + f.file + " の " + Quoted(f.value) + " はその組のファイルではないので、手を付けませんでした";
     }},
    {FailureKind::PictureReadInPart,
     [](const Failure& f) -> std::string {
         // The share is an integer division that rounds down, so 599 of 600 rows read as 99% and
         // 100% appears only when no row is lacking. The test of second keeps a picture with no
         // rows from dividing by zero.
         return "the picture " + f.file + " is damaged or cut short: only " + N(f.number) + " of its " + N(f.second) +
                " rows could be read (" + N(f.second > 0 ? f.number * 100 / f.second : 0) +
                "%); the rest is missing or garbled";
     },
     [](const Failure& f) -> std::string {
         // Japanese names the total before the rows read, so second comes ahead of number here.
         return "画像 " + f.file + " は壊れているか途中で切れています。" + N(f.second) + " 行のうち " + N(f.number) +
                " 行（" + N(f.second > 0 ? f.number * 100 / f.second : 0) + "%）しか読めず、残りは欠けているか乱れています";
     }},
    {FailureKind::ProjectTooLarge,
     [](const Failure& f) -> std::string {
         // In this kind second is only a switch and is never printed: any value but 0 means that
         // number and limit count pixels.
         if (f.second != 0)
             return "the project's pictures hold " + N(f.number) + " pixels together, more than the " + N(f.limit) +
                    " pixels a project may hold";
         // With second at 0 the same two fields count unpacked bytes.
         return "the project's entries unpack to " + N(f.number) + " bytes together, more than the " + N(f.limit) +
                " bytes a project may hold";
     },
     [](const Failure& f) -> std::string {
         // The switch has to be tested the same way in both languages, or one of them would give
         // pixels as bytes.
         if (f.second != 0)
             return "プロジェクトの画像は合わせて " + N(f.number) + " ピクセルあり、上限の " + N(f.limit) + " ピクセルを超えます";
         return "プロジェクトの項目は展開すると合わせて " + N(f.number) + " バイトになり、上限の " + N(f.limit) +
                " バイトを超えます";
     }},
    {FailureKind::ProjectNotPacked,
     [](const Failure& f) -> std::string { return "the project could not be packed into its ZIP container (" + f.detail + ")"; },
     [](const Failure&) -> std::string { return "プロジェクトを ZIP にまとめられません"; }},
    {FailureKind::BmpTooLarge,
     [](const Failure& f) -> std::string {
         return "the picture would take " + N(f.number) + " bytes as a BMP file, more than the " + N(f.limit) +
                " bytes one can hold";
     },
     [](const Failure& f) -> std::string {
         return "画像を BMP ファイルにすると " + N(f.number) + " バイトになり、BMP ファイルの上限 " + N(f.limit) +
                " バイトを超えます";
     }},
    {FailureKind::CardFull,
     [](const Failure& f) -> std::string {
         // The field limit holds the bytes free on the card and number the bytes the file needs,
         // so limit is printed first: 1000 and 5000 read "has 1000 bytes free" and "needs 5000".
         return "the card has " + N(f.limit) + " bytes free, and " + f.file + " needs " + N(f.number) +
                "; remove faces from the card or use another one";
     },
     [](const Failure& f) -> std::string {
         return "カードの空きは " + N(f.limit) + " バイトで、" + f.file + " には " + N(f.number) +
                " バイト必要です。カードから時計を削除するか、別のカードを使ってください";
     }},
    {FailureKind::CardFaceExists,
     [](const Failure& f) -> std::string {
         return f.file + " is on the card already; give --force to replace it, or give the face another name";
     },
     [](const Failure& f) -> std::string {
         return f.file + " はすでにカードにあります。置き換えるには --force を付けるか、別の名前にしてください";
     }},
    {FailureKind::NoCardFound,
     [](const Failure&) -> std::string {
         return "no memory card is mounted; insert the card, or name its folder with --card";
     },
     [](const Failure&) -> std::string {
         return "メモリーカードがマウントされていません。カードを差し込むか、--card でそのフォルダーを指定してください";
     }},
    {FailureKind::SeveralCards,
     [](const Failure& f) -> std::string {
         // The wording is plural throughout, so this kind is meant for a number of 2 or more; a
         // lack of cards has its own kind, NoCardFound. The detail is the finished list of cards
         // to choose from.
         return N(f.number) + " memory cards are mounted (" + f.detail + "); name one with --card";
     },
     [](const Failure& f) -> std::string {
         return "メモリーカードが " + N(f.number) + " 枚マウントされています (" + f.detail +
                ")。--card でどれか 1 枚を指定してください";
     }},
    {FailureKind::PictureDecodeTooLarge,
     [](const Failure& f) -> std::string {
         // The field second counts the tiles, and 0 stands for a picture without any, which gets
         // the shorter opening. Four tiles read "the picture is made of 4 tiles whose decoding
         // makes", followed in both cases by the pixels in number and the limit.
         return (f.second > 0 ? "the picture is made of " + N(f.second) + " tiles whose decoding makes "
                              : std::string("decoding the picture makes ")) +
                N(f.number) + " pixels, more than the " + N(f.limit) +
                " a picture may make (it is decoded whole, also when fitted)";
     },
     [](const Failure& f) -> std::string {
         return (f.second > 0 ? "画像は " + N(f.second) + " 枚のタイルからなり、復号すると "
                              : std::string("画像を復号すると ")) +
                N(f.number) + " ピクセルになり、上限の " + N(f.limit) +
                " ピクセルを超えます（画面に合わせるときも全体を復号します）";
     }},
    {FailureKind::PictureDataTooLarge,
     [](const Failure& f) -> std::string {
         // Unlike the row before it, this one has no wording for a picture without tiles, so
         // second must hold their count. What number and limit count here are bytes read, not
         // pixels made.
         return "the picture is made of " + N(f.second) + " tiles whose decoding reads " + N(f.number) +
                " bytes of coded data, more than the " + N(f.limit) + " bytes a picture may read";
     },
     [](const Failure& f) -> std::string {
         return "画像は " + N(f.second) + " 枚のタイルからなり、復号に " + N(f.number) + " バイトの符号を読み、上限の " +
                N(f.limit) + " バイトを超えます";
     }},
    {FailureKind::ReaderNotLoaded,
     [](const Failure& f) -> std::string {
         // The file is the reader's module, not the user's picture, and detail says why it could
         // not be opened. The noun comes from the table of formats, with the plural added here.
         return EnglishFormatNoun(f.value) + "s do not load: their reader " + f.file + " cannot be opened (" + f.detail +
                "); install Quorvane again";
     },
     [](const Failure& f) -> std::string {
         // Uses the format's short name directly, since the phrases in the table of formats are
         // English.
         return f.value + " 画像は読み込めません。読み込むためのモジュール " + f.file + " を開けません (" + f.detail +
                ")。Quorvane をインストールし直してください";
     }},
};

// The pointer leads into the table, which lives as long as the program, so callers may keep it. A
// null result means that the kind has no row.
const FailureWords* WordsOf(FailureKind kind) {
    // A plain search from the top is enough, as it runs only when a message is about to be shown.
    for (const FailureWords& w : kFailureWords)
        if (w.kind == kind) return &w;
    return nullptr;
}

std::string English(const Failure& f) {
    // A kind without a row is still reported, through Summary, so a forgotten row costs the
    // wording but not the message.
    const FailureWords* w = WordsOf(f.kind);
    return w != nullptr ? w->english(f) : Summary(f);
}

std::string Japanese(const Failure& f) {
    // The fallback is the same Summary as in English, whatever the language asked for.
    const FailureWords* w = WordsOf(f.kind);
    return w != nullptr ? w->japanese(f) : Summary(f);
}

// The failure with every text that may come from a file made printable (PrintableText), the
// failures behind it too, so that no message carries a control character from its input.
Failure Printable(const Failure& f) {
    // Starts from a full copy, so that the kind, the numbers and the error code stay as they are
    // and only the three texts are replaced. A text field added to Failure that can carry input
    // would have to be treated here as well.
    Failure p = f;
    p.file = PrintableText(f.file);
    p.value = PrintableText(f.value);
    p.detail = PrintableText(f.detail);
    // The cause is rebuilt as a new object and not changed in place, because other failures may
    // share it. The call repeats this for the cause's own cause, down to the end of the chain.
    if (f.cause) p.cause = std::make_shared<const Failure>(Printable(*f.cause));
    return p;
}

// The language an entry of LANGUAGE or a locale name names: "ja_JP.UTF-8" -> "ja".
std::string LanguageOf(const std::string& entry) {
    // Cuts at the first of the four separators; an entry without one, such as "ja", is kept whole
    // because substr accepts npos as its length. "C.UTF-8" leaves "C", which names neither
    // language.
    std::string language = entry.substr(0, entry.find_first_of("_-.@"));
    // Only the ASCII letters are lowered, and by hand, so the result does not depend on the
    // current locale: "EN-gb" gives "en".
    for (char& c : language)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return language;
}

// The language the list names first, when it names Japanese or English.
std::optional<Language> SpokenIn(const std::vector<std::string>& wanted) {
    // The order of the list decides, and entries in other languages are passed over: "fr", "ja",
    // "en" gives Japanese. The whole code must match, so "eng" is not taken for English.
    for (const std::string& entry : wanted) {
        const std::string language = LanguageOf(entry);
        if (language == "ja") return Language::Japanese;
        if (language == "en") return Language::English;
    }
    // An empty result keeps "neither was named" apart from "English was named", which
    // LanguageFromEnvironment needs in order to go on to the locale variables.
    return std::nullopt;
}

}  // namespace

std::string SystemReason(int error, Language language) {
    // The table comes first, so that the common errors have their own words in both languages.
    for (const SystemWords& w : kSystemWords)
        if (w.error == error) return language == Language::Japanese ? w.japanese : w.english;
    // Errors outside the table read as the C library words them, whichever language was asked for.
    // The text is copied into the returned string at once, which matters because a later strerror
    // may overwrite its buffer.
    return std::strerror(error);
}

std::string AsSentence(std::string phrase, Language language) {
    // Japanese has no capitals, so only its own full stop is added.
    if (language == Language::Japanese) return phrase + "。";
    // Changes only an ASCII small letter, so a phrase that begins with a digit, a quote or a
    // capital keeps its start: "permission denied" becomes "Permission denied." The test for an
    // empty phrase comes first because there would be no letter to look at.
    if (!phrase.empty() && phrase[0] >= 'a' && phrase[0] <= 'z') phrase[0] = static_cast<char>(phrase[0] - 'a' + 'A');
    return phrase + ".";
}

std::string Describe(const Failure& given, Language language) {
    // Made printable before any wording, so that the rows of the table can insert the texts
    // without checking them.
    const Failure failure = Printable(given);
    // The Japanese texts are returned as the table gives them; AsSentence is not used, so no full
    // stop is added.
    if (language == Language::Japanese) return Japanese(failure);
    // A Text failure carries a finished text and not a phrase, so it gets neither a capital nor a
    // full stop.
    if (failure.kind == FailureKind::Text) return failure.detail;
    return AsSentence(English(failure), language);
}

// For a caller that puts the failure into a sentence of its own, as the warnings do behind "PART:
// ". It differs from Describe in English only, where the capital and the full stop are left out.
std::string DescribeAsPhrase(const Failure& given, Language language) {
    const Failure failure = Printable(given);
    return language == Language::Japanese ? Japanese(failure) : English(failure);
}

std::string DescribeException(const std::exception& error, Language language) {
    // The casts work on pointers, so a type that does not match gives null and the next one is
    // tried, where a cast to a reference would throw.
    if (const auto* e = dynamic_cast<const Exception*>(&error)) return Describe(e->Data(), language);
    // An exhausted memory is worded as a failure of its own kind, so it is translated like the
    // others; types derived from bad_alloc are caught by this test too.
    if (dynamic_cast<const std::bad_alloc*>(&error)) return Describe(Failure(FailureKind::OutOfMemory), language);
    // Any other exception is shown in its own words, the same for both languages.
    return error.what();
}

Language LanguageOfList(const std::vector<std::string>& wanted) {
    // An empty list and one that names only other languages both end in English.
    return SpokenIn(wanted).value_or(Language::English);
}

// The variables are read through a function passed in, so the order of precedence can be used with
// any source of values. A null pointer from it means that the variable is not set.
Language LanguageFromEnvironment(const std::function<const char*(const char*)>& lookup) {
    // LANGUAGE is a list whose entries in neither language are passed over; without one in
    // either, the first locale variable set decides alone.
    std::vector<std::string> entries;
    const char* list = lookup("LANGUAGE");
    // Takes one entry off the front each time: "fr:ja:en" gives "fr", then "ja", then "en". An
    // unset variable starts as an empty string, which ends the loop before its first round.
    for (std::string rest = list ? list : ""; !rest.empty();) {
        const size_t colon = rest.find(':');
        // For the last entry colon is npos, and substr then takes all that is left.
        entries.push_back(rest.substr(0, colon));
        // Without another colon the rest must become empty to end the loop. Adding 1 to npos would
        // wrap to 0 and keep the same text for ever.
        rest = colon == std::string::npos ? std::string() : rest.substr(colon + 1);
    }
    // A match here ends the search, so LANGUAGE wins over LC_ALL and the others.
    if (const std::optional<Language> language = SpokenIn(entries)) return *language;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = lookup(name);
        // An empty value counts as not set and the next variable is tried. A value in another
        // language does decide, however: LC_ALL=fr_FR with LANG=ja_JP gives English, because LANG
        // is no longer asked.
        if (value && *value) return LanguageOfList({value});
    }
    return Language::English;
}

// The environment as on POSIX; where the system keeps the user's language apart from it
// (Windows), that language stands for an unset LANG, so that LANGUAGE, LC_ALL, LC_MESSAGES and
// LANG still come first.
Language CommandLineLanguage() {
    return LanguageFromEnvironment([](const char* name) -> const char* {
        // A variable that exists is returned even when it is empty, so an empty LANG is not
        // replaced by the system's language.
        if (const char* value = std::getenv(name)) return value;
        // Static for two reasons: the pointer returned below must outlive this call, and the
        // system is asked only once, at the first variable found unset.
        static const std::string system = sys::SystemLanguage();
        // Only LANG, the last variable asked, is filled in; for the other names null lets the
        // search go on. With nothing set, a system language of "ja-JP" arrives as LANG and gives
        // Japanese. An empty system language counts as unset and leads to English.
        return std::strcmp(name, "LANG") == 0 && !system.empty() ? system.c_str() : nullptr;
    });
}

WeekdayNames WeekdayNamesIn(Language language) {
    // Every language but Japanese gets the English names in capitals.
    return language == Language::Japanese ? WeekdayNames::Japanese : WeekdayNames::EnglishUpper;
}

}  // namespace qv
