/*
 * Lets a person pick a memory card or a folder, shows the clock files on it and writes the given
 * face beside them. cards_ and the rows of CardBox run in parallel, so an index into one is an
 * index into the other and both have to change together. A change of card goes through ShowCard,
 * which refills the list and ends in ShowNotice; an edit of the name runs ShowNotice alone.
 * Writing and ejecting refresh through the same methods and set their own message afterwards,
 * since ShowNotice overwrites that label.
 */
#include "app/CardDialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <algorithm>

#include "app/Dialogs.h"
#include "app/Language.h"
#include "clock/MemoryCard.h"
#include "clock/Preview.h"
#include "clock/Screen.h"
#include "platform/Volumes.h"
#include "words/Words.h"

namespace qv {

namespace {

// The characters the card box has room for: "/media/person/3A2B-1C0D" and more.
constexpr int kCardBoxCharacters = 32;

// "1.4 MB" in the window's locale (decimal units, as cards are sold).
QString SizeText(uint64_t bytes) { return QLocale().formattedDataSize(static_cast<qint64>(bytes), 1, QLocale::DataSizeSIFormat); }

// The face's preview at a quarter of the screen, for the list.
QIcon PreviewIcon(const ClockDesign& design) {
    // The preview arrives as an encoded PNG and is decoded again here. If that fails the image
    // stays null and the item gets an empty icon.
    const std::vector<uint8_t> png = PreviewPng(design);
    QImage picture;
    picture.loadFromData(png.data(), static_cast<int>(png.size()), "PNG");
    return QIcon(QPixmap::fromImage(picture.scaled(kScreenWidth / 4, kScreenHeight / 4, Qt::KeepAspectRatio,
                                                   Qt::SmoothTransformation)));
}

// Gives the name as it will be on the card: "clock" becomes "clock.scl", while "CLOCK.SCL" stays
// as it is. Blank input stays empty, which the callers take as "no name", and a second pass
// changes nothing.
QString WithSuffix(QString name) {
    name = name.trimmed();
    if (!name.isEmpty() && !name.endsWith(QStringLiteral(".scl"), Qt::CaseInsensitive)) name += QStringLiteral(".scl");
    return name;
}

}  // namespace

// The widgets are children of the dialog, which deletes them. The signals are connected only after
// all widgets exist, and FindCards comes last because it fills the box, the list, the labels and
// the buttons' states.
CardDialog::CardDialog(const ClockDesign& face, const QString& proposedName, DialogProvider& dialogs, QWidget* parent)
    : QDialog(parent), face_(face), dialogs_(dialogs) {
    setObjectName(QStringLiteral("CardDialog"));
    setWindowTitle(QCoreApplication::translate("Captions", "カードに書き込む"));
    CardBox = new QComboBox(this);
    CardBox->setObjectName(QStringLiteral("CardBox"));
    // As wide as a card's usual mount point, whatever the folders' names: a long one is elided in
    // the box (its tooltip shows it whole) instead of widening the dialog past the screen's edge
    // with the folder button beside it.
    CardBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    CardBox->setMinimumContentsLength(kCardBoxCharacters);
    ChooseFolderButton = new QPushButton(QCoreApplication::translate("Captions", "フォルダーを選ぶ…"), this);
    ChooseFolderButton->setObjectName(QStringLiteral("ChooseFolderButton"));
    SpaceLabel = new QLabel(this);
    SpaceLabel->setObjectName(QStringLiteral("SpaceLabel"));
    FaceList = new QListWidget(this);
    FaceList->setObjectName(QStringLiteral("FaceList"));
    FaceList->setViewMode(QListView::IconMode);
    FaceList->setIconSize(QSize(kScreenWidth / 4, kScreenHeight / 4));
    FaceList->setResizeMode(QListView::Adjust);
    FaceList->setMovement(QListView::Static);
    // Room for four previews side by side, with 24 pixels around each, and for one row with its
    // name.
    FaceList->setMinimumSize(4 * (kScreenWidth / 4 + 24), kScreenHeight / 4 + 48);
    NameEdit = new QLineEdit(WithSuffix(proposedName), this);
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    NoticeLabel = new QLabel(this);
    NoticeLabel->setObjectName(QStringLiteral("NoticeLabel"));
    NoticeLabel->setWordWrap(true);
    WriteButton = new QPushButton(QCoreApplication::translate("Captions", "書き込む"), this);
    WriteButton->setObjectName(QStringLiteral("WriteButton"));
    WriteButton->setDefault(true);
    EjectButton = new QPushButton(QCoreApplication::translate("Captions", "取り出す"), this);
    EjectButton->setObjectName(QStringLiteral("EjectButton"));
    CloseButton = new QPushButton(QCoreApplication::translate("Captions", "閉じる"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));

    auto* cardLabel = new QLabel(QCoreApplication::translate("Captions", "カード:"), this);
    cardLabel->setObjectName(QStringLiteral("CardLabel"));
    cardLabel->setBuddy(CardBox);
    auto* nameLabel = new QLabel(QCoreApplication::translate("Captions", "名前:"), this);
    nameLabel->setObjectName(QStringLiteral("NameLabel"));
    nameLabel->setBuddy(NameEdit);
    auto* grid = new QGridLayout;
    grid->addWidget(cardLabel, 0, 0);
    grid->addWidget(CardBox, 0, 1);
    grid->addWidget(ChooseFolderButton, 0, 2);
    grid->addWidget(SpaceLabel, 1, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    auto* facesLabel = new QLabel(QCoreApplication::translate("Captions", "カードの時計 (PRIVATE/AU_INOUT):"), this);
    facesLabel->setObjectName(QStringLiteral("FacesLabel"));
    // The labels on rows of their own are as tall as a line of their font: the style sizes a
    // label by its text's ink, which for some faces (the English one under Windows) is a pixel
    // short of the line, and cuts the descenders.
    for (QLabel* line : {SpaceLabel, facesLabel}) line->setMinimumHeight(line->fontMetrics().height());
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(NameEdit, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(EjectButton);
    buttons->addStretch(1);
    buttons->addWidget(WriteButton);
    buttons->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(facesLabel);
    layout->addWidget(FaceList, 1);
    layout->addLayout(nameRow);
    layout->addWidget(NoticeLabel);
    layout->addLayout(buttons);

    connect(CardBox, &QComboBox::currentIndexChanged, this, [this] { ShowCard(); });
    connect(ChooseFolderButton, &QPushButton::clicked, this, [this] {
        // Without a chosen folder the current card stays as it is.
        if (const auto folder = dialogs_.ChooseFolder(this, QCoreApplication::translate("Captions", "カードのフォルダーを選ぶ"), QDir::homePath()))
            UseFolder(*folder);
    });
    connect(NameEdit, &QLineEdit::textChanged, this, [this] { ShowNotice(); });
    // The result is dropped because the dialog stays open either way: a failure has been shown
    // already, and after a success another card can be written.
    connect(WriteButton, &QPushButton::clicked, this, [this] { (void)WriteFace(); });
    connect(EjectButton, &QPushButton::clicked, this, [this] { Eject(); });
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
    FindCards();
}

void CardDialog::FindCards() {
    std::vector<Card> found;
    // Only a path under /dev/ is kept as the device, since Eject hands it to udisksctl as a block
    // device. An empty device means that the entry cannot be ejected.
    for (const MemoryCard& c : FindMemoryCards())
        found.push_back({c.volume.root, c.volume.device.rfind("/dev/", 0) == 0 ? c.volume.device : std::string(),
                         QDir::toNativeSeparators(QString::fromStdString(c.volume.root))});
    // Folders picked before stay choices.
    for (const Card& c : cards_)
        if (c.device.empty() && std::none_of(found.begin(), found.end(), [&](const Card& f) { return f.root == c.root; }))
            found.push_back(c);
    // An old entry that has a device and was not found again is dropped here, so a card that is
    // gone leaves the box.
    cards_ = std::move(found);
    // Clearing and filling the box changes its current index, and each change would run ShowCard
    // on a half-filled box. With the signals held back it runs once, below; the first card added
    // has become the current one.
    const QSignalBlocker blocker(CardBox);
    CardBox->clear();
    for (const Card& c : cards_) CardBox->addItem(c.label);
    for (int i = 0; i < CardBox->count(); ++i) CardBox->setItemData(i, CardBox->itemText(i), Qt::ToolTipRole);
    ShowCard();
}

void CardDialog::UseFolder(const std::string& root) {
    // Roots are compared as plain text, so a folder already listed is selected instead of added
    // again, but "/a" and "/a/" would be two entries.
    auto at = std::find_if(cards_.begin(), cards_.end(), [&](const Card& c) { return c.root == root; });
    if (at == cards_.end()) {
        cards_.push_back({root, {}, QDir::toNativeSeparators(QString::fromStdString(root))});
        const QSignalBlocker blocker(CardBox);
        CardBox->addItem(cards_.back().label);
        CardBox->setItemData(CardBox->count() - 1, cards_.back().label, Qt::ToolTipRole);
        // push_back may have moved the vector's contents, so the iterator is taken anew.
        at = cards_.end() - 1;
    }
    CardBox->setCurrentIndex(static_cast<int>(at - cards_.begin()));
    // Called directly because the box signals only a change of index: a folder added to an empty
    // box became current while the signals were blocked, and selecting row 0 again says nothing.
    ShowCard();
}

// The index is -1 while the box is empty; the empty string returned then means "no card" to the
// other methods.
std::string CardDialog::ChosenRoot() const {
    const int i = CardBox->currentIndex();
    return i >= 0 && static_cast<size_t>(i) < cards_.size() ? cards_[static_cast<size_t>(i)].root : std::string();
}

void CardDialog::ShowCard() {
    FaceList->clear();
    const std::string root = ChosenRoot();
    const int i = CardBox->currentIndex();
    const bool udisks = !QStandardPaths::findExecutable(QStringLiteral("udisksctl")).isEmpty();
    // The index is tested first, because cards_ may be empty. Ejecting also needs udisksctl on the
    // path, which is looked up at each call.
    EjectButton->setEnabled(i >= 0 && udisks && !cards_[static_cast<size_t>(i)].device.empty());
    // Set before ShowNotice runs, which may switch the button off again for lack of space.
    WriteButton->setEnabled(!root.empty());
    if (root.empty()) {
        SpaceLabel->setText(QCoreApplication::translate("Captions", "メモリーカードが見つかりません。カードを差し込むか、フォルダーを選んでください"));
        ShowNotice();
        return;
    }
    uint64_t free = 0, total = 0;
    if (sys::VolumeSpace(root, free, total) == 0)
        SpaceLabel->setText(QCoreApplication::translate("Captions", "空き %1 / %2").arg(SizeText(free), SizeText(total)));
    else
        SpaceLabel->clear();
    for (const FaceOnCard& face : FacesOnCard(root)) {
        // Constructed with the list as parent, the item adds itself, and the list owns it until
        // the next clear(). A file that cannot be read gets an item too, without a picture and
        // with the reason as its tooltip, so its name still counts as taken.
        auto* item = new QListWidgetItem(QString::fromStdString(face.name), FaceList);
        if (face.design) {
            item->setIcon(PreviewIcon(*face.design));
            item->setToolTip(QCoreApplication::translate("Captions", "%1 (%2)").arg(QString::fromStdString(face.name), SizeText(static_cast<uint64_t>(face.size))));
        } else {
            item->setToolTip(QString::fromStdString(Describe(face.failure, CurrentWindowLanguage())));
        }
    }
    ShowNotice();
}

void CardDialog::ShowNotice() {
    const std::string root = ChosenRoot();
    const QString name = WithSuffix(NameEdit->text());
    if (root.empty() || name.isEmpty()) {
        NoticeLabel->clear();
        return;
    }
    // MatchFixedString ignores case, so "Clock.scl" clashes with "CLOCK.SCL".
    const bool clash = !FaceList->findItems(name, Qt::MatchFixedString).isEmpty();
    uint64_t free = 0, total = 0;
    // The clock file is built in full just to learn its size, under the name it would get.
    const int64_t room = CardRoomFor(static_cast<int64_t>(BuildClockFile(face_, name.toStdString()).size()));
    // Space that cannot be determined does not count as full. A file about to be replaced is not
    // credited either: the room needed is the same with or without a clash.
    const bool full = sys::VolumeSpace(root, free, total) == 0 && static_cast<int64_t>(free) < room;
    QString notice;
    if (clash) notice = QCoreApplication::translate("Captions", "同じ名前の時計がカードにあります。書き込むと置き換えます。");
    // Appended, since a clash and a lack of space can hold at once and both are then told.
    if (full) notice += QCoreApplication::translate("Captions", "カードの空きが足りません (%1 必要)。").arg(SizeText(static_cast<uint64_t>(room)));
    NoticeLabel->setText(notice);
    WriteButton->setEnabled(!full);
}

// Writes the face to the chosen card; true only when it was written. A missing card, an empty
// name, a declined replacement and an error give false, and only the error shows a box.
bool CardDialog::WriteFace() {
    const std::string root = ChosenRoot();
    const QString name = WithSuffix(NameEdit->text());
    if (root.empty() || name.isEmpty()) return false;
    // Judged by the list as ShowCard last filled it, not by a new look at the card.
    const bool clash = !FaceList->findItems(name, Qt::MatchFixedString).isEmpty();
    if (clash && !dialogs_.ConfirmReplace(this, windowTitle(),
                                          QCoreApplication::translate("Captions", "%1 はすでにカードにあります。置き換えますか?").arg(name)))
        return false;
    try {
        const Bytes bytes = BuildClockFile(face_, name.toStdString());
        // Past the question above, clash is true only if the person agreed to the replacement.
        written_ = WriteFaceToCard(bytes, name.toStdString(), root, clash);
        // Shows the new file and the space left. It has to come before the message, which its call
        // of ShowNotice would overwrite.
        ShowCard();
        NoticeLabel->setText(QCoreApplication::translate("Captions", "カードに書き込みました: %1 (%2 バイト)")
                                 .arg(QDir::toNativeSeparators(QString::fromStdString(written_)),
                                      QLocale().toString(static_cast<qint64>(bytes.size()))));
        return true;
    } catch (const std::exception& error) {
        dialogs_.ShowError(this, windowTitle(), ErrorText(error));
        // Reads the card again, so that the list and the free space show its state after the
        // failed attempt.
        ShowCard();
        return false;
    }
}

void CardDialog::Eject() {
    const int i = CardBox->currentIndex();
    if (i < 0 || cards_[static_cast<size_t>(i)].device.empty()) return;
    const QString device = QString::fromStdString(cards_[static_cast<size_t>(i)].device);
    QProcess unmount;
    unmount.start(QStringLiteral("udisksctl"), {QStringLiteral("unmount"), QStringLiteral("--block-device"), device});
    // Blocks the window for up to 30 seconds. The exit status and code are looked at only if the
    // program has finished; a failed start or a timeout already counts as not done.
    const bool done = unmount.waitForFinished(30000) && unmount.exitStatus() == QProcess::NormalExit &&
                      unmount.exitCode() == 0;
    if (!done) {
        // The card stays in the box, so ejecting can be tried again. The second line is what
        // udisksctl wrote to standard error, and is empty if it wrote nothing.
        dialogs_.ShowError(this, windowTitle(),
                           QCoreApplication::translate("Captions", "カード %1 を取り出せません。\n%2")
                               .arg(device, QString::fromLocal8Bit(unmount.readAllStandardError()).trimmed()));
        return;
    }
    QProcess powerOff;
    // Its outcome is ignored: the unmount alone decides whether the card counts as ejected, so a
    // reader that cannot be powered off raises no error.
    powerOff.start(QStringLiteral("udisksctl"), {QStringLiteral("power-off"), QStringLiteral("--block-device"), device});
    (void)powerOff.waitForFinished(30000);
    FindCards();
    // Set after FindCards, whose refresh ends in ShowNotice and would replace this text.
    NoticeLabel->setText(QCoreApplication::translate("Captions", "カードを取り出しました。抜いてもかまいません。"));
}

}  // namespace qv
