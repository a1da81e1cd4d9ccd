// SPDX-License-Identifier: MIT
#include "ui/qt/windows/about_box.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <memory>

#include "ui/qt/widgets/app_icon.h"

namespace lumeto::ui {

namespace {

// How large the application's icon stands in the box, in logical pixels.
constexpr int aboutIconSize = 64;

}  // namespace

QMessageBox* makeAboutBox(const BuildVersion& version, QWidget* parent) {
    const AboutText text = aboutText(version);
    useApplicationIconForWindows();
    auto* box = new QMessageBox(parent);
    box->setIcon(QMessageBox::Information);
    box->setIconPixmap(
        applicationIcon().pixmap(QSize(aboutIconSize, aboutIconSize), box->devicePixelRatioF()));
    box->setWindowTitle(QString::fromStdString(text.title));
    box->setTextFormat(Qt::PlainText);
    box->setText(QString::fromStdString(text.title));
    // The name stands out above the informative text, as in the desktop's other alerts.
    if (auto* name = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
    }
    box->setInformativeText(QString::fromStdString(text.message));
    QPushButton* ok = box->addButton(QString::fromStdString(text.button), QMessageBox::AcceptRole);
    box->setDefaultButton(ok);
    box->setEscapeButton(ok);
    return box;
}

void showAboutBox(const BuildVersion& version, QWidget* parent) {
    const std::unique_ptr<QMessageBox> box(makeAboutBox(version, parent));
    box->exec();
}

}  // namespace lumeto::ui
