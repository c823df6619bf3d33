// The page's side of the core: the words of a failed call and of the checks before an export,
// in the page's language. Everything else the page calls is project/FaceApi.h.
#include <exception>
#include <string>

#include "platform/Json.h"
#include "project/FaceApi.h"
#include "words/WarningWords.h"
#include "words/Words.h"

namespace {
std::string failureText;
}

extern "C" {

// The failure of the face's last call that failed, worded (japanese: 1 in Japanese, 0 in
// English); empty when the last call succeeded. Valid until the next call.
const char* qv_face_failure_text(const qv_face* face, int japanese) {
    failureText.clear();
    const std::exception_ptr failure = qv::project::FaceFailure(face);
    if (!failure) return failureText.c_str();
    const qv::Language language = japanese != 0 ? qv::Language::Japanese : qv::Language::English;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        failureText = qv::DescribeException(error, language);
    } catch (...) {
        failureText = japanese != 0 ? "不明なエラーです" : "An unknown error.";
    }
    return failureText.c_str();
}

// The checks before an export, each as a sentence in the page's language (a JSON list of
// strings), with the page's names for what they concern: terms is a JSON object of "parts" (the
// six parts' captions, in slot order), "time" and "date" (the lines' captions) and
// "styleDialog" (where outline and shadow are set). Valid until the next call.
const char* qv_face_warnings_text(const qv_face* face, int japanese, const char* terms) {
    const qv::Language language = japanese != 0 ? qv::Language::Japanese : qv::Language::English;
    qv::json::Value list = qv::json::Value::MakeArray();
    try {
        const qv::json::Value given = qv::json::Parse(terms);
        const auto text = [&](const qv::json::Value* v) {
            return v != nullptr && v->GetType() == qv::json::Value::Type::String ? v->AsString() : std::string();
        };
        const qv::json::Value* parts = given.Find("parts");
        for (const qv::DesignWarning& w : qv::project::FaceWarnings(face)) {
            qv::WarningTerms t;
            if (parts != nullptr && parts->GetType() == qv::json::Value::Type::Array &&
                static_cast<size_t>(w.slot) < parts->Items().size())
                t.part = text(&parts->Items()[static_cast<size_t>(w.slot)]);
            t.line = text(given.Find(w.group == qv::Group::Date ? "date" : "time"));
            t.styleDialog = text(given.Find("styleDialog"));
            list.Append((japanese != 0 ? "・" : "• ") + qv::AsSentence(qv::DescribeWarning(w, t, language), language));
        }
    } catch (const std::exception&) {
        // terms that are no JSON object: no sentences
    }
    failureText = qv::json::Write(list);
    return failureText.c_str();
}

}  // extern "C"
