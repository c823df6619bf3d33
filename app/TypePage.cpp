#include "app/TypePage.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QRadioButton>

#include "app/PageLayout.h"

namespace qv {

TTypePage::TTypePage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TabSheet1"));
    RadioButton1 =
        Place(new QRadioButton(Caption("RadioButton1"), this), "RadioButton1", 56, 48, 241, 17);
    RadioButton1->setChecked(true);
    RadioButton2 =
        Place(new QRadioButton(Caption("RadioButton2"), this), "RadioButton2", 56, 80, 241, 17);
    RadioButton2->setEnabled(false);
    OpenClockButton = Place(new QPushButton(Caption("OpenClockButton"), this), "OpenClockButton",
                            56, 128, 161, 25);
    OpenClockButton->setToolTip(QCoreApplication::translate(
        "Captions", "書き出した時計ファイル (.scl) を開いて続きを編集します"));
    QWidget::setTabOrder(RadioButton1, RadioButton2);
    QWidget::setTabOrder(RadioButton2, OpenClockButton);

    connect(OpenClockButton, &QPushButton::clicked, this, &TTypePage::OpenClockRequested);
}

}  // namespace qv
