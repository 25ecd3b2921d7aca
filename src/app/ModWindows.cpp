// The Mod menu's windows: the ModInfo editor and the compatibility checker.
#include "app/frmSelector.h"
#include "windows/frmCompatability.h"
#include "windows/frmEditModInfo.h"

namespace pellor {

void frmSelector::menuModEditClick() {
    setWindowMenuCheck(WindowItem::EditModInfo, true);
    if (!m_editModInfo) {
        m_editModInfo = new frmEditModInfo(*this);
    }
    m_editModInfo->show();
    m_editModInfo->raise();
    m_editModInfo->activateWindow();
    // Showing a window activates it before the call returns; the rebuild
    // must come before the panel is filled.
    m_editModInfo->Activate();
    lstModsClick();
}

void frmSelector::menuModCompatablilityClick() {
    setWindowMenuCheck(WindowItem::Compatability, true);
    if (!m_compatability) {
        m_compatability = new frmCompatability(*this);
    }
    m_compatability->show();
    m_compatability->raise();
    m_compatability->activateWindow();
}

frmEditModInfo* frmSelector::editModInfoWindow() const {
    return m_editModInfo;
}

frmCompatability* frmSelector::compatabilityWindow() const {
    return m_compatability;
}

} // namespace pellor
