// SPDX-License-Identifier: GPL-3.0-or-later
// Install, uninstall, removal and the new mod folder command: the questions,
// captions, pointer and progress bar around the engine's disk work.
#include "app/MainWindow.h"
#include "core/ArchiveImport.h"
#include "core/InstallOrder.h"
#include "core/ModLibrary.h"
#include "core/Overlaps.h"
#include "platform/Libarchive.h"
#include "session/Session.h"
#include "ui/ModListView.h"
#include "ui/Prompter.h"
#include "ui/Questions.h"
#include "ui/Strings.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace pellor {

namespace {

const QString SelectAMod = QStringLiteral("Please select a mod.");
const QString SelectAModTitle = QStringLiteral("Select a mod");
const QString InstallFirst =
    QStringLiteral("You must place a mod into the mods\\(mod's name) folder before you can "
                   "install. The Readme.txt file explains how.");
const QString InstallFirstTitle = QStringLiteral("Install mod first");
const QString FolderGone =
    QStringLiteral("The folder you have selected no longer exists. Please check to see if it has "
                   "been renamed or moved.");
const QString FolderGoneTitle = QStringLiteral("Folder not found.");
const QString InstallCaption = QStringLiteral("Install Mod");
const QString UninstallCaption = QStringLiteral("Uninstall Mod");

// Reasons shown in the failure box; the rest are counted.
constexpr std::size_t ShownReasons = 5;

} // namespace

// Counts the flows that write into the game, so that closing the window
// while one runs waits for its end.
class MainWindow::BusyScope {
public:
    explicit BusyScope(MainWindow& w) : m_w(w) { ++m_w.m_busy; }
    ~BusyScope() {
        if (--m_w.m_busy == 0 && m_w.m_closePending) {
            m_w.m_closePending = false;
            m_w.endProcess();
        }
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    MainWindow& m_w;
};

// The engine's progress on the bar and on one button's caption.
class WindowProgress final : public EngineProgress {
public:
    WindowProgress(MainWindow& w, QPushButton* captions) : m_w(w), m_captions(captions) {}
    void phase(EnginePhase phase) override {
        if (m_captions) {
            m_captions->setText(qs(phaseCaption(phase)));
        }
        m_w.paintProgress(true);
    }
    void value(double percent) override {
        const int v = static_cast<int>(percent);
        if (v != m_w.progressBar->value()) {
            m_w.progressBar->setValue(v);
            m_w.paintProgress(false);
        }
    }

private:
    MainWindow& m_w;
    QPushButton* m_captions;
};

std::shared_ptr<WriteLock> MainWindow::lockForWriting(WriteActivity activity, const QString& mod) {
    return m_session->lockForWriting(activity, mod);
}

ModEngine MainWindow::modEngine() {
    return ModEngine(fileSystem(), gameDirectory(), pellorDirectory());
}

// The bar takes the space below the list, which gets shorter by its height.
void MainWindow::showProgressBar() {
    progressBar->show();
    m_barListHeight = modList->height();
    setModListHeight(m_barListHeight - progressBar->height());
    progressBar->setValue(0);
    repaint();
    paintProgress(true);
}

void MainWindow::hideProgressBar() {
    progressBar->hide();
    setModListHeight(m_barListHeight);
}

// The long operations run inside the event that started them; the window
// still paints its bar and captions (and answers expose events), but takes
// no input until they end.
void MainWindow::paintProgress(bool now) {
    constexpr qint64 FrameMs = 30;
    if (now || !m_paintClock.isValid() || m_paintClock.elapsed() >= FrameMs) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        m_paintClock.start();
    }
}

void MainWindow::showFailures(const EngineReport& report, const QString& operation) {
    const std::size_t n = report.failures.size();
    QString text = QString::number(n) +
                   (n == 1 ? QStringLiteral(" step of the ") : QStringLiteral(" steps of the ")) +
                   operation + QStringLiteral(" failed:\n");
    for (std::size_t i = 0; i < n && i < ShownReasons; ++i) {
        text += u'\n' + qs(report.failures[i].text());
    }
    if (n > ShownReasons) {
        text += QStringLiteral("\n(and %1 more)").arg(n - ShownReasons);
    }
    prompter().message(text, {}, PromptIcon::Warning, PromptButtons::Ok);
}

bool MainWindow::refuseWithoutMod(const QString& t) {
    if (!t.isEmpty()) {
        return false;
    }
    // With no mod at all, the player learns where mods come from.
    const bool placeholder = showsNoModsLine();
    prompter().message(placeholder ? InstallFirst : SelectAMod,
                       placeholder ? InstallFirstTitle : SelectAModTitle, PromptIcon::Warning,
                       PromptButtons::Ok);
    unsetCursor();
    return true;
}

// A mod installed into another game directory is undone only there: the
// player is told which, and how to get there, and nothing changes.
bool MainWindow::refuseForOtherGame(const QString& t) {
    const auto elsewhere = modEngine().installedElsewhere(ss(t));
    if (!elsewhere) {
        return false;
    }
    const QString where = elsewhere->empty()
                              ? QStringLiteral("another game directory, by an earlier version of "
                                               "Pellor")
                              : QStringLiteral("the game directory ") + qs(*elsewhere);
    prompter().message(QStringLiteral("The ") + t + QStringLiteral(" mod is installed into ") +
                           where + QStringLiteral(", not into the one in use (") +
                           qs(gameDirectory()) +
                           QStringLiteral("). To change it, first choose that game directory "
                                          "with Change A2 Directory in the Manager menu."),
                       {}, PromptIcon::Warning, PromptButtons::Ok);
    return true;
}

void MainWindow::installSelectedMod() {
    BusyScope busy(*this);
    installButton->setEnabled(false);
    installItem->setEnabled(false);
    // Disabling the list moved the focus to a button; it goes back, so that
    // the arrow keys walk the list again.
    const auto enable = [this] {
        installButton->setEnabled(true);
        installItem->setEnabled(true);
        modList->setFocus();
    };
    const QString t = selectedModText();
    if (refuseWithoutMod(t) || refuseForOtherGame(t)) {
        enable();
        return;
    }
    QString question = QStringLiteral("You have selected the ") + t +
                       QStringLiteral(" mod. Do you want to install it?") +
                       installOverlapSentence(replacedByInstall(fileSystem(), pellorDirectory(),
                                                                gameDirectory(), ss(t)));
    if (modEngine().backupKind(ss(t)) == BackupKind::Foreign) {
        question +=
            QStringLiteral("\n\nIts Backup folder was not made by Pellor: it will be renamed \"") +
            qs(modEngine().setAsideName(ss(t))) + QStringLiteral("\" and not used.");
    }
    if (prompter().message(question, QStringLiteral("Install ") + t + QStringLiteral(" mod?"),
                           PromptIcon::Question, PromptButtons::YesNo) != PromptAnswer::Yes) {
        enable();
        return;
    }
    installButton->setText(QStringLiteral("Installing"));
    const std::string mod = ss(t);
    ModEngine engine = modEngine();
    const auto stop = [&] {
        unsetCursor();
        enable();
        installButton->setText(InstallCaption);
    };
    if (engine.hasBackup(mod) &&
        prompter().message(QStringLiteral("It appears that the ") + t +
                               QStringLiteral(" mod is already installed. Continue?"),
                           QStringLiteral("Continue installation?"), PromptIcon::Warning,
                           PromptButtons::YesNo) != PromptAnswer::Yes) {
        stop();
        return;
    }
    const auto lock = lockForWriting(WriteActivity::Install, t);
    if (!lock) {
        stop();
        return;
    }
    setCursor(Qt::WaitCursor);
    paintProgress(true);

    // The folder may have gone since the list was built.
    rescanModLibrary(RescanOptions::quiet());
    if (selectedModText() != t) {
        prompter().message(FolderGone, FolderGoneTitle, PromptIcon::Warning, PromptButtons::Ok);
        stop();
        return;
    }

    EngineReport report;
    if (engine.hasBackup(mod)) {
        // An earlier installation goes first, so that the saved copies are
        // the game's own files.
        uninstallSelectedMod(Confirmation::Skip);
        report.merge(m_quietUninstall);
        m_quietUninstall = {};
    }

    showProgressBar();
    WindowProgress progress(*this, installButton);
    report.merge(engine.install(mod, m_modFileCount, &progress));
    hideProgressBar();

    rescanModLibrary({});
    installButton->setText(InstallCaption);
    unsetCursor();
    // A beep says it went well; otherwise the user learns what did not.
    if (report.ok()) {
        prompter().beep();
    } else {
        showFailures(report, QStringLiteral("install"));
    }
    enable();
}

void MainWindow::uninstallSelectedMod(Confirmation confirmation) {
    BusyScope busy(*this);
    uninstallButton->setEnabled(false);
    uninstallItem->setEnabled(false);
    const auto enable = [this] {
        uninstallButton->setEnabled(true);
        uninstallItem->setEnabled(true);
        modList->setFocus();
    };
    const QString t = selectedModText();
    if (refuseWithoutMod(t) || refuseForOtherGame(t)) {
        enable();
        return;
    }
    const std::string mod = ss(t);
    const bool quiet = confirmation == Confirmation::Skip;
    if (!quiet) {
        const QString covered = uninstallOverlapSentence(
            coveredByLater(fileSystem(), pellorDirectory(), gameDirectory(), mod));
        if (prompter().message(QStringLiteral("Are you sure you want to uninstall the ") + t +
                                   QStringLiteral(" mod?") + covered,
                               QStringLiteral("Uninstall ") + t + QStringLiteral(" mod?"),
                               PromptIcon::Question, PromptButtons::YesNo) != PromptAnswer::Yes) {
            enable();
            return;
        }
        // Nothing can be given back: No is the default.
        if (!modEngine().hasBackup(mod) &&
            prompter().message(
                QStringLiteral("This mod does not appear to be installed. If there is no backup "
                               "for a file, it will be deleted and not replaced. ") +
                    forcedDeletionSentence(modEngine().countForcedDeletions(mod)) +
                    QStringLiteral(" Continue anyway?"),
                QStringLiteral("Mod not installed"), PromptIcon::Warning,
                PromptButtons::YesNoDefaultNo) != PromptAnswer::Yes) {
            unsetCursor();
            enable();
            return;
        }
        rescanModLibrary(RescanOptions::quiet());
        if (selectedModText() != t) {
            prompter().message(FolderGone, FolderGoneTitle, PromptIcon::Warning, PromptButtons::Ok);
            unsetCursor();
            enable();
            return;
        }
    }
    const auto lock = lockForWriting(WriteActivity::Uninstall, t);
    if (!lock) {
        unsetCursor();
        enable();
        return;
    }

    uninstallButton->setText(QStringLiteral("Uninstalling"));
    setCursor(Qt::WaitCursor);
    showProgressBar();
    WindowProgress progress(*this, uninstallButton);
    const EngineReport report = modEngine().uninstall(mod, m_modFileCount, &progress);

    hideProgressBar();
    rescanModLibrary(RescanOptions::quiet());
    showGameFileCount();
    unsetCursor();
    uninstallButton->setText(UninstallCaption);
    repaint();
    if (quiet) {
        m_quietUninstall = report;
    } else if (!report.ok()) {
        showFailures(report, QStringLiteral("uninstall"));
    }
    enable();
}

// Newest first, so that each uninstall finds the game as its own install
// left it and the last one gives back the game as it was before the first.
void MainWindow::uninstallAllMods() {
    BusyScope busy(*this);
    const std::vector<InstalledMod> mods =
        installedInOrder(fileSystem(), pellorDirectory(), gameDirectory());
    if (mods.empty()) {
        prompter().message(QStringLiteral("No mod is installed."), {}, PromptIcon::None,
                           PromptButtons::Ok);
        return;
    }
    const QString question =
        mods.size() == 1
            ? QStringLiteral("Are you sure you want to uninstall the installed mod?")
            : QStringLiteral("Are you sure you want to uninstall all %1 installed mods?")
                  .arg(mods.size());
    if (prompter().message(question, QStringLiteral("Uninstall all mods?"), PromptIcon::Question,
                           PromptButtons::YesNoDefaultNo) != PromptAnswer::Yes) {
        return;
    }
    const auto lock = lockForWriting(WriteActivity::Uninstall, QStringLiteral("all mods"));
    if (!lock) {
        return;
    }
    setCursor(Qt::WaitCursor);
    showProgressBar();
    EngineReport report;
    ModEngine engine = modEngine();
    for (auto m = mods.rbegin(); m != mods.rend() && report.ok(); ++m) {
        WindowProgress progress(*this, nullptr);
        report.merge(engine.uninstall(m->name, ModEngine::CountListed, &progress));
    }
    hideProgressBar();
    rescanModLibrary(RescanOptions::quiet());
    showGameFileCount();
    unsetCursor();
    if (!report.ok()) {
        showFailures(report, QStringLiteral("uninstall"));
    }
}

void MainWindow::removeSelectedMod() {
    const QString t = selectedModText();
    if (t.isEmpty()) {
        return;
    }
    BusyScope busy(*this);
    if (refuseForOtherGame(t)) {
        return;
    }
    const std::string mod = ss(t);
    ModEngine engine = modEngine();
    QString question = QStringLiteral("Are you sure you want to remove the ") + t +
                       QStringLiteral(" mod from your hard drive?");
    if (engine.hasBackup(mod)) {
        question += QStringLiteral(" It is installed: it will be uninstalled first.");
    }
    if (prompter().message(question, QStringLiteral("Remove ") + t + QStringLiteral(" mod?"),
                           PromptIcon::Question,
                           PromptButtons::YesNoDefaultNo) != PromptAnswer::Yes) {
        return;
    }
    const auto lock = lockForWriting(WriteActivity::Remove, t);
    if (!lock) {
        return;
    }

    showProgressBar();
    WindowProgress progress(*this, nullptr);
    const EngineReport report = engine.removeMod(mod, &progress);
    hideProgressBar();

    rescanModLibrary({});
    // The removed mod's selection went with its line.
    showSelectedMod();
    if (!report.ok()) {
        showFailures(report, QStringLiteral("removal"));
    }
    const QString left = selectedModText();
    const std::string leftFolder = modFolder(pellorDirectory(), ss(left));
    // A mod still installed keeps its folder on purpose: its Backup holds
    // game files, which deleting it by hand would lose.
    if (!left.isEmpty() && qs(fileSystem().folderTest(leftFolder)) == left &&
        !engine.hasBackup(ss(left))) {
        prompter().message(QStringLiteral("There were some files/folders that couldn't be "
                                          "removed. Please remove them manually."),
                           QStringLiteral("Remove files"), PromptIcon::Warning, PromptButtons::Ok);
        openWithShell(leftFolder);
    }
}

void MainWindow::makeNewModFolder() {
    const QString name = prompter().input(QStringLiteral("Please enter the name of the folder."),
                                          QStringLiteral("Make new folder"));
    if (name.isEmpty()) {
        return;
    }
    const auto lock = lockForWriting(WriteActivity::NewFolder, name);
    if (!lock) {
        return;
    }
    if (const QString refused = nameRefusalText(modEngine().makeModFolder(ss(name)));
        !refused.isEmpty()) {
        prompter().message(refused, {}, PromptIcon::None, PromptButtons::Ok);
        return;
    }
    rescanModLibrary(RescanOptions::listOnly());
    selectMod(name);
}

// Why a new mod folder's name was refused, as a new folder and an archive's
// mod both say it; empty when it was not.
QString MainWindow::nameRefusalText(NewFolderResult result) {
    switch (result) {
    case NewFolderResult::AlreadyExists:
        return QStringLiteral("Folder already exists.");
    case NewFolderResult::InvalidName:
        return QStringLiteral("Invalid name.");
    case NewFolderResult::HiddenName:
        return qs(HiddenNameRefusal);
    case NewFolderResult::Made:
        break;
    }
    return {};
}

void MainWindow::addModFromArchive() {
    const QString archive =
        m_services.chooseArchive
            ? m_services.chooseArchive(this)
            : QFileDialog::getOpenFileName(
                  this, QStringLiteral("Add mod from archive"), {},
                  QStringLiteral("Archives (*.zip *.7z *.rar *.tar *.tar.gz *.tgz *.tar.bz2 "
                                 "*.tbz2 *.tar.xz *.txz *.tar.zst);;All files (*)"));
    if (!archive.isEmpty()) {
        addModsFromArchives({archive});
    }
}

namespace {

// What a box after an add from archives says of one mod: what was left out,
// kept outside its root, renamed or not in a folder the game reads. A
// stripped wrapper folder is no news; empty when there is nothing else.
QString archiveNotes(ArchiveImport result) {
    result.stripped.clear();
    QString text;
    for (const std::string& note : importNotes(result)) {
        text += u'\n' + qs(note);
    }
    return text.isEmpty() ? text : qs(result.modName) + u':' + text;
}

} // namespace

void MainWindow::addModsFromArchives(const QStringList& archives) {
    if (archives.isEmpty()) {
        return;
    }
    BusyScope busy(*this);
    // Each failure's box, and then one for what the added mods leave to tell,
    // come once the lock is released: no box holds another Pellor up.
    std::vector<std::pair<QString, PromptIcon>> failures;
    QStringList notes;
    QString added;
    {
        const auto lock =
            lockForWriting(WriteActivity::NewFolder, QFileInfo(archives.front()).fileName());
        if (!lock) {
            return;
        }
        for (const QString& archive : archives) {
            setCursor(Qt::WaitCursor);
            showProgressBar();
            WindowProgress progress(*this, nullptr);
            const ArchiveImport result =
                pellor::addModFromArchive(fileSystem(), host::openWithLibarchive, pellorDirectory(),
                                          hostPath(archive), {}, &progress);
            hideProgressBar();
            unsetCursor();
            switch (result.nameRefused) {
            case NewFolderResult::InvalidName:
            case NewFolderResult::HiddenName:
                failures.emplace_back(nameRefusalText(result.nameRefused), PromptIcon::None);
                continue;
            case NewFolderResult::AlreadyExists:
                failures.emplace_back(qs(result.failure) +
                                          QStringLiteral(". Rename or remove the folder of that "
                                                         "mod, then add the archive again."),
                                      PromptIcon::Warning);
                continue;
            case NewFolderResult::Made:
                break;
            }
            if (!result.ok) {
                failures.emplace_back(qs(result.failure), PromptIcon::Warning);
                continue;
            }
            added = qs(result.modName);
            if (const QString told = archiveNotes(result); !told.isEmpty()) {
                notes << told;
            }
        }
    }
    if (!added.isEmpty()) {
        rescanModLibrary(RescanOptions::listOnly());
        selectMod(added);
    }
    for (const auto& [text, icon] : failures) {
        prompter().message(text, {}, icon, PromptButtons::Ok);
    }
    if (!notes.isEmpty()) {
        prompter().message(notes.join(QStringLiteral("\n\n")), {}, PromptIcon::Information,
                           PromptButtons::Ok);
    }
}

} // namespace pellor
