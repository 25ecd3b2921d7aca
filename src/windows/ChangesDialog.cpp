// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/ChangesDialog.h"

#include "ui/Labels.h"
#include "ui/ProgramInfo.h"

#include <QLabel>
#include <QPushButton>

namespace pellor {

namespace {

// Shows a fixed list of changes, one label a line, under the version and above an OK button. The
// constructor does all the work: it walks this table and makes a label for each entry, so the
// order here is the order on screen. The table and the array of labels are both sized by
// LineCount, which has to change together with the entries: a surplus entry does not compile, but
// a shortage leaves null pointers at the end.
constexpr std::array<const char*, ChangesDialog::LineCount> ChangeLines{
    "- Added Armada II program to launch menu",
    "- Put in a more reliable deletion of mod",
    "- Fixed a visual bug in the progress bar when you refresh the mod list",
    "- Put in a more reliable mod size portion",
    "- Fixed a few bugs in the analyzer when you try to open a file that doesn't exist",
    "- Added hand icon in the email hyperlink",
    "- Added Launch menu to readme",
    "- Updated readme",
    "- Updated startup",
    "- Updated About Pellor",
    "- Fixed a bug with the author's caption",
    "- Fixed a small bug with the right click menu in the analyzer",
    "- Updated Make New Folder option",
    "- Found some A2 folders were not being included so added them",
    "- Updated analyzer with new folders",
    "- In startup, you now get to watch the number of files in the A2 directory grow",
    "- Put in an error handler to the compatability checker",
};

} // namespace

ChangesDialog::ChangesDialog(QWidget* owner)
    : SecondaryWindow(owner, QStringLiteral("frmChanges"),
                      QStringLiteral("Changes from last release"), {ClientWidth, ClientHeight}) {

    versionLabel = makeLabel(this, QStringLiteral("lblVersion"), versionText(), {8, 8, 89, 17});
    // n counts from 1 for the object names, i from 0 for the arrays. Lines are 16 pixels apart: n
    // = 1 sits at 28 and n = 17 at 28 + 16 * 16 = 284, ending at 297, above the button at 324.
    // More lines need a lower button and a larger ClientHeight.
    for (int n = 1; n <= LineCount; ++n) {
        const auto i = static_cast<std::size_t>(n - 1);
        changeLines.at(i) =
            makeLabel(this, QStringLiteral("lblChanges%1").arg(n),
                      QString::fromLatin1(ChangeLines.at(i)), {8, 28 + 16 * (n - 1), 401, 13});
    }

    // Neither default nor cancel button: Enter and Esc leave the window open.
    okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("OKButton"));
    okButton->setGeometry(332, 324, 81, 25);
    okButton->setAutoDefault(false);
    connect(okButton, &QPushButton::clicked, this, &QWidget::close);
}

} // namespace pellor
