#include "windows/SecondaryWindow.h"

#include <QCloseEvent>

namespace pellor {

SecondaryWindow::SecondaryWindow(QWidget* owner, const QString& layoutName, const QString& title,
                                 QSize clientSize)
    : QWidget(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::WindowSystemMenuHint) {
    setObjectName(layoutName);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    setFixedSize(clientSize);
    if (owner) {
        setWindowIcon(owner->windowIcon());
    }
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
