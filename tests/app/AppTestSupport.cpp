#include "tests/app/AppTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "app/Startup.h"
#include "tests/support/TestBmp.h"

void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

void PrintTo(const QStringList& list, std::ostream* out) {
    *out << '{';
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
        app_ = std::make_unique<QApplication>(argc_, argv_);
        SetUpApplication();
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[9] = "AppTests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

// ---- FakeDialogs ----

std::optional<std::string> FakeDialogs::OpenPicture(QWidget*, const QStringList& nameFilters) {
    openRequests.push_back(nameFilters);
    if (openAnswers.empty()) return std::nullopt;
    auto answer = openAnswers.front();
    openAnswers.pop_front();
    return answer;
}

std::optional<std::string> FakeDialogs::SaveClockFile(QWidget*, const QStringList& nameFilters,
                                                      const QString& defaultSuffix,
                                                      const QString& proposedFile) {
    saveRequests.push_back({nameFilters, defaultSuffix, proposedFile});
    if (saveAnswers.empty()) return std::nullopt;
    auto answer = saveAnswers.front();
    saveAnswers.pop_front();
    return answer;
}

UnsavedChoice FakeDialogs::AskUnsavedChanges(QWidget*, const QString&, const QString& text) {
    unsavedQuestions.push_back(text);
    if (unsavedAnswers.empty()) return UnsavedChoice::Cancel;
    const UnsavedChoice answer = unsavedAnswers.front();
    unsavedAnswers.pop_front();
    return answer;
}

std::optional<TColor> FakeDialogs::ChooseColour(QWidget*, TColor initial) {
    colourRequests.push_back(initial);
    if (colourAnswers.empty()) return std::nullopt;
    const std::optional<TColor> answer = colourAnswers.front();
    colourAnswers.pop_front();
    return answer;
}

bool FakeDialogs::ConfirmExport(QWidget*, const QString&, const QString& text) {
    exportWarnings.push_back(text);
    if (exportAnswers.empty()) return true;
    const bool answer = exportAnswers.front();
    exportAnswers.pop_front();
    return answer;
}

void FakeDialogs::ShowError(QWidget*, const QString& caption, const QString& text) {
    if (onError) onError();
    errors.push_back({caption, text});
}

void FakeDialogs::StartDetached(const QString& program, const QStringList& arguments) {
    launches.push_back({program, arguments});
}

// ---- WindowTest ----

void WindowTest::SetUp() {
    form = std::make_unique<TForm1>(dialogs);
    timerActiveAtStart = form->Timer1->isActive();
    timerIntervalAtStart = form->Timer1->interval();
    form->Timer1->stop();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
}

void WindowTest::TearDown() {
    form.reset();
}

std::string WindowTest::WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir / name;
    test::WriteFile(path, bytes);
    return path;
}

std::string WindowTest::WriteBmp24(const std::string& name, int32_t width, int32_t height,
                                   const std::function<uint32_t(int32_t, int32_t)>& pixel) {
    return WriteFile(name, MakeBmp(width, height, 24, pixel));
}

void WindowTest::ShowPage(int index) {
    form->PageControl1->setCurrentIndex(index);
    QCoreApplication::processEvents();
}

void WindowTest::Tick(int count) {
    for (int i = 0; i < count; ++i) form->Dispatch([this] { form->Timer1Timer(form->Timer1); });
}

TColor WindowTest::ButtonFace() const {
    const QColor face = form->Image2->palette().color(QPalette::Button);
    return RGB(static_cast<uint8_t>(face.red()), static_cast<uint8_t>(face.green()),
               static_cast<uint8_t>(face.blue()));
}

std::vector<std::string> WindowTest::OffsetLabels() const {
    return {form->Label5->text().toStdString(), form->Label6->text().toStdString(),
            form->Label7->text().toStdString(), form->Label8->text().toStdString()};
}

void WindowTest::ExpectCaptionsFit() {
    // Every tab is visible at once.
    EXPECT_LE(form->PageControl1->tabBar()->sizeHint().width(), form->PageControl1->width());
    for (QWidget* page : {form->TabSheet1, form->TabSheet3, form->TabSheet4, form->TabSheet2}) {
        ShowPage(form->PageControl1->indexOf(page));
        const QList<QWidget*> children =
            page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget* child : children) {
            SCOPED_TRACE(child->objectName().toStdString());
            EXPECT_TRUE(page->rect().contains(child->geometry()));
        }
        for (QWidget* w : page->findChildren<QWidget*>()) {
            const QString caption = ShownCaption(w);
            if (caption.isEmpty()) continue;
            SCOPED_TRACE(w->objectName().toStdString() + ": " + caption.toStdString());
            const QFontMetrics fm(w->font());
            if (qobject_cast<QLabel*>(w) != nullptr) {
                EXPECT_LE(fm.horizontalAdvance(caption), w->width());
                EXPECT_LE(fm.height(), w->height());
                // A label that grew with its text still leaves the controls beside it free
                // (pictures aside: the presenter's address touches the logo by design).
                for (QWidget* other : w->parentWidget()->findChildren<QWidget*>(
                         QString(), Qt::FindDirectChildrenOnly)) {
                    if (other == w || qobject_cast<TImage*>(other) != nullptr) continue;
                    EXPECT_FALSE(w->geometry().intersects(other->geometry()))
                        << "overlaps " << other->objectName().toStdString();
                }
            } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
                EXPECT_LE(fm.horizontalAdvance(caption) + 16, group->width());
            } else {
                EXPECT_LE(w->sizeHint().width(), w->width());
            }
        }
    }
}

void WindowTest::ExpectEveryPageKeepsTheWindowSize() {
    for (int i = 0; i < form->PageControl1->count(); ++i) {
        ShowPage(i);
        const QImage shot = form->grab().toImage();
        EXPECT_EQ(shot.size() / shot.devicePixelRatio(), QSize(kClientWidth, kClientHeight))
            << "page " << i + 1;
        EXPECT_EQ(form->PageControl1->currentIndex(), i);
    }
}

QImage Snapshot(TImage& image) {
    return image.HasBitmap() ? ToQImage(image.Bitmap()) : QImage();
}

QString ShownCaption(const QWidget* w) {
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    if (const auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    if (const auto* g = qobject_cast<const QGroupBox*>(w)) return g->title();
    return {};
}

}  // namespace qv::test
