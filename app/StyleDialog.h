// The dialog that sets the face style: the look of all the text of the face in one place (font
// and its style, the sizes of the time and the date, fill, outline, shadow, edges, weekday names
// and the gap before them), the built-in templates as small rendered pictures, and a live
// preview of the design with the style applied, drawn as the placement page draws it. What
// cannot be drawn and what is hard to read show as lines in the dialog.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "clock/ClockDesign.h"
#include "clock/FaceStyle.h"
#include "clock/Preview.h"
#include "platform/Graphics.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;
class QToolButton;

namespace qv {

class DialogProvider;
class HexColourField;
class TImage;

// A built-in template's name in the window's language (its id where it has no name).
QString TemplateName(const char* id);

class FaceStyleDialog : public QDialog {
    Q_OBJECT
public:
    // The dialog for the design (copied), its controls set from the style; the colour dialogs
    // come from the provider; the preview shows the time.
    FaceStyleDialog(const ClockDesign& design, const FaceStyle& style, DialogProvider& dialogs,
                 const PreviewTime& time, QWidget* parent = nullptr);
    ~FaceStyleDialog() override;

    // The style the controls hold now.
    FaceStyle Style() const { return style_; }
    // Sets every control from the style and redraws.
    void SetStyle(const FaceStyle& style);
    // Redraws the preview and the lines under it now (changes otherwise redraw a moment later,
    // many rapid changes once).
    void Redraw();
    bool RedrawPending() const;

    // The controls, by name, for the window tests.
    QComboBox* FamilyBox = nullptr;
    QComboBox* FontStyleBox = nullptr;
    QSpinBox* TimeSizeBox = nullptr;
    QSpinBox* DateSizeBox = nullptr;
    HexColourField* FillField = nullptr;
    HexColourField* OutlineField = nullptr;
    QSpinBox* OutlineWidthBox = nullptr;
    QCheckBox* ShadowBox = nullptr;
    QSpinBox* ShadowXBox = nullptr;
    QSpinBox* ShadowYBox = nullptr;
    HexColourField* ShadowField = nullptr;
    QComboBox* EdgesBox = nullptr;
    HexColourField* MatteField = nullptr;
    QComboBox* NamesBox = nullptr;
    QLineEdit* NamesEdit = nullptr;
    QSpinBox* GapBox = nullptr;
    // The preview: 240 x 320, as the placement page shows it.
    TImage* Picture = nullptr;
    // What keeps the style from being drawn (empty when it is drawn).
    QLabel* Message = nullptr;
    // What is hard to read in the styled design, with its remedy.
    QLabel* Legibility = nullptr;
    QPushButton* AddOutlineButton = nullptr;
    // One button per built-in template (FaceTemplates order), each showing the template drawn.
    std::vector<QToolButton*> TemplateButtons;
    QDialogButtonBox* Buttons = nullptr;

protected:
    // Enter in a typed field finishes the typing; it does not end the dialog.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Shows the picture with each screen pixel `zoom` logical pixels wide.
    void ShowPictureAt(int zoom);
    // The picture as large as the screen's room allows for the whole dialog, in whole steps up
    // to kMaxPictureZoom.
    void EnlargePictureWithinScreen();
    static constexpr int kMaxPictureZoom = 3;
    // Room kept for the dialog's frame and title bar.
    static constexpr int kFrameRoom = 48;
    // Reads the controls into the style and asks for a redraw.
    void ReadControls();
    void ShowColours();
    void FillFontStyles();
    void ShowTemplates();

    ClockDesign design_;
    DialogProvider& dialogs_;
    PreviewTime time_;
    FaceStyle style_;
    // The shadow's and the matte's colours, kept while the style has no shadow or no matte.
    TColor shadowColour_ = clBlack;
    TColor matte_ = clBlack;
    // Set while controls are being set from the style, so that they are not read back.
    bool showing_ = false;
    QTimer* redrawTimer_ = nullptr;
};

}  // namespace qv
