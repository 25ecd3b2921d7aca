#include "windows/CompatibilityChecker.h"

#include "app/MainWindow.h"
#include "app/Prompter.h"
#include "app/modMisc.h"
#include "core/Compatibility.h"
#include "core/ModLibrary.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <new>

namespace pellor {

CompatibilityChecker::CompatibilityChecker(MainWindow& main)
    : QWidget(&main, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::WindowSystemMenuHint),
      m_main(main) {
    setObjectName(QStringLiteral("frmCompatability"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Check Compatability"));
    setFixedSize(ClientWidth, ClientHeight);

    frameMods = new QGroupBox(
        QStringLiteral("Choose two different mods to check their compatabiliy "), this);
    frameMods->setObjectName(QStringLiteral("frameMods"));
    frameMods->setGeometry(0, 0, 393, 277);
    lstBox1 = new QListWidget(frameMods);
    lstBox1->setObjectName(QStringLiteral("lstBox1"));
    lstBox1->setGeometry(12, 16, 173, 212);
    lstBox2 = new QListWidget(frameMods);
    lstBox2->setObjectName(QStringLiteral("lstBox2"));
    lstBox2->setGeometry(208, 16, 173, 212);
    pgbProgress = new QProgressBar(frameMods);
    pgbProgress->setObjectName(QStringLiteral("pgbProgress"));
    pgbProgress->setRange(0, 100);
    pgbProgress->setValue(0);
    pgbProgress->setTextVisible(false);
    pgbProgress->setGeometry(12, 208, 369, 17);
    pgbProgress->hide();
    cmdCheck = new QPushButton(QStringLiteral("&Check Compatability"), frameMods);
    cmdCheck->setObjectName(QStringLiteral("cmdCheck"));
    cmdCheck->setGeometry(12, 232, 369, 33);

    Label1 = new QLabel(QStringLiteral("Incompatable files:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(400, 0, 169, 13);
    lstIncompatable = new QPlainTextEdit(this);
    lstIncompatable->setObjectName(QStringLiteral("lstIncompatable"));
    lstIncompatable->setGeometry(400, 16, 173, 212);
    lstIncompatable->setLineWrapMode(QPlainTextEdit::NoWrap);
    lstIncompatable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lstIncompatable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lblMod1 = new QLabel(QStringLiteral("Mods:"), this);
    lblMod1->setObjectName(QStringLiteral("lblMod1"));
    lblMod1->setTextFormat(Qt::PlainText);
    lblMod1->setGeometry(396, 232, 177, 17);
    lblMod2 = new QLabel(this);
    lblMod2->setObjectName(QStringLiteral("lblMod2"));
    lblMod2->setTextFormat(Qt::PlainText);
    lblMod2->setGeometry(396, 248, 177, 17);
    for (QLabel* label : {Label1, lblMod1, lblMod2}) {
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }

    timAfter = new QTimer(this);
    timAfter->setObjectName(QStringLiteral("timAfter"));
    timAfter->setInterval(1);
    timAfter->setSingleShot(true);
    connect(timAfter, &QTimer::timeout, this, &CompatibilityChecker::finishCheckResults);

    connect(cmdCheck, &QPushButton::clicked, this, &CompatibilityChecker::checkSelectedMods);
    for (QListWidget* list : {lstBox1, lstBox2}) {
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->installEventFilter(this);
        connect(list, &QListWidget::itemDoubleClicked, this,
                &CompatibilityChecker::checkSelectedMods);
    }

    // Load. The mods are those of the program directory, as in every other
    // list of mods.
    setWindowIcon(main.windowIcon());
    m_gameDirectory = main.gameDirectory();
    m_pellorDirectory = main.pellorDirectory();
    for (QListWidget* list : {lstBox1, lstBox2}) {
        list->clear();
        list->addItem(qs(GameSide));
    }
    for (const std::string& mod : listMods(main.fileSystem(), m_pellorDirectory)) {
        lstBox1->addItem(qs(mod));
        lstBox2->addItem(qs(mod));
    }
    const QString selected = main.selectedModText();
    if (!selected.isEmpty()) {
        const auto found = lstBox1->findItems(selected, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (!found.isEmpty()) {
            lstBox1->setCurrentItem(found.front());
        }
    }
}

CompatibilityChecker::~CompatibilityChecker() {
    if (frozenWindow() == this) {
        ThawWindow();
    }
}

QString CompatibilityChecker::selectedText(const QListWidget* list) const {
    const QListWidgetItem* item = list->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

QString CompatibilityChecker::resultText() const {
    return lstIncompatable->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
}

void CompatibilityChecker::checkSelectedMods() {
    const QString t1 = selectedText(lstBox1);
    const QString t2 = selectedText(lstBox2);
    if (const auto problem = checkSelection(ss(t1), ss(t2))) {
        m_main.prompter().message(qs(problem->text), qs(problem->title), PromptIcon::Warning,
                                  PromptButtons::Ok);
        return;
    }

    cmdCheck->setEnabled(false);
    lblMod1->setText(QStringLiteral("Mods: ") + t1 + QStringLiteral(" and"));
    lblMod2->setText(QString(11, u' ') + t2);
    lstIncompatable->setReadOnly(false);

    bool progressMode = false;
    const int height1 = lstBox1->height();
    const int height2 = lstBox2->height();
    CheckHooks hooks;
    hooks.firstSideListed = [&](std::size_t count) {
        if (count <= ProgressThreshold) {
            return;
        }
        progressMode = true;
        pgbProgress->setValue(0);
        pgbProgress->show();
        lstBox1->resize(lstBox1->width(), height1 - pgbProgress->height());
        lstBox2->resize(lstBox2->width(), height2 - pgbProgress->height());
        lstBox1->setEnabled(false);
        lstBox2->setEnabled(false);
        lstIncompatable->setPlainText(QStringLiteral("(Checking compatability.)"));
        repaint();
        // The frozen window keeps showing the message while the box empties.
        FreezeWindow(this);
        lstIncompatable->clear();
    };
    hooks.secondSideListed = [&] {
        lstIncompatable->setFocus();
        lstIncompatable->clear();
        FreezeWindow(this);
    };
    // Only the bar draws during the comparison, once for each step it moves.
    hooks.progress = [&](std::size_t k, std::size_t n) {
        const int value = static_cast<int>(100 * k / n);
        if (value != pgbProgress->value()) {
            ThawWindow();
            pgbProgress->setValue(value);
            FreezeWindow(this);
        }
    };

    std::vector<std::string> conflicts;
    Status status = checkCompatibility(
        m_main.fileSystem(), sideBase(ss(t1), m_gameDirectory, m_pellorDirectory),
        sideBase(ss(t2), m_gameDirectory, m_pellorDirectory), conflicts, hooks);
    if (status) {
        try {
            QString text;
            for (const std::string& conflict : conflicts) {
                if (!text.isEmpty()) {
                    text += QStringLiteral("\r\n");
                }
                text += qs(conflict);
            }
            lstIncompatable->setPlainText(text);
        } catch (const std::bad_alloc&) {
            status = Status::failure(std::string(OutOfMemory));
        }
    }

    const auto restoreLists = [&] {
        lstBox1->setEnabled(true);
        lstBox2->setEnabled(true);
        pgbProgress->hide();
        if (progressMode) {
            lstBox1->resize(lstBox1->width(), height1);
            lstBox2->resize(lstBox2->width(), height2);
        }
    };
    if (!status) {
        ThawWindow();
        m_main.prompter().message(qs(checkFailureMessage(status.reason())),
                                  QStringLiteral("Error!"), PromptIcon::Error, PromptButtons::Ok);
        cmdCheck->setEnabled(true);
        restoreLists();
        return;
    }
    timAfter->start();
    cmdCheck->setEnabled(true);
    if (progressMode) {
        restoreLists();
    }
    ThawWindow();
}

void CompatibilityChecker::finishCheckResults() {
    if (lstIncompatable->toPlainText().isEmpty()) {
        lstIncompatable->setPlainText(qs(ModsAreCompatible));
    }
    lstIncompatable->setReadOnly(true);
    lstIncompatable->moveCursor(QTextCursor::Start);
    timAfter->stop();
}

void CompatibilityChecker::closeEvent(QCloseEvent* event) {
    m_main.setWindowMenuCheck(WindowItem::Compatability, false);
    event->accept();
}

bool CompatibilityChecker::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == lstBox1 || watched == lstBox2) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            checkSelectedMods();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace pellor
