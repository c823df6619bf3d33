// The dialog that makes a part strip from a font: the system's font families, size, colours,
// outline, edges, the weekday names or the digits' eleventh glyph, and a live picture of the
// strip as the text layer draws it (the same pixels the command-line tool writes).
#pragma once

#include <QDialog>

#include <memory>
#include <string>

#include "clock/ClockDesign.h"
#include "platform/Graphics.h"
#include "text/TextStrip.h"

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace qv {

// What the dialog's controls hold, kept by the window from one strip to the next: the strips
// of one line are made alike, and their shared height takes in all the line's glyphs.
struct StripDialogSettings {
    QString family;  // empty: a Japanese Gothic where installed
    int sizePx = 24;
    QString fill = QStringLiteral("000000");
    QString outline = QStringLiteral("FFFFFF");
    int outlineWidth = 0;
    QString key = QStringLiteral("FF00FF");
    int edges = 0;  // 0 crisp, 1 blended toward the matte
    QString matte = QStringLiteral("000000");
    QString names;  // empty: SUN .. SAT
    QString eleventh = QStringLiteral("_");
};

class FontStripDialog : public QDialog {
    Q_OBJECT
public:
    // The dialog for a strip of the kind, its controls set from the settings; caption names
    // the part it is made for.
    FontStripDialog(StripKind kind, const QString& partCaption, const StripDialogSettings& settings,
                 QWidget* parent = nullptr);
    ~FontStripDialog() override;

    // The controls' values now.
    StripDialogSettings Settings() const;

    // The strip as last drawn (valid when HasStrip()).
    const TBitmap& Strip() const { return strip_; }
    bool HasStrip() const { return hasStrip_; }
    // The colour around the glyphs.
    TColor Key() const { return style_.key; }
    // How the strip was made: the font as chosen, the kind and the style (valid when
    // HasStrip()), what the part keeps so that a project keeps the text as text.
    TextRecipe Recipe() const { return TextRecipe{fontFamily_, kind_, style_}; }

    // The controls, by name, for the window tests.
    QComboBox* FontBox = nullptr;
    QSpinBox* SizeBox = nullptr;
    QLineEdit* FillEdit = nullptr;
    QLineEdit* OutlineEdit = nullptr;
    QSpinBox* OutlineWidthBox = nullptr;
    QLineEdit* KeyEdit = nullptr;
    QComboBox* EdgesBox = nullptr;
    QLineEdit* MatteEdit = nullptr;
    QLineEdit* NamesEdit = nullptr;
    QLineEdit* EleventhEdit = nullptr;
    QLabel* Picture = nullptr;
    QLabel* Message = nullptr;
    QDialogButtonBox* Buttons = nullptr;

private:
    // Reads the controls, draws the strip again and shows it (or why it cannot be drawn).
    void Redraw();

    StripKind kind_;
    StripStyle style_;
    std::unique_ptr<StripFont> font_;
    std::string fontFamily_;
    TBitmap strip_;
    bool hasStrip_ = false;
};

}  // namespace qv
