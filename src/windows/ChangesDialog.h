#pragma once

#include <QWidget>

#include <array>

class QLabel;
class QPushButton;

namespace pellor {

class MainWindow;

// What changed since the previous release, one line a label.
class ChangesDialog : public QWidget {
    Q_OBJECT

public:
    static constexpr int ClientWidth = 417;
    static constexpr int ClientHeight = 353;
    static constexpr int LineCount = 18;

    explicit ChangesDialog(MainWindow& main);

    QLabel* versionLabel = nullptr;
    // changeLines[0] is lblChanges1, the top line.
    std::array<QLabel*, LineCount> changeLines{};
    QPushButton* okButton = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    MainWindow& m_main;
};

} // namespace pellor
