// Fontconfig keeps its configuration, and the text layer its opened fonts, for the whole
// process. A test program that draws text includes this header: at the end of the run both are
// let go, so that the leak checker of the sanitizer build sees nothing left. The registration
// is one inline variable, so a program registers it once however many files include it.
#pragma once

#include <gtest/gtest.h>

#include "text/TextStrip.h"

namespace qv::test {

class FontLookupRelease : public ::testing::Environment {
public:
    void TearDown() override { ReleaseFontLookup(); }
};
inline const ::testing::Environment* const kFontLookupRelease =
    ::testing::AddGlobalTestEnvironment(new FontLookupRelease);

}  // namespace qv::test
