// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace pellor {

class Session;
struct FoundPrefix;

// Starting the game from the Launch menu: through a batch file in its
// directory, which changes into it first, as the game needs.
class GameLauncher {
public:
    explicit GameLauncher(Session& session) : m_session(session) {}

    // The game directory holds Armada2.exe, spelled exactly so.
    bool canStart() const;
    // Writes the batch file and starts it, with what the prefix's launcher
    // sets for the game (its environment and DLL overrides) when it keeps
    // the prefix; false, after a box that says why when there is a reason
    // to tell, when the game did not start.
    bool start(const FoundPrefix* launcher = nullptr) const;

private:
    Session& m_session;
};

} // namespace pellor
