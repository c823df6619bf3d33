// quorvane-drag-bench [RUNS]: the editor's redraw while a person drags, timed against a plain
// QImage blit of the view's size measured in the same run (offscreen): the time dragged on a
// shaded background at 3x in a 1280 x 1280 window, and a 12-megapixel photo dragged while it is
// framed. Each move is the mouse event and a repaint of the view; a run is the median of 60
// moves, the figure the median of the runs, the runs of a figure and of its blit taken in turn
// so that a drift of the machine's speed touches both alike. Prints one line per figure, as
// scripts/bench shows them: ours, the blit, their ratio and the goal.
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "app/Dialogs.h"
#include "app/HandFraming.h"
#include "app/Startup.h"
#include "app/MainWindow.h"
#include "clock/FaceStyle.h"
#include "clock/Preview.h"
#include "clock/Screen.h"

namespace {

constexpr int kMoves = 60;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The median time of one step in milliseconds, over kMoves steps.
double MedianStep(const std::function<void(int)>& step) {
    std::vector<double> ms;
    for (int i = 1; i <= kMoves; ++i) {
        const auto start = std::chrono::steady_clock::now();
        step(i);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return Median(ms);
}

// A drag's moves on the view, each followed by its repaint, `move(i)` giving the pointer's
// offset from `from` at move i; `moved` tells whether the move changed what is shown (a drag
// that grabbed nothing measures nothing).
double DragMoves(qv::PlacementView* view, QPoint from, const std::function<QPoint(int)>& move, bool& moved) {
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from);
    const QImage before = view->grab().toImage();
    const double ms = MedianStep([&](int i) {
        const QPointF at(from + move(i));
        QMouseEvent event(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &event);
        view->repaint();
    });
    moved = view->grab().toImage() != before;
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, from);
    QCoreApplication::processEvents();
    return ms;
}

// The reference: a picture of the view's size in device pixels drawn onto another as large.
double Blit(qv::PlacementView* view) {
    const QSize size = view->size() * view->devicePixelRatio();
    QImage source(size, QImage::Format_RGB32);
    source.fill(QColor(40, 60, 90));
    QImage target(size, QImage::Format_RGB32);
    return MedianStep([&](int i) {
        QPainter painter(&target);
        painter.drawImage(i % 2, 0, source);
    });
}

struct Figure {
    const char* label;
    std::vector<double> ours, blit;
};

int Failed(const char* what) {
    std::fprintf(stderr, "quorvane-drag-bench: %s\n", what);
    return 1;
}

void Print(const Figure& f, const char* goal) {
    const double ours = Median(f.ours), blit = Median(f.blit);
    std::printf("%-44s %10.3f ms  %10.3f ms  %7.3f   %s\n", f.label, ours, blit, ours / blit, goal);
}

}  // namespace

int main(int argc, char* argv[]) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    qv::SetUpApplication();
    QTemporaryDir scratch;
    qv::QtDialogProvider dialogs;  // no dialog opens: the photo is given by name

    qv::MainWindow form(dialogs);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        std::fprintf(stderr, "the window was not shown\n");
        return 1;
    }
    qv::PlacementView* view = form.PlacementPage->PreviewView;

    // The time and date of the default face style on a shaded background, the window at 1280 x 1280 (the preview at 3x).
    qv::TBitmap background;
    background.SetPixelFormat(qv::TPixelFormat::pf24bit);
    background.SetSize(qv::kScreenWidth, qv::kScreenHeight);
    for (int32_t y = 0; y < qv::kScreenHeight; ++y)
        for (int32_t x = 0; x < qv::kScreenWidth; ++x)
            background.Canvas().SetPixel(x, y, qv::RGB(static_cast<uint8_t>(40 + x / 2), 60, static_cast<uint8_t>(90 + y / 3)));
    form.ChangeDesign([&](qv::ClockDesign& design) {
        design.LoadPart(qv::Background, background);
        qv::ApplyFaceStyle(design, qv::DefaultFaceStyle(qv::WeekdayNames::EnglishUpper));
        qv::AutoPlace(design);
    });
    form.ShowDesign();
    form.Pages->setCurrentWidget(form.PlacementPage);
    // The preview in its handset frame fits at 3x in a window of this size.
    form.resize(1280, 1280);
    QCoreApplication::processEvents();
    const qv::TRect time = qv::GroupArea(form.Design(), qv::Group::Time);
    if (view->DeviceScale() != 3 * static_cast<int>(view->devicePixelRatio())) return Failed("the preview is not at 3x");
    const QPoint onTime =
        view->FromBitmap(QRect(time.Left + time.Width() / 2, time.Top + time.Height() / 2, 1, 1)).center().toPoint();
    Figure canvas{"Drag of the time at 3x vs a blit of the view", {}, {}};
    const auto square = [scale = view->DeviceScale()](int i) { return QPoint(i % 10 + 1, (i / 10) % 2 * 5) * scale; };
    for (int r = 0; r < runs; ++r) {
        bool moved = false;
        canvas.ours.push_back(DragMoves(view, onTime, square, moved));
        canvas.blit.push_back(Blit(view));
        if (!moved) return Failed("the drag did not move the time");
    }
    Print(canvas, "ours < 20 ms a move");

    // A 12-megapixel photo, framed at 300 % in the window's first size.
    form.resize(qv::kClientWidth, qv::kClientHeight);
    QImage photo(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) row[x] = qRgb(x * 255 / 4000, y * 255 / 3000, (x ^ y) & 0xFF);
    }
    const QString file = scratch.filePath(QStringLiteral("photo.bmp"));
    if (!photo.save(file) || !form.NewFaceFromPhoto(file.toStdString())) {
        std::fprintf(stderr, "the photo did not load\n");
        return 1;
    }
    form.PlacementPage->MovePhotoButton->click();
    form.PlacementPage->PhotoZoomSlider->setValue(300);
    QTest::qWait(qv::HandFraming::kRestMilliseconds + 200);
    Figure framing{"Drag of a 12 MP photo framed vs a blit", {}, {}};
    const QPoint centre = view->rect().center();
    for (int r = 0; r < runs; ++r) {
        bool moved = false;
        framing.ours.push_back(DragMoves(view, centre, [](int i) { return QPoint(i % 20 + 1, i % 15); }, moved));
        framing.blit.push_back(Blit(view));
        if (!moved) return Failed("the drag did not move the photo");
        QTest::qWait(qv::HandFraming::kRestMilliseconds + 200);
    }
    Print(framing, "ours < 20 ms a move");
    form.PlacementPage->MovePhotoButton->click();
    return 0;
}
