// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/AppServices.h"
#include "app/MainWindow.h"
#include "core/FileSystemService.h"
#include "platform/Shell.h"
#include "platform/SoundPlayer.h"
#include "session/ModListModel.h"
#include "session/Session.h"
#include "support/TempPrefix.h"
#include "ui/ModListView.h"
#include "ui/Prompter.h"

#include <QModelIndex>
#include <QStringList>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAbstractItemView;
class QListWidget;
class QWidget;

namespace pellor::test {

// Answers boxes from a queue and records each one; a box nobody expected is
// recorded as a failure (checked by the fixture after every test).
class ScriptedPrompter : public Prompter {
public:
    struct Box {
        QString text;
        QString title;
        PromptIcon icon = PromptIcon::None;
        PromptButtons buttons = PromptButtons::Ok;
        PromptAnswer answer = PromptAnswer::Ok;
        bool textIsPrefix = false; // the box's text need only start with text
    };
    void expect(Box box) { m_expected.push_back(std::move(box)); }
    void expectInput(QString answer) { m_inputs.push_back(std::move(answer)); }
    void beep() override { ++beeps; }

    int beeps = 0;
    std::vector<Box> shown;
    // Called as each message box is shown, with what it shows.
    std::function<void(const Box&)> onShow;
    QStringList failures;
    bool done() const { return m_expected.empty() && m_inputs.empty(); }

protected:
    PromptAnswer showMessage(const QString& text, const QString& title, PromptIcon icon,
                             PromptButtons buttons) override;
    QString showInput(const QString& prompt, const QString& title,
                      const QString& defaultText) override;

private:
    std::deque<Box> m_expected;
    std::deque<QString> m_inputs;
};

class RecordingShell : public Shell {
public:
    Status openWithShell(std::string_view target) override {
        opened.emplace_back(target);
        return Status::success();
    }
    void usePrefix(const std::filesystem::path& prefix,
                   const std::filesystem::path& wineBinary) override {
        prefixes.emplace_back(prefix, wineBinary);
    }
    std::vector<std::string> opened;
    // Each prefix the window moved to, with the Wine program it gave.
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> prefixes;
};

class RecordingSound : public SoundPlayer {
public:
    void playWave(const std::filesystem::path& hostFile) override { played.push_back(hostFile); }
    std::vector<std::filesystem::path> played;
};

// A real prefix with the game and program directories, and a main window on it.
class MainWindowFixture {
public:
    MainWindowFixture();
    ~MainWindowFixture();

    // Host path of a mod's folder, and a file in it.
    std::filesystem::path mod(std::string_view name) const;
    std::filesystem::path modFile(std::string_view name, std::string_view relative,
                                  std::string_view bytes = "x") const;
    std::filesystem::path gameFile(std::string_view relative, std::string_view bytes = "x") const;

    // Makes the window and runs its start-up.
    MainWindow& start();
    // What another Pellor installing the mod "Other" into this game holds.
    std::unique_ptr<WriteLock> holdWriteLock() const;
    // Its refusal as the window's warning box says it.
    static constexpr const char* WriteLockRefusal =
        "Another Pellor is installing 'Other' into this game; try again when it has finished.";
    MainWindow& window() { return *m_window; }

    TempPrefix prefix;
    bool fallbackPrefix = false; // as ~/.wine when nothing names a prefix
    ScriptedPrompter prompter;
    RecordingShell shell;
    Shell* realShell = nullptr; // when set, the window gets it instead of the recording one
    // When set, the window's boxes come from it instead of the scripted one.
    Prompter* realPrompter = nullptr;
    RecordingSound sound;
    int endProcessCalls = 0;
    // Stands in for the open-file dialog of "Add mod from archive".
    std::function<QString(QWidget*)> chooseArchive;
    // What discovery finds (nothing unless a test says), the prefixes the
    // window remembered, in order, and the folder dialog of the prefix
    // chooser: the player's own discovery and settings stay out of tests.
    std::vector<FoundPrefix> discovered;
    std::vector<std::filesystem::path> remembered;
    std::function<QString(QWidget*)> chooseFolder;
    // The user's configuration folder as the window's settings see it: one
    // of the fixture's own, so that what the window remembers (the game
    // directory of each prefix) goes through the real settings file.
    std::filesystem::path configFolder() const { return prefix.path() / "config"; }
    // When set, runs on the worker before each operation's disk work.
    std::function<void()> workStarts;
    // When set, how seldom at most the counting start-up repaints its count.
    std::optional<std::chrono::milliseconds> countFrame;

private:
    std::unique_ptr<MainWindow> m_window;
    std::string m_oldRuntime; // XDG_RUNTIME_DIR before the fixture gave it a folder of its own
    bool m_hadRuntime = false;
};

// Fails the running test when the prompter saw a box nobody expected or
// still waits for one.
void verifyPrompter(const ScriptedPrompter& prompter);

// A left click at the centre of the row as the view draws it, through the
// viewport as a user's click arrives; with `twice`, the click and then the
// double-click event, as a user's double-click delivers them.
void clickRow(QAbstractItemView* view, const QModelIndex& index, bool twice = false);
void clickRow(QAbstractItemView* list, int row, bool twice = false);

// Drops local files onto the list's viewport as a file manager's drag ends;
// false when the list refused the drag or the drop.
bool dropFiles(QAbstractItemView* list, const QStringList& files);

// Runs what starts an operation and waits for its finished signal (at once
// when a question or a refusal ended it); false when it never came.
bool runOperation(MainWindow& window, const std::function<void()>& start);

// Opens Manager, Choose Wine prefix... with its shortcut, clicks the row of
// the chooser and presses Enter, as a player does.
void choosePrefixRow(MainWindow& window, int row);

// Shows the window and waits until it is exposed and the active one, so
// that its shortcuts take keys as a player's do; false when it never is.
bool showActive(QWidget& window);

// Application set-up every widget test shares: the program's style and font.
void prepareApplication();

} // namespace pellor::test
