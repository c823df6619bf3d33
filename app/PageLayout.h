// How the window's pages build their controls: each control at its designed position under its
// design name (its Qt object name), with its caption from app/Captions by that name.
#pragma once

#include <QFont>
#include <QString>
#include <QWidget>
#include <Qt>

#include <initializer_list>
#include <vector>

class QLabel;

namespace qv {

// The window's font face and the installed face that stands in for it where it is missing.
inline constexpr const char* kWindowFontFace = "ＭＳ Ｐゴシック";
inline constexpr const char* kWindowFontStandIn = "IPAPGothic";
inline constexpr int kWindowFontPixels = 12;
inline constexpr int kAddressFontPixels = 11;

// The window's font: its face at its size.
QFont WindowFont();

// A page's size in the window at its designed size; a larger window gives its pages the
// difference, which a page may use to show its pictures larger.
inline constexpr int kDesignedPageWidth = 485;
inline constexpr int kDesignedPageHeight = 378;

// Gives a label that names a folder with backslashes (U+005C) a face that draws them as
// backslashes in the English window: the Japanese window faces draw U+005C as a yen sign, as
// Japanese Windows does, which a Japanese reader expects and an English one does not.
void ShowBackslashes(QLabel* label);

// The named control's caption in the window's language.
QString Caption(const char* control);

// Names the widget and puts it at its designed position and size.
template <class W>
W* Place(W* widget, const char* name, int left, int top, int width, int height) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

// A label at its designed position that takes the size of its caption.
QLabel* AutoSizeLabel(QWidget* parent, const char* name, int left, int top, int width, int height);

// A label of its designed size showing the text with the alignment given.
QLabel* FixedLabel(QWidget* parent, const char* name, int left, int top, int width, int height,
                   const QString& text, Qt::Alignment alignment);

// Repaints image controls when leaving a scope, also when an exception passes: what was drawn
// before the error stays visible.
class RepaintOnExit {
public:
    RepaintOnExit(std::initializer_list<QWidget*> widgets) : widgets_(widgets) {}
    ~RepaintOnExit() {
        for (QWidget* widget : widgets_) widget->update();
    }
    RepaintOnExit(const RepaintOnExit&) = delete;
    RepaintOnExit& operator=(const RepaintOnExit&) = delete;

private:
    std::vector<QWidget*> widgets_;
};

}  // namespace qv
