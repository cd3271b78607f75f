#pragma once

#include <QDialog>

#include "ui/dialog_services.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tarnwick {

class VersionBox;

// The connection and backup settings. There is no OK / Cancel pair: every way of
// closing checks the required fields and, when they are filled, copies all of
// them into Settings. The store itself is written only when the main window closes.
class frmOption : public QDialog {
    Q_OBJECT
public:
    explicit frmOption(DialogServices services, QWidget* parent = nullptr);

    void Form_Load();
    void txtDBConnect_GotFocus(int index);
    void txtDBName_GotFocus();
    void txtBKPath_GotFocus();
    void cmdSansyo_Click();
    void cmdClose_Click();
    // Returns true when the close is refused.
    bool Form_Unload();

    // Opens the window modally, filled from Settings, and returns when a close was
    // accepted. The owner is the window it belongs to.
    static void ShowModal(DialogServices services, QWidget* owner = nullptr);

    // The folder chooser, opened by the browse button; replaceable in tests.
    std::function<void(QLineEdit* folderBox)> browse;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    DialogServices services_;
    QGroupBox* fraDBInfo_;
    QLineEdit* txtDBConnect_[2];
    QLineEdit* txtDBName_;
    VersionBox* cmbVersion_;
    QGroupBox* frmBKPath_;
    QLineEdit* txtBKPath_;
    QPushButton* cmdSansyo_;
    QGroupBox* fraBatInfo_;
    QLineEdit* txtBatPath_;
    QPushButton* cmdClose_;
};

} // namespace tarnwick
