// SPDX-License-Identifier: GPL-3.0-or-later
// Times the main window's mod list refresh on the prefix named by
// WINEPREFIX, first with the analyzer closed and then with it open (an open
// analyzer rebuilds its tree at every refresh), and prints the medians.
// bench/analyzer builds a large library and runs it.
#include "QuietStandIns.h"
#include "app/MainWindow.h"
#include "platform/PathMapper.h"
#include "platform/Shell.h"
#include "ui/Appearance.h"
#include "ui/Prompter.h"
#include "windows/ModAnalyzer.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

double medianMs(pellor::MainWindow& window, int rounds) {
    std::vector<double> times;
    for (int i = 0; i <= rounds; ++i) {
        QElapsedTimer clock;
        clock.start();
        window.rescanModLibrary({});
        QApplication::processEvents();
        if (i > 0) { // the first round warms the caches
            times.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        }
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char* argv[]) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setFont(pellor::applicationFont());

    pellor::tools::QuietPrompter prompter("pellor-refresh-bench");
    pellor::tools::NoShell shell;
    pellor::MainWindow window(pellor::tools::quietServices(prompter, shell));
    window.show();
    window.runStartup();
    const qsizetype mods = window.modNames().size();

    const double closed = medianMs(window, rounds);
    window.analyzeModItem->trigger();
    QApplication::processEvents();
    const double open = medianMs(window, rounds);
    std::printf("%lld mods, median of %d refreshes: analyzer closed %.1f ms, open %.1f ms "
                "(%.1f times)\n",
                static_cast<long long>(mods), rounds, closed, open, open / closed);
    return 0;
}
