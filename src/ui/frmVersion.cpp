/*
 * Builds the about dialog from two tables of labels and a picture. A left-button press and release
 * on the same control, or on the dialog's own background, closes it. Every label and the picture
 * route their mouse events through eventFilter into isClick, which shares the pressed_ field with
 * the dialog's own mouse handlers. Enter and Escape are swallowed.
 */
#include "ui/frmVersion.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <algorithm>

#include "ui/artwork.h"
#include "ui/layout.h"

namespace tarnwick {
namespace {

// Top to bottom, as the window shows them.
const LabelRow kTitleLabels[] = {
    {"Label1", 3, "Ver 1.00", {5400, 150, 1035, 255}},
    {"Label1", 1, "Tarnwick for Windows", {180, 180, 4785, 315}},
};

// The index is the label's number within its name, not its row; "Label2" 9 is shown between 2 and
// 3.
const LabelRow kPlainLabels[] = {
    {"Label1", 0, "Copyright (C) 2026 Tarnwick developers", {180, 660, 5055, 195}},
    {"Label2", 0, "Oracle for Windows用データエクスポートツールです。", {180, 990, 5055, 195}},
    {"Label2", 1, "Oracle7.3～Oracle8iまで対応しています。", {180, 1230, 5055, 195}},
    {"Label2", 2, "バックアップはユーザー単位で行います。", {180, 1470, 5055, 195}},
    {"Label2", 9, "【OPTIONの説明】", {180, 1920, 1665, 195}},
    {"Label2", 3, "ユーザー：Ｏｒａｃｌｅのユーザー（バックアップ権限ありに限る）", {180, 2160, 5055, 195}},
    {"Label2", 4, "パスワード：Ｏｒａｃｌｅのユーザーのパスワード", {180, 2400, 5055, 195}},
    {"Label2", 5, "サービス名：Ｏｒａｃｌｅに接続する為の文字列", {180, 2640, 5055, 195}},
    {"Label2", 6, "OracleVer：Ｏｒａｃｌｅバージョン", {180, 2880, 5055, 195}},
    {"Label2", 7, "ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙﾊﾟｽ：バックアップしたファイルの保存先", {180, 3120, 5055, 195}},
    {"Label2", 8, "実行したいﾊﾞｯﾁﾌｧｲﾙ：ＤＯＳ用ＢＡＴファイルを指定する（任意）", {180, 3360, 5055, 195}},
};

} // namespace

frmVersion::frmVersion(QWidget* parent) : QDialog(parent) {
    SetUpDialog(this, "frmVersion", QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"), 6975, 3675);

    QFont title = WindowFont();
    title.setBold(true);
    for (const LabelRow& row : kTitleLabels)
        addLabel(row)->setFont(title);

    // The labels without a font of their own: the program's default, DialogFont.
    // Their rows were drawn for 9 point; a desktop whose dialog font is larger
    // gets rows as tall as its lines rather than lines cut off at the foot.
    for (const LabelRow& row : kPlainLabels) {
        QLabel* label = addLabel(row);
        // The width stays as placed, and the height can only grow to the font's line height.
        label->resize(label->width(), std::max(label->height(), label->fontMetrics().height()));
    }

    picture1_ = Place(new QLabel(this), "Picture1", {5340, 930, 1575, 2655});
    picture1_->setPixmap(AboutPicture());
    picture1_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picture1_->installEventFilter(this);
}

QLabel* frmVersion::addLabel(const LabelRow& row) {
    auto* label = Place(new QLabel(QString::fromUtf8(row.text), this), row.name, row.box, row.index);
    // Plain text format keeps a label's text from being read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->installEventFilter(this);
    labels_.push_back(label);
    return label;
}

void frmVersion::Form_Click() {
    close();
}

void frmVersion::Label1_Click(int) {
    close();
}

void frmVersion::Label2_Click(int) {
    close();
}

void frmVersion::Picture1_Click() {
    close();
}

bool frmVersion::isClick(QObject* target, QEvent* event) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Presses and releases of other buttons return early and leave pressed_ untouched, so a right
    // click in between does not cancel a left click.
    if (mouse->button() != Qt::LeftButton)
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        pressed_ = target;
        return false;
    }
    bool pressedHere = pressed_ == target;
    pressed_ = nullptr;
    auto* widget = static_cast<QWidget*>(target);
    // A press on one label released over the picture sees a different target and returns false, so
    // nothing closes.
    return pressedHere && widget->rect().contains(mouse->position().toPoint());
}

bool frmVersion::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease)
        return QDialog::eventFilter(watched, event);
    // Taken here, so the window underneath does not see the click a second time.
    if (isClick(watched, event)) {
        if (watched == picture1_) {
            Picture1_Click();
        } else {
            // The index comes from the "index" property on the label.
            int index = watched->property("index").toInt();
            if (watched->objectName() == QLatin1String("Label1"))
                Label1_Click(index);
            else
                Label2_Click(index);
        }
    }
    // Presses that are not clicks are also kept from the dialog, whose own handlers would
    // otherwise record the dialog itself in pressed_.
    return true;
}

void frmVersion::mousePressEvent(QMouseEvent* event) {
    isClick(this, event);
}

void frmVersion::mouseReleaseEvent(QMouseEvent* event) {
    if (isClick(this, event))
        Form_Click();
}

void frmVersion::keyPressEvent(QKeyEvent* event) {
    // No keyboard command of its own: QDialog would close on Escape.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}


} // namespace tarnwick
