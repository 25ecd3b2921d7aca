// SPDX-License-Identifier: GPL-3.0-or-later
// The per-game lock and the single copy on Windows, held by this process
// and by another one that is killed while it holds them.
#include "WindowsSupport.h"
#include "platform/DirectoryLock.h"
#include "platform/SingleInstance.h"
#include "platform/win32/Win32Files.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace pellor {
namespace {

namespace fs = std::filesystem;

// Another process (this program with --hold-lock) holding the lock on a
// directory until it is killed; it says "held" on its output once it has it.
class LockHolder {
public:
    LockHolder(const fs::path& directory, const fs::path& note) {
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE childOut = nullptr;
        if (!CreatePipe(&m_read, &childOut, &inherit, 0)) {
            return;
        }
        SetHandleInformation(m_read, HANDLE_FLAG_INHERIT, 0);
        std::wstring line = L"\"" + win32::programFolder().native() + L"\\" + programName() +
                            L"\" --hold-lock \"" + directory.native() + L"\" \"" + note.native() +
                            L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = childOut;
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        m_started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                   nullptr, &startup, &m_process) != 0;
        CloseHandle(childOut);
    }
    ~LockHolder() {
        kill();
        CloseHandle(m_read);
    }

    // Blocks until the holder said it holds the lock (or ended).
    bool waitUntilHeld() {
        std::string said;
        char c = 0;
        DWORD got = 0;
        while (m_started && ReadFile(m_read, &c, 1, &got, nullptr) && got == 1 && c != '\n') {
            said += c;
        }
        return said.starts_with("held");
    }

    void kill() {
        if (m_started) {
            TerminateProcess(m_process.hProcess, 9);
            WaitForSingleObject(m_process.hProcess, INFINITE);
            CloseHandle(m_process.hThread);
            CloseHandle(m_process.hProcess);
            m_started = false;
        }
    }

private:
    static std::wstring programName() {
        std::wstring buffer(MAX_PATH, L'\0');
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), MAX_PATH);
        buffer.resize(n);
        return fs::path(buffer).filename().native();
    }

    HANDLE m_read = nullptr;
    PROCESS_INFORMATION m_process{};
    bool m_started = false;
};

TEST(DirectoryLockWin32, ASecondHolderIsTurnedAwayWithTheFirstsActivity) {
    test::TempFolder tmp;
    const fs::path mods = tmp.path() / L"mods";
    fs::create_directory(mods);
    const fs::path game = tmp.path() / L"Star Trek Armada II";
    fs::create_directory(game);
    const fs::path note = mods / L".pellor-lock";
    {
        DirectoryLock first({mods, game}, "Installing Big Mod", std::chrono::milliseconds(0), note);
        ASSERT_TRUE(first.held()) << first.reason();
        // The same folder in other letter case and with a trailing separator.
        std::wstring other = mods.native() + L"\\";
        CharUpperBuffW(other.data(), static_cast<DWORD>(other.size()));
        DirectoryLock second({fs::path(other)}, "Uninstalling", std::chrono::milliseconds(0), note);
        EXPECT_EQ(second.state(), DirectoryLock::State::Busy);
        EXPECT_EQ(second.reason(), "Installing Big Mod");
        // Turned away at the game: the note is not that lock's.
        DirectoryLock atGame({game}, "Uninstalling", std::chrono::milliseconds(0));
        EXPECT_EQ(atGame.state(), DirectoryLock::State::Busy);
        EXPECT_EQ(atGame.reason(), "");
        // Another directory is free.
        DirectoryLock others({tmp.path()}, "Adding", std::chrono::milliseconds(0));
        EXPECT_TRUE(others.held());
    }
    // Nothing is left in either folder.
    EXPECT_TRUE(fs::is_empty(mods));
    EXPECT_TRUE(fs::is_empty(game));
    DirectoryLock again({mods, game}, "Uninstalling", std::chrono::milliseconds(0), note);
    EXPECT_TRUE(again.held()) << again.reason();
}

TEST(DirectoryLockWin32, AKilledHolderReleasesItsLock) {
    test::TempFolder tmp;
    const fs::path game = tmp.path() / L"game";
    fs::create_directory(game);
    const fs::path note = game / L".pellor-lock";

    LockHolder holder(game, note);
    ASSERT_TRUE(holder.waitUntilHeld());
    DirectoryLock refused({game}, "Installing", std::chrono::milliseconds(0), note);
    EXPECT_EQ(refused.state(), DirectoryLock::State::Busy);
    EXPECT_EQ(refused.reason(), "held by another process");

    holder.kill();
    // Windows frees a dead process's locks when its handles close; the
    // default wait covers the moment that takes.
    DirectoryLock after({game}, "Installing", DirectoryLock::DefaultWait, note);
    EXPECT_TRUE(after.held()) << after.reason();
}

TEST(DirectoryLockWin32, TheUsersLockFolderIsLocalApplicationData) {
    const LockFolder folder = userLockFolder();
    ASSERT_TRUE(folder.status) << folder.status.reason();
    EXPECT_EQ(folder.path.filename(), fs::path(L"Pellor"));
    EXPECT_TRUE(fs::is_directory(folder.path));
}

TEST(SingleInstanceWin32, OnlyOneCopyHoldsTheLock) {
    test::TempFolder tmp;
    const fs::path file = tmp.path() / L"pellor.lock";
    {
        SingleInstanceLock first(file);
        EXPECT_TRUE(first.acquired());
        SingleInstanceLock second(file);
        EXPECT_FALSE(second.acquired());
    }
    SingleInstanceLock third(file);
    EXPECT_TRUE(third.acquired());
    // No lock file at all keeps nothing from running.
    SingleInstanceLock none(tmp.path() / L"missing" / L"pellor.lock");
    EXPECT_TRUE(none.acquired());
}

} // namespace
} // namespace pellor
