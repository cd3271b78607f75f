/*
 * Builds the options dialog, fills it from Settings and writes the edited values back when it
 * closes. The constructor creates the controls, links them, and calls Form_Load last. The close
 * button, the close box and reject all lead to closeEvent, which runs Form_Unload and keeps the
 * dialog open while any required field is empty after trimming. A focus-in filter selects the
 * whole text of four of the boxes. The browse button hands the backup path box to frmPath, and OK
 * there writes the chosen folder into it.
 */
#include "ui/frmOption.h"

#include <QCloseEvent>
#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/export_command.h"
#include "core/text.h"
#include "ui/artwork.h"
#include "ui/frmPath.h"
#include "ui/layout.h"

namespace tarnwick {
namespace {

// Labels that name the box to their right end just left of it.
QLabel* rightLabel(const char* text, QWidget* parent, const char* name, TwipBox box, int index = -1) {
    auto* label = Place(new QLabel(QString::fromUtf8(text), parent), name, box, index);
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    return label;
}

// The same trimmed text is used both for the empty check and for the value stored, so a field
// holding only blanks counts as empty.
std::string trimmed(const QString& text) {
    return TrimBlanks(text.toStdString());
}

} // namespace

// The version box: any text may be typed, and its drop-down list marks the entry
// that the text names exactly, or none while the text names none.
class VersionBox : public QComboBox {
public:
    explicit VersionBox(QWidget* parent) : QComboBox(parent) {
        setEditable(true);
        setInsertPolicy(QComboBox::NoInsert);
        // Completing a typed "0" to the first entry would turn an invalid version
        // into another release; what is typed stays as typed.
        setCompleter(nullptr);
        connect(this, &QComboBox::editTextChanged, this, [this](const QString& text) {
            int entry = findText(text);
            // QComboBox::findText matches exactly and case-sensitively by default. Text that names
            // no entry leaves the earlier entry current, and showPopup then hides that entry's
            // highlight.
            if (entry >= 0 && entry != currentIndex())
                setCurrentIndex(entry); // the same text: the box is left as it is
        });
    }

    // Shows a text, which need not be an entry.
    void showText(const QString& text) {
        // No entry is current until the text names one.
        setCurrentIndex(-1);
        // The index is cleared before the text is set, so the given text is what stays shown; the
        // handler above then makes any exactly matching entry current.
        setEditText(text);
    }

    void showPopup() override {
        QComboBox::showPopup();
        // The list opens with no row highlighted when the shown text names no entry, even if an
        // entry is still current from before the text was edited.
        if (findText(currentText()) < 0) {
            view()->selectionModel()->clear();
            view()->setCurrentIndex(QModelIndex());
        }
    }
};

frmOption::frmOption(DialogServices services, QWidget* parent) : QDialog(parent), services_(services) {
    SetUpDialog(this, "frmOption", QStringLiteral("ｵﾌﾟｼｮﾝ"), 9780, 5385);
    setFont(WindowFont());

    fraDBInfo_ = Place(new QGroupBox(QStringLiteral("Oracle 接続情報"), this), "fraDBInfo", {120, 120, 9555, 2415});
    rightLabel("ﾕｰｻﾞｰ：", fraDBInfo_, "lblDBInfo", {300, 480, 1275, 255}, 0);
    txtDBConnect_[0] = Place(new QLineEdit(fraDBInfo_), "txtDBConnect", {1680, 360, 5775, 375}, 0);
    rightLabel("ﾊﾟｽﾜｰﾄﾞ：", fraDBInfo_, "lblDBInfo", {180, 960, 1395, 255}, 1);
    rightLabel("ｻｰﾋﾞｽ名：", fraDBInfo_, "lblDBName", {180, 1380, 1395, 225});
    txtDBName_ = Place(new QLineEdit(fraDBInfo_), "txtDBName", {1680, 1320, 5775, 375});
    Place(new QLabel(fraDBInfo_), "lblRei", {7620, 1380, 1485, 255}, 2);
    rightLabel("Oracle Ver：", fraDBInfo_, "lblDBVer", {240, 1860, 1335, 255});
    cmbVersion_ = Place(new VersionBox(fraDBInfo_), "cmbVersion", {1680, 1800, 5775, 360});
    // The length is passed explicitly because a string_view need not end in a null character.
    for (std::string_view entry : kVersionEntries)
        cmbVersion_->addItem(QString::fromUtf8(entry.data(), static_cast<int>(entry.size())));
    auto* picture = Place(new QLabel(fraDBInfo_), "Picture1", {7650, 600, 1755, 1425});
    picture->setPixmap(OptionPicture());
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // The password box belongs to the window and lies over the frame.
    txtDBConnect_[1] = Place(new QLineEdit(this), "txtDBConnect", {1800, 960, 5775, 375}, 1);
    // The box is not a child of the frame it lies over; raise keeps it drawn above that frame.
    txtDBConnect_[1]->raise();

    frmBKPath_ = Place(new QGroupBox(QStringLiteral("ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙﾊﾟｽ"), this), "frmBKPath", {120, 2640, 9555, 975});
    rightLabel("格納ﾊﾟｽ：", frmBKPath_, "lblBKPath", {120, 420, 1455, 255});
    txtBKPath_ = Place(new QLineEdit(frmBKPath_), "txtBKPath", {1680, 300, 6555, 435});
    cmdSansyo_ = Place(new QPushButton(QStringLiteral("参照..."), frmBKPath_), "cmdSansyo", {8400, 300, 795, 435});

    fraBatInfo_ = Place(new QGroupBox(QStringLiteral("実行したいﾊﾞｯﾁﾌｧｲﾙ"), this), "fraBatInfo", {120, 3720, 9555, 975});
    rightLabel("ﾊﾞｯﾁﾌｧｲﾙﾊﾟｽ：", fraBatInfo_, "lblBatPath", {240, 420, 1695, 255});
    txtBatPath_ = Place(new QLineEdit(fraBatInfo_), "txtBatPath", {2040, 360, 7365, 375});

    cmdClose_ = Place(new QPushButton(QStringLiteral("閉じる(&X)"), this), "cmdClose", {8220, 4830, 1455, 495});

    for (QLineEdit* box : {txtDBConnect_[0], txtDBConnect_[1], txtDBName_})
        box->setMaxLength(40);
    // QLineEdit's default limit is 32767 characters; the path boxes lift that limit to the largest
    // int.
    for (QLineEdit* box : {txtBKPath_, txtBatPath_})
        box->setMaxLength(std::numeric_limits<int>::max());
    // The batch path box gets no filter, so focusing it does not select its text.
    for (QLineEdit* box : {txtDBConnect_[0], txtDBConnect_[1], txtDBName_, txtBKPath_})
        box->installEventFilter(this);
    // Enter and Escape mean nothing here: no button is the default one.
    for (QPushButton* button : {cmdSansyo_, cmdClose_})
        button->setAutoDefault(false);

    QWidget* order[] = {txtDBConnect_[0], txtDBConnect_[1], txtDBName_, cmbVersion_,
                        txtBKPath_,       cmdSansyo_,       txtBatPath_, cmdClose_};
    // Links each pair in turn, for example at i = 1 the user box to the password box, even though
    // the two have different parents.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(cmdSansyo_, &QPushButton::clicked, this, &frmOption::cmdSansyo_Click);
    connect(cmdClose_, &QPushButton::clicked, this, &frmOption::cmdClose_Click);
    // The chooser lives on the stack and runs modally, so the backup path box has been updated
    // before exec returns.
    browse = [services, this](QLineEdit* folderBox) {
        frmPath chooser(services, folderBox, this);
        chooser.exec();
    };
    Form_Load();
}

void frmOption::Form_Load() {
    const SettingsRecord& settings = services_.backup.Settings;
    auto q = [](const std::string& text) { return QString::fromStdString(text); };
    txtDBConnect_[0]->setText(q(settings.Connect[0]));
    txtDBConnect_[1]->setText(q(settings.Connect[1]));
    txtDBName_->setText(q(settings.DatabaseName));
    txtBKPath_->setText(q(settings.FilePath));
    txtBatPath_->setText(q(settings.BatFilePath));
    // showText is used so that a stored version that is not a list entry still appears exactly as
    // stored.
    cmbVersion_->showText(q(settings.OracleVer));
}

void frmOption::txtDBConnect_GotFocus(int index) {
    txtDBConnect_[index]->selectAll();
}

void frmOption::txtDBName_GotFocus() {
    txtDBName_->selectAll();
}

void frmOption::txtBKPath_GotFocus() {
    txtBKPath_->selectAll();
}

void frmOption::cmdSansyo_Click() {
    if (browse)
        browse(txtBKPath_);
}

void frmOption::cmdClose_Click() {
    close();
}

bool frmOption::Form_Unload() {
    struct Check {
        QWidget* control;
        QString text;
        const char* message;
    };
    // The checks run in screen order, and every empty field shows its own message and takes the
    // focus. If both the user box and the path box are blank, two messages appear and the focus
    // ends on the path box.
    const Check checks[] = {
        {txtDBConnect_[0], txtDBConnect_[0]->text(), "ﾕｰｻﾞｰが未入力です。"},
        {txtDBConnect_[1], txtDBConnect_[1]->text(), "ﾊﾟｽﾜｰﾄﾞが未入力です。"},
        {txtDBName_, txtDBName_->text(), "ﾃﾞｰﾀﾍﾞｰｽ名が未入力です。"},
        {cmbVersion_, cmbVersion_->currentText(), "ORACLE Verが未入力です。"},
        {txtBKPath_, txtBKPath_->text(), "ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ格納ﾊﾟｽが未入力です。"},
    };
    bool refused = false;
    for (const Check& check : checks) {
        if (!trimmed(check.text).empty())
            continue;
        MessageBoxRequest request;
        request.text = check.message;
        request.icon = Icon::Exclamation;
        request.title = services_.backup.AppTitle;
        services_.box.show(request);
        check.control->setFocus(Qt::OtherFocusReason);
        refused = true;
    }
    // Nothing is copied unless every check passes, so a refused close stores none of the edits.
    if (refused)
        return true;

    SettingsRecord& settings = services_.backup.Settings;
    settings.Connect[0] = trimmed(txtDBConnect_[0]->text());
    settings.Connect[1] = trimmed(txtDBConnect_[1]->text());
    settings.DatabaseName = trimmed(txtDBName_->text());
    settings.FilePath = trimmed(txtBKPath_->text());
    // The batch path is not checked and may be stored as an empty string.
    settings.BatFilePath = trimmed(txtBatPath_->text());
    settings.OracleVer = trimmed(cmbVersion_->currentText());
    return false;
}

void frmOption::ShowModal(DialogServices services, QWidget* owner) {
    frmOption dialog(services, owner);
    dialog.exec();
}

void frmOption::closeEvent(QCloseEvent* event) {
    if (Form_Unload()) {
        event->ignore();
        return;
    }
    event->accept();
    // Because closeEvent is overridden, done is what ends exec() and hands Accepted back to
    // ShowModal.
    QDialog::done(QDialog::Accepted);
}

// Without this override, a reject would hide the dialog without running Form_Unload.
void frmOption::reject() {
    // Every way out runs the checks.
    close();
}

void frmOption::keyPressEvent(QKeyEvent* event) {
    // Escape is swallowed here so that QDialog::keyPressEvent never turns it into a reject.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool frmOption::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (watched == txtDBConnect_[0])
            txtDBConnect_GotFocus(0);
        else if (watched == txtDBConnect_[1])
            txtDBConnect_GotFocus(1);
        else if (watched == txtDBName_)
            txtDBName_GotFocus();
        else if (watched == txtBKPath_)
            txtBKPath_GotFocus();
    }
    // The event is still passed on, so the box goes on to handle its focus change as usual.
    return QDialog::eventFilter(watched, event);
}

} // namespace tarnwick
