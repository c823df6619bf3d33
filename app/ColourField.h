// The transparent colour as text: the field under the part viewer that shows the colour as
// RRGGBB, takes a typed one and opens the colour dialog; and the swatch's frame.
#pragma once

#include <QString>
#include <QWidget>

#include <optional>

#include "platform/Graphics.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace qv {

// The colour as the one writer gives it (platform/Colour.h): "FF8000".
QString HexColour(TColor colour);
// The field's text, blanks around it ignored, through the one parser (platform/Colour.h):
// "RRGGBB" or "#RRGGBB" in either case; nothing for anything else.
std::optional<TColor> ParseHexColour(const QString& text);

// The swatch's frame colour: dark enough to stand out on the window's grey and on white.
inline constexpr TColor kSwatchFrameColour = RGB(64, 64, 64);
// Draws a one-pixel frame along the edges of the swatch, so that a colour close to the
// window's own (white, grey) still shows as a square.
void DrawSwatchFrame(TBitmap& swatch);

// A row of a label, the hex field and the dialog button. The field's text is the colour the
// window last showed; a typed colour is offered when the user finishes typing (Enter or
// leaving the field) and changed the text. Text that is no colour is refused: the field turns
// red and nothing is offered until the text is edited again or another colour is shown.
class HexColourField : public QWidget {
    Q_OBJECT
public:
    HexColourField(const QString& caption, const QString& buttonCaption, QWidget* parent);

    QLabel* Label = nullptr;
    QLineEdit* Edit = nullptr;
    QPushButton* Button = nullptr;

    // Shows the colour as text and clears a refusal.
    void ShowColour(TColor colour);
    // Whether the text typed last was refused.
    bool Refused() const { return refused_; }

signals:
    void ColourTyped(TColor colour);
    void DialogRequested();

private:
    void FinishTyping();
    void SetRefused(bool refused);

    bool refused_ = false;
};

}  // namespace qv
