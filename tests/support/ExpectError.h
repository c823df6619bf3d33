// Checks that code raises one of this system's exceptions with the expected message.
#pragma once

#include <exception>
#include <string>

#include <gtest/gtest.h>

#include "platform/Exceptions.h"

namespace qv::test {

// Runs f and checks that it raises exactly the class E (or a subclass) with the text.
template <class E, class F>
void ExpectError(F&& f, const std::string& text) {
    try {
        f();
        ADD_FAILURE() << "no exception, expected: " << text;
    } catch (const E& e) {
        EXPECT_EQ(e.Message(), text);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "other exception: " << e.what() << ", expected: " << text;
    }
}

// Runs f and checks that it raises exactly the class E (or a subclass) with the failure.
template <class E, class F>
void ExpectFailure(F&& f, const Failure& expected) {
    try {
        f();
        ADD_FAILURE() << "no exception, expected: " << Summary(expected);
    } catch (const E& e) {
        EXPECT_EQ(e.Data(), expected) << e.Message() << ", expected: " << Summary(expected);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "other exception: " << e.what() << ", expected: " << Summary(expected);
    }
}

// A reader's refusal as a test expects it: the kind, the format and our own text; a decoding
// library's text is not given (it changes with the library's version).
inline Failure Fault(FailureKind kind, std::string format = {}, std::string ownText = {}) {
    Failure f(kind);
    f.value = std::move(format);
    f.detail = std::move(ownText);
    return f;
}
// A picture of width x height pixels that its file is too short for.
inline Failure TooShortFault(int64_t width, int64_t height) {
    Failure f(FailureKind::PictureFileTooShort);
    f.number = width;
    f.second = height;
    return f;
}
// Whether got is the expected failure; a library's text in got counts only when expected has one.
inline bool SameFault(const Failure& got, const Failure& expected) {
    Failure g = got;
    if (expected.detail.empty()) g.detail.clear();
    return g == expected;
}

}  // namespace qv::test
