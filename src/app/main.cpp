// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MainWindow.h"
#include "app/SoundEffectPlayer.h"
#include "platform/PathMapper.h"
#include "platform/Shell.h"
#include "platform/SingleInstance.h"
#include "ui/Appearance.h"
#include "ui/Prompter.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    // A second copy ends at once, before it shows anything.
    pellor::SingleInstanceLock lock(pellor::SingleInstanceLock::defaultPath());
    if (!lock.acquired()) {
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pellor"));
    QApplication::setApplicationVersion(QStringLiteral(PELLOR_VERSION));
    // Ties the windows to the installed pellor.desktop and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("pellor"));
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setFont(pellor::applicationFont());
    QApplication::setWindowIcon(pellor::programIcon());

    const std::filesystem::path prefix = pellor::PathMapper::defaultPrefix();
    pellor::WidgetPrompter prompter;
    pellor::HostShell shell{pellor::PathMapper(prefix)};
    pellor::SoundEffectPlayer sound;

    pellor::AppServices services;
    services.prefix = prefix;
    services.prompter = &prompter;
    services.shell = &shell;
    services.sound = &sound;
    bool ended = false;
    services.endProcess = [&ended] {
        ended = true;
        QCoreApplication::exit(0);
    };

    pellor::MainWindow window(std::move(services));
    window.runStartup();
    // Start-up itself may end the process (its dialog closed without a game
    // directory), before there is an event loop to leave.
    if (ended) {
        return 0;
    }
    return QApplication::exec();
}
