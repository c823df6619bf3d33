// The console's code page switched for a run and put back once, on a stand-in console that
// records every page set on it.
#include <gtest/gtest.h>

#include <vector>

#include "platform/CodePageSwitch.h"

namespace qv {
namespace {

// The stand-in console: its page (0: no console), whether it takes a new one, the pages set.
unsigned consolePage = 0;
bool consoleTakes = true;
std::vector<unsigned> pagesSet;

unsigned ReadPage() { return consolePage; }
bool WritePage(unsigned page) {
    if (!consoleTakes) return false;
    pagesSet.push_back(page);
    consolePage = page;
    return true;
}

constexpr unsigned kUtf8 = 65001;

TEST(CodePageSwitch, TheConsoleGetsBackThePageItHadOnceAndOnlyWhenItWasChanged) {
    struct Case {
        const char* what;
        unsigned page;  // the console's page before the run; 0: no console
        bool takes;
        bool switched;
        std::vector<unsigned> set;  // the pages set over the run, the put-back last
        unsigned after;             // the console's page after the run
    };
    const Case cases[] = {
        {"a Japanese console", 932, true, true, {kUtf8, 932}, 932},
        {"an English console", 437, true, true, {kUtf8, 437}, 437},
        {"a console in UTF-8 already", kUtf8, true, false, {}, kUtf8},
        {"no console (output to a file or a pipe)", 0, true, false, {}, 0},
        {"a console that refuses the page", 932, false, false, {}, 932},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        consolePage = c.page;
        consoleTakes = c.takes;
        pagesSet.clear();
        sys::CodePageSwitch output(ReadPage, WritePage);
        EXPECT_EQ(output.SwitchTo(kUtf8), c.switched);
        EXPECT_EQ(consolePage, c.switched ? kUtf8 : c.page);
        // Every way out of the program restores: the end of main, exit, abort, Ctrl+C; more than
        // one may run (Ctrl+C while main returns), the page is put back once.
        output.Restore();
        output.Restore();
        EXPECT_EQ(pagesSet, c.set);
        EXPECT_EQ(consolePage, c.after);
    }
}

TEST(CodePageSwitch, ASecondSwitchKeepsThePageFirstFound) {
    consolePage = 932;
    consoleTakes = true;
    pagesSet.clear();
    sys::CodePageSwitch output(ReadPage, WritePage);
    EXPECT_TRUE(output.SwitchTo(kUtf8));
    EXPECT_TRUE(output.SwitchTo(kUtf8));
    output.Restore();
    EXPECT_EQ(consolePage, 932u);
    EXPECT_EQ(pagesSet, (std::vector<unsigned>{kUtf8, kUtf8, 932}));
}

}  // namespace
}  // namespace qv
