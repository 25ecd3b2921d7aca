// SPDX-License-Identifier: GPL-3.0-or-later
// Opens every window of Pellor on the prefix named by WINEPREFIX and saves a
// picture of each into the folder given as the first argument, so that a
// change to a window can be looked at (and the README's picture renewed)
// without clicking through the program by hand.
#include "QuietStandIns.h"
#include "app/MainWindow.h"
#include "platform/PathMapper.h"
#include "platform/Shell.h"
#include "ui/Appearance.h"
#include "ui/Prompter.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QWidget>

#include <cstdio>

namespace {

bool save(QWidget* window, const QDir& folder, const QString& name) {
    if (!window) {
        std::fprintf(stderr, "pellor-screenshots: no window for %s\n", qPrintable(name));
        return false;
    }
    QApplication::processEvents();
    const QString file = folder.filePath(name + QStringLiteral(".png"));
    if (!window->grab().save(file)) {
        std::fprintf(stderr, "pellor-screenshots: cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

QWidget* topLevel(const char* objectName) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String(objectName) && w->isVisible()) {
            return w;
        }
    }
    return nullptr;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pellor-screenshots FOLDER\n");
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setFont(pellor::applicationFont());
    QApplication::setWindowIcon(pellor::programIcon());
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.exists() && !QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "pellor-screenshots: cannot make %s\n", argv[1]);
        return 1;
    }

    // The pictures must not depend on a box that nobody can see.
    pellor::tools::QuietPrompter prompter("pellor-screenshots");
    pellor::tools::NoShell shell;
    pellor::MainWindow window(pellor::tools::quietServices(prompter, shell));
    window.runStartup();
    window.showSelectedMod();

    bool ok = true;
    // The main window with each mod, so the banner layout shows where a mod has one.
    const QStringList mods = window.modNames();
    for (int i = 0; i < mods.size(); ++i) {
        window.selectMod(mods[i]);
        ok = save(&window, folder, QStringLiteral("main-%1").arg(i + 1)) && ok;
    }
    if (!mods.isEmpty()) {
        window.selectMod(mods.first());
    }

    const struct {
        QAction* item;
        const char* window;
    } windows[] = {
        {window.changeGameDirectoryItem, "frmChangeA2Dir"},
        {window.choosePrefixItem, "frmChoosePrefix"},
        {window.installedModsItem, "frmInstalledMods"},
        {window.compatibilityItem, "frmCompatability"},
        {window.editModInfoItem, "frmEditModInfo"},
        {window.analyzeModItem, "frmAnalyzer"},
        {window.readmeItem, "frmReadme"},
        {window.aboutItem, "frmAbout"},
        {window.changesItem, "frmChanges"},
    };
    for (const auto& w : windows) {
        w.item->trigger();
        QApplication::processEvents();
        QWidget* shown = topLevel(w.window);
        ok = save(shown, folder, QString::fromLatin1(w.window)) && ok;
        if (shown) {
            shown->close();
        }
    }
    return ok ? 0 : 1;
}
