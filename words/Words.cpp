#include "words/Words.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "import/PictureFormats.h"
#include "platform/System.h"

namespace qv {

namespace {

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

std::string CodePoint(int64_t cp) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "U+%04llX", static_cast<unsigned long long>(cp));
    return buf;
}

std::string N(int64_t n) { return std::to_string(n); }

struct SystemWords {
    int error;
    const char* japanese;
    const char* english;
};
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
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t comma; (comma = names.find(',', start)) != std::string::npos; start = comma + 1)
        parts.push_back(names.substr(start, comma - start));
    parts.push_back(names.substr(start));
    std::string joined;
    for (size_t i = 0; i < parts.size(); ++i)
        joined += (i == 0 ? "" : i + 1 == parts.size() ? last : separator) + parts[i];
    return joined;
}

// What English calls a file of the named format: the table's phrase ("TGA picture", "icon").
std::string EnglishFormatNoun(const std::string& name) {
    for (const import::PictureFormat& format : import::PictureFormats())
        if (name == format.name) return format.what;
    return name + " picture";
}

// The reason a file failed: the system's or the failure behind it.
std::string English(const Failure& f);
std::string Japanese(const Failure& f);

std::string EnglishReason(const Failure& f) {
    if (f.cause) return English(*f.cause);
    return SystemReason(f.error, Language::English);
}

std::string JapaneseReason(const Failure& f) {
    if (f.cause) return Japanese(*f.cause);
    return SystemReason(f.error, Language::Japanese);
}

// English as a phrase: no capital at its start, no full stop at its end, so that it can stand
// behind "...: " as a reason.
std::string English(const Failure& f) {
    switch (f.kind) {
        case FailureKind::Text: return f.detail;
        case FailureKind::CannotOpen: return "cannot open the file " + f.file + ": " + EnglishReason(f);
        case FailureKind::CannotCreate: return "cannot create the file " + f.file + ": " + EnglishReason(f);
        case FailureKind::CannotReadFile: return "cannot read the file " + f.file + ": " + EnglishReason(f);
        case FailureKind::CannotWriteFile: return "cannot write the file " + f.file + ": " + EnglishReason(f);
        case FailureKind::ReadError: return "the data ends before it should (read error)";
        case FailureKind::WriteError: return "not every byte could be written (write error)";
        case FailureKind::OutOfMemory: return "there is not enough memory";
        case FailureKind::CannotAssign: return "a " + f.value + " cannot be assigned to a " + f.detail;
        case FailureKind::ClockFileDamaged:
            return "the clock file is damaged (offset " + N(f.offset) + ": " + f.detail + ")";
        case FailureKind::NoFontGiven: return "no font is given: name a font family or a font file";
        case FailureKind::FontNameNotUnderstood:
            return "the font name " + Quoted(f.value) + " is not a family with a style (\"Family:style=Bold\")";
        case FailureKind::FontNotFound:
            if (f.detail.empty()) return "font " + Quoted(f.value) + " not found: no font is installed";
            return "font " + Quoted(f.value) + " is not among the installed fonts; the nearest is " + Quoted(f.detail) +
                   (f.file.empty() ? "" : " (" + f.file + ")");
        case FailureKind::NotAFont:
            return "cannot open the file " + f.file + ": it is not a font that FreeType reads";
        case FailureKind::FontCannotDrawSize:
            return "the font " + Quoted(f.value) + " cannot be drawn at " + N(f.number) + " px";
        case FailureKind::GlyphMissing:
            return "the font " + Quoted(f.value) + " has no glyph for " + CodePoint(f.number) + " in " + Quoted(f.detail);
        case FailureKind::GlyphNotDrawn:
            return "the font " + Quoted(f.value) + " cannot draw " + CodePoint(f.number);
        case FailureKind::GlyphPixelFormat:
            return "the font " + Quoted(f.value) + " draws " + CodePoint(f.number) + " in a pixel format not supported";
        case FailureKind::WeekdayNameCount:
            return "7 or 8 weekday names are needed, Sunday first; " + N(f.number) + " given";
        case FailureKind::TextNotUtf8: return "the text " + Quoted(f.value) + " is not valid UTF-8";
        case FailureKind::FontSizeOutOfRange:
            return "the font size " + N(f.number) + " px is out of range 1.." + N(f.limit);
        case FailureKind::OutlineOutOfRange:
            return "the outline width " + N(f.number) + " px is out of range 0.." + N(f.limit);
        case FailureKind::FillIsKey: return "the fill colour equals the key colour: the glyphs would vanish";
        case FailureKind::OutlineIsKey: return "the outline colour equals the key colour: the outline would vanish";
        case FailureKind::MatteIsKey:
            return "the matte colour equals the key colour: edges must not blend toward the key";
        case FailureKind::StripNoInk: return "the strip has no ink: every glyph is blank";
        case FailureKind::StripTooLarge:
            return "the strip would be " + N(f.number) + " x " + N(f.second) + " pixels, larger than " +
                   N(f.limit) + " on a side";
        case FailureKind::UnsupportedPicture:
            return (f.value.empty() ? std::string("not a picture") : EnglishFormatNoun(f.value)) + ": only " +
                   JoinNames(f.detail, ", ", " and ") + " pictures load";
        case FailureKind::NotRegularFile:
            return f.file + " is not a file that can be read (a folder, a device or a pipe): name a file";
        case FailureKind::InputTooLarge:
            return "the file " + f.file + " holds " + N(f.number) + " bytes, more than the " + N(f.limit) +
                   " bytes an input may have";
        case FailureKind::PictureTooLarge:
            return "the picture is " + N(f.number) + " x " + N(f.second) + " pixels, more than the " +
                   N(f.limit) + " pixels it may have";
        case FailureKind::ReadOnlyFile: return "the file " + f.file + " is read-only";
        case FailureKind::BadJson: return "the JSON text is not valid at byte " + N(f.offset) + ": " + f.detail;
        case FailureKind::ProjectNotZip: return "it is not a project file: the data is not a ZIP container";
        case FailureKind::ProjectZipDamaged:
            return "the project's ZIP container is cut short or damaged (" + f.detail + ")";
        case FailureKind::ProjectWrongType:
            return "the ZIP container is not a Quorvane project: it does not start with the entry "
                   "\"mimetype\", stored, holding application/x-quorvane-project";
        case FailureKind::ProjectNewerFormat:
            return "the project is of format " + N(f.number) + ", newer than format " + N(f.limit) +
                   ", the newest this version reads";
        case FailureKind::ProjectBadEntryName:
            return "the project holds an entry named " + Quoted(f.value) +
                   ": an absolute name, \"..\", a backslash or a drive letter is not allowed";
        case FailureKind::ProjectLinkEntry:
            return "the entry " + Quoted(f.value) + " of the project is a symbolic link: a project holds only files";
        case FailureKind::ProjectDuplicateEntry:
            return "the project holds two entries named " + Quoted(f.value);
        case FailureKind::ProjectEncryptedEntry:
            return "the entry " + Quoted(f.value) + " of the project is encrypted";
        case FailureKind::ProjectEntryTooLarge:
            return "the entry " + Quoted(f.value) + " of the project unpacks to " + N(f.number) +
                   " bytes, more than the " + N(f.limit) + " bytes it may have";
        case FailureKind::ProjectMissingEntry:
            return "the entry " + Quoted(f.value) + " that the project names is missing";
        case FailureKind::ProjectEntryDamaged:
            return "the entry " + Quoted(f.value) + " of the project cannot be read: " +
                   (f.cause ? English(*f.cause) : f.detail);
        case FailureKind::ProjectSchema:
            return "the project's face.json does not describe a face: " + f.value + " " + f.detail;
        case FailureKind::ShadowOutOfRange:
            return "the shadow offset " + N(f.number) + " px is out of range -" + N(f.limit) + ".." + N(f.limit);
        case FailureKind::ShadowIsKey: return "the shadow colour equals the key colour: the shadow would vanish";
        case FailureKind::GapOutOfRange:
            return "the gap before the weekday " + N(f.number) + " px is out of range 0.." + N(f.limit);
        case FailureKind::TurnNotRightAngle:
            return "the turn of " + N(f.number) + " degrees is not one of 0, 90, 180 and 270";
        case FailureKind::CropEmpty: return "the crop " + f.value + " has no pixels: give a width and a height above 0";
        case FailureKind::CropOutsidePicture:
            return "the crop " + f.value + " reaches beyond the picture, which is " + N(f.number) + " x " +
                   N(f.second) + " pixels" + (f.limit != 0 ? " as turned by " + N(f.limit) + " degrees" : "");
        case FailureKind::FramingNeedsFit:
            return "a picture is turned or cropped only when it is fitted to the screen (cover or contain)";
    }
    return Summary(f);
}

std::string Japanese(const Failure& f) {
    switch (f.kind) {
        case FailureKind::Text: return f.detail;
        case FailureKind::CannotOpen: return "ファイル " + f.file + " を開けません。" + JapaneseReason(f);
        case FailureKind::CannotCreate: return "ファイル " + f.file + " を作成できません。" + JapaneseReason(f);
        case FailureKind::CannotReadFile: return "ファイル " + f.file + " を読み込めません。" + JapaneseReason(f);
        case FailureKind::CannotWriteFile: return "ファイル " + f.file + " を書き出せません。" + JapaneseReason(f);
        case FailureKind::ReadError: return "ストリームからの読み込みエラー";
        case FailureKind::WriteError: return "ストリームへの書き込みエラー";
        case FailureKind::OutOfMemory: return "メモリが不足しています";
        case FailureKind::CannotAssign: return f.value + " を " + f.detail + " に代入できません";
        case FailureKind::ClockFileDamaged:
            return "時計ファイルが壊れています（オフセット " + N(f.offset) + ": " + f.detail + "）";
        case FailureKind::NoFontGiven: return "フォントが指定されていません。フォント名かフォントファイルを指定してください";
        case FailureKind::FontNameNotUnderstood: return "フォント名 " + Quoted(f.value) + " を解釈できません";
        case FailureKind::FontNotFound:
            if (f.detail.empty()) return "フォント " + Quoted(f.value) + " が見つかりません。インストールされているフォントがありません";
            return "フォント " + Quoted(f.value) + " はインストールされているフォントにありません（最も近いのは " + Quoted(f.detail) +
                   (f.file.empty() ? "" : " (" + f.file + ")") + "）";
        case FailureKind::NotAFont: return "ファイル " + f.file + " を開けません。フォントとして読めません";
        case FailureKind::FontCannotDrawSize:
            return "フォント " + Quoted(f.value) + " は " + N(f.number) + " ピクセルでは描けません";
        case FailureKind::GlyphMissing:
            return "フォント " + Quoted(f.value) + " には " + CodePoint(f.number) + " の字形がありません（" +
                   Quoted(f.detail) + "）";
        case FailureKind::GlyphNotDrawn:
            return "フォント " + Quoted(f.value) + " は " + CodePoint(f.number) + " を描けません";
        case FailureKind::GlyphPixelFormat:
            return "フォント " + Quoted(f.value) + " は " + CodePoint(f.number) + " を扱えない画素形式で描きます";
        case FailureKind::WeekdayNameCount:
            return "曜日の名前は日曜日から順に7つか8つ必要です（" + N(f.number) + " 個あります）";
        case FailureKind::TextNotUtf8: return "文字列 " + Quoted(f.value) + " は正しい UTF-8 ではありません";
        case FailureKind::FontSizeOutOfRange:
            return "大きさ " + N(f.number) + " ピクセルは 1～" + N(f.limit) + " の範囲にありません";
        case FailureKind::OutlineOutOfRange:
            return "縁取りの幅 " + N(f.number) + " ピクセルは 0～" + N(f.limit) + " の範囲にありません";
        case FailureKind::FillIsKey: return "文字の色が透過色と同じです。文字が消えてしまいます";
        case FailureKind::OutlineIsKey: return "縁取りの色が透過色と同じです。縁取りが消えてしまいます";
        case FailureKind::MatteIsKey: return "縁をなじませる色が透過色と同じです。縁が透過色になじんでしまいます";
        case FailureKind::StripNoInk: return "描ける文字がありません。どの文字も空白です";
        case FailureKind::StripTooLarge:
            return "パーツが " + N(f.number) + " × " + N(f.second) + " ピクセルになり、一辺の上限 " + N(f.limit) +
                   " ピクセルを超えます";
        case FailureKind::UnsupportedPicture:
            return (f.value.empty() ? std::string("画像ではありません") : f.value + " 画像は読み込めません") +
                   "。読み込めるのは " + JoinNames(f.detail, "、", "、") + " の画像です";
        case FailureKind::NotRegularFile:
            return f.file + " は読み込めるファイルではありません (フォルダー、デバイスまたはパイプです)。ファイルを指定してください";
        case FailureKind::InputTooLarge:
            return "ファイル " + f.file + " は " + N(f.number) + " バイトあり、入力の上限 " + N(f.limit) +
                   " バイトを超えます";
        case FailureKind::PictureTooLarge:
            return "画像が " + N(f.number) + " × " + N(f.second) + " ピクセルあり、上限の " + N(f.limit) +
                   " ピクセルを超えます";
        case FailureKind::ReadOnlyFile: return "ファイル " + f.file + " は読み込み専用です";
        case FailureKind::BadJson: return "JSON として正しくありません（" + N(f.offset) + " バイト目: " + f.detail + "）";
        case FailureKind::ProjectNotZip: return "プロジェクトファイルではありません（ZIP 形式ではありません）";
        case FailureKind::ProjectZipDamaged:
            return "プロジェクトの ZIP が途中で切れているか壊れています（" + f.detail + "）";
        case FailureKind::ProjectWrongType:
            return "Quorvane のプロジェクトではありません（先頭に application/x-quorvane-project を無圧縮で収めた "
                   "\"mimetype\" がありません）";
        case FailureKind::ProjectNewerFormat:
            return "プロジェクトの形式 " + N(f.number) + " は新しすぎます（この版が読めるのは形式 " + N(f.limit) +
                   " までです）";
        case FailureKind::ProjectBadEntryName:
            return "プロジェクトに使えない名前の項目 " + Quoted(f.value) +
                   " があります（絶対パス、\"..\"、バックスラッシュ、ドライブ名は使えません）";
        case FailureKind::ProjectLinkEntry:
            return "プロジェクトの項目 " + Quoted(f.value) + " はシンボリックリンクです（プロジェクトに入れられるのはファイルだけです）";
        case FailureKind::ProjectDuplicateEntry:
            return "プロジェクトに同じ名前の項目 " + Quoted(f.value) + " が二つあります";
        case FailureKind::ProjectEncryptedEntry:
            return "プロジェクトの項目 " + Quoted(f.value) + " は暗号化されています";
        case FailureKind::ProjectEntryTooLarge:
            return "プロジェクトの項目 " + Quoted(f.value) + " は展開すると " + N(f.number) + " バイトになり、上限の " +
                   N(f.limit) + " バイトを超えます";
        case FailureKind::ProjectMissingEntry:
            return "プロジェクトが指す項目 " + Quoted(f.value) + " がありません";
        case FailureKind::ProjectEntryDamaged:
            return "プロジェクトの項目 " + Quoted(f.value) + " を読み込めません。" +
                   (f.cause ? Japanese(*f.cause) : f.detail);
        case FailureKind::ProjectSchema:
            return "face.json の " + f.value + " が正しくありません（" + f.detail + "）";
        case FailureKind::ShadowOutOfRange:
            return "影のずれ " + N(f.number) + " ピクセルは -" + N(f.limit) + "～" + N(f.limit) + " の範囲にありません";
        case FailureKind::ShadowIsKey: return "影の色が透過色と同じです。影が消えてしまいます";
        case FailureKind::GapOutOfRange:
            return "曜日の前の間隔 " + N(f.number) + " ピクセルは 0～" + N(f.limit) + " の範囲にありません";
        case FailureKind::TurnNotRightAngle:
            return "回転 " + N(f.number) + " 度は 0、90、180、270 のどれでもありません";
        case FailureKind::CropEmpty: return "切り抜き " + f.value + " にピクセルがありません。幅と高さは 1 以上にしてください";
        case FailureKind::CropOutsidePicture:
            return "切り抜き " + f.value + " が画像からはみ出しています。画像は" +
                   (f.limit != 0 ? " " + N(f.limit) + " 度回転して" : std::string()) + " " + N(f.number) + " × " +
                   N(f.second) + " ピクセルです";
        case FailureKind::FramingNeedsFit:
            return "画像の回転と切り抜きは、画面に合わせる（cover または contain）ときだけできます";
    }
    return Summary(f);
}

// The language an entry of LANGUAGE or a locale name names: "ja_JP.UTF-8" -> "ja".
std::string LanguageOf(const std::string& entry) {
    std::string language = entry.substr(0, entry.find_first_of("_-.@"));
    for (char& c : language)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return language;
}

}  // namespace

std::string SystemReason(int error, Language language) {
    for (const SystemWords& w : kSystemWords)
        if (w.error == error) return language == Language::Japanese ? w.japanese : w.english;
    return std::strerror(error);
}

std::string Describe(const Failure& failure, Language language) {
    if (language == Language::Japanese) return Japanese(failure);
    if (failure.kind == FailureKind::Text) return failure.detail;
    std::string sentence = English(failure);
    if (!sentence.empty() && sentence[0] >= 'a' && sentence[0] <= 'z')
        sentence[0] = static_cast<char>(sentence[0] - 'a' + 'A');
    return sentence + ".";
}

std::string DescribeException(const std::exception& error, Language language) {
    if (const auto* e = dynamic_cast<const Exception*>(&error)) return Describe(e->Data(), language);
    if (dynamic_cast<const std::bad_alloc*>(&error)) return Describe(Failure(FailureKind::OutOfMemory), language);
    return error.what();
}

Language LanguageFromEnvironment(const std::function<const char*(const char*)>& lookup) {
    const char* list = lookup("LANGUAGE");
    std::string rest = list ? list : "";
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::string language = LanguageOf(rest.substr(0, colon));
        if (language == "ja") return Language::Japanese;
        if (language == "en") return Language::English;
        rest = colon == std::string::npos ? std::string() : rest.substr(colon + 1);
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = lookup(name);
        if (value && *value) return LanguageOf(value) == "ja" ? Language::Japanese : Language::English;
    }
    return Language::English;
}

// The environment as on POSIX; where the system keeps the user's language apart from it
// (Windows), that language stands for an unset LANG, so that LANGUAGE, LC_ALL, LC_MESSAGES and
// LANG still come first.
Language CommandLineLanguage() {
    return LanguageFromEnvironment([](const char* name) -> const char* {
        if (const char* value = std::getenv(name)) return value;
        static const std::string system = sys::SystemLanguage();
        return std::strcmp(name, "LANG") == 0 && !system.empty() ? system.c_str() : nullptr;
    });
}

}  // namespace qv
