// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppServices.h"
#include "app/MainWindow.h"
#include "app/ProgramSound.h"
#include "core/GameLocation.h"
#include "platform/PathMapper.h"
#include "platform/Shell.h"
#include "platform/SingleInstance.h"
#include "platform/WinePrefixes.h"
#include "settings/PrefixSetting.h"
#include "ui/Appearance.h"
#include "ui/Prompter.h"
#include "ui/Strings.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <optional>

// Reads the command line, makes sure one copy runs, chooses the Wine prefix and then hands over to
// the main window and its event loop. Only the copy that gets the lock goes on to look for
// prefixes. The prompter, shell and sound player belong to this function and reach the window as
// plain pointers in AppServices, so they must be declared before it to outlive it. A --prefix that
// is no folder ends with status 2, a second copy with 0.
int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Name and version must be set before options.process(), which prints them for --version.
    QApplication::setApplicationName(QStringLiteral("Pellor"));
    QApplication::setApplicationVersion(QStringLiteral(PELLOR_VERSION));
    // Ties the windows to the installed pellor.desktop and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("pellor"));
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setFont(pellor::applicationFont());
    QApplication::setWindowIcon(pellor::programIcon());

    QCommandLineParser options;
    options.setApplicationDescription(
        QStringLiteral("Installs, uninstalls and inspects Star Trek: Armada II mods."));
    options.addHelpOption();
    options.addVersionOption();
    const QCommandLineOption prefixOption(
        QStringLiteral("prefix"),
        QStringLiteral("The Wine prefix to work on, before WINEPREFIX, the one chosen last and "
                       "the ones the launchers keep."),
        QStringLiteral("DIR"));
    // Windows has no Wine prefixes to name.
    if (pellor::HostHasWinePrefixes) {
        // Where the option is not added, --prefix counts as unknown and process() ends the program
        // with an error.
        options.addOption(prefixOption);
    }
    options.process(app);

    std::optional<std::filesystem::path> optionPrefix;
    if (pellor::HostHasWinePrefixes && options.isSet(prefixOption)) {
        std::error_code error;
        const std::filesystem::path given =
            std::filesystem::absolute(pellor::hostPath(options.value(prefixOption)));
        // With the error code passed in, a missing or unreadable path gives false instead of an
        // exception.
        if (!std::filesystem::is_directory(given, error)) {
            std::fprintf(stderr, "pellor: --prefix: no such folder: %s\n",
                         QFile::encodeName(pellor::hostText(given)).constData());
            return 2;
        }
        // Normalised as text only, no links followed: a/../b given in /home/u becomes /home/u/b.
        optionPrefix = given.lexically_normal();
    }
    // A second copy brings the running one's window forward and ends here,
    // before it shows anything; --help and --version have answered above,
    // whether a copy runs or not.
    pellor::SingleInstanceLock lock(pellor::SingleInstanceLock::defaultPath());
    if (!lock.acquired()) {
        (void)lock.askHolderToComeForward();
        return 0;
    }
    const std::vector<pellor::FoundPrefix> found =
        pellor::discoverPrefixes(pellor::homeFolder(), pellor::discoveredGame);
    const pellor::PrefixChoice choice =
        pellor::choosePrefix(optionPrefix, std::getenv("WINEPREFIX"), pellor::rememberedPrefix(),
                             found, pellor::homeFolder());

    pellor::WidgetPrompter prompter;
    pellor::HostShell shell{pellor::PathMapper(choice.prefix), choice.wineBinary};
    const std::unique_ptr<pellor::SoundPlayer> sound = pellor::makeProgramSoundPlayer();

    pellor::AppServices services;
    services.prefix = choice.prefix;
    // MainWindow::loadPrefix reads this: in a fallback prefix without the game it puts off making
    // folders.
    services.fallbackPrefix =
        pellor::HostHasWinePrefixes && choice.source == pellor::PrefixSource::Default;
    services.prompter = &prompter;
    services.shell = &shell;
    services.sound = sound.get();
    bool ended = false;
    // exit() does nothing while no event loop runs, so the flag records an end asked for during
    // runStartup().
    services.endProcess = [&ended] {
        ended = true;
        QCoreApplication::exit(0);
    };

    pellor::MainWindow window(std::move(services));
    window.hearSecondCopies(lock);
    window.runStartup();
    // Start-up itself may end the process (its dialog closed without a game
    // directory), before there is an event loop to leave.
    if (ended) {
        return 0;
    }
    return QApplication::exec();
}
