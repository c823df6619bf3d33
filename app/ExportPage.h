// The window's fourth page (TabSheet2): the project's save buttons, the export button, where the last export went, how to
// copy the file to the handset, and the presenter's logo and address (a click opens it).
#pragma once

#include <QWidget>

#include <string>

#include "app/Controls.h"

class QLabel;
class QPushButton;

namespace qv {

class ClockExportPage : public QWidget {
    Q_OBJECT
public:
    explicit ClockExportPage(QWidget* parent = nullptr);

    // Save the project, and save it under another name (as on the first page).
    QPushButton* ExportSaveButton = nullptr;
    QPushButton* ExportSaveAsButton = nullptr;
    QPushButton* ExportButton = nullptr;
    // Writes the face straight onto a memory card (the card dialog).
    QPushButton* CardButton = nullptr;
    // Where the last export went and its size.
    QLabel* ExportResultLabel = nullptr;
    QLabel* CopyHintLabel1 = nullptr;
    QLabel* CopyHintLabel2 = nullptr;
    QLabel* CopyHintLabel3 = nullptr;
    QLabel* PresentedByLabel = nullptr;
    TImage* Brellwick = nullptr;
    QLabel* BrellwickURL = nullptr;

    // Shows where the clock file was written and its size; the folder's middle gives way when
    // the line is too long, the tooltip holds all of it.
    void ShowExported(const std::string& fileName);
    // No export yet (a fresh or newly opened design).
    void ClearExported();

signals:
    void SaveRequested();
    void SaveAsRequested();
    void ExportRequested();
    void CardRequested();
    // The presenter's logo was clicked: open this address.
    void AddressClicked(const QString& address);
};

}  // namespace qv
