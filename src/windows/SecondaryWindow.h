// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

namespace pellor {

// What every window beside the main window shares: its layout name as its
// objectName, the title, a fixed size, the owner's icon, and deletion once
// closed.
void setUpOwnedWindow(QWidget& window, const QWidget* owner, const QString& layoutName,
                      const QString& title, QSize clientSize);

// A tool window over its owner, set up as above. closed() lets the owner
// clear the check mark of the window's menu item.
class SecondaryWindow : public QWidget {
    Q_OBJECT

public:
    // layoutName is the window's objectName, the name of the old layout.
    SecondaryWindow(QWidget* owner, const QString& layoutName, const QString& title,
                    QSize clientSize);

    // Shown, raised and activated, as opening it from a menu does.
    void bringForward();

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
};

} // namespace pellor
