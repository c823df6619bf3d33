// "Write to card": the memory cards the system has mounted (or a folder the person picks), the
// clock faces already in the card's handset folder with small previews, the name the face gets
// there with a word when it clashes or the card is too full, the write (flushed to the card
// before it says so) and, for a card that udisks2 mounted, ejecting it.
#pragma once

#include <QDialog>
#include <QString>

#include <string>
#include <vector>

#include "clock/ClockDesign.h"
#include "clock/ClockFile.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace qv {

class DialogProvider;

class CardDialog : public QDialog {
    Q_OBJECT
public:
    // The face is the design to write; proposedName the file name offered ("night.scl").
    CardDialog(const ClockDesign& face, const QString& proposedName, DialogProvider& dialogs, QWidget* parent);

    QComboBox* CardBox = nullptr;          // the cards found, then the folders picked
    QPushButton* ChooseFolderButton = nullptr;
    QLabel* SpaceLabel = nullptr;          // the card's free space
    QListWidget* FaceList = nullptr;       // the faces on the card, each with its preview
    QLineEdit* NameEdit = nullptr;         // the name the face gets on the card
    QLabel* NoticeLabel = nullptr;         // a clash, a full card, the write done
    QPushButton* WriteButton = nullptr;
    QPushButton* EjectButton = nullptr;
    QPushButton* CloseButton = nullptr;

    // Looks for mounted cards again and shows the one chosen.
    void FindCards();
    // Takes the folder as the card (a card reader not listed, or any folder) and shows it.
    void UseFolder(const std::string& root);
    // Writes the face to the chosen card under the name (asking first when a face of the name is
    // there); true when it was written. The notice then says where, and how large.
    bool WriteFace();
    // The full path of the last face written, empty before.
    const std::string& Written() const { return written_; }

private:
    struct Card {
        std::string root;
        std::string device;  // a block device udisks2 can eject, or empty
        QString label;
    };
    std::string ChosenRoot() const;
    void ShowCard();
    void ShowNotice();
    void Eject();

    ClockDesign face_;
    DialogProvider& dialogs_;
    std::vector<Card> cards_;
    std::string written_;
};

}  // namespace qv
