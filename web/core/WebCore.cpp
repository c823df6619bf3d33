// The page's side of the core: the words of a failed call, in the page's language. Everything
// else the page calls is project/FaceApi.h.
#include <exception>
#include <string>

#include "project/FaceApi.h"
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

}  // extern "C"
