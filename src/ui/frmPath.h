#pragma once

#include <QDialog>
#include <QPointer>
#include <optional>
#include <string>
#include <vector>

#include "interfaces/error_info.h"
#include "ui/dialog_services.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tarnwick {

// The folder chooser behind the options window's "参照..." button. OK writes
// the folder the list has open into the folder box; Cancel, the close box and
// closing otherwise leave the box alone.
//
// The caller owns the dialog and creates a new one for each opening, usually on
// the stack around exec(): every opening starts at the program's working
// folder. Only the folder last opened on each drive outlives the dialog.
class frmPath : public QDialog {
    Q_OBJECT
public:
    frmPath(DialogServices services, QLineEdit* folderBox, QWidget* parent = nullptr);

    void Drive1_Change();
    void cmdAction_Click();
    void cmdCancel_Click();

    // The folder the list has open (not merely highlighted), as a full path.
    QString currentFolder() const;

    // Forgets the folders remembered per drive, as at the program's start.
    static void forgetOpenedFolders();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void fillDrives();
    // Opens the folder the entry stands for; reports and stays put when it
    // cannot be read.
    void openEntry(QTreeWidgetItem* item);
    void showFolder(const std::string& folder, const std::vector<std::string>& subfolders);
    // The drive a folder lies on: the longest mount point above it.
    std::optional<std::size_t> driveIndexOf(const std::string& folder) const;
    void reportPendingError();

    DialogServices services_;
    QPointer<QLineEdit> folderBox_;
    std::vector<std::string> drives_;
    std::string current_;
    // A working folder that could not be listed is reported once the dialog shows.
    std::optional<ErrorInfo> pendingError_;

    QLabel* lblPath_;
    QTreeWidget* Dir1_;
    QLabel* lblDrive_;
    QComboBox* Drive1_;
    QPushButton* cmdAction_;
    QPushButton* cmdCancel_;
};

} // namespace tarnwick
