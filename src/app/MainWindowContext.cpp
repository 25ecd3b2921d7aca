// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MainWindowContext.h"

#include "app/MainWindow.h"

namespace pellor {

MainWindowContext::MainWindowContext(Session& session, MainWindow& main)
    : WindowContext(session), m_main(main) {
    connect(&main, &MainWindow::panelFilled, this, &WindowContext::panelFilled);
}

PanelCaptions MainWindowContext::panelCaptions() const {
    return m_main.panelCaptions();
}

} // namespace pellor
