// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "windows/WindowContext.h"

namespace pellor {

class MainWindow;

// The secondary windows' view of the program: the main window's session,
// and the captions its details panel shows, whose signal it passes on.
class MainWindowContext final : public WindowContext {
    Q_OBJECT

public:
    MainWindowContext(Session& session, MainWindow& main);

    PanelCaptions panelCaptions() const override;

private:
    MainWindow& m_main;
};

} // namespace pellor
