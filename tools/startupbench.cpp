// SPDX-License-Identifier: GPL-3.0-or-later
// Times the main window's start-up on the prefix named by WINEPREFIX: from
// making the window to the end of its start-up and the paint that follows,
// when the window takes input. Prints the milliseconds and the game file
// count the window shows; bench/run runs it against find | wc -l.
#include "QuietStandIns.h"
#include "app/MainWindow.h"
#include "ui/Appearance.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>

#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setFont(pellor::applicationFont());

    pellor::tools::QuietPrompter prompter("pellor-startup-bench");
    pellor::tools::NoShell shell;
    QElapsedTimer clock;
    clock.start();
    pellor::MainWindow window(pellor::tools::quietServices(prompter, shell));
    window.runStartup();
    QApplication::processEvents();
    const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    std::printf("%.1f ms, %s game files\n", ms, qPrintable(window.gameFileCountLabel->text()));
    return 0;
}
