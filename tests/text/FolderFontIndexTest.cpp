// The font lookup over a list of folders (the system's font folders on Windows), on a folder
// of its own: DejaVu Sans and DejaVu Sans Bold copied from the system, beside files that are
// no fonts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/System.h"
#include "tests/support/ExpectError.h"
#include "tests/support/FontLookupRelease.h"
#include "tests/support/TestFiles.h"
#include "text/FontLookup.h"

namespace qv {
namespace {

class FolderFonts : public testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"DejaVu Sans", "DejaVu Sans:style=Bold"}) {
            try {
                const FontLocation system = FindFont(name);
                std::filesystem::copy_file(sys::PathOf(system.file),
                                           dir_.Path() / sys::PathOf(system.file).filename());
            } catch (const std::exception& e) {
                GTEST_SKIP() << "no " << name << " on this system to copy: " << e.what();
            }
        }
        test::WriteFile(dir_ / "notes.txt", {'h', 'i'});
        test::WriteFile(dir_ / "broken.ttf", {0, 1, 0, 0, 'x', 'y'});
    }
    fonts::FolderFontIndex Index() const { return fonts::FolderFontIndex({sys::Utf8Of(dir_.Path())}); }
    // A file of the folder as the index names it: with the system's separator.
    std::string File(const char* name) const { return sys::Utf8Of(dir_.Path() / name); }

    test::ScratchDir dir_;
};

TEST_F(FolderFonts, ListsTheFamilyAndItsStylesFromTheFaces) {
    const fonts::FolderFontIndex index = Index();
    EXPECT_EQ(index.Families(), std::vector<std::string>{"DejaVu Sans"});
    EXPECT_EQ(index.Styles("dejavu sans"), (std::vector<std::string>{"Book", "Bold"}));  // regular first
    EXPECT_TRUE(index.Styles("Other").empty());
}

TEST_F(FolderFonts, FindsByFamilyAndStyleAsFontconfigComparesNames) {
    const fonts::FolderFontIndex index = Index();
    const struct {
        const char* name;
        const char* file;
        const char* style;
    } cases[] = {
        {"DejaVu Sans", "DejaVuSans.ttf", "Book"},
        {"dejavusans:style=bold", "DejaVuSans-Bold.ttf", "Bold"},
        {"DejaVu Sans:weight=200:style=Bold", "DejaVuSans-Bold.ttf", "Bold"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FontLocation found = index.Find(c.name);
        EXPECT_EQ(found.file, File(c.file));
        EXPECT_EQ(found.faceIndex, 0);
        EXPECT_EQ(found.family, "DejaVu Sans");
        EXPECT_EQ(found.style, c.style);
    }
}

TEST_F(FolderFonts, NamesWhatTheFoldersOfferWhenTheFontIsMissing) {
    const fonts::FolderFontIndex index = Index();
    const struct {
        const char* name;
        FailureKind kind;
        const char* offered;
        std::string file;
    } cases[] = {
        {"DejaVu Sans:style=Italic", FailureKind::FontNotFound, "DejaVu Sans:style=Book", File("DejaVuSans.ttf")},
        {"Nowhere Sans", FailureKind::FontNotFound, "DejaVu Sans:style=Book", File("DejaVuSans.ttf")},
        {":style=Bold", FailureKind::FontNameNotUnderstood, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Failure expected(c.kind);
        expected.value = c.name;
        expected.detail = c.offered;
        expected.file = c.file;
        test::ExpectFailure<EFOpenError>([&] { index.Find(c.name); }, expected);
    }
    Failure none(FailureKind::FontNotFound);  // no font at all: nothing offered
    none.value = "DejaVu Sans";
    test::ExpectFailure<EFOpenError>([] { fonts::FolderFontIndex({}).Find("DejaVu Sans"); }, none);
}

// A face answers to each of its family names, those of its name table in every language too
// (IPA Gothic's own Japanese one); a list takes the first family that is there; "sans-serif"
// any face without serifs; a family not there is answered with the one nearest by name.
TEST_F(FolderFonts, FindsByAnyFamilyNameAListOrTheGenericSansAndOffersTheNearest) {
    try {
        const FontLocation ipa = FindFont("IPAGothic");
        std::filesystem::copy_file(sys::PathOf(ipa.file), dir_.Path() / "ipag.ttf");
    } catch (const std::exception& e) {
        GTEST_SKIP() << "no IPAGothic on this system to copy: " << e.what();
    }
    const fonts::FolderFontIndex index = Index();
    const struct {
        const char* name;
        const char* file;
        const char* family;
    } found[] = {
        {"IPAゴシック", "ipag.ttf", "IPAGothic"},
        {"Segoe UI,IPAGothic,DejaVu Sans", "ipag.ttf", "IPAGothic"},
        {"Segoe UI, DejaVu Sans:style=Bold", "DejaVuSans-Bold.ttf", "DejaVu Sans"},
        {"sans-serif:style=Bold", "DejaVuSans-Bold.ttf", "DejaVu Sans"},
    };
    for (const auto& c : found) {
        SCOPED_TRACE(c.name);
        const FontLocation location = index.Find(c.name);
        EXPECT_EQ(location.file, File(c.file));
        EXPECT_EQ(location.family, c.family);
    }
    EXPECT_EQ(index.Styles("IPAゴシック"), std::vector<std::string>{"Regular"});
    Failure nearest(FailureKind::FontNotFound);
    nearest.value = "IPA Gothik";
    nearest.detail = "IPAGothic:style=Regular";
    nearest.file = File("ipag.ttf");
    test::ExpectFailure<EFOpenError>([&] { index.Find("IPA Gothik"); }, nearest);
}

// The fallback for a character: the family asked for first, its style first among them.
TEST_F(FolderFonts, FallbackTriesTheFamilyAndStyleAskedForFirst) {
    const fonts::FolderFontIndex index = Index();
    const struct {
        const char* family;
        const char* style;
        std::vector<std::string> files;
    } cases[] = {
        {"DejaVu Sans", "Bold", {"DejaVuSans-Bold.ttf", "DejaVuSans.ttf"}},
        {"DejaVu Sans", "", {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}},
        {"IPAGothic", "Regular", {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.family) + ":" + c.style);
        std::vector<std::string> files;
        for (const FontLocation& l : index.FallbackCandidates(c.family, c.style))
            files.push_back(sys::Utf8Of(sys::PathOf(l.file).filename()));
        EXPECT_EQ(files, c.files);
    }
}

}  // namespace
}  // namespace qv
