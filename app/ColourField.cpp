#include "app/ColourField.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/Colour.h"

namespace qv {

namespace {

// The row's geometry inside the field: the label right-aligned up to the hex field, then the
// dialog button.
constexpr int kRowHeight = 21;
constexpr int kLabelWidth = 130;
constexpr int kEditLeft = 133;
constexpr int kEditWidth = 56;
constexpr int kButtonLeft = 193;
constexpr int kButtonWidth = 104;
// "#" and six digits.
constexpr int kMaxTypedLength = 7;

// The hex field: its own undo and redo keys only while it has typing to undo or redo, so that
// after a colour went in (the text set anew, no typing to undo) the keys reach the window's
// undo of the design.
class HexEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::ShortcutOverride) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool undo = key->matches(QKeySequence::Undo);
            const bool redo = key->matches(QKeySequence::Redo) ||
                              key->keyCombination() == QKeyCombination(Qt::CTRL, Qt::Key_Y);
            if ((undo && !isUndoAvailable()) || (redo && !isRedoAvailable())) {
                event->ignore();
                return true;
            }
        }
        return QLineEdit::event(event);
    }
};

}  // namespace

QString HexColour(TColor colour) { return QString::fromStdString(ColourText(colour)); }

std::optional<TColor> ParseHexColour(const QString& text) {
    return ParseColour(text.trimmed().toStdString());
}

void DrawSwatchFrame(TBitmap& swatch) {
    const int32_t w = swatch.GetWidth();
    const int32_t h = swatch.GetHeight();
    if (w <= 0 || h <= 0) return;
    TCanvas& canvas = swatch.Canvas();
    canvas.BrushColor = kSwatchFrameColour;
    canvas.BrushStyle = TBrushStyle::bsSolid;
    canvas.FillRect(Rect(0, 0, w, 1));
    canvas.FillRect(Rect(0, h - 1, w, h));
    canvas.FillRect(Rect(0, 0, 1, h));
    canvas.FillRect(Rect(w - 1, 0, w, h));
}

HexColourField::HexColourField(const QString& caption, const QString& buttonCaption, QWidget* parent)
    : QWidget(parent) {
    Label = new QLabel(caption, this);
    Label->setObjectName(QStringLiteral("ColourHexLabel"));
    Label->setGeometry(0, 0, kLabelWidth, kRowHeight);
    Label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Edit = new HexEdit(this);
    Edit->setObjectName(QStringLiteral("ColourHexEdit"));
    Edit->setGeometry(kEditLeft, 0, kEditWidth, kRowHeight);
    Edit->setMaxLength(kMaxTypedLength);
    // A clock file dropped here goes to the window, which opens it.
    Edit->setAcceptDrops(false);
    Edit->setToolTip(QCoreApplication::translate(
        "Captions", "透過色を 16 進 6 桁 (RRGGBB) で入力し、Enter で決めます"));
    Label->setBuddy(Edit);
    Button = new QPushButton(buttonCaption, this);
    Button->setObjectName(QStringLiteral("ColourDialogButton"));
    Button->setGeometry(kButtonLeft, 0, kButtonWidth, kRowHeight);
    resize(kButtonLeft + kButtonWidth, kRowHeight);

    connect(Edit, &QLineEdit::editingFinished, this, &HexColourField::FinishTyping);
    connect(Edit, &QLineEdit::textEdited, this, [this] { SetRefused(false); });
    connect(Button, &QPushButton::clicked, this, &HexColourField::DialogRequested);
}

void HexColourField::ShowColour(TColor colour) {
    Edit->setText(HexColour(colour));  // also clears the field's modified flag
    SetRefused(false);
}

void HexColourField::FinishTyping() {
    // Leaving the field without typing offers nothing (not even the colour shown).
    if (!Edit->isModified()) return;
    const std::optional<TColor> colour = ParseHexColour(Edit->text());
    if (!colour) {
        SetRefused(true);
        QApplication::beep();
        return;
    }
    Edit->setModified(false);
    emit ColourTyped(*colour);
}

void HexColourField::SetRefused(bool refused) {
    if (refused == refused_) return;
    refused_ = refused;
    QPalette pal = QApplication::palette(Edit);
    if (refused) {
        pal.setColor(QPalette::Base, QColor(255, 200, 200));
        pal.setColor(QPalette::Text, QColor(160, 0, 0));
    }
    Edit->setPalette(pal);
}

}  // namespace qv
