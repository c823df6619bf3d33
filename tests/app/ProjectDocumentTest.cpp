// The window's document: save and save as (buttons and shortcuts), open of projects and clock
// files told apart by their bytes, the title with its modified mark, the question before
// changes that were neither saved nor exported are lost, and the files last used.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <filesystem>

#include "app/RecentFiles.h"
#include "app/Startup.h"
#include "app/StripDialog.h"
#include "clock/ClockFile.h"
#include "project/ProjectFile.h"
#include "tests/app/AppTestSupport.h"

namespace qv::test {
namespace {

constexpr TColor kBlue = RGB(0, 0, 200);
constexpr TColor kRed = RGB(200, 0, 0);

class DocumentTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        EditorSettings()->clear();
        ASSERT_TRUE(ActivateWindow(*form));
    }
    void Key(int key, Qt::KeyboardModifiers modifiers) {
        // The shortcuts act in the active window (a dialog shown before may have taken it).
        ASSERT_TRUE(ActivateWindow(*form));
        QTest::keyClick(form.get(), static_cast<Qt::Key>(key), modifiers);
    }
    // Ctrl+S (or Ctrl+Shift+S), the save dialog answered with the file in the folder when it asks.
    void SaveWithKeys(const std::string& name, bool as = false) {
        dialogs.saveAnswers.push_back(dir / name);
        Key(Qt::Key_S, as ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
    }
    // One step of the time to the right, as a click on its arrow button.
    void MoveTimeRight() {
        QTest::mousePress(form->PlacementPage->TimeRightButton, Qt::LeftButton);
        QTest::mouseRelease(form->PlacementPage->TimeRightButton, Qt::LeftButton);
    }
    void LoadBackground(int32_t width) {
        dialogs.openAnswers.push_back(WriteBmp24("bg" + std::to_string(width) + ".bmp", width, 30,
                                                 [](int32_t x, int32_t) { return x < 5 ? kRed : kBlue; }));
        QTest::mouseClick(form->PartsPage->LoadBackgroundButton, Qt::LeftButton);
    }
    void Drop(const std::string& file) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &drop);
        QCoreApplication::processEvents();
    }
    // A clock file of a 60 x 50 background with the time at 7, 9.
    std::string WriteClock(const std::string& name) {
        ClockDesign design;
        design.LoadPart(Background, WriteBmp24("night-bg.bmp", 60, 50, [](int32_t, int32_t) { return kBlue; }));
        design.Time = {7, 9};
        const std::string file = dir / name;
        WriteClockFile(design, file);
        return file;
    }
    // The drop-down of the open button as a person sees it: each line's text and whether it
    // can be chosen.
    std::vector<std::pair<QString, bool>> RecentLines(MainWindow& window) {
        QMenu* menu = window.TypePage->RecentMenu;
        menu->popup(window.TypePage->OpenButton->mapToGlobal(QPoint(0, 25)));
        std::vector<std::pair<QString, bool>> lines;
        for (QAction* action : menu->actions()) lines.emplace_back(action->text(), action->isEnabled());
        return lines;
    }
    static QString Line(int number, const std::string& file) {
        return QStringLiteral("&%1  %2").arg(number).arg(QString::fromStdString(file));
    }
    QString Title() const { return form->windowTitle(); }
};

void ExpectSameRecipe(const std::shared_ptr<const TextRecipe>& a, const std::shared_ptr<const TextRecipe>& b) {
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->font, b->font);
    EXPECT_EQ(a->kind, b->kind);
    EXPECT_EQ(a->style.sizePx, b->style.sizePx);
    EXPECT_EQ(a->style.fill, b->style.fill);
    EXPECT_EQ(a->style.outlineWidth, b->style.outlineWidth);
    EXPECT_EQ(a->style.outline, b->style.outline);
    EXPECT_EQ(a->style.key, b->style.key);
    EXPECT_EQ(a->style.matte, b->style.matte);
    EXPECT_EQ(a->style.names, b->style.names);
    EXPECT_EQ(a->style.eleventh, b->style.eleventh);
}

// A face made from a picture and a font strip, moved and keyed, saved with Ctrl+S and opened
// again with Ctrl+O, is the same face: offsets, key, the parts' sources (the picture's bytes as
// given, the strip's font and style) and the preview's choice of time.
TEST_F(DocumentTest, SaveThenOpenGivesTheSameDesign) {
    ShowPage(1);
    LoadBackground(40);
    QListWidget* list = form->PartsPage->PartList;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::KeyboardModifiers(),
                      list->visualItemRect(list->item(TimeDigits)).center());
    QTimer::singleShot(0, form.get(), [] {
        auto* dialog = qobject_cast<FontStripDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->FontBox->setCurrentIndex(dialog->FontBox->findText(QStringLiteral("DejaVu Sans")));
        dialog->SizeBox->setValue(20);
        dialog->FillEdit->setText(QStringLiteral("102030"));
        QTest::mouseClick(dialog->Buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QTest::mouseClick(form->PartsPage->FromFontButton, Qt::LeftButton);
    // The part keeps how it was made.
    const PartSource& made = form->Design().Part(TimeDigits).source;
    ASSERT_EQ(made.kind, PartSource::Kind::Text);
    ASSERT_TRUE(made.text);
    EXPECT_EQ(made.text->font, "DejaVu Sans");
    EXPECT_EQ(made.text->kind, StripKind::TimeDigits);
    EXPECT_EQ(made.text->style.sizePx, 20);
    EXPECT_EQ(made.text->style.fill, RGB(0x10, 0x20, 0x30));
    form->Dispatch([this] { form->ColourTyped(kRed); });
    ShowPage(2);
    MoveTimeRight();
    MoveTimeRight();
    QTest::mousePress(form->PlacementPage->DateDownButton, Qt::LeftButton);  // date down
    QTest::mouseRelease(form->PlacementPage->DateDownButton, Qt::LeftButton);
    form->PlacementPage->PreviewTimeBox->setCurrentIndex(PlacementSettingsPage::ShowTypedTime);
    form->PlacementPage->PreviewTimeEdit->setDateTime(QDateTime(QDate(2031, 2, 3), QTime(4, 5)));
    const ClockDesign saved = form->Design();
    const project::PreviewChoice preview = form->PlacementPage->Preview();
    const QImage shown = Snapshot(*form->PlacementPage->PreviewView);

    SaveWithKeys("face.quorvane");
    ASSERT_TRUE(dialogs.errors.empty()) << dialogs.errors[0].text.toStdString();
    ASSERT_EQ(dialogs.saveRequests.size(), 1u);
    EXPECT_EQ(dialogs.saveRequests[0].proposedFile, QString());
    EXPECT_EQ(Title(), U("face.quorvane[*] — Quorvane"));
    EXPECT_FALSE(form->isWindowModified());

    // A fresh start, the preview back on the sample, then the project opened with Ctrl+O.
    form->Dispatch([this] { form->StartWithFreshDesign(); });
    form->PlacementPage->PreviewTimeBox->setCurrentIndex(PlacementSettingsPage::ShowSample);
    ShowPage(0);
    dialogs.openAnswers.push_back(dir / "face.quorvane");
    Key(Qt::Key_O, Qt::ControlModifier);
    ASSERT_TRUE(dialogs.errors.empty()) << dialogs.errors[0].text.toStdString();
    ASSERT_EQ(dialogs.openRequests.size(), 2u);  // the background's and the project's
    EXPECT_EQ(dialogs.openRequests[1],
              (QStringList{U("プロジェクトと時計ファイル (*.quorvane *.scl)"), U("Quorvane プロジェクト(*.quorvane)"),
                           U("時計ファイル(*.scl)")}));

    const ClockDesign& opened = form->Design();
    EXPECT_EQ(opened.Time, (Point{2, 0}));
    EXPECT_EQ(opened.Date, (Point{0, 1}));
    EXPECT_EQ(opened.TransparentColor, kRed);
    EXPECT_TRUE(opened.TransparentChosen);
    for (const PartSlotInfo& slot : kPartSlots) {
        SCOPED_TRACE(slot.name);
        const PartSource& before = saved.Part(slot.slot).source;
        const PartSource& after = opened.Part(slot.slot).source;
        EXPECT_EQ(after.kind, before.kind);
        EXPECT_EQ(after.name, before.name);
        EXPECT_EQ(after.fit, before.fit);
        EXPECT_EQ(static_cast<bool>(after.bytes), static_cast<bool>(before.bytes));
        if (before.bytes && after.bytes) {
            EXPECT_EQ(*after.bytes, *before.bytes);
        }
        if (before.text) {
            ExpectSameRecipe(after.text, before.text);
        }
        EXPECT_EQ(opened.Picture(slot.slot).GetWidth(), saved.Picture(slot.slot).GetWidth());
        EXPECT_EQ(opened.Picture(slot.slot).GetHeight(), saved.Picture(slot.slot).GetHeight());
    }
    EXPECT_EQ(saved.Part(Background).source.kind, PartSource::Kind::Picture);
    EXPECT_EQ(*opened.Part(Background).source.bytes, ReadFile(dir / "bg40.bmp"));
    EXPECT_TRUE(form->PlacementPage->Preview() == preview);
    EXPECT_EQ(form->PlacementPage->PreviewTimeBox->currentIndex(), PlacementSettingsPage::ShowTypedTime);
    // The same face on the placement page, pixel for pixel.
    EXPECT_EQ(form->Pages->currentWidget(), form->PlacementPage);
    EXPECT_EQ(Snapshot(*form->PlacementPage->PreviewView), shown);
    EXPECT_EQ(Title(), U("face.quorvane[*] — Quorvane"));
    EXPECT_FALSE(form->IsModified());
}

// The title names the document and marks changes that were neither saved nor exported: a
// change marks it, a save clears it, an undo back to the saved design clears it, one further
// back marks it again; Save of a named project writes it without asking.
TEST_F(DocumentTest, TitleShowsTheNameAndTheModifiedMark) {
    EXPECT_EQ(Title(), U("無題[*] — Quorvane"));
    EXPECT_FALSE(form->isWindowModified());
    ShowPage(2);
    LoadBackground(40);
    MoveTimeRight();
    EXPECT_TRUE(form->isWindowModified());
    SaveWithKeys("face.quorvane");
    ASSERT_TRUE(dialogs.errors.empty()) << dialogs.errors[0].text.toStdString();
    EXPECT_EQ(Title(), U("face.quorvane[*] — Quorvane"));
    EXPECT_EQ(form->windowFilePath(), QString::fromStdString(dir / "face.quorvane"));
    EXPECT_FALSE(form->isWindowModified());

    MoveTimeRight();
    EXPECT_TRUE(form->isWindowModified());
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(form->isWindowModified());
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(form->isWindowModified());
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_FALSE(form->isWindowModified());

    // Save on the export page writes the named project again, without a dialog.
    MoveTimeRight();
    ShowPage(3);
    QTest::mouseClick(form->ExportPage->ExportSaveButton, Qt::LeftButton);
    EXPECT_EQ(dialogs.saveRequests.size(), 1u);
    EXPECT_FALSE(form->isWindowModified());
    EXPECT_EQ(project::OpenProject(dir / "face.quorvane").design.Time, (Point{2, 0}));

    // Save As on the first page asks, proposing the project's file, and renames the document.
    ShowPage(0);
    dialogs.saveAnswers.push_back(dir / "copy.quorvane");
    QTest::mouseClick(form->TypePage->SaveAsButton, Qt::LeftButton);
    ASSERT_EQ(dialogs.saveRequests.size(), 2u);
    EXPECT_EQ(dialogs.saveRequests[1].proposedFile, QString::fromStdString(dir / "face.quorvane"));
    EXPECT_EQ(Title(), U("copy.quorvane[*] — Quorvane"));
    EXPECT_TRUE(dialogs.errors.empty());
}

// The question comes only for changes that were neither saved nor exported.
TEST_F(DocumentTest, NoQuestionAfterASaveOrAnExport) {
    const std::string other = WriteClock("other.scl");
    LoadBackground(40);
    SaveWithKeys("face.quorvane");
    dialogs.openAnswers.push_back(other);
    QTest::mouseClick(form->TypePage->OpenButton, Qt::LeftButton);
    EXPECT_EQ(form->Design().Time, (Point{7, 9}));

    LoadBackground(41);
    dialogs.saveAnswers.push_back(dir / "exported.scl");
    ShowPage(3);
    QTest::mouseClick(form->ExportPage->ExportButton, Qt::LeftButton);
    Drop(dir / "face.quorvane");
    EXPECT_EQ(form->Design().Picture(Background).GetWidth(), 40);
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(dialogs.unsavedQuestions.empty());
    EXPECT_TRUE(dialogs.errors.empty());
}

// A named project with a change, and a close, an open or a drop: each answer does what it says.
enum class Trigger { Close, Open, Drop };
struct QuestionCase {
    const char* name;
    Trigger trigger;
    UnsavedChoice answer;
    bool saved;     // the change is in the project file afterwards
    bool replaced;  // the window closed, or the other file opened
};

void PrintTo(const QuestionCase& c, std::ostream* out) {
    *out << c.name;
}

class QuestionTest : public DocumentTest, public ::testing::WithParamInterface<QuestionCase> {};

// clang-format off
const QuestionCase kQuestionCases[] = {
    {"CloseCancel", Trigger::Close, UnsavedChoice::Cancel, false, false},
    {"CloseDiscard", Trigger::Close, UnsavedChoice::Discard, false, true},
    {"CloseSave", Trigger::Close, UnsavedChoice::Save, true, true},
    {"OpenCancel", Trigger::Open, UnsavedChoice::Cancel, false, false},
    {"OpenDiscard", Trigger::Open, UnsavedChoice::Discard, false, true},
    {"OpenSave", Trigger::Open, UnsavedChoice::Save, true, true},
    {"DropCancel", Trigger::Drop, UnsavedChoice::Cancel, false, false},
    {"DropDiscard", Trigger::Drop, UnsavedChoice::Discard, false, true},
    {"DropSave", Trigger::Drop, UnsavedChoice::Save, true, true},
};
// clang-format on

TEST_P(QuestionTest, EachAnswerDoesWhatItSays) {
    const QuestionCase& c = GetParam();
    const std::string other = WriteClock("other.scl");
    const std::string face = dir / "face.quorvane";
    LoadBackground(40);
    SaveWithKeys("face.quorvane");
    ShowPage(2);
    MoveTimeRight();
    ASSERT_TRUE(form->isWindowModified());
    dialogs.unsavedAnswers.push_back(c.answer);

    bool closed = false;
    switch (c.trigger) {
        case Trigger::Close: closed = form->close(); break;
        case Trigger::Open:
            dialogs.openAnswers.push_back(other);
            Key(Qt::Key_O, Qt::ControlModifier);
            break;
        case Trigger::Drop: Drop(other); break;
    }

    ASSERT_EQ(dialogs.unsavedQuestions.size(), 1u);
    EXPECT_EQ(dialogs.unsavedQuestions[0], U("「face.quorvane」の変更は保存も書き出しもされていません。保存しますか?"));
    EXPECT_EQ(dialogs.saveRequests.size(), 1u);  // only the first save asked for a name
    EXPECT_EQ(project::OpenProject(face).design.Time, (Point{c.saved ? 1 : 0, 0}));
    if (c.trigger == Trigger::Close) {
        EXPECT_EQ(closed, c.replaced);
        EXPECT_EQ(form->isVisible(), !c.replaced);
    } else {
        EXPECT_EQ(form->Design().Time, (Point{c.replaced ? 7 : 1, c.replaced ? 9 : 0}));
        EXPECT_EQ(Title(), c.replaced ? U("無題[*] — Quorvane") : U("face.quorvane[*] — Quorvane"));
    }
    if (!c.replaced) {
        // Cancel keeps everything: the design, its undo step and the mark.
        EXPECT_EQ(form->Design().Time, (Point{1, 0}));
        EXPECT_TRUE(form->isWindowModified());
        EXPECT_EQ(form->Document().StepCount(), 2u);
    }
    EXPECT_TRUE(dialogs.errors.empty());
}

std::string QuestionCaseName(const ::testing::TestParamInfo<QuestionCase>& test) {
    return test.param.name;
}

INSTANTIATE_TEST_SUITE_P(AppDocument, QuestionTest, ::testing::ValuesIn(kQuestionCases), QuestionCaseName);

// The open button's drop-down: the last five files opened or saved, newest first, kept for the
// next run; a file that is gone is shown but cannot be chosen; choosing one opens it.
TEST_F(DocumentTest, RecentListHoldsTheLastFiveNewestFirst) {
    EXPECT_EQ(RecentLines(*form), (std::vector<std::pair<QString, bool>>{{U("最近使ったファイルはありません"), false}}));
    form->TypePage->RecentMenu->hide();
    LoadBackground(40);
    for (const char* name : {"a.quorvane", "b.quorvane", "c.quorvane", "d.quorvane", "e.quorvane"}) {
        MoveTimeRight();
        SaveWithKeys(name, true);
    }
    const std::string night = WriteClock("night.scl");
    dialogs.openAnswers.push_back(night);
    QTest::mouseClick(form->TypePage->OpenButton, Qt::LeftButton);
    std::filesystem::remove(dir / "c.quorvane");
    ASSERT_TRUE(dialogs.errors.empty());

    // Another window, as in the next run, offers the same files.
    FakeDialogs laterDialogs;
    MainWindow later(laterDialogs);
    later.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&later));
    const std::vector<std::pair<QString, bool>> expected = {
        {Line(1, night), true},
        {Line(2, dir / "e.quorvane"), true},
        {Line(3, dir / "d.quorvane"), true},
        {Line(4, dir / "c.quorvane"), false},
        {Line(5, dir / "b.quorvane"), true},
    };
    EXPECT_EQ(RecentLines(later), expected);
    QMenu* menu = later.TypePage->RecentMenu;
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(menu->actions()[2]).center());
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(later.windowTitle(), U("d.quorvane[*] — Quorvane"));
    EXPECT_EQ(later.Design().Time, (Point{4, 0}));
    EXPECT_EQ(RecentLines(later)[0], (std::pair<QString, bool>{Line(1, dir / "d.quorvane"), true}));
    menu->hide();
    EXPECT_TRUE(laterDialogs.errors.empty());
}

// A photo in a project reopened is fitted to the screen from the bytes the project kept, also
// when the photo's file has gone.
TEST_F(DocumentTest, PhotoOfAReopenedProjectFitsWithoutItsFile) {
    // Loaded as it is (a background larger than the screen would load fitted to cover).
    form->PartsPage->FitAsIsAction->setChecked(true);
    dialogs.openAnswers.push_back(WriteBmp24("photo.bmp", 480, 480, [](int32_t x, int32_t) {
        return x < 240 ? kRed : kBlue;
    }));
    QTest::mouseClick(form->PartsPage->LoadBackgroundButton, Qt::LeftButton);
    SaveWithKeys("photo.quorvane");
    std::filesystem::remove(dir / "photo.bmp");
    form->Dispatch([this] { form->StartWithFreshDesign(); });
    dialogs.openAnswers.push_back(dir / "photo.quorvane");
    QTest::mouseClick(form->TypePage->OpenButton, Qt::LeftButton);
    ASSERT_EQ(form->Design().Picture(Background).GetWidth(), 480);

    form->PartsPage->FitCoverAction->trigger();
    EXPECT_EQ(form->Design().Picture(Background).GetWidth(), 240);
    EXPECT_EQ(form->Design().Picture(Background).GetHeight(), 320);
    EXPECT_TRUE(form->isWindowModified());
    EXPECT_TRUE(dialogs.errors.empty()) << dialogs.errors[0].text.toStdString();
}

// A clock file opened is an untitled document made from it: Save asks for a name, proposing a
// project beside the clock file.
TEST_F(DocumentTest, ClockFileOpenedIsUntitledAndSaveAsksForAName) {
    const std::string night = WriteClock("night.scl");
    dialogs.openAnswers.push_back(night);
    QTest::mouseClick(form->TypePage->OpenButton, Qt::LeftButton);
    EXPECT_EQ(form->Design().Time, (Point{7, 9}));
    EXPECT_EQ(Title(), U("無題[*] — Quorvane"));
    EXPECT_FALSE(form->isWindowModified());

    dialogs.saveAnswers.push_back(dir / "night.quorvane");
    QTest::mouseClick(form->TypePage->SaveButton, Qt::LeftButton);
    ASSERT_EQ(dialogs.saveRequests.size(), 1u);
    EXPECT_EQ(dialogs.saveRequests[0].proposedFile, QString::fromStdString(dir / "night.quorvane"));
    EXPECT_EQ(dialogs.saveRequests[0].nameFilters, QStringList{U("Quorvane プロジェクト(*.quorvane)")});
    EXPECT_EQ(Title(), U("night.quorvane[*] — Quorvane"));
    EXPECT_EQ(project::OpenProject(dir / "night.quorvane").design.Time, (Point{7, 9}));
    // The export still proposes the clock file the design came from.
    ShowPage(3);
    QTest::mouseClick(form->ExportPage->ExportButton, Qt::LeftButton);
    ASSERT_EQ(dialogs.saveRequests.size(), 2u);
    EXPECT_EQ(dialogs.saveRequests[1].proposedFile, QString::fromStdString(night));
    EXPECT_TRUE(dialogs.errors.empty());
}

// What a file holds is told by its bytes, not its name: a project named .scl opens as the
// project (from the command line), a clock file named .quorvane as an untitled document (from
// a drop).
TEST_F(DocumentTest, FilesAreToldApartByTheirBytes) {
    LoadBackground(40);
    MoveTimeRight();
    SaveWithKeys("face.quorvane");
    std::filesystem::copy_file(dir / "face.quorvane", dir / "project.scl");
    std::filesystem::copy_file(WriteClock("night.scl"), dir / "clock.quorvane");

    Drop(dir / "clock.quorvane");
    EXPECT_EQ(form->Design().Time, (Point{7, 9}));
    EXPECT_EQ(Title(), U("無題[*] — Quorvane"));

    OpenFileArgument(*form, {"quorvane", dir / "project.scl"});
    QTRY_VERIFY(form->Design().Time.x == 1);
    EXPECT_EQ(Title(), U("project.scl[*] — Quorvane"));
    EXPECT_EQ(form->Design().Part(Background).source.kind, PartSource::Kind::Picture);
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_TRUE(dialogs.unsavedQuestions.empty());
}

}  // namespace
}  // namespace qv::test
