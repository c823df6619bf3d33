/*
 * Supplies what the window tests share: one QApplication for the run, dialogs answered from
 * queues, a fixture that owns a MainWindow, and checks of layout and pictures. The environment
 * builds the application before the first test, and each test's SetUp then builds a fresh window
 * on the fake dialogs. A test queues its answers first, acts on the window, and afterwards reads
 * what the fakes recorded. The layout checks measure live widgets, so a page must be current and
 * its events processed before they run. The picture helpers compare or save what a widget really
 * paints.
 */
#include "tests/app/AppTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QAbstractSpinBox>
#include <QPushButton>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "app/CardDialog.h"
#include "app/Startup.h"
#include "cli/Cli.h"
#include "clock/ClockFile.h"
#include "clock/FaceRecipe.h"
#include "tests/support/PngEncode.h"
#include "tests/support/TestBmp.h"

// GoogleTest finds PrintTo by argument-dependent lookup and Qt's types live in the global
// namespace, so both overloads must stay outside qv::test. With them a failed comparison shows
// readable text.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

void PrintTo(const QStringList& list, std::ostream* out) {
    *out << '{';
    // The separator goes before each item but the first: two items print as {"a", "b"}, an empty
    // list as {}.
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0) *out << ", ";
        PrintTo(list[i], out);
    }
    *out << '}';
}

namespace qv::test {

namespace {

// One QApplication for the whole test run, set up as the program's start-up does.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Headless unless the caller chose a platform (the X11 run under Xvfb does).
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication reads the platform variable while it is constructed, so the variable has to
        // be set above. It also keeps references to argc and argv, which is why they are members
        // and not locals.
        app_ = std::make_unique<QApplication>(argc_, argv_);
        SetUpApplication();
        // The editor's settings (the files last used) in a folder of the run's own, never the
        // user's.
        settings_ = std::make_unique<QTemporaryDir>();
        // Qt applies a new path only to QSettings objects made after this call, so it must come
        // before any window is built.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings_->path());
    }
    void TearDown() override {
        // The application goes first, while the settings folder still exists; QTemporaryDir
        // deletes its folder when destroyed. Left to the destructor, the members would go in the
        // opposite order.
        app_.reset();
        settings_.reset();
    }

private:
    // QApplication takes the count by reference and may change it as it removes arguments it
    // knows.
    int argc_ = 1;
    char name_[9] = "AppTests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
    std::unique_ptr<QTemporaryDir> settings_;
};

// The variable exists only so that its initialiser registers the environment before main runs the
// tests. GoogleTest owns the object and deletes it, so nothing here may.
[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

// ---- FakeDialogs ----

std::optional<std::string> FakeDialogs::OpenPicture(QWidget* parent, const QStringList& nameFilters) {
    // Each question is recorded before the queue is looked at, so a test can check what was asked
    // even if it queued no answer. An empty queue acts as a cancelled dialog.
    parents.push_back(parent);
    openRequests.push_back(nameFilters);
    if (openAnswers.empty()) return std::nullopt;
    // The answer is copied out because pop_front destroys the element that front refers to.
    auto answer = openAnswers.front();
    openAnswers.pop_front();
    return answer;
}

std::optional<std::string> FakeDialogs::SaveFile(QWidget* parent, const QStringList& nameFilters,
                                                 const QString& defaultSuffix,
                                                 const QString& proposedFile) {
    parents.push_back(parent);
    // The three arguments stay together as one request, so a test can match a proposed name with
    // its filters and suffix.
    saveRequests.push_back({nameFilters, defaultSuffix, proposedFile});
    if (saveAnswers.empty()) return std::nullopt;
    auto answer = saveAnswers.front();
    saveAnswers.pop_front();
    return answer;
}

// The caption is left unnamed and not recorded; tests can check only the question's text.
UnsavedChoice FakeDialogs::AskUnsavedChanges(QWidget* parent, const QString&, const QString& text) {
    parents.push_back(parent);
    unsavedQuestions.push_back(text);
    // With no answer queued the action that asked is cancelled, so a test has to queue a choice to
    // get past this question.
    if (unsavedAnswers.empty()) return UnsavedChoice::Cancel;
    const UnsavedChoice answer = unsavedAnswers.front();
    unsavedAnswers.pop_front();
    return answer;
}

std::optional<TColor> FakeDialogs::ChooseColour(QWidget* parent, TColor initial, const QString& title) {
    parents.push_back(parent);
    // The colour and the title go into two lists that grow together: the same index in both
    // belongs to one request.
    colourRequests.push_back(initial);
    colourTitles.push_back(title);
    if (colourAnswers.empty()) return std::nullopt;
    const std::optional<TColor> answer = colourAnswers.front();
    colourAnswers.pop_front();
    return answer;
}

bool FakeDialogs::ConfirmExport(QWidget* parent, const QString&, const QString& text) {
    parents.push_back(parent);
    exportWarnings.push_back(text);
    // Unlike the other questions, this one says yes when nothing is queued, so a test that expects
    // no warning still exports. The text is kept in exportWarnings either way.
    if (exportAnswers.empty()) return true;
    const bool answer = exportAnswers.front();
    exportAnswers.pop_front();
    return answer;
}

bool FakeDialogs::ConfirmReplace(QWidget* parent, const QString&, const QString& text) {
    parents.push_back(parent);
    replaceQuestions.push_back(text);
    // Replacing has to be agreed to explicitly: without a queued answer it is refused.
    if (replaceAnswers.empty()) return false;
    const bool answer = replaceAnswers.front();
    replaceAnswers.pop_front();
    return answer;
}

RestoreChoice FakeDialogs::AskRestoreWork(QWidget* parent, const QString&, const QString& text) {
    parents.push_back(parent);
    restoreQuestions.push_back(text);
    if (restoreAnswers.empty()) return RestoreChoice::Later;
    const RestoreChoice answer = restoreAnswers.front();
    restoreAnswers.pop_front();
    return answer;
}

void FakeDialogs::ShowError(QWidget* parent, const QString& caption, const QString& text) {
    parents.push_back(parent);
    // The hook runs while the error is being shown and before it is recorded, so inside it errors
    // does not yet hold this one.
    if (onError) onError();
    errors.push_back({caption, text});
}

void FakeDialogs::StartDetached(const QString& program, const QStringList& arguments) {
    // No process is started; the program and its arguments are only noted.
    launches.push_back({program, arguments});
}

// ---- WindowTest ----

void WindowTest::SetUp() {
    form = std::make_unique<MainWindow>(dialogs);
    // The timer's state is read before stop(), after which isActive() would be false whatever the
    // window had done. Once it is stopped, arrow steps come only from Tick and do not depend on
    // how fast the test runs.
    timerActiveAtStart = form->PlacementPage->ArrowTimer->isActive();
    timerIntervalAtStart = form->PlacementPage->ArrowTimer->interval();
    form->PlacementPage->ArrowTimer->stop();
    form->show();
    // Grabs and measurements need a window that is really on the screen. A fatal failure here
    // keeps GoogleTest from running the test body.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
}

void WindowTest::TearDown() {
    // The window ends here, while the dialogs it was built with and the fixture's other members
    // still exist.
    form.reset();
}

bool ActivateWindow(QWidget& window) {
    window.activateWindow();
    // The window system activates a window asynchronously, so events are processed until it
    // happens. The result is false if the wait times out.
    return QTest::qWaitFor([&window] { return QApplication::activeWindow() == &window; });
}

std::string WindowTest::WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir / name;
    // The qualifier is needed: inside the class the plain name finds this member, which would call
    // itself.
    test::WriteFile(path, bytes);
    return path;
}

std::string WindowTest::WriteBmp24(const std::string& name, int32_t width, int32_t height,
                                   const std::function<uint32_t(int32_t, int32_t)>& pixel) {
    return WriteFile(name, MakeBmp(width, height, 24, pixel));
}

// Encodes through a temporary PNG and the heif-enc tool. The compression is lossy, so the
// picture's colours come back only approximately.
std::string WindowTest::WriteHeic(const std::string& name, int32_t width, int32_t height,
                                  const std::function<uint32_t(int32_t, int32_t)>& pixel) {
    const std::string png = WriteFile(name + ".png", EncodePng(width, height, pixel, false));
    const std::string heic = dir / name;
    const std::string command = "heif-enc -q 90 -o '" + heic + "' '" + png + "' >/dev/null 2>&1";
    // An empty path tells the caller that the encoder is absent or failed; check it before using
    // the result. The PNG then stays in the test's folder.
    if (std::system(command.c_str()) != 0) return {};
    std::filesystem::remove(png);
    return heic;
}

void WindowTest::ShowPage(int index) {
    form->Pages->setCurrentIndex(index);
    // Lets the newly shown page finish its pending layout and painting before a test looks at it.
    QCoreApplication::processEvents();
}

void WindowTest::Tick(int count) {
    // Calls the timer's handler directly, in place of waiting for the stopped timer, and goes
    // through the form's Dispatch each time.
    for (int i = 0; i < count; ++i) form->Dispatch([this] { form->PlacementPage->ArrowTimerTick(); });
}

TColor WindowTest::ButtonFace() const {
    // Taken from the live palette, so the expected colour follows whatever style the run uses.
    const QColor face = form->PartsPage->ViewerImage->palette().color(QPalette::Button);
    return RGB(static_cast<uint8_t>(face.red()), static_cast<uint8_t>(face.green()),
               static_cast<uint8_t>(face.blue()));
}

std::vector<std::string> WindowTest::OffsetLabels() const {
    // The order is fixed: time x, time y, date x, date y.
    return {form->PlacementPage->TimeXBox->text().toStdString(), form->PlacementPage->TimeYBox->text().toStdString(),
            form->PlacementPage->DateXBox->text().toStdString(), form->PlacementPage->DateYBox->text().toStdString()};
}

namespace {

// The controls a person sees on the page: its named, visible widgets at any depth (the parts Qt
// builds inside a control, named "qt_...", belong to that control).
QList<QWidget*> SeenControls(QWidget* page) {
    QList<QWidget*> controls;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        const QString name = w->objectName();
        // isVisibleTo ignores whether the page itself is showing and asks only about the widgets
        // between it and the control. Child windows are left out because they are not laid out in
        // the page.
        if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")) && w->isVisibleTo(page) &&
            !w->isWindow())
            controls.push_back(w);
    }
    return controls;
}

// Where a control shows, in the page's coordinates: a label (drawn on its parent's ground) shows
// only its text, a fixed picture (the logo) only its opaque pixels, any other control its whole
// rectangle.
QRect SeenArea(QWidget* control, QWidget* page) {
    QRect area(QPoint(0, 0), control->size());
    if (const auto* label = qobject_cast<QLabel*>(control); label && !label->autoFillBackground()) {
        // A label without text gets a null rectangle, which QRect::intersects never counts as an
        // overlap. Text larger than the label is cut to its contents, as only that much is
        // painted.
        area = label->text().isEmpty()
                   ? QRect()
                   : label->fontMetrics().boundingRect(label->contentsRect(), static_cast<int>(label->alignment()),
                                                       label->text()) &
                         label->contentsRect();
    } else if (const auto* image = qobject_cast<TImage*>(control); image && !image->Picture().isNull()) {
        const QImage& picture = image->Picture();
        // Starts null and grows to the bounding box of the opaque pixels: with (2, 3) and (5, 4)
        // opaque it becomes 4x2 at (2, 3). Picture coordinates are used as control coordinates.
        QRect opaque;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (qAlpha(picture.pixel(x, y)) != 0) opaque |= QRect(x, y, 1, 1);
        area &= opaque;
    }
    return QRect(control->mapTo(page, area.topLeft()), area.size());
}

std::string Text(const QRect& r) {
    return std::to_string(r.width()) + "x" + std::to_string(r.height()) + " at (" +
           std::to_string(r.left()) + ", " + std::to_string(r.top()) + ")";
}

// The room a control gives its caption, and the caption's width in the control's font.
void ExpectCaptionFits(QWidget* w) {
    const QString caption = ShownCaption(w);
    // Controls for which ShownCaption has no text, such as lists and pictures, have nothing to
    // measure.
    if (caption.isEmpty()) return;
    SCOPED_TRACE(w->objectName().toStdString() + ": " + caption.toStdString());
    const QFontMetrics fm(w->font());
    if (auto* label = qobject_cast<QLabel*>(w)) {
        EXPECT_LE(fm.horizontalAdvance(caption), label->contentsRect().width());
        EXPECT_LE(fm.height(), label->contentsRect().height());
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
        // The style needs a filled option to place the title. initFrom sets only what all widgets
        // share, so the text and the wanted parts are added by hand.
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        const QRect title =
            group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
        EXPECT_LE(fm.horizontalAdvance(caption), title.width());
        EXPECT_TRUE(group->rect().contains(title));
    } else {
        // A button's text with the room for its frame, margins and indicator, as the style
        // lays it out.
        EXPECT_LE(w->sizeHint().width(), w->width());
        // Spin boxes come here too, with their current text as the caption.
        EXPECT_LE(fm.height(), w->height());
    }
}

}  // namespace

int ExpectControlsShowWhole(QWidget& holder) {
    QWidget* page = &holder;
    const QList<QWidget*> controls = SeenControls(page);
    // Guards against an empty pass: if names were lost or controls hidden, the loop below would
    // check next to nothing and still succeed.
    EXPECT_GT(controls.size(), 2);
    for (QWidget* w : controls) {
        SCOPED_TRACE(w->objectName().toStdString());
        // Inside the page (so inside the window), and inside the control that holds it.
        EXPECT_TRUE(page->rect().contains(QRect(w->mapTo(page, QPoint(0, 0)), w->size())))
            << Text(QRect(w->mapTo(page, QPoint(0, 0)), w->size())) << " in " << Text(page->rect());
        // geometry() is in the parent's coordinates, so it is compared with the parent's own
        // rectangle. For direct children of the page the check above has already covered this.
        if (w->parentWidget() != page) {
            EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry()))
                << "outside " << w->parentWidget()->objectName().toStdString();
        }
        ExpectCaptionFits(w);
        // Clear of every other control but the ones it holds or that hold it.
        for (QWidget* other : controls) {
            // A group box and the controls inside it overlap by design. Every other pair is met
            // twice, once from each side, so one overlap is reported under both names.
            if (other == w || w->isAncestorOf(other) || other->isAncestorOf(w)) continue;
            const QRect mine = SeenArea(w, page);
            const QRect theirs = SeenArea(other, page);
            EXPECT_FALSE(mine.intersects(theirs))
                << "overlaps " << other->objectName().toStdString() << ": " << Text(mine)
                << " and " << Text(theirs);
        }
    }
    return static_cast<int>(controls.size());
}

void ExpectLayoutAsSeen(MainWindow& form) {
    // Every tab is visible at once, its text whole.
    QTabBar* tabs = form.Pages->tabBar();
    // If the bar wants more width than the tab widget has, Qt would scroll the tabs or shorten
    // their text.
    EXPECT_LE(tabs->sizeHint().width(), form.Pages->width());
    for (int i = 0; i < tabs->count(); ++i) {
        EXPECT_TRUE(form.rect().contains(QRect(tabs->mapTo(&form, tabs->tabRect(i).topLeft()),
                                               tabs->tabRect(i).size())))
            << "tab " << i;
        EXPECT_LE(tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)), tabs->tabRect(i).width())
            << "tab " << i;
    }
    int checked = 0;
    for (int i = 0; i < form.Pages->count(); ++i) {
        // Each page is made current so that it is laid out at its real size. The last page is
        // still selected when the function returns.
        form.Pages->setCurrentIndex(i);
        QCoreApplication::processEvents();
        QWidget* page = form.Pages->widget(i);
        SCOPED_TRACE("page " + page->objectName().toStdString());
        const QRect pageInWindow(page->mapTo(&form, QPoint(0, 0)), page->size());
        EXPECT_TRUE(form.rect().contains(pageInWindow));
        checked += ExpectControlsShowWhole(*page);
    }
    // The total over all pages catches controls that vanish from the checks while each page still
    // passes its own minimum.
    EXPECT_GT(checked, 40);
    // Every line of the part list and every choice of the preview's time within its box.
    for (int i = 0; i < form.PartsPage->PartList->count(); ++i) {
        // The viewport is what remains inside the frame and beside a scroll bar, the width a line
        // really has.
        EXPECT_LE(form.PartsPage->PartList->fontMetrics().horizontalAdvance(form.PartsPage->PartList->item(i)->text()),
                  form.PartsPage->PartList->viewport()->width())
            << form.PartsPage->PartList->item(i)->text().toStdString();
    }
    for (QComboBox* box : {form.PlacementPage->PreviewTimeBox, form.PlacementPage->ZoomBox}) {
        QStyleOptionComboBox option;
        option.initFrom(box);
        // The edit field excludes the frame and the arrow. Every choice is measured against it,
        // not just the current one.
        const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
        for (int i = 0; i < box->count(); ++i) {
            EXPECT_LE(box->fontMetrics().horizontalAdvance(box->itemText(i)), field.width())
                << box->itemText(i).toStdString();
        }
    }
}

// Makes one face by three routes, the window, the command line and direct calls to the recipe, and
// requires identical files. names reaches only the recipe, so it must be the weekday names that
// the other two use by themselves.
void WindowTest::ExpectTheRecipesFaceFromBoth(const std::string& photo, WeekdayNames names) {
    // The clock file holds its own name: each face is written as face.scl in a folder of its own.
    for (const char* folder : {"window", "cli", "recipe"}) std::filesystem::create_directory(sys::PathOf(dir / folder));
    const std::string fromWindow = dir / "window/face.scl";
    // Both answers are queued before the click: the photo button takes the first and ExportDesign
    // the second.
    dialogs.openAnswers.push_back(photo);
    dialogs.saveAnswers.push_back(fromWindow);
    QTest::mouseClick(form->TypePage->PhotoButton, Qt::LeftButton);
    ASSERT_TRUE(form->ExportDesign());
    // Errors shown by the fake dialogs do not stop the test by themselves, so each is turned into
    // a failure with its text.
    for (const FakeDialogs::Error& error : dialogs.errors) ADD_FAILURE() << error.text.toStdString();

    const std::string fromCli = dir / "cli/face.scl";
    std::ostringstream out, err;
    ASSERT_EQ(RunCli({"build", fromCli, "--background", photo, "--fit-background", "cover", "--time", "auto",
                      "--date", "auto"},
                     out, err),
              kExitSuccess)
        << err.str();

    const ClockDesign recipe = FaceFromPhoto(PhotoBackground(photo), StartingStyle(ClockDesign(), names));
    const std::string fromRecipe = dir / "recipe/face.scl";
    WriteClockFile(recipe, fromRecipe);
    // Shows that the recipe really placed the time, and the date below it; otherwise three files
    // with default positions could agree and prove little.
    ASSERT_NE(recipe.Time, Point{});
    ASSERT_GT(recipe.Date.y, recipe.Time.y);

    const std::vector<uint8_t> expected = ReadFile(fromRecipe);
    // Compared inside EXPECT_TRUE so that a mismatch prints the short message and not the bytes of
    // both files.
    EXPECT_TRUE(ReadFile(fromWindow) == expected) << "the window's face is not the recipe's";
    EXPECT_TRUE(ReadFile(fromCli) == expected) << "the command line's face is not the recipe's";
}

void WindowTest::ExpectTheCardDialogShowsWhole(const QString& shot) {
    // The very long folder name is the point of the check: it is what could push the dialog wider
    // than the screen.
    const std::string card = dir / "the-card-reader-of-the-handset-shop-at-the-station-mounted-by-its-long-volume-label";
    std::filesystem::create_directory(card);
    bool ran = false;
    // WriteToCard hands its dialog to this hook, so the checks run on the dialog that the window
    // itself made.
    form->OpenCardDialog = [&](CardDialog& d) {
        ran = true;
        // The folder is set before the dialog is shown, so the first layout already has to cope
        // with the long name.
        d.UseFolder(card);
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        QCoreApplication::processEvents();
        EXPECT_GE(ExpectControlsShowWhole(d), 10);
        EXPECT_TRUE(d.ChooseFolderButton->isVisible());
        // The folder's name does not widen the dialog past the screen, where the folder button
        // would be cut off.
        EXPECT_LE(d.frameGeometry().width(), d.screen()->availableGeometry().width())
            << d.frameGeometry().width() << " on a screen " << d.screen()->availableGeometry().width() << " wide";
        SaveScreenshot(d, shot);
        d.close();
    };
    form->WriteToCard();
    // Without this the test would pass if WriteToCard returned before reaching the hook.
    EXPECT_TRUE(ran);
}

void WindowTest::ExpectEveryPageKeepsTheWindowSize() {
    for (int i = 0; i < form->Pages->count(); ++i) {
        ShowPage(i);
        const QImage shot = form->grab().toImage();
        // A grab is in device pixels, so it is divided by the pixel ratio: at ratio 2 an image
        // twice the client size still matches.
        EXPECT_EQ(shot.size() / shot.devicePixelRatio(), QSize(kClientWidth, kClientHeight))
            << "page " << i + 1;
        EXPECT_EQ(form->Pages->currentIndex(), i);
    }
}

QImage Snapshot(TImage& image) {
    // A null image stands for no bitmap, so a test can tell that from a blank picture.
    return image.HasBitmap() ? ToQImage(image.Bitmap()) : QImage();
}

// Counts the bitmap's pixels that are not shown as one even block of screen pixels; 0 means
// perfectly sharp. At scale 2, bitmap pixel (3, 5) must fill columns 6 and 7 of rows 10 and 11.
int UnsharpPixels(TImage& image) {
    const int scale = image.DeviceScale();
    const QImage shown = image.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage bitmap = ToQImage(image.Bitmap());
    // If the sizes do not match there is no block to compare, so every pixel counts as wrong.
    if (scale < 1 || shown.size() != bitmap.size() * scale) return bitmap.width() * bitmap.height();
    int wrong = 0;
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            bool same = true;
            for (int j = 0; j < scale && same; ++j) {
                // Both loops stop at the first difference, so a bitmap pixel counts once however
                // many of its screen pixels differ.
                for (int i = 0; i < scale && same; ++i) same = shown.pixel(x * scale + i, y * scale + j) == bitmap.pixel(x, y);
            }
            wrong += same ? 0 : 1;
        }
    }
    return wrong;
}

QString ShownCaption(const QWidget* w) {
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    if (const auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    if (const auto* g = qobject_cast<const QGroupBox*>(w)) return g->title();
    if (const auto* s = qobject_cast<const QAbstractSpinBox*>(w)) return s->text();
    // An empty result means that the widget has no caption of a known kind.
    return {};
}

void SaveScreenshot(QWidget& widget, const QString& name) {
    const QString folder = qEnvironmentVariable("QV_SCREENSHOTS");
    // Pictures are saved only when QV_SCREENSHOTS names a folder; ordinary runs write nothing.
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    widget.grab().save(folder + "/" + name + ".png");
}

void SaveWindowWithWarning(QWidget& window, const QString& text, const QString& name) {
    const QString folder = qEnvironmentVariable("QV_SCREENSHOTS");
    if (folder.isEmpty()) return;
    SaveScreenshot(window, name);
    QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(), text, QMessageBox::Ok, &window);
    // show() returns at once, whereas exec() would wait for someone to press the button.
    box.show();
    QCoreApplication::processEvents();
    // The box over the window, where a person sees it.
    QImage shot = window.grab().toImage();
    QPainter painter(&shot);
    // The box is a window of its own and so is missing from the grab; its screen position is
    // turned into window coordinates to paint it in.
    const QPoint at = window.mapFromGlobal(box.frameGeometry().topLeft());
    // Keeps the box inside the picture: 150 wide at x 300 in a 400 wide shot moves to 250, and at
    // -20 to 0. A box wider than the shot also starts at 0.
    painter.drawPixmap(std::max(0, std::min(at.x(), shot.width() - box.width())),
                       std::max(0, std::min(at.y(), shot.height() - box.height())), box.grab());
    // The painter must let go of the image before it is saved.
    painter.end();
    shot.save(folder + "/" + name + "-box.png");
    box.hide();
}

}  // namespace qv::test
