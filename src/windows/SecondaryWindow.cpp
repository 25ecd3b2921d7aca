// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/SecondaryWindow.h"

#include <QCloseEvent>

namespace pellor {

void setUpOwnedWindow(QWidget& window, const QWidget* owner, const QString& layoutName,
                      const QString& title, QSize clientSize) {
    window.setObjectName(layoutName);
    window.setAttribute(Qt::WA_DeleteOnClose);
    window.setWindowTitle(title);
    window.setFixedSize(clientSize);
    if (owner) {
        window.setWindowIcon(owner->windowIcon());
    }
}

SecondaryWindow::SecondaryWindow(QWidget* owner, const QString& layoutName, const QString& title,
                                 QSize clientSize)
    : QWidget(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::WindowSystemMenuHint) {
    setUpOwnedWindow(*this, owner, layoutName, title, clientSize);
}

void SecondaryWindow::bringForward() {
    show();
    raise();
    activateWindow();
}

void SecondaryWindow::closeEvent(QCloseEvent* event) {
    emit closed();
    event->accept();
}

} // namespace pellor
