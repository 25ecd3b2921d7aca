// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "windows/SecondaryWindow.h"

#include <array>

class QLabel;
class QPushButton;

namespace pellor {

// What changed since the previous release, one line a label.
class ChangesDialog : public SecondaryWindow {
    Q_OBJECT

public:
    static constexpr int ClientWidth = 417;
    static constexpr int ClientHeight = 353;
    static constexpr int LineCount = 17;

    explicit ChangesDialog(QWidget* owner);

    QLabel* versionLabel = nullptr;
    // changeLines[0] is lblChanges1, the top line.
    std::array<QLabel*, LineCount> changeLines{};
    QPushButton* okButton = nullptr;
};

} // namespace pellor
