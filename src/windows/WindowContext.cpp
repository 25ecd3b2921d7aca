// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/WindowContext.h"

#include "session/Session.h"

namespace pellor {

// Gives windows access to the session's services and state without their calling Session directly.
// Nearly every method passes its call straight to m_session and keeps no copy, so a window gets
// the session's present state with each call. The session must outlive this object and the
// references it hands out.
WindowContext::WindowContext(Session& session) : m_session(session) {
}

WindowContext::~WindowContext() = default;

FileSystemService& WindowContext::fileSystem() const {
    return m_session.fileSystem();
}

Prompter& WindowContext::prompter() const {
    return m_session.prompter();
}

SoundPlayer* WindowContext::sound() const {
    return m_session.sound();
}

void WindowContext::openWithShell(const std::string& target) const {
    m_session.openWithShell(target);
}

std::string WindowContext::gameDirectory() const {
    return m_session.gameDirectoryText();
}

const std::string& WindowContext::pellorDirectory() const {
    return m_session.pellorDirectory();
}

std::shared_ptr<WriteLock> WindowContext::lockForWriting(WriteActivity activity,
                                                         const QString& mod) const {
    return m_session.lockForWriting(activity, mod);
}

void WindowContext::sayNotListed(const std::vector<std::string>& reasons) const {
    m_session.sayNotListed(reasons);
}

ModListModel& WindowContext::mods() const {
    return m_session.mods();
}

QString WindowContext::selectedModText() const {
    return m_session.selectedMod();
}

// Does not ask the session: the captions returned here are default ones.
PanelCaptions WindowContext::panelCaptions() const {
    return {};
}

} // namespace pellor
