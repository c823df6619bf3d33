// The autosave of unsaved work and its offer at the next start: the pause before a write, the
// removal once the work is saved, discarded or closed, the offer of a gone editor's work (and
// not of a running one's), each answer, and a damaged autosave.
#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif
#include <unistd.h>
#include <utime.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "app/Autosave.h"
#include "project/Autosave.h"
#include "platform/AtomicFile.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestBmp.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

bool Exists(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

class AutosaveTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(ActivateWindow(*form));
        root = dir / "state/quorvane/autosave";
        autosave = std::make_unique<EditorAutosave>(*form, dialogs, root);
        ASSERT_TRUE(autosave->Active());
        ShowPage(2);
    }
    void TearDown() override {
        autosave.reset();
        WindowTest::TearDown();
    }
    // A change: the next transparent colour (grey 1, 2, ...), typed into the colour field as a
    // person types it (one undo step each). Returns the colour.
    TColor Change() {
        ++changes;
        const TColor colour = RGB(static_cast<uint8_t>(changes), static_cast<uint8_t>(changes), static_cast<uint8_t>(changes));
        emit form->PartsPage->ColourTyped(colour);
        return colour;
    }
    // The work a start after a crash would find.
    project::Project Saved() const { return project::OpenAutosave(fs::path(autosave->FileName()).parent_path().string()); }
    // The work a gone editor left: written by an editor's writer that then ends without
    // removing it, as a crash leaves it. Its time 1 = 2 px of the time's x.
    std::string LeaveWork(const project::Project& work) {
        project::AutosaveWriter gone(root);
        gone.Write(work);
        gone.Wait();
        return gone.FileName();
    }
    static project::Project Work(int32_t timeX) {
        project::Project work;
        work.design.Time.x = timeX;
        work.design.TransparentColor = RGB(1, 2, 3);
        work.design.TransparentChosen = true;
        work.preview.mode = project::PreviewChoice::Mode::At;
        work.preview.hour = 7;
        return work;
    }
    // The folders under the autosave folder that hold anything of a left editor.
    std::vector<std::string> Folders() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(root)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string root;
    std::unique_ptr<EditorAutosave> autosave;
    int changes = 0;
};

// The write's moment is told by timers, which a busy machine makes late but never reorders: it
// comes no sooner than the pause after the last change, and before a marker due half a second
// after the pause, so not at the longest wait.
TEST_F(AutosaveTest, QuickChangesGiveOneWriteOfTheLastDesignAfterThePause) {
    QSignalSpy written(autosave.get(), &EditorAutosave::Written);
    TColor last = clWhite;
    for (int i = 0; i < 5; ++i) {
        last = Change();
        QCoreApplication::processEvents();
    }
    QElapsedTimer sinceLast;
    sinceLast.start();
    bool markerDue = false, writtenFirst = false;
    QObject scope;  // the marker and the watch go with the test's variables
    QTimer::singleShot(EditorAutosave::kQuietMs + 500, Qt::PreciseTimer, &scope, [&] { markerDue = true; });
    QObject::connect(autosave.get(), &EditorAutosave::Written, &scope, [&] { writtenFirst = written.count() == 1 && !markerDue; });
    ASSERT_EQ(form->Document().StepCount(), 5u);
    EXPECT_FALSE(Exists(autosave->FileName()));
    ASSERT_TRUE(written.wait(60000));
    // Less a coarse timer's 5 % early.
    EXPECT_GE(sinceLast.elapsed(), EditorAutosave::kQuietMs - EditorAutosave::kQuietMs / 20);
    EXPECT_TRUE(writtenFirst) << "written at the longest wait, not after the pause";
    QTest::qWait(EditorAutosave::kQuietMs + 500);
    EXPECT_EQ(written.count(), 1);
    EXPECT_EQ(autosave->LastFailure(), std::nullopt);
    EXPECT_EQ(Saved(), form->Document().AsProject());
    EXPECT_EQ(Saved().design.TransparentColor, last);
}

// As above, the timers' order tells: the first write comes before a marker due a little after
// the longest wait from the first change, while the changes still come.
TEST_F(AutosaveTest, AStreamOfChangesIsWrittenWithinTheLongestWait) {
    QSignalSpy written(autosave.get(), &EditorAutosave::Written);
    bool markerDue = false, writtenFirst = false;
    QObject scope;  // the marker and the watch go with the test's variables
    Change();
    QTimer::singleShot(EditorAutosave::kLongestWaitMs + 900, Qt::PreciseTimer, &scope, [&] { markerDue = true; });
    QObject::connect(autosave.get(), &EditorAutosave::Written, &scope, [&] { writtenFirst = writtenFirst || (written.count() == 1 && !markerDue); });
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    while (sinceFirst.elapsed() < EditorAutosave::kLongestWaitMs + 2000) {
        QTest::qWait(400);
        Change();  // every 0.4 s: never a pause of the quiet interval
    }
    // A write handed to the worker before the loop ended may still be under way on a busy machine.
    ASSERT_TRUE(written.count() > 0 || written.wait(60000)) << "nothing written while the changes kept coming";
    EXPECT_TRUE(writtenFirst) << "the first write came later than the longest wait";
    autosave->WriteNow();
    EXPECT_EQ(Saved(), form->Document().AsProject());
}

// A save, a discard, a clean close and an undo back to what is on disk each leave no autosave.
TEST_F(AutosaveTest, SaveDiscardCloseAndUndoToCleanRemoveTheAutosave) {
    const std::vector<std::pair<const char*, std::function<void()>>> ends = {
        {"saved", [&] { autosave->Saved(); }},
        {"discarded", [&] { autosave->Discarded(); }},
        {"closed", [&] { autosave->Closed(); }},
        {"undone", [&] { QTest::keyClick(form.get(), Qt::Key_Z, Qt::ControlModifier); }},
    };
    for (const auto& [name, end] : ends) {
        Change();
        autosave->WriteNow();
        ASSERT_TRUE(Exists(autosave->FileName())) << name;
        end();
        autosave->WriteNow();
        EXPECT_FALSE(Exists(autosave->FileName())) << name;
        form->Document().SaveAs(dir / "clean.quorvane");
    }
    // A removal drops a write that was asked for just before it.
    Change();
    QTest::qWait(EditorAutosave::kQuietMs + 100);  // the write has been handed to the worker
    autosave->Saved();
    autosave->WriteNow();
    EXPECT_FALSE(Exists(autosave->FileName()));
    // The folder of a cleanly closed editor goes with it.
    autosave.reset();
    EXPECT_TRUE(Folders().empty());
}

// Only the work of an editor that is gone is offered, not that of one that runs (its lock is
// held); the question names when the work was left.
TEST_F(AutosaveTest, OffersTheWorkOfAGoneEditorNotOfARunningOne) {
    project::AutosaveWriter running(root);
    running.Write(Work(40));
    running.Wait();
    const std::string left = LeaveWork(Work(20));
    const QDateTime at(QDate(2026, 3, 4), QTime(5, 6));
    utimbuf times{at.toSecsSinceEpoch(), at.toSecsSinceEpoch()};
    ASSERT_EQ(::utime(left.c_str(), &times), 0);

    autosave->OfferLeftWork();
    ASSERT_EQ(dialogs.restoreQuestions.size(), 1u);
    EXPECT_EQ(dialogs.restoreQuestions[0], U("「無題」の保存されていない作業 (2026年3月4日 5:06) を復元しますか?"));
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_EQ(form->Design(), ClockDesign());  // "later": nothing restored
}

// Restore makes the work the window's untitled, modified document (and this editor's
// autosave); discard removes it; later keeps it for the next start.
TEST_F(AutosaveTest, EachAnswerToTheOffer) {
    const project::Project work = Work(20);
    const std::string left = LeaveWork(work);

    dialogs.restoreAnswers = {RestoreChoice::Later};
    autosave->OfferLeftWork();
    EXPECT_EQ(dialogs.restoreQuestions.size(), 1u);
    EXPECT_EQ(form->Design(), ClockDesign());
    EXPECT_FALSE(form->IsModified());
    EXPECT_EQ(project::OpenProject(left), work);

    dialogs.restoreAnswers = {RestoreChoice::Restore};
    autosave->OfferLeftWork();  // asked again, as at the next start
    ASSERT_EQ(dialogs.restoreQuestions.size(), 2u);
    EXPECT_EQ(form->Document().AsProject(), work);
    EXPECT_EQ(form->PlacementPage->TimeXBox->text(), QStringLiteral("X : 20"));
    EXPECT_TRUE(form->IsModified());
    EXPECT_TRUE(form->Document().ClockFileName().empty());
    EXPECT_FALSE(Exists(left));
    EXPECT_EQ(Saved(), work);  // this editor's autosave holds it at once
    EXPECT_EQ(Folders(), std::vector<std::string>{fs::path(autosave->FileName()).parent_path().filename().string()});
    const TColor changed = Change();
    autosave->WriteNow();
    EXPECT_EQ(Saved().design.TransparentColor, changed);
    EXPECT_EQ(Saved().design.Time.x, 20);

    const std::string other = LeaveWork(Work(30));
    dialogs.restoreAnswers = {RestoreChoice::Discard};
    autosave->OfferLeftWork();
    EXPECT_EQ(dialogs.restoreQuestions.size(), 3u);
    EXPECT_FALSE(Exists(fs::path(other).parent_path()));
    EXPECT_EQ(form->Design().TransparentColor, changed);
    autosave->OfferLeftWork();
    EXPECT_EQ(dialogs.restoreQuestions.size(), 3u);
}

// Restored work comes back as it was left: the project's name in the title and the question,
// the page it was on, the modified mark; a save writes to the project's file without asking.
// The window's autosave notes these beside the project; the last change comes back from the
// small file written beside it.
TEST_F(AutosaveTest, RestoredWorkKeepsItsNamePageAndModifiedMark) {
    const std::string face = dir / "face.quorvane";
    dialogs.saveAnswers.push_back(face);
    ASSERT_TRUE(form->SaveDocumentAs());
    ShowPage(3);
    Change();
    autosave->WriteNow();
    Change();  // written as the small file beside the project of the first change
    autosave->WriteNow();
    const std::string small = (fs::path(autosave->FileName()).parent_path() / project::kAutosaveSmallFileName).string();
    ASSERT_TRUE(Exists(small));
    autosave.reset();  // as a kill leaves it
    std::vector<project::LeftAutosave> left = project::ClaimLeftAutosaves(root);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].note, (project::AutosaveNote{face, "", 3}));
    left.clear();

    // Another editor restores it.
    form = std::make_unique<MainWindow>(dialogs);
    form->PlacementPage->ArrowTimer->stop();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    autosave = std::make_unique<EditorAutosave>(*form, dialogs, root);
    dialogs.restoreAnswers = {RestoreChoice::Restore};
    autosave->OfferLeftWork();
    ASSERT_EQ(dialogs.restoreQuestions.size(), 1u);
    EXPECT_TRUE(dialogs.restoreQuestions[0].startsWith(U("「face.quorvane」の保存されていない作業 (")))
        << dialogs.restoreQuestions[0].toStdString();
    EXPECT_EQ(form->windowTitle(), U("face.quorvane[*] — Quorvane"));
    EXPECT_TRUE(form->isWindowModified());
    EXPECT_EQ(form->Pages->currentIndex(), 3);
    EXPECT_EQ(form->Design().TransparentColor, RGB(2, 2, 2));

    const size_t asked = dialogs.saveRequests.size();
    ASSERT_TRUE(form->SaveDocument());
    EXPECT_EQ(dialogs.saveRequests.size(), asked);
    EXPECT_EQ(project::OpenProject(face).design.TransparentColor, RGB(2, 2, 2));
    EXPECT_FALSE(form->isWindowModified());
    EXPECT_TRUE(dialogs.errors.empty());
}

// A left autosave that cannot be read does not stop the start: the error box says so and where
// the file is kept; it is not offered again.
TEST_F(AutosaveTest, ADamagedAutosaveIsReportedAndSetAside) {
    const std::string left = LeaveWork(Work(20));
    const Bytes damaged = {'P', 'K', 3, 4, 0, 0, 9, 9};
    test::WriteFile(left, damaged);

    autosave->OfferLeftWork();
    EXPECT_TRUE(dialogs.restoreQuestions.empty());
    ASSERT_EQ(dialogs.errors.size(), 1u);
    const std::string kept = (fs::path(left).parent_path() / project::kDamagedAutosaveFileName).string();
    EXPECT_TRUE(dialogs.errors[0].text.startsWith(
        U("自動保存された作業を読み込めません。ファイルは %1 に残してあります。\n").arg(QString::fromStdString(FullPathName(kept)))))
        << dialogs.errors[0].text.toStdString();
    EXPECT_EQ(test::ReadFile(kept), damaged);
    EXPECT_FALSE(Exists(left));
    EXPECT_EQ(form->Design(), ClockDesign());

    autosave->OfferLeftWork();
    EXPECT_TRUE(dialogs.restoreQuestions.empty());
    EXPECT_EQ(dialogs.errors.size(), 1u);
    EXPECT_EQ(test::ReadFile(kept), damaged);
}

// The real question box opens over the window with the three answers as buttons.
TEST_F(AutosaveTest, TheRealQuestionBoxOverTheWindow) {
    QtDialogProvider provider;
    const struct {
        const char* button;
        RestoreChoice expected;
    } cases[] = {{"復元", RestoreChoice::Restore}, {"破棄", RestoreChoice::Discard},
                 {"後で", RestoreChoice::Later}, {nullptr, RestoreChoice::Later}};
    for (const auto& c : cases) {
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            // Over the window's middle.
            EXPECT_LE((box->geometry().center() - form->geometry().center()).manhattanLength(), 8)
                << box->geometry().center().x() << "," << box->geometry().center().y();
            QStringList captions;
            for (QAbstractButton* b : box->buttons()) captions << b->text();
            captions.sort();
            QStringList expected{U("復元"), U("破棄"), U("後で")};
            expected.sort();
            EXPECT_EQ(captions, expected);
            if (c.button == nullptr) {
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            for (QAbstractButton* b : box->buttons())
                if (b->text() == U(c.button)) b->click();
        });
        EXPECT_EQ(provider.AskRestoreWork(form.get(), QStringLiteral("Quorvane"), QStringLiteral("?")), c.expected)
            << (c.button ? c.button : "Escape");
    }
}

// ---- After a kill -9 ----
// (POSIX: the child is forked and killed with SIGKILL.)
#ifndef _WIN32

// Where the editing child reports: the milliseconds from its last change to its autosave on
// disk, and the project it had then.
constexpr char kReportVariable[] = "QV_AUTOSAVE_REPORT";
// When set, the restore after the kill leaves pictures of the question and of the restored
// window there (for people to look at; under Xvfb they show the real screen).
constexpr char kShotsVariable[] = "QV_AUTOSAVE_SHOTS";

// The editor of the kill test, run as a child process of this test program: the window with its
// autosave as the editor starts them, changed as a person changes it; it reports once the
// autosave is on disk and then edits on until it is killed.
TEST(DISABLED_AutosaveChild, EditsUntilKilled) {
    const char* report = std::getenv(kReportVariable);
    ASSERT_NE(report, nullptr);
    FakeDialogs dialogs;
    MainWindow form(dialogs);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EditorAutosave autosave(form, dialogs, project::AutosaveFolder());
    ASSERT_TRUE(autosave.Active());

    const std::string photo = std::string(report) + ".bmp";
    test::WriteFile(photo, MakeBmp(240, 320, 24, [](int32_t x, int32_t y) {
                        return static_cast<uint32_t>(RGB(static_cast<uint8_t>(x), static_cast<uint8_t>(y * 4 / 5), 160));
                    }));
    dialogs.openAnswers.push_back(photo);
    form.Pages->setCurrentIndex(1);
    QTest::mouseClick(form.PartsPage->LoadButtons()[Background], Qt::LeftButton);
    form.Pages->setCurrentIndex(2);
    for (const int code : {4, 2, 8})  // time right, time down, date right
        for (int i = 0; i < 3; ++i) emit form.PlacementPage->StepRequested(code, form.PlacementPage->NewGesture());
    QElapsedTimer sinceLast;
    sinceLast.start();
    ASSERT_EQ(form.Design().Time.x, 3);
    while (::access(autosave.FileName().c_str(), F_OK) != 0 && sinceLast.elapsed() < 20000) QTest::qWait(2);
    const qint64 delay = sinceLast.elapsed();
    const std::vector<uint8_t> had = project::WriteProject(form.Document().AsProject());
    WriteFileAtomically(std::string(report) + ".project", had);
    const std::string line = std::to_string(delay) + "\n";
    WriteFileAtomically(report, std::vector<uint8_t>(line.begin(), line.end()));
    for (;;) QTest::qWait(100);
}

TEST(AutosaveAfterKill, TheWorkBeforeAKillIsOfferedAndRestored) {
    ScratchDir scratch;
    const std::string state = scratch / "state";
    const std::string report = scratch / "report";
    // The child's environment and arguments, made before the fork (the child only execs).
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "XDG_STATE_HOME=", 15) != 0) environment.emplace_back(*e);
    environment.push_back("XDG_STATE_HOME=" + state);
    environment.push_back(std::string(kReportVariable) + "=" + report);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string name = "AppTests", all = "--gtest_also_run_disabled_tests",
                filter = "--gtest_filter=DISABLED_AutosaveChild.EditsUntilKilled";
    char* argv[] = {name.data(), all.data(), filter.data(), nullptr};
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(quiet, 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(quiet, 1);
        ::execve(self.c_str(), argv, envp.data());
        ::_exit(127);
    }
    ::close(quiet);
    QElapsedTimer waited;
    waited.start();
    int status = 0;
    bool ended = false;
    while (::access(report.c_str(), F_OK) != 0 && waited.elapsed() < 60000) {
        if (::waitpid(child, &status, WNOHANG) == child) {
            ended = true;
            break;
        }
        QTest::qWait(20);
    }
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    ASSERT_FALSE(ended) << "the editing child ended by itself, status " << status;
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    const Bytes delayText = test::ReadFile(report);
    const int delay = std::stoi(std::string(delayText.begin(), delayText.end()));
    std::cout << "from the last change to the autosave on disk: " << delay << " ms\n";
    // A figure only: when the write comes is told by the order of timers above, which a busy
    // machine keeps; its wall-clock delay is what the machine allows.
    RecordProperty("autosave_delay_ms", delay);
    // The child's design before the kill, as project bytes (the same project always gives the
    // same bytes; pictures compare by identity, so bytes are how two processes compare): the
    // autosave it left holds exactly that.
    const Bytes before = test::ReadFile(report + ".project");
    // Left: the autosave and its note, side by side.
    std::vector<std::string> left;
    for (const auto& e : fs::recursive_directory_iterator(state))
        if (e.is_regular_file()) left.push_back(e.path().string());
    std::sort(left.begin(), left.end());
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(fs::path(left[0]).filename(), project::kAutosaveFileName);
    EXPECT_EQ(fs::path(left[1]).filename(), project::kAutosaveNoteFileName);
    EXPECT_EQ(test::ReadFile(left[0]), before);

    // The next start, as the editor starts: the real question over the window, answered with
    // its restore button.
    QtDialogProvider dialogs;
    MainWindow form(dialogs);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EditorAutosave autosave(form, dialogs, state + "/quorvane/autosave");
    const char* shots = std::getenv(kShotsVariable);
    QString question;
    QTimer::singleShot(300, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        question = box->text();
        if (shots != nullptr) {
            QTest::qWait(300);
            QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromUtf8(shots) + "/question.png");
        }
        for (QAbstractButton* b : box->buttons())
            if (b->text() == QCoreApplication::translate("Captions", "復元")) b->click();
    });
    form.Dispatch([&] { autosave.OfferLeftWork(); });
    EXPECT_TRUE(question.endsWith(QCoreApplication::translate("Captions", "「%1」の保存されていない作業 (%2) を復元しますか?")
                                      .section(QStringLiteral("%2"), 1)))
        << question.toStdString();
    EXPECT_EQ(project::WriteProject(form.Document().AsProject()), before);
    EXPECT_TRUE(form.IsModified());
    EXPECT_EQ(form.PlacementPage->TimeXBox->text(), QStringLiteral("X : 3"));
    if (shots != nullptr) {
        form.Pages->setCurrentIndex(2);
        QTest::qWait(300);
        QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromUtf8(shots) + "/restored.png");
    }
    autosave.Closed();
}
#endif  // _WIN32

}  // namespace
}  // namespace qv::test
