// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/AboutDialog.h"

#include "ui/Appearance.h"
#include "ui/Captions.h"
#include "ui/Labels.h"
#include "ui/ProgramInfo.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace pellor {

namespace {

QWidget* makeLine(QWidget* parent, const char* name, QColor colour, QRect place) {
    auto* line = new QWidget(parent);
    line->setObjectName(QString::fromLatin1(name));
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, colour);
    line->setPalette(palette);
    line->setAutoFillBackground(true);
    line->setGeometry(place);
    return line;
}

} // namespace

AboutDialog::AboutDialog(QWidget* owner)
    : SecondaryWindow(owner, QStringLiteral("frmAbout"),
                      QStringLiteral("About ") + QString::fromLatin1(ApplicationTitle),
                      {ClientWidth, ClientHeight}) {

    iconPicture = makeLabel(this, QStringLiteral("picIcon"), {}, {16, 16, 32, 32});
    iconPicture->setPixmap(programIcon().pixmap(32, 32));

    titleLabel = makeLabel(this, QStringLiteral("lblTitle"), {}, {70, 16, 259, 16});
    titleLabel->setText(QStringLiteral("Name: Star Trek: Armada II ") +
                        QString::fromLatin1(ApplicationTitle));
    versionLabel = makeLabel(this, QStringLiteral("lblVersion"), {}, {70, 44, 259, 15});
    versionLabel->setText(versionText());

    descriptionLabel = makeLabel(this, QStringLiteral("lblDescription"), {}, {70, 75, 259, 78});
    descriptionLabel->setWordWrap(true);
    QPalette black = descriptionLabel->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    descriptionLabel->setPalette(black);
    descriptionLabel->setText(QStringLiteral(
        "Pellor is a program that allows you to install, uninstall, and compare compatability of "
        "mods for Star Trek: Armada II, without any extra files. Information can be passed on by "
        "including a file called ModInfo.txt, but it is not needed. A picture can also be "
        "included in the mod (like a banner) although that isn't needed either."));
    setLineHeight(descriptionLabel, 13);

    // Grey over white reads as a groove cut into the window.
    lineShadow = makeLine(this, "Line1_1", QColor(128, 128, 128), {6, 163, 372, 1});
    lineHighlight = makeLine(this, "Line1_0", Qt::white, {6, 164, 372, 2});

    okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("cmdOK"));
    okButton->setGeometry(283, 175, 84, 27);
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &QWidget::close);
}

// OK is both the default and the cancel button: Enter and Esc press it
// wherever the focus is.
void AboutDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        okButton->click();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

} // namespace pellor
