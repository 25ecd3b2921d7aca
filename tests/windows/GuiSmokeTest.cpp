// SPDX-License-Identifier: GPL-3.0-or-later
// pellor.exe's main window as built for Windows, on a game folder the
// registry names and mods in the program's own folder, all by Windows paths:
// the window comes up without a box, lists the mods, and a click on a row
// shows that mod's details, its banner drawn through Qt's picture readers.
#include "WindowsSupport.h"
#include "app/AppServices.h"
#include "app/MainWindow.h"
#include "core/ModLibrary.h"
#include "platform/Shell.h"
#include "platform/SoundPlayer.h"
#include "platform/win32/Win32Files.h"
#include "ui/Appearance.h"
#include "ui/ModListView.h"
#include "ui/Prompter.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QStringList>
#include <QTest>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>
#include <windows.h>

using namespace pellor;

namespace {

// Every box is a failure here: a start-up on a good game and library asks
// nothing.
class RefusingPrompter : public Prompter {
public:
    void beep() override {}
    QStringList shown;

protected:
    PromptAnswer showMessage(const QString& text, const QString& title, PromptIcon,
                             PromptButtons) override {
        shown << title + QStringLiteral(": ") + text;
        return PromptAnswer::No;
    }
    QString showInput(const QString& prompt, const QString& title, const QString&) override {
        shown << title + QStringLiteral(": ") + prompt;
        return {};
    }
};

class QuietShell : public Shell {
public:
    Status openWithShell(std::string_view target) override {
        opened.emplace_back(target);
        return Status::success();
    }
    std::vector<std::string> opened;
};

class QuietSound : public SoundPlayer {
public:
    void playWave(const std::filesystem::path&) override {}
};

// reg.exe in the 32-bit view, as the 32-bit game's installer writes it.
int reg(std::vector<std::wstring> arguments) {
    arguments.insert(arguments.begin(), L"reg.exe");
    arguments.emplace_back(L"/reg:32");
    return test::runProgram(arguments);
}

// A name beyond ASCII, as the list and the panel must show it.
const wchar_t* const Beta = L"B\u00eata \u00dcberfall";

const std::wstring GameKey = L"HKLM\\" + win32::toWide(std::string(GameRegistryKey));

} // namespace

class GuiSmokeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setFont(applicationFont());

        // The game folder, named in the registry as the game's installer does.
        m_root = std::filesystem::temp_directory_path() /
                 (L"pellor-gui-" + std::to_wstring(std::random_device{}()));
        const std::filesystem::path game = m_root / L"Star Trek Armada II \u00dc";
        test::writeFile(game / L"odf" / L"ships" / L"fdestroy.odf", "game");
        test::writeFile(game / L"Armada2.exe", "game");
        QCOMPARE(reg({L"add", GameKey, L"/v", L"INSTALLPATH", L"/d", game.wstring(), L"/f"}), 0);

        // Two mods in the mods folder beside the test program, which is the
        // test's own: whatever an earlier run left there goes first.
        m_mods = win32::programFolder() / L"mods";
        std::filesystem::remove_all(m_mods);
        test::writeFile(m_mods / L"Alpha" / L"ModInfo.txt", "Author: Ann\r\nVersion: 1.0\r\n");
        test::writeFile(m_mods / L"Alpha" / L"odf" / L"ships" / L"fdestroy.odf", "alpha");
        test::writeFile(m_mods / Beta / L"ModInfo.txt", "Author: Ben\r\nDescription: b\r\n");
        test::writeFile(m_mods / Beta / L"odf" / L"a.odf", "beta");
        test::writeFile(m_mods / Beta / L"odf" / L"b.odf", "beta");
        QImage banner(457, 89, QImage::Format_RGB32);
        banner.fill(Qt::darkBlue);
        QVERIFY(
            banner.save(QString::fromStdWString((m_mods / Beta / L"ModPic.bmp").wstring()), "BMP"));
    }

    void cleanupTestCase() {
        m_window.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_mods, ignored);
        std::filesystem::remove_all(m_root, ignored);
        (void)reg({L"delete", GameKey, L"/f"});
    }

    // Without QtSvg the icon is the PNGs drawn at build time.
    void iconHasItsSizes() {
        const QIcon icon = programIcon();
        QVERIFY(!icon.isNull());
        const QList<QSize> sizes = icon.availableSizes();
        QVERIFY2(sizes.contains(QSize(16, 16)) && sizes.contains(QSize(256, 256)),
                 "the icon lacks its smallest or largest size");
    }

    void windowListsTheModsAndAClickShowsOne() {
        AppServices services;
        services.prompter = &m_prompter;
        services.shell = &m_shell;
        services.sound = &m_sound;
        services.endProcess = [] {
        };
        services.writeLockWait = std::chrono::milliseconds(0);
        m_window = std::make_unique<MainWindow>(std::move(services));
        MainWindow& w = *m_window;
        w.runStartup();
        QVERIFY2(m_prompter.shown.isEmpty(), qPrintable(m_prompter.shown.join(u'\n')));
        QVERIFY(w.isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // No Wine prefixes on Windows, so nothing to choose one with.
        const auto* choosePrefix = w.findChild<QAction*>(QStringLiteral("menuManagerChoosePrefix"));
        QVERIFY(choosePrefix && !choosePrefix->isVisible());

        QCOMPARE(w.modList->rowTexts(), (QStringList{QStringLiteral("Alpha"), QString::fromWCharArray(Beta)}));

        struct Case {
            int row;
            QString mod;
            QString maker;
            QString files;
            bool banner;
        };
        // Beta first: the start-up selected the first row, Alpha.
        const Case cases[] = {
            {1, QString::fromWCharArray(Beta), QStringLiteral("Ben"), QStringLiteral("4"), true},
            {0, QStringLiteral("Alpha"), QStringLiteral("Ann"), QStringLiteral("2"), false},
        };
        for (const Case& c : cases) {
            const QRect rect = w.modList->visualRect(w.modList->rowIndex(c.row));
            QVERIFY(w.modList->viewport()->rect().contains(rect.center()));
            QTest::mouseClick(w.modList->viewport(), Qt::LeftButton, {}, rect.center());
            QCOMPARE(w.selectedModText(), c.mod);
            QVERIFY2(w.panelCaptions().makerValue.contains(c.maker),
                     qPrintable(w.panelCaptions().makerValue));
            QCOMPARE(w.modFileCountLabel->text(),
                     QStringLiteral("Number of files in current mod: ") + c.files);
            QCOMPARE(w.bannerLayout(), c.banner);
        }
        QVERIFY2(m_prompter.shown.isEmpty(), qPrintable(m_prompter.shown.join(u'\n')));
    }

private:
    std::filesystem::path m_root;
    std::filesystem::path m_mods;
    RefusingPrompter m_prompter;
    QuietShell m_shell;
    QuietSound m_sound;
    std::unique_ptr<MainWindow> m_window;
};

QTEST_MAIN(GuiSmokeTest)
#include "GuiSmokeTest.moc"
