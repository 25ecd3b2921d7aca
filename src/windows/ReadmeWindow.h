// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "windows/SecondaryWindow.h"

#include <QString>

#include <vector>

class QLabel;
class QListWidget;

namespace pellor {

class WindowContext;

// The built-in help: topic titles above, the selected topic's text below.
// The bug-report topic also shows the maintainer's address as a mail link.
class ReadmeWindow : public SecondaryWindow {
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

    ReadmeWindow(WindowContext& context, QWidget* owner);

    QListWidget* topicList = nullptr;
    QLabel* topicText = nullptr;
    QLabel* emailLabel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showChosenTopic();
    void writeToAuthor();

    WindowContext& m_context;
    std::vector<Topic> m_topics;
};

} // namespace pellor
