// The window's second page (TabSheet3): the six load buttons, the part list and the viewer of
// the selected part, the transparent colour (pick button, swatch, hex field, colour dialog), the
// strip from a font and the background's fit. The page shows; what the user asks for goes out
// as signals to the window, which changes the design.
#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <optional>

#include "app/ColourField.h"
#include "app/Controls.h"
#include "app/PartViewer.h"
#include "clock/ClockDesign.h"
#include "import/Fit.h"

class QAction;
class QLabel;
class QPushButton;

namespace qv {

class PartSettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit PartSettingsPage(QWidget* parent = nullptr);

    QPushButton* LoadBackgroundButton = nullptr;
    QLabel* TimeLabel = nullptr;
    QPushButton* LoadTimeDigitsButton = nullptr;
    QPushButton* LoadTimeColonButton = nullptr;
    QLabel* DateLabel = nullptr;
    QPushButton* LoadDateDigitsButton = nullptr;
    QPushButton* LoadDateSlashButton = nullptr;
    QPushButton* LoadWeekdayButton = nullptr;
    QLabel* PickHintLabel = nullptr;
    QLabel* PickClickLabel = nullptr;
    // The transparent colour's swatch.
    TImage* ColourSwatch = nullptr;
    // The pick button: while it is down, a click on the viewer picks the transparent colour.
    TSpeedButton* PickColourButton = nullptr;
    QLabel* PartListHint = nullptr;
    TListBox* PartList = nullptr;
    // The viewer of the selected part.
    TImage* ViewerImage = nullptr;
    // Makes the selected part from a font.
    QPushButton* FromFontButton = nullptr;
    // Makes all the text parts at once from one face style.
    QPushButton* StyleButton = nullptr;
    // Fits the loaded background to the screen; its menu holds the ways, one of them checked:
    // the way a background larger than the screen fits when it loads (cover at first).
    QPushButton* FitButton = nullptr;
    QAction* FitCoverAction = nullptr;
    QAction* FitContainAction = nullptr;
    QAction* FitAsIsAction = nullptr;
    // The transparent colour as RRGGBB (typed too) and the colour dialog.
    HexColourField* ColourField = nullptr;

    // The six load buttons in part-slot order (LoadBackgroundButton, LoadTimeDigitsButton .. LoadWeekdayButton); each one's tag is
    // its slot.
    std::array<QPushButton*, 6> LoadButtons() const;
    // The slot of the part selected in the list; nothing while no line is selected.
    std::optional<PartSlot> SelectedSlot() const;
    void SelectPart(PartSlot slot);
    // Draws the part (nullptr: none) in the viewer, scaled to fit, on the button-face colour.
    void ShowPart(TGraphic* part);
    // How a background larger than the screen fits when it loads: the way last chosen in the
    // fit menu (None: as it is).
    import::FitMode LoadFit() const;
    // The background the viewer is drawn on.
    TColor ButtonFaceColor() const;

signals:
    void LoadRequested(int slot);
    // The viewer changed its size with the window: show the selected part again.
    void ViewerResized();
    void FitRequested(import::FitMode mode);
    // The user clicked a line of the part list.
    void PartClicked();
    // With the pick button down, the user clicked this colour of the picture's own pixels.
    void ColourPicked(TColor colour);
    void ColourTyped(TColor colour);
    void ColourDialogRequested();
    void FromFontRequested();
    void StyleRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ViewerMouseDown(int x, int y);

    // The selected part as the viewer shows it, and the pixels a pick reads.
    PartViewer viewer_;
};

}  // namespace qv
