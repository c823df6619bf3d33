// quorvane-screenshots OUTDIR [FILE]: starts the editor window as the program does (with the
// project or clock file opened and its time selected, when one is given), shows each of its
// pages in turn and saves what the window shows as OUTDIR/page1.png, page2.png, ...; then makes
// a change and closes the window, saving the question about the unsaved change as
// OUTDIR/question.png (answered "cancel"); before that the text style's dialog (style.png,
// style-template.png) and the face it made (styled.png), and the placement page on a shaded
// background at the window's first size (canvas-489x407.png), at 1280 x 1024
// (canvas-1280x1024.png; the parts page at that size: parts-1280x1024.png) and during a drag
// of the time that snapped to the screen's centre, its guide drawn (canvas-snap.png); a face
// made from a landscape photo framed by hand with "move photo" down, zoomed, during a drag
// (framing-drag.png) and after it (framing.png). Pictures
// for people to look at (scripts/screenshots runs it under Xvfb); the window tests check what
// the pages hold.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <cstdio>

#include "app/Dialogs.h"
#include "app/HandFraming.h"
#include "app/Startup.h"
#include "app/StyleDialog.h"
#include "app/MainWindow.h"
#include "clock/FaceStyle.h"
#include "clock/Preview.h"
#include "clock/Screen.h"

namespace {

bool Save(const QImage& picture, const QString& file) {
    if (!picture.save(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

bool SaveStyleDialog(qv::MainWindow& form, const QDir& out) {
    form.Pages->setCurrentWidget(form.PlacementPage);
    QCoreApplication::processEvents();
    bool saved = false;
    QTimer::singleShot(0, &form, [&] {
        auto* dialog = qobject_cast<qv::FaceStyleDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        if (!QTest::qWaitForWindowExposed(dialog)) return;
        dialog->Redraw();
        saved = Save(dialog->grab().toImage(), out.filePath(QStringLiteral("style.png")));
        if (dialog->TemplateButtons.size() > 1) QTest::mouseClick(dialog->TemplateButtons[1], Qt::LeftButton);
        dialog->Redraw();
        saved = saved && Save(dialog->grab().toImage(), out.filePath(QStringLiteral("style-template.png")));
        dialog->accept();
    });
    QTest::mouseClick(form.PlacementPage->StyleButton, Qt::LeftButton);
    QCoreApplication::processEvents();
    return saved && Save(form.grab().toImage(), out.filePath(QStringLiteral("styled.png")));
}

// The placement page on a shaded background: at the window's first size, larger, and while
// the time is dragged to 2 pixels beside the screen's centre, where it snaps.
bool SaveCanvas(qv::MainWindow& form, const QDir& out) {
    qv::TBitmap background;
    background.SetPixelFormat(qv::TPixelFormat::pf24bit);
    background.SetSize(qv::kScreenWidth, qv::kScreenHeight);
    for (int32_t y = 0; y < qv::kScreenHeight; ++y) {
        for (int32_t x = 0; x < qv::kScreenWidth; ++x) {
            background.Canvas().SetPixel(x, y, qv::RGB(static_cast<uint8_t>(40 + x / 2), 60, static_cast<uint8_t>(90 + y / 3)));
        }
    }
    form.Document().DesignInPlace().LoadPart(qv::Background, background);
    qv::AutoPlace(form.Document().DesignInPlace());
    // The date to the left, so that only the screen's centre is near the dragged time's lines.
    form.Document().DesignInPlace().Date.x = 10;
    form.ShowDesign();
    form.Pages->setCurrentWidget(form.PlacementPage);
    QCoreApplication::processEvents();
    if (!Save(form.grab().toImage(), out.filePath(QStringLiteral("canvas-489x407.png")))) return false;
    form.resize(1280, 1024);
    QCoreApplication::processEvents();
    if (!Save(form.grab().toImage(), out.filePath(QStringLiteral("canvas-1280x1024.png")))) return false;
    form.Pages->setCurrentWidget(form.PartsPage);
    form.PartsPage->SelectPart(qv::Background);
    form.ShowSelectedPart();
    QCoreApplication::processEvents();
    if (!Save(form.grab().toImage(), out.filePath(QStringLiteral("parts-1280x1024.png")))) return false;
    form.Pages->setCurrentWidget(form.PlacementPage);
    QCoreApplication::processEvents();
    // The time 20 pixels left of where the style put it, then dragged back to 2 pixels right
    // of the centre.
    form.MoveGroup(qv::Group::Time, form.Design().Time, -20, 0, form.PlacementPage->NewGesture());
    qv::PlacementView* view = form.PlacementPage->PreviewView;
    const qv::TRect time = qv::GroupArea(form.Design(), qv::Group::Time);
    const QPoint from = view->FromBitmap(QRect(time.Left + time.Width() / 2, time.Top + 1, 1, 1)).center().toPoint();
    const int travel = qv::kScreenWidth / 2 + 2 - (time.Left + time.Width() / 2);
    const QPoint to = view->FromBitmap(QRect(time.Left + time.Width() / 2 + travel, time.Top + 1, 1, 1)).center().toPoint();
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), view->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    QCoreApplication::processEvents();
    const bool saved = Save(form.grab().toImage(), out.filePath(QStringLiteral("canvas-snap.png")));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, to);
    form.resize(qv::kClientWidth, qv::kClientHeight);
    QCoreApplication::processEvents();
    return saved;
}

// A face from a generated landscape photo (sky, sun, ground), its photo framed by hand: zoomed
// to 180 %, then dragged; saved during the drag and after it.
bool SaveFraming(qv::MainWindow& form, const QDir& out) {
    QImage photo(1600, 1200, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y) {
        for (int x = 0; x < photo.width(); ++x) {
            const int dx = x - 1100, dy = y - 420;
            QRgb colour = y < 800 ? qRgb(70 + y / 8, 120 + y / 10, 220) : qRgb(60 + x / 40, 140 - (y - 800) / 8, 50);
            if (dx * dx + dy * dy < 120 * 120) colour = qRgb(255, 210, 80);
            photo.setPixel(x, y, colour);
        }
    }
    const QString file = out.filePath(QStringLiteral("framing-photo.png"));
    if (!photo.save(file) || !form.NewFaceFromPhoto(file.toStdString())) return false;
    QFile::remove(file);
    form.PlacementPage->MovePhotoButton->click();
    form.PlacementPage->PhotoZoomSlider->setValue(180);
    QTest::qWait(qv::HandFraming::kRestMilliseconds + 200);
    qv::PlacementView* view = form.PlacementPage->PreviewView;
    const QPoint from = view->rect().center();
    const QPoint to = from + QPoint(-view->width() / 6, view->height() / 10);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), view->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    QCoreApplication::processEvents();
    if (!Save(form.grab().toImage(), out.filePath(QStringLiteral("framing-drag.png")))) return false;
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, to);
    QCoreApplication::processEvents();
    const bool saved = Save(form.grab().toImage(), out.filePath(QStringLiteral("framing.png")));
    form.PlacementPage->MovePhotoButton->click();
    return saved;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s OUTDIR [FILE.scl]\n", argc > 0 ? argv[0] : "quorvane-screenshots");
        return 2;
    }
    QApplication application(argc, argv);
    qv::SetUpApplication();

    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    qv::QtDialogProvider dialogs;
    qv::MainWindow form(dialogs);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        std::fprintf(stderr, "the window was not shown\n");
        return 1;
    }
    if (argc == 3) {
        if (!form.OpenFile(argv[2])) return 1;
        form.PlacementPage->PreviewView->SelectGroup(qv::Group::Time);
    }
    for (int i = 0; i < form.Pages->count(); ++i) {
        form.Pages->setCurrentIndex(i);
        QCoreApplication::processEvents();
        const QString file = out.filePath(QStringLiteral("page%1.png").arg(i + 1));
        if (!form.grab().toImage().save(file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
        std::printf("%s\n", qPrintable(file));
    }
    // The text style's dialog as it opens from the placement page (style.png), after a click
    // on its second template (style-template.png), and the placement page after OK
    // (styled.png).
    if (!SaveStyleDialog(form, out)) return 1;
    if (!SaveCanvas(form, out)) return 1;
    if (!SaveFraming(form, out)) return 1;
    // One step of the time to the right, then a close: the question box as a person sees it.
    form.MoveGroup(qv::Group::Time, form.Design().Time, 1, 0, form.PlacementPage->NewGesture());
    const QString question = out.filePath(QStringLiteral("question.png"));
    bool saved = false;
    QTimer::singleShot(0, &form, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        saved = box->grab().save(question);
        box->reject();
    });
    if (form.close() || !saved) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(question));
        return 1;
    }
    std::printf("%s\n", qPrintable(question));
    return 0;
}
