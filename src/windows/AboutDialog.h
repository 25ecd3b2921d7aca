// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "windows/SecondaryWindow.h"

class QLabel;
class QPushButton;

namespace pellor {

// The about box: the program's name, version and what it does.
class AboutDialog : public SecondaryWindow {
    Q_OBJECT

public:
    static constexpr int ClientWidth = 382;
    static constexpr int ClientHeight = 214;

    explicit AboutDialog(QWidget* owner);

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
};

} // namespace pellor
