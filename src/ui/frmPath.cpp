#include "ui/frmPath.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <map>
#include <variant>

#include "core/error_report.h"
#include "ui/artwork.h"
#include "ui/layout.h"

namespace tarnwick {
namespace {

// Each item keeps its folder's path in raw bytes, so names that are not valid
// UTF-8 still reach the file system unchanged.
constexpr int kPathRole = Qt::UserRole;

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

std::string pathOf(const QTreeWidgetItem* item) {
    return item->data(0, kPathRole).toByteArray().toStdString();
}

std::vector<std::string> componentsOf(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string join(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

bool liesOn(const std::string& folder, const std::string& mountPoint) {
    if (mountPoint.empty() || !folder.starts_with(mountPoint))
        return false;
    return folder.size() == mountPoint.size() || mountPoint.back() == '/' || folder[mountPoint.size()] == '/';
}

// The folder list: the open folder's ancestors, the folder and its subfolders,
// each level indented. A double-click or Enter opens an entry; there is nothing
// to fold or unfold, so no arrows are drawn in front of the entries.
class FolderList : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    void drawBranches(QPainter*, const QRect&, const QModelIndex&) const override {}
};

// The folder last opened on each drive, kept for the whole run of the program
// so that the chooser returns there when the drive is chosen again.
std::map<std::string, std::string>& openedFolders() {
    static std::map<std::string, std::string> folders;
    return folders;
}

} // namespace

frmPath::frmPath(DialogServices services, QLineEdit* folderBox, QWidget* parent)
    : QDialog(parent), services_(services), folderBox_(folderBox) {
    SetUpDialog(this, "frmPath", QStringLiteral("ﾊﾟｽ参照"), 7380, 4230);
    setFont(WindowFont());
    buildControls();
    fillDrives();

    // A path without a leading slash or with doubled ones is still read from the root.
    std::string start = "/";
    for (const std::string& part : componentsOf(services_.volumes.currentFolder()))
        start = join(start, part);
    Volumes::Listing listing = services_.volumes.listFolders(start);
    if (const auto* error = std::get_if<ErrorInfo>(&listing)) {
        pendingError_ = *error;
        showFolder(start, {});
    } else {
        showFolder(start, std::get<std::vector<std::string>>(listing));
    }
    Dir1_->setFocus();
}

void frmPath::buildControls() {
    // Created in keyboard order, so the focus chain needs no reordering.
    Dir1_ = Place(new FolderList(this), "Dir1", {180, 420, 7035, 2250});
    Dir1_->setHeaderHidden(true);
    Dir1_->setColumnCount(1);
    Dir1_->setRootIsDecorated(false);
    Dir1_->setItemsExpandable(false);
    Dir1_->setExpandsOnDoubleClick(false);
    Dir1_->setUniformRowHeights(true);
    Dir1_->setSelectionMode(QAbstractItemView::SingleSelection);
    Dir1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Dir1_->installEventFilter(this);

    Drive1_ = Place(new QComboBox(this), "Drive1", {180, 3060, 7095, 360});
    Drive1_->setEditable(false);

    cmdAction_ = Place(new QPushButton(QStringLiteral("ＯＫ(&O)"), this), "cmdAction", {4620, 3540, 1275, 555});
    cmdCancel_ = Place(new QPushButton(QStringLiteral("ｷｬﾝｾﾙ(&C)"), this), "cmdCancel", {6000, 3540, 1275, 555});
    // No default button: Enter in the folder list opens a folder, nothing else.
    for (QPushButton* button : {cmdAction_, cmdCancel_}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    lblPath_ = Place(new QLabel(QStringLiteral("パス："), this), "lblPath", {180, 120, 735, 315});
    lblPath_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    lblDrive_ = Place(new QLabel(QStringLiteral("ﾄﾞﾗｲﾌﾞ："), this), "lblDrive", {180, 2760, 1095, 255});
    lblDrive_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    setTabOrder(Dir1_, Drive1_);
    setTabOrder(Drive1_, cmdAction_);
    setTabOrder(cmdAction_, cmdCancel_);

    connect(Dir1_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { openEntry(item); });
    // activated, not currentIndexChanged: only a user's choice moves the folder
    // list, and choosing the shown drive again retries it.
    connect(Drive1_, &QComboBox::activated, this, [this] { Drive1_Change(); });
    connect(cmdAction_, &QPushButton::clicked, this, &frmPath::cmdAction_Click);
    connect(cmdCancel_, &QPushButton::clicked, this, &frmPath::cmdCancel_Click);
}

void frmPath::fillDrives() {
    drives_ = services_.volumes.mountPoints();
    for (const std::string& drive : drives_)
        Drive1_->addItem(q(drive));
}

std::optional<std::size_t> frmPath::driveIndexOf(const std::string& folder) const {
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < drives_.size(); ++i) {
        if (liesOn(folder, drives_[i]) && (!best || drives_[i].size() > drives_[*best].size()))
            best = i;
    }
    return best;
}

void frmPath::showFolder(const std::string& folder, const std::vector<std::string>& subfolders) {
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    Dir1_->clear();

    auto* item = new QTreeWidgetItem(Dir1_, QStringList{QStringLiteral("/")});
    item->setData(0, kPathRole, QByteArray("/"));
    item->setIcon(0, open);
    std::string path = "/";
    for (const std::string& part : componentsOf(folder)) {
        path = join(path, part);
        item = new QTreeWidgetItem(item, QStringList{q(part)});
        item->setData(0, kPathRole, QByteArray::fromStdString(path));
        item->setIcon(0, open);
    }
    QTreeWidgetItem* opened = item;
    for (const std::string& name : subfolders) {
        auto* child = new QTreeWidgetItem(opened, QStringList{q(name)});
        child->setData(0, kPathRole, QByteArray::fromStdString(join(path, name)));
        child->setIcon(0, closed);
    }
    Dir1_->expandAll();
    Dir1_->setCurrentItem(opened);
    Dir1_->scrollToItem(opened, QAbstractItemView::PositionAtTop);

    current_ = path;
    if (std::optional<std::size_t> drive = driveIndexOf(path)) {
        openedFolders()[drives_[*drive]] = path;
        // Not a user's choice, so no Drive1_Change.
        Drive1_->setCurrentIndex(static_cast<int>(*drive));
    }
}

void frmPath::openEntry(QTreeWidgetItem* item) {
    if (!item)
        return;
    std::string folder = pathOf(item);
    Volumes::Listing listing = services_.volumes.listFolders(folder);
    if (const auto* error = std::get_if<ErrorInfo>(&listing)) {
        ShowErrorReport(services_.box, services_.backup.AppTitle, *error, kDriveReport);
        return;
    }
    showFolder(folder, std::get<std::vector<std::string>>(listing));
}

void frmPath::Drive1_Change() {
    int index = Drive1_->currentIndex();
    if (index < 0 || static_cast<std::size_t>(index) >= drives_.size())
        return;
    const std::string drive = drives_[static_cast<std::size_t>(index)];
    std::string folder = drive;
    if (auto found = openedFolders().find(drive); found != openedFolders().end())
        folder = found->second;
    Volumes::Listing listing = services_.volumes.listFolders(folder);
    // A remembered folder removed since must not lock the user out of its drive.
    if (std::holds_alternative<ErrorInfo>(listing) && folder != drive) {
        folder = drive;
        listing = services_.volumes.listFolders(folder);
    }
    // The drive list keeps the new choice while the folder list stays put, as the
    // user left them; OK still hands back the folder the list shows.
    if (const auto* error = std::get_if<ErrorInfo>(&listing)) {
        ShowErrorReport(services_.box, services_.backup.AppTitle, *error, kDriveReport);
        return;
    }
    showFolder(folder, std::get<std::vector<std::string>>(listing));
}

void frmPath::cmdAction_Click() {
    if (folderBox_)
        folderBox_->setText(currentFolder());
    accept();
}

void frmPath::cmdCancel_Click() {
    reject();
}

QString frmPath::currentFolder() const {
    return q(current_);
}

void frmPath::forgetOpenedFolders() {
    openedFolders().clear();
}

void frmPath::keyPressEvent(QKeyEvent* event) {
    // Neither a default nor a cancel button: Enter and Escape do nothing here.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

bool frmPath::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Dir1_ && event->type() == QEvent::KeyPress) {
        int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            openEntry(Dir1_->currentItem());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmPath::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (pendingError_)
        QMetaObject::invokeMethod(this, &frmPath::reportPendingError, Qt::QueuedConnection);
}

void frmPath::reportPendingError() {
    if (!pendingError_)
        return;
    ErrorInfo error = *pendingError_;
    pendingError_.reset();
    ShowErrorReport(services_.box, services_.backup.AppTitle, error, kDriveReport);
}

} // namespace tarnwick
