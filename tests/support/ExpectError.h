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

}  // namespace qv::test
