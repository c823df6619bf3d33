/*
 * Lets the user move, zoom and turn the background photo by hand on the placement page. While the
 * mode is on, Framing holds the working view; drags, wheel steps and the slider change only that,
 * and ShowMove draws it quickly on a copy of the design. FinishGesture then writes the result into
 * the design in one go, when a drag ends, the slider is released, the Rest timer runs out or the
 * photo is turned. The Idle timer has ShowSharp draw an exact picture while a drag is held still.
 * FollowDesign brings the view back in line after the design changed elsewhere.
 */
#include "app/HandFraming.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>

#include <string>
#include <utility>

#include "app/Captions.h"
#include "app/MainWindow.h"

namespace qv {

HandFraming::HandFraming(MainWindow& window) : QObject(&window), window_(window) {
    // Both timers are single-shot and started anew with each movement, so they fire only after a
    // pause: Rest ends a burst of zooming, Idle asks for the sharp picture during a drag.
    Rest = new QTimer(this);
    Rest->setSingleShot(true);
    Rest->setInterval(kRestMilliseconds);
    Idle = new QTimer(this);
    Idle->setSingleShot(true);
    Idle->setInterval(kIdleMilliseconds);

    // Each request runs as one event handler of the window: its errors go to the error display.
    const auto handle = [this](auto handler) {
        // Takes whatever arguments the signal brings and passes them on. The inner lambda refers
        // to them by reference, so it is valid only while this call to Dispatch lasts.
        return [this, handler](auto... args) { window_.Dispatch([&] { handler(args...); }); };
    };
    // A drag is one gesture, a burst of wheel or slider zooming another.
    PlacementSettingsPage* page = window_.PlacementPage;
    PlacementView* view = page->PreviewView;
    connect(page, &PlacementSettingsPage::MovePhotoToggled, this, handle([this](bool on) { Toggle(on); }));
    connect(view, &PlacementView::PhotoDragStarted, this, [this] {
        // A zoom still waiting for Rest must not be finished in the middle of the drag; it goes
        // into the design together with the drag when that ends.
        Rest->stop();
        if (Framing) Framing->Press();
    });
    connect(view, &PlacementView::PhotoDragged, this, handle([this](int dx, int dy) {
                if (!Framing) return;
                Framing->DragTo(dx, dy);
                ShowMove();
                Idle->start();
            }));
    // QTimer::timeout carries a private argument. The outer lambda takes none, which keeps it from
    // the handler, whose function has no parameter for it.
    connect(Idle, &QTimer::timeout, this, [sharp = handle([this] { ShowSharp(); })] { sharp(); });
    connect(view, &PlacementView::PhotoDragFinished, this, handle([this] { FinishGesture(); }));
    connect(view, &PlacementView::PhotoWheel, this, handle([this](double steps, double sx, double sy) {
                if (!Framing) return;
                Framing->Wheel(steps, sx, sy);
                ShowMove();
                Rest->start();
            }));
    connect(page, &PlacementSettingsPage::PhotoZoomMoved, this, handle([this, page](int percent) {
                // A value the view already has is no new zoom, so it neither redraws nor starts
                // the timer.
                if (!Framing || percent == Framing->ZoomPercent()) return;
                Framing->ZoomToPercent(percent);
                ShowMove();
                // While the slider is held, its release ends the gesture. Moved by keys or a click
                // on its groove it has no release, so Rest ends it.
                if (!page->PhotoZoomSlider->isSliderDown()) Rest->start();
            }));
    connect(page, &PlacementSettingsPage::PhotoZoomReleased, this, handle([this] { FinishGesture(); }));
    connect(Rest, &QTimer::timeout, this, [finish = handle([this] { FinishGesture(); })] { finish(); });
    connect(page, &PlacementSettingsPage::TurnPhotoRequested, this, handle([this] {
                if (!Framing) return;
                // A turn is finished at once and takes a zoom that was still waiting along with
                // it.
                Rest->stop();
                Framing->TurnRight();
                FinishGesture();
            }));
}

void HandFraming::Toggle(bool on) {
    Rest->stop();
    if (!on) {
        // The last movement is written into the design before the view that holds it is dropped.
        FinishGesture();
        Framing.reset();
    } else if (!Framing) {
        const DesignPart& background = window_.Design().Part(Background);
        std::optional<import::FramingPreview> preview;
        if (background.KeepsPictureFile()) {
            // A copy, which the task below takes along, so that the work does not reach into the
            // design.
            const PartSource source = background.source;
            const QString file = QString::fromStdString(background.PictureFileName());
            try {
                preview = window_.Work->Run<import::FramingPreview>(
                    QCoreApplication::translate("Captions", "%1 を読み込んでいます…").arg(file),
                    [source] { return MakeFramingPreview(source); });
            } catch (const std::exception& error) {
                window_.ShowException(error, Translated(kPartCaptions[Background].listLine), file);
            }
        } else {
            window_.ShowError(QCoreApplication::translate("Captions", "背景に写真を読み込んでから動かしてください。"));
        }
        // The photo may have changed while its copy was made.
        const DesignPart& now = window_.Design().Part(Background);
        if (preview && now.source.bytes == background.source.bytes) Framing.emplace(std::move(*preview), now);
        if (Framing) ShowHint();
    }
    // Also needed when the mode could not start: the click has already checked the button, and
    // this unchecks it again.
    ShowMode();
}

void HandFraming::ShowHint() {
    // A photo that covers the screen exactly has no room to move in until it is zoomed.
    const bool moves = Framing->CanMove();
    window_.StatusBar->showMessage(
        moves ? QCoreApplication::translate("Captions", "写真をドラッグで動かし、ホイールかスライダーで拡大します。")
              : QCoreApplication::translate("Captions", "写真は画面をちょうど覆う大きさなので、このままでは動きません。"
                                                        "ホイールかスライダーで拡大すると動かせます。"));
}

void HandFraming::PrepareAhead() {
    const DesignPart& background = window_.Design().Part(Background);
    if (!background.KeepsPictureFile()) return;
    const std::shared_ptr<const std::vector<uint8_t>>& bytes = background.source.bytes;
    // Compares the shared pointers and not the bytes. prepared_ does not keep the photo alive, and
    // it is set before the work is queued, so repeated calls for one photo queue it once.
    if (prepared_.lock() == bytes) return;
    prepared_ = bytes;
    window_.Work->Ahead([source = background.source] { static_cast<void>(MakeFramingPreview(source)); });
}

// Returns true only when it has drawn the preview itself, with the unfinished movement in it.
bool HandFraming::FollowDesign() {
    PrepareAhead();
    if (!Framing) return false;
    const DesignPart& background = window_.Design().Part(Background);
    // The background is no longer the photo this view was made for, so the mode ends and its
    // unfinished movement is dropped.
    if (!Framing->Frames(background)) {
        Rest->stop();
        Framing.reset();
        ShowMode();
        return false;
    }
    Framing->Follow(background);
    ShowControls();
    if (!Framing->Moved()) return false;
    // A gesture under way (the design redrawn for the preview's next minute) goes on as it was
    // shown: drawn quickly, and sharp again once a held drag rests.
    ShowMove();
    if (window_.PlacementPage->PreviewView->DraggingPhoto()) Idle->start();
    return true;
}

void HandFraming::ShowMode() {
    PlacementSettingsPage* page = window_.PlacementPage;
    const bool framing = Framing.has_value();
    {
        // Blocked so that setting the button from here does not come back as a click and run
        // Toggle again.
        const QSignalBlocker blocker(page->MovePhotoButton);
        page->MovePhotoButton->setChecked(framing);
    }
    page->PreviewView->SetMovingPhoto(framing);
    page->ShowFramingControls(framing);
    ShowControls();
}

void HandFraming::ShowControls() {
    if (!Framing) return;
    QSlider* slider = window_.PlacementPage->PhotoZoomSlider;
    const QSignalBlocker blocker(slider);
    // The range goes first, because a slider clamps its value to it: with an old maximum of 200, a
    // zoom of 250 would end up as 200. The blocker keeps both calls from coming back as a zoom by
    // the user.
    slider->setRange(100, Framing->MaxZoomPercent());
    slider->setValue(Framing->ZoomPercent());
}

void HandFraming::ShowMove() {
    if (!Framing) return;
    // Only this copy gets the quick picture; the window's design stays as it was and no undo step
    // arises.
    ClockDesign shown = window_.Design();
    DesignPart background = shown.Part(Background);
    background.picture = Framing->QuickPicture();
    background.keyMask = nullptr;
    shown.SetPart(Background, std::move(background));
    window_.DrawPreviewOf(shown);
    ShowControls();
}

void HandFraming::ShowSharp() {
    PlacementView* view = window_.PlacementPage->PreviewView;
    if (!Framing || !view->DraggingPhoto()) return;
    // The view and the design are copied before the work starts, so that the result can be checked
    // against both afterwards. Reframe runs on a copy of its own inside the task.
    const import::FramedFit fit = Framing->Fit();
    const ClockDesign base = window_.Design();
    const std::optional<ClockDesign> sharp = window_.Work->Run<ClockDesign>(
        QCoreApplication::translate("Captions", "写真を動かす"), [base, fit] {
            ClockDesign made = base;
            made.Reframe(Background, fit.framing, fit.mode);
            return made;
        });
    // Shown only while the drag still holds the same view of the same design.
    if (!sharp || !Framing || !view->DraggingPhoto() || !(Framing->Fit() == fit) || !(window_.Design() == base)) {
        return;
    }
    window_.DrawPreviewOf(*sharp);
}

void HandFraming::FinishGesture() {
    // Both timers stop first, so that neither fires for a gesture that is already finished.
    Rest->stop();
    Idle->stop();
    if (!Framing || !Framing->Frames(window_.Design().Part(Background))) return;
    const import::FramedFit fit = Framing->Fit();
    const DesignPart& background = window_.Design().Part(Background);
    // The gesture ended where the design already is, so no step is made. The preview is still
    // redrawn, since it shows the quick picture.
    if (background.source.framing == fit.framing && background.source.fit == fit.mode) {
        Framing->Restart(background);
        window_.UpdatePreview();
        return;
    }
    // Copied, because the design that background refers to is about to change.
    const std::string file = background.PictureFileName();
    const bool made = window_.LoadPartShowingErrors(
        Background, file, [fit](ClockDesign& design) { return design.Reframe(Background, fit.framing, fit.mode); });
    // With no step made (cancelled, or the photo could not be read) the view goes back to the
    // design's framing.
    if (!made && Framing && Framing->Frames(window_.Design().Part(Background))) {
        Framing->Restart(window_.Design().Part(Background));
    }
    // Done whether or not a step was made, so that the quick picture gives way to what the design
    // holds.
    window_.ShowSelectedPart();
    window_.UpdatePreview();
}

}  // namespace qv
