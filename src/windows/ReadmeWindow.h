#pragma once

#include <QString>
#include <QWidget>

#include <vector>

class QLabel;
class QListWidget;

namespace pellor {

class MainWindow;

// The built-in help: topic titles above, the selected topic's text below.
// The bug-report topic also shows the maintainer's address as a mail link.
class ReadmeWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int ClientWidth = 422;
    static constexpr int ClientHeight = 226;
    static constexpr const char* BugReportTitle = "Report a bug/make a suggestion";

    struct Topic {
        QString title;
        QString text; // "&" marks an access key, "&&" shows as "&"
    };
    // The topics in list order.
    static std::vector<Topic> topics();
    // The bug-report text's first line up to the address, which lies under
    // emailLabel.
    static QString bugReportLead();

    explicit ReadmeWindow(MainWindow& main);

    QListWidget* topicList = nullptr;
    QLabel* topicText = nullptr;
    QLabel* emailLabel = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showChosenTopic();
    void writeToAuthor();

    MainWindow& m_main;
    std::vector<Topic> m_topics;
};

} // namespace pellor
