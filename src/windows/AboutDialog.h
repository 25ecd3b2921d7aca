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

    QLabel* iconPicture = nullptr;
    QLabel* titleLabel = nullptr;
    QLabel* versionLabel = nullptr;
    QLabel* descriptionLabel = nullptr;
    // The etched separator: lineShadow the grey line, lineHighlight the white one.
    QWidget* lineHighlight = nullptr;
    QWidget* lineShadow = nullptr;
    QPushButton* okButton = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    MainWindow& m_main;
};

} // namespace pellor
