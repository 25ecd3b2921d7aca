#include "app/Prompter.h"
#include "app/frmSelector.h"
#include "app/modMisc.h"
#include "platform/PathMapper.h"
#include "platform/Shell.h"
#include "platform/SingleInstance.h"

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
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setFont(pellor::applicationFont());
    QApplication::setWindowIcon(pellor::programIcon());

    const std::filesystem::path prefix = pellor::PathMapper::defaultPrefix();
    pellor::WidgetPrompter prompter;
    pellor::HostShell shell{pellor::PathMapper(prefix)};

    pellor::AppServices services;
    services.prefix = prefix;
    services.prompter = &prompter;
    services.shell = &shell;
    services.endProcess = [] {
        QCoreApplication::exit(0);
    };

    pellor::frmSelector window(std::move(services));
    window.Load();
    return QApplication::exec();
}
