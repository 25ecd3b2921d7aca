// SPDX-License-Identifier: GPL-3.0-or-later
#include "GuiSupport.h"

#include "platform/PathMapper.h"
#include "ui/Appearance.h"
#include "ui/text/EngineTexts.h"
#include "windows/PrefixChooser.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include <cstdlib>

namespace pellor::test {

PromptAnswer ScriptedPrompter::showMessage(const QString& text, const QString& title,
                                           PromptIcon icon, PromptButtons buttons) {
    shown.push_back({text, title, icon, buttons, PromptAnswer::Ok});
    if (onShow) {
        onShow(shown.back());
    }
    if (m_expected.empty()) {
        failures << QStringLiteral("unexpected box: ") + title + QStringLiteral(" / ") + text;
        return buttons == PromptButtons::Ok ? PromptAnswer::Ok : PromptAnswer::No;
    }
    const Box want = m_expected.front();
    m_expected.pop_front();
    const bool textMatches = want.textIsPrefix ? text.startsWith(want.text) : want.text == text;
    if (!textMatches || want.title != title || want.icon != icon || want.buttons != buttons) {
        failures << QStringLiteral("box differs: got ") + title + QStringLiteral(" / ") + text +
                        QStringLiteral(", wanted ") + want.title + QStringLiteral(" / ") +
                        want.text;
    }
    return want.answer;
}

QString ScriptedPrompter::showInput(const QString& prompt, const QString& title,
                                    const QString& /*defaultText*/) {
    shown.push_back({prompt, title, PromptIcon::None, PromptButtons::Ok, PromptAnswer::Ok});
    if (m_inputs.empty()) {
        failures << QStringLiteral("unexpected input box: ") + prompt;
        return {};
    }
    QString answer = m_inputs.front();
    m_inputs.pop_front();
    return answer;
}

MainWindowFixture::MainWindowFixture() {
    // The single copy's lock lives in a folder of the test's own.
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) {
        m_oldRuntime = old;
        m_hadRuntime = true;
    }
    const auto runtime = prefix.path() / "run";
    std::filesystem::create_directory(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    std::filesystem::create_directories(prefix.gameHost());
    std::filesystem::create_directories(prefix.modsHost());
    prefix.setInstallPath(TempPrefix::GameDirectory);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       QString::fromStdString(configFolder().string()));
}

MainWindowFixture::~MainWindowFixture() {
    m_window.reset();
    if (m_hadRuntime) {
        setenv("XDG_RUNTIME_DIR", m_oldRuntime.c_str(), 1);
    } else {
        unsetenv("XDG_RUNTIME_DIR");
    }
}

std::unique_ptr<WriteLock> MainWindowFixture::holdWriteLock() const {
    const FileSystemService files{PathMapper(prefix.path())};
    auto lock =
        std::make_unique<WriteLock>(files, TempPrefix::GameDirectory, TempPrefix::PellorDirectory,
                                    WriteActivity::Install, "Other", std::chrono::milliseconds(0));
    if (!lock->held()) {
        qFatal("the test cannot take the write lock: %s", writeLockRefusal(*lock).c_str());
    }
    return lock;
}

std::filesystem::path MainWindowFixture::mod(std::string_view name) const {
    const auto path = prefix.modsHost() / std::string(name);
    std::filesystem::create_directories(path);
    return path;
}

std::filesystem::path MainWindowFixture::modFile(std::string_view name, std::string_view relative,
                                                 std::string_view bytes) const {
    return TempPrefix::writeFile(mod(name) / std::string(relative), bytes);
}

std::filesystem::path MainWindowFixture::gameFile(std::string_view relative,
                                                  std::string_view bytes) const {
    return TempPrefix::writeFile(prefix.gameHost() / std::string(relative), bytes);
}

MainWindow& MainWindowFixture::start() {
    AppServices services;
    services.prefix = prefix.path();
    services.fallbackPrefix = fallbackPrefix;
    services.prompter = realPrompter ? realPrompter : &prompter;
    services.shell = realShell ? realShell : &shell;
    services.sound = &sound;
    services.chooseArchive = [this](QWidget* parent) {
        return chooseArchive ? chooseArchive(parent) : QString();
    };
    services.discoverPrefixes = [this] {
        return discovered;
    };
    services.rememberedPrefix = [this]() -> std::optional<std::filesystem::path> {
        if (remembered.empty()) {
            return std::nullopt;
        }
        return remembered.back();
    };
    services.rememberPrefix = [this](const std::filesystem::path& p) {
        remembered.push_back(p);
    };
    services.chooseFolder = [this](QWidget* parent) {
        return chooseFolder ? chooseFolder(parent) : QString();
    };
    services.endProcess = [this] {
        ++endProcessCalls;
    };
    services.writeLockWait = std::chrono::milliseconds(0);
    services.workStarts = [this] {
        if (workStarts) {
            workStarts();
        }
    };
    if (countFrame) {
        services.countFrame = *countFrame;
    }
    m_window = std::make_unique<MainWindow>(std::move(services));
    m_window->move(200, 200);
    m_window->runStartup();
    return *m_window;
}

bool showActive(QWidget& window) {
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        return false;
    }
    window.activateWindow();
    return QTest::qWaitFor([&window] { return QApplication::activeWindow() == &window; });
}

void verifyPrompter(const ScriptedPrompter& prompter) {
    QVERIFY2(prompter.failures.isEmpty(), qPrintable(prompter.failures.join(u'\n')));
    QVERIFY2(prompter.done(), "a scripted box was never shown");
}

void clickRow(QAbstractItemView* view, const QModelIndex& index, bool twice) {
    QVERIFY2(index.isValid(), "no such row");
    const QRect rect = view->visualRect(index);
    QVERIFY2(view->viewport()->rect().contains(rect.center()), "the row is not in view");
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    if (twice) {
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    }
}

void clickRow(QAbstractItemView* list, int row, bool twice) {
    clickRow(list, list->model()->index(row, 0), twice);
}

// Drops local files onto the list's viewport as a file manager's drag ends.
bool dropFiles(QAbstractItemView* list, const QStringList& files) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& f : files) {
        urls << QUrl::fromLocalFile(f);
    }
    data.setUrls(urls);
    const QPoint at = list->viewport()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &enter);
    if (!enter.isAccepted()) {
        return false;
    }
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &drop);
    return drop.isAccepted();
}

bool runOperation(MainWindow& window, const std::function<void()>& start) {
    QSignalSpy finished(&window, &MainWindow::operationFinished);
    start();
    return !finished.isEmpty() || finished.wait(60000);
}

void choosePrefixRow(MainWindow& window, int row) {
    QTest::keyClick(window.modList, Qt::Key_P, Qt::ControlModifier);
    PrefixChooser* chooser = window.prefixChooser();
    QVERIFY2(chooser && chooser->isVisible(), "the prefix chooser did not come up");
    clickRow(chooser->prefixList, chooser->prefixList->model()->index(row, 0));
    QTest::keyClick(chooser->prefixList, Qt::Key_Return);
}

void prepareApplication() {
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setFont(applicationFont());
}

} // namespace pellor::test
