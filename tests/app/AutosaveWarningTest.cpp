// Autosave failures as the window tells them, in its language (this file runs in the Japanese
// and the English window tests): once when the writes start failing, with the reason and the
// file it tried, not again while they go on failing, and once when a write works again.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/Autosave.h"
#include "app/Language.h"
#include "tests/app/AppTestSupport.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

#ifndef _WIN32
// A state folder that can be made read-only and writable again: a tmpfs of its own where one
// can be mounted (as root, whom permission bits do not stop), else a folder whose write bits
// are taken away.
class StateFolder {
public:
    explicit StateFolder(const fs::path& path) : path_(path) {
        fs::create_directories(path);
        mounted_ = ::geteuid() == 0 && Run("mount -t tmpfs -o size=1m tmpfs '" + path.string() + "'");
    }
    ~StateFolder() {
        if (mounted_) (void)Run("umount '" + path_.string() + "'");
    }
    bool CanBeReadOnly() const { return mounted_ || ::geteuid() != 0; }
    void ReadOnly(bool readOnly, const fs::path& place) {
        if (mounted_) {
            ASSERT_TRUE(Run("mount -o remount," + std::string(readOnly ? "ro" : "rw") + " '" + path_.string() + "'"));
        } else {
            ASSERT_EQ(::chmod(place.c_str(), readOnly ? 0500 : 0700), 0);
        }
    }

private:
    static bool Run(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()) == 0; }
    fs::path path_;
    bool mounted_ = false;
};

#endif

using WindowAutosaveWarningTest = WindowTest;

TEST_F(WindowAutosaveWarningTest, FailingWritesAreToldOnceAndSoIsTheirEnd) {
#ifdef _WIN32
    GTEST_SKIP() << "the state folder is made read-only by a POSIX mount or permission bits";
#else
    const bool japanese = CurrentWindowLanguage() == Language::Japanese;
    StateFolder state(dir.Path() / "state");
    if (!state.CanBeReadOnly()) GTEST_SKIP() << "no folder can be made read-only for this user";
    const std::string root = dir / "state/quorvane/autosave";
    EditorAutosave autosave(*form, dialogs, root);
    ASSERT_TRUE(autosave.Active());
    ShowPage(1);
    const fs::path place = fs::path(autosave.FileName()).parent_path();
    QSignalSpy written(&autosave, &EditorAutosave::Written);
    int changes = 0;
    const auto change = [&] {
        ++changes;
        emit form->PartsPage->ColourTyped(RGB(static_cast<uint8_t>(changes), 0, 0));
        autosave.WriteNow();
        ASSERT_TRUE(written.wait(5000));
        QTest::qWait(50);  // the box is shown after the event that told the failure
    };

    state.ReadOnly(true, place);
    change();
    ASSERT_TRUE(autosave.LastFailure());
    ASSERT_EQ(dialogs.errors.size(), 1u);
    const QString failing = dialogs.errors[0].text;
    EXPECT_TRUE(failing.contains(japanese ? "作業内容を自動保存できません" : "Your work cannot be saved automatically"))
        << failing.toStdString();
    EXPECT_TRUE(failing.contains(QString::fromStdString(FullPathName(autosave.FileName())))) << failing.toStdString();
    EXPECT_TRUE(failing.contains(japanese ? "読み込み専用" : "read-only")) << failing.toStdString();
    SaveWindowWithWarning(*form, failing, japanese ? "autosave-failing-ja" : "autosave-failing-en");

    change();  // failing still: nothing more is said
    EXPECT_EQ(dialogs.errors.size(), 1u);

    state.ReadOnly(false, place);
    change();
    EXPECT_FALSE(autosave.LastFailure());
    ASSERT_EQ(dialogs.errors.size(), 2u);
    const QString working = dialogs.errors[1].text;
    EXPECT_EQ(working, japanese ? QString("自動保存できるようになりました (%1)。").arg(QString::fromStdString(FullPathName(root)))
                                : QString("Your work is saved automatically again (%1).").arg(QString::fromStdString(FullPathName(root))));
    EXPECT_TRUE(fs::exists(autosave.FileName()));
    SaveWindowWithWarning(*form, working, japanese ? "autosave-works-again-ja" : "autosave-works-again-en");
#endif
}

// A place that cannot be made at the start (a file stands where the state folder should be) is
// told at once, and tried again at the next change: once it can be made the work is saved.
TEST_F(WindowAutosaveWarningTest, APlaceThatCannotBeMadeIsToldAtTheStartAndTriedAgain) {
    const bool japanese = CurrentWindowLanguage() == Language::Japanese;
    WriteText("state", "a file, not a folder");
    const std::string root = dir / "state/quorvane/autosave";
    EditorAutosave autosave(*form, dialogs, root);
    EXPECT_FALSE(autosave.Active());
    QTest::qWait(50);
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_TRUE(dialogs.errors[0].text.contains(japanese ? "作業内容を自動保存できません" : "Your work cannot be saved automatically"));
    EXPECT_TRUE(dialogs.errors[0].text.contains(QString::fromStdString(FullPathName(dir / "state")))) << dialogs.errors[0].text.toStdString();

    fs::remove(dir.Path() / "state");
    emit form->PartsPage->ColourTyped(RGB(9, 9, 9));
    EXPECT_TRUE(autosave.Active());
    autosave.WriteNow();
    QTest::qWait(50);
    ASSERT_EQ(dialogs.errors.size(), 2u);
    EXPECT_TRUE(dialogs.errors[1].text.contains(QString::fromStdString(FullPathName(root))));
    EXPECT_TRUE(fs::exists(autosave.FileName()));
}

}  // namespace
}  // namespace qv::test
