#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace pellor {

class MainWindow;

// The about box: the program's name, version and what it does.
class AboutDialog : public QWidget {
    Q_OBJECT

public:
    static constexpr int ClientWidth = 382;
    static constexpr int ClientHeight = 214;

    explicit AboutDialog(MainWindow& main);

    QLabel* picIcon = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblDescription = nullptr;
    // The etched separator: Line1_1 the grey line, Line1_0 the white one.
    QWidget* Line1_0 = nullptr;
    QWidget* Line1_1 = nullptr;
    QPushButton* cmdOK = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    MainWindow& m_main;
};

} // namespace pellor
