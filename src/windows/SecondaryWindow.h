#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

namespace pellor {

// A window beside the main window, as every secondary window is set up: a
// tool window over its owner, with the owner's icon and a fixed size,
// deleted once closed. closed() lets the owner clear the check mark of the
// window's menu item.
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
