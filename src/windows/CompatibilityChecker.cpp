// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/CompatibilityChecker.h"

#include "core/Compatibility.h"
#include "core/ModLibrary.h"
#include "ui/ModListView.h"
#include "ui/Prompter.h"
#include "ui/Strings.h"
#include "ui/WindowFreeze.h"
#include "ui/text/CheckTexts.h"
#include "windows/WindowContext.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <new>

namespace pellor {

// Lets the user pick two sides, compares their files and lists the shared ones in a text box. The
// constructor feeds both lists from one joined model and routes the button, a double-click and
// Enter to checkSelectedMods. That method runs the whole comparison before it returns, so its
// hooks draw the progress by hand, freezing and thawing the window around each step. A success
// starts resultsTimer, which lets finishCheckResults complete the box afterwards; a failure ends
// in a message instead.
CompatibilityChecker::CompatibilityChecker(WindowContext& context, QWidget* owner)
    : SecondaryWindow(owner, QStringLiteral("frmCompatability"),
                      QStringLiteral("Check Compatability"), {ClientWidth, ClientHeight}),
      m_context(context), m_gameSide(QStringList{qs(GameSide)}), m_modNames(context.mods()) {
    // The game's row must be added first: the preselection below counts on mod row r being row r +
    // 1 of the joined model.
    m_choices.addSourceModel(&m_gameSide);
    m_choices.addSourceModel(&m_modNames);

    modsGroup = new QGroupBox(
        QStringLiteral("Choose two different mods to check their compatabiliy "), this);
    modsGroup->setObjectName(QStringLiteral("frameMods"));
    modsGroup->setGeometry(0, 0, 393, 277);
    firstModList = new ModListView(modsGroup);
    firstModList->setObjectName(QStringLiteral("lstBox1"));
    firstModList->setGeometry(12, 16, 173, 212);
    secondModList = new ModListView(modsGroup);
    secondModList->setObjectName(QStringLiteral("lstBox2"));
    secondModList->setGeometry(208, 16, 173, 212);
    progressBar = new QProgressBar(modsGroup);
    progressBar->setObjectName(QStringLiteral("pgbProgress"));
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->setTextVisible(false);
    // The bar lies over the lower end of both lists, so it stays hidden until a check shortens
    // them.
    progressBar->setGeometry(12, 208, 369, 17);
    progressBar->hide();
    checkButton = new QPushButton(QStringLiteral("&Check Compatability"), modsGroup);
    checkButton->setObjectName(QStringLiteral("cmdCheck"));
    checkButton->setGeometry(12, 232, 369, 33);

    conflictsHeading = new QLabel(QStringLiteral("Incompatable files:"), this);
    conflictsHeading->setObjectName(QStringLiteral("Label1"));
    conflictsHeading->setGeometry(400, 0, 169, 13);
    conflictList = new QPlainTextEdit(this);
    conflictList->setObjectName(QStringLiteral("lstIncompatable"));
    conflictList->setGeometry(400, 16, 173, 212);
    conflictList->setLineWrapMode(QPlainTextEdit::NoWrap);
    conflictList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    conflictList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    modsCaption = new QLabel(QStringLiteral("Mods:"), this);
    modsCaption->setObjectName(QStringLiteral("lblMod1"));
    modsCaption->setTextFormat(Qt::PlainText);
    modsCaption->setGeometry(396, 232, 177, 17);
    checkedModsLabel = new QLabel(this);
    checkedModsLabel->setObjectName(QStringLiteral("lblMod2"));
    checkedModsLabel->setTextFormat(Qt::PlainText);
    checkedModsLabel->setGeometry(396, 248, 177, 17);
    for (QLabel* label : {conflictsHeading, modsCaption, checkedModsLabel}) {
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }

    resultsTimer = new QTimer(this);
    resultsTimer->setObjectName(QStringLiteral("timAfter"));
    resultsTimer->setInterval(1);
    // Each successful check starts the timer anew and gets one call of finishCheckResults.
    resultsTimer->setSingleShot(true);
    connect(resultsTimer, &QTimer::timeout, this, &CompatibilityChecker::finishCheckResults);

    connect(checkButton, &QPushButton::clicked, this, &CompatibilityChecker::checkSelectedMods);
    for (ModListView* list : {firstModList, secondModList}) {
        list->setModel(&m_choices);
        list->setEmptyText({});
        // Enter pressed in a list goes to eventFilter before the list sees it.
        list->installEventFilter(this);
        connect(list, &QAbstractItemView::doubleClicked, this,
                &CompatibilityChecker::checkSelectedMods);
    }

    // Load. The mods are those of the program directory, as in every other
    // list of mods.
    m_gameDirectory = context.gameDirectory();
    m_pellorDirectory = context.pellorDirectory();
    const QString selected = context.selectedModText();
    if (const int row = context.mods().rowOf(selected); !selected.isEmpty() && row >= 0) {
        // One further down than in the mod list, because of the game's row: mod row 0 is row 1
        // here.
        firstModList->setCurrentIndex(m_choices.index(row + 1, 0));
    }
}

CompatibilityChecker::~CompatibilityChecker() {
    // thawWindow would release another window's lock as well, so it is called only when this
    // window holds it.
    if (frozenWindow() == this) {
        thawWindow();
    }
}

QString CompatibilityChecker::selectedText(const ModListView* list) const {
    return list->selectedIndex().data().toString();
}

QString CompatibilityChecker::resultText() const {
    // The text box gives back "\n" between lines, even for text that was set with CR LF.
    return conflictList->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
}

void CompatibilityChecker::checkSelectedMods() {
    const QString t1 = selectedText(firstModList);
    const QString t2 = selectedText(secondModList);
    if (const auto problem = checkSelection(ss(t1), ss(t2))) {
        m_context.prompter().message(qs(selectionProblemText(*problem)),
                                     qs(selectionProblemTitle(*problem)), PromptIcon::Warning,
                                     PromptButtons::Ok);
        return;
    }

    // Both ways out below, success and failure, have to enable the button again.
    checkButton->setEnabled(false);
    modsCaption->setText(QStringLiteral("Mods: ") + t1 + QStringLiteral(" and"));
    checkedModsLabel->setText(QString(11, u' ') + t2);
    // Stays writable until finishCheckResults locks it again.
    conflictList->setReadOnly(false);

    bool progressMode = false;
    // Taken before a hook can shrink the lists, so that restoreLists can give back the exact
    // heights.
    const int height1 = firstModList->height();
    const int height2 = secondModList->height();
    // The hooks capture locals by reference, so they must not be called once this method has
    // returned.
    CheckHooks hooks;
    hooks.firstSideListed = [&](std::size_t count) {
        // Exactly 150 files still run without the bar; 151 bring it up.
        if (count <= ProgressThreshold) {
            return;
        }
        progressMode = true;
        progressBar->setValue(0);
        progressBar->show();
        firstModList->resize(firstModList->width(), height1 - progressBar->height());
        secondModList->resize(secondModList->width(), height2 - progressBar->height());
        firstModList->setEnabled(false);
        secondModList->setEnabled(false);
        conflictList->setPlainText(QStringLiteral("(Checking compatability.)"));
        // Draws at once, as no paint event is handled while the check runs. It must come before
        // the freeze, or the message would not appear.
        repaint();
        // The frozen window keeps showing the message while the box empties.
        freezeWindow(this);
        conflictList->clear();
    };
    // Not tied to the threshold: for a small first side this is where the window is first frozen.
    hooks.secondSideListed = [&] {
        conflictList->setFocus();
        conflictList->clear();
        freezeWindow(this);
    };
    // Only the bar draws during the comparison, once for each step it moves.
    hooks.progress = [&](std::size_t k, std::size_t n) {
        // Multiplied before dividing, since k / n alone would be 0 until the end: k = 37 of n =
        // 200 gives 3700 / 200 = 18. n must not be 0.
        const int value = static_cast<int>(100 * k / n);
        // With n = 1000, k = 10 to 19 all give 1, so only the first of those ten calls redraws.
        if (value != progressBar->value()) {
            thawWindow();
            progressBar->setValue(value);
            freezeWindow(this);
        }
    };

    const auto base = [&](const QString& side) {
        // The game's side is recognised by its row text; any other text is passed on as a mod's
        // name.
        return sideBase(side == qs(GameSide), ss(side), m_gameDirectory, m_pellorDirectory);
    };
    std::vector<std::string> conflicts;
    Status status =
        checkCompatibility(m_context.fileSystem(), base(t1), base(t2), conflicts, hooks);
    if (status) {
        // Joining a long list can run out of memory too. Turned into a failed status, it takes the
        // same way out as a failure of the comparison and gets the advice about smaller mods.
        try {
            QString text;
            for (const std::string& conflict : conflicts) {
                // The separator goes before each line but the first, so the text has no empty last
                // line. Without conflicts the text stays empty, which finishCheckResults relies
                // on.
                if (!text.isEmpty()) {
                    text += QStringLiteral("\r\n");
                }
                text += qs(conflict);
            }
            conflictList->setPlainText(text);
        } catch (const std::bad_alloc&) {
            status = Status::failure(std::string(OutOfMemory));
        }
    }

    const auto restoreLists = [&] {
        firstModList->setEnabled(true);
        secondModList->setEnabled(true);
        progressBar->hide();
        // The heights change back only if the hook shrank the lists; the other calls do no harm
        // when the bar never appeared.
        if (progressMode) {
            firstModList->resize(firstModList->width(), height1);
            secondModList->resize(secondModList->width(), height2);
        }
    };
    if (!status) {
        // Thawed before the message, so that the window can draw while the box is open.
        thawWindow();
        m_context.prompter().message(qs(checkFailureMessage(status.reason())),
                                     QStringLiteral("Error!"), PromptIcon::Error,
                                     PromptButtons::Ok);
        checkButton->setEnabled(true);
        restoreLists();
        return;
    }
    // Fires only when control is back in the event loop, so after the lists are restored and the
    // window is thawed.
    resultsTimer->start();
    checkButton->setEnabled(true);
    if (progressMode) {
        restoreLists();
    }
    // Comes last, so that the result and the restored lists appear together.
    thawWindow();
}

// An empty box is the sign that no file is shared.
void CompatibilityChecker::finishCheckResults() {
    if (conflictList->toPlainText().isEmpty()) {
        conflictList->setPlainText(qs(ModsAreCompatible));
    }
    conflictList->setReadOnly(true);
    // Brings the first conflict into view when the list is longer than the box.
    conflictList->moveCursor(QTextCursor::Start);
    resultsTimer->stop();
}

bool CompatibilityChecker::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == firstModList || watched == secondModList) &&
        event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Key_Return is the main key, Key_Enter the one on the number pad.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            checkSelectedMods();
            // Consumes the key, so the list does not act on it as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace pellor
