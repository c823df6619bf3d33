// The window's first page (TabSheet1): the clock type, and the button that opens a clock file
// to go on editing it.
#pragma once

#include <QWidget>

class QPushButton;
class QRadioButton;

namespace qv {

class TTypePage : public QWidget {
    Q_OBJECT
public:
    explicit TTypePage(QWidget* parent = nullptr);

    // Only the digital clock can be built; the analogue one is shown disabled.
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    // Opens a clock file in place of the design.
    QPushButton* OpenClockButton = nullptr;

signals:
    void OpenClockRequested();
};

}  // namespace qv
