// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DetailsPanel.h"

#include "core/FileSystemService.h"
#include "core/ModInfo.h"
#include "core/ModLibrary.h"
#include "core/Numbers.h"
#include "platform/CaseFold.h"
#include "session/Session.h"
#include "ui/Captions.h"
#include "ui/Strings.h"
#include "ui/text/ModInfoTexts.h"
#include "windows/Pictures.h"

#include <QLabel>
#include <QPixmap>

#include <algorithm>
#include <limits>

namespace pellor {

namespace {

// Asks the listing for this one name and then compares what came back itself, so the answer rests
// on the stored spelling and not on how the listing matches case. With exactCase, a stored
// "modpic.bmp" is no "ModPic.bmp"; without it, "README.TXT" passes for "readme.txt". An empty
// listing gives false.
bool hasFile(const FileSystemService& fs, const std::string& folder, std::string_view name,
             bool exactCase) {
    for (const std::string& stored :
         fs.listNames(folder + "\\" + std::string(name), ListMode::FilesOnly)) {
        if (exactCase ? stored == name : equalsIgnoringCase(stored, name)) {
            return true;
        }
    }
    return false;
}

// Any format the image reader knows by its content is accepted under the
// banner's name.
QPixmap readBanner(const FileSystemService& fs, const std::string& path) {
    // A file that cannot be read as a picture becomes a null pixmap, which showMod tests to choose
    // between the banner and the invalid-picture text.
    const QImage image = readPicture(fs, path, PictureFormats::Any);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

} // namespace

// Builds the labels once, at fixed places; the show methods later only change their text, size and
// visibility. The session is kept by reference and has to outlive the panel.
DetailsPanel::DetailsPanel(const Session& session, QWidget* parent)
    : QObject(parent), m_session(session) {
    PanelLabels& l = m_labels;
    l.modPicture = new QLabel(parent);
    l.modPicture->setObjectName(QStringLiteral("picModsPic"));
    l.modPicture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l.modPicture->setGeometry(0, 0, 457, BannerHeight);
    l.modPicture->hide();
    l.invalidPictureLabel = makeInvalidPictureLabel(
        parent, QStringLiteral("Picture file is not a valid bitmap or it is corrupted."),
        {2, 8, 457, 73});
    l.statsLabel = makeLabel(parent, "lblStats", QStringLiteral("Stats:"), {260, 4, 133, 17});
    l.gameFileCountCaption =
        makeLabel(parent, "lblA2NumOfFile",
                  QStringLiteral("Number of files in Armada II Directory:"), {260, 20, 177, 13});
    l.gameFileCountLabel =
        makeLabel(parent, "lblA2NumOfFiles", QStringLiteral("0"), {260, 32, 125, 13});
    l.modFileCountLabel =
        makeLabel(parent, "lblModNumOfFiles",
                  QStringLiteral("Number of files/folders in current mod: "), {260, 52, 181, 13});
    l.modSizeLabel =
        makeLabel(parent, "lblModSize", QStringLiteral("Size of current mod:"), {260, 72, 185, 13});
    // Assigns only the ModInfoLabels base part of the struct, so the pointers set above stay as
    // they are.
    static_cast<ModInfoLabels&>(l) = makeModInfoLabels(parent, {260, 96});
    // The banner lies over nothing else; the invalid-picture text over it.
    l.invalidPictureLabel->raise();
}

// The captions are stored before the labels are written, and the labels read the stored copy:
// after the move the parameter no longer holds the texts. captions() therefore agrees with what
// was last shown.
void DetailsPanel::showCaptions(PanelCaptions captions) {
    m_captions = std::move(captions);
    setMnemonicCaption(m_labels.makerValue, m_captions.makerValue);
    setMnemonicCaption(m_labels.descriptionValue, m_captions.descriptionValue);
    setMnemonicCaption(m_labels.otherValue, m_captions.otherValue);
    setMnemonicCaption(m_labels.otherHeadingValue, m_captions.otherHeadingValue);
    setMnemonicCaption(m_labels.versionValue, m_captions.versionValue);
}

void DetailsPanel::showNoMod() {
    const QString none = QStringLiteral("(No mod selected)");
    // The texts go by position: maker, description, other, the heading of other, version. The
    // fourth is a heading, so it gets no placeholder.
    showCaptions({none, none, none, QStringLiteral("Other: "), none});
    m_modFileCount = 0;
    // "(No mod selected)" is cut off in this label's width.
    m_labels.modFileCountLabel->setText(QStringLiteral("Number of files in current mod: (none)"));
    m_labels.modSizeLabel->setText(QStringLiteral("Size of current mod: (No mod selected)"));
}

void DetailsPanel::showUnread() {
    const QString notFound = QStringLiteral("(File 'ModInfo.txt' not found)");
    showCaptions({notFound, notFound, notFound, QStringLiteral("Other: "), notFound});
    m_modFileCount = 0;
    m_labels.modFileCountLabel->setText(QStringLiteral("Number of files in current mod:"));
}

void DetailsPanel::showMod(const QString& selected) {
    const FileSystemService& fs = m_session.fileSystem();
    const std::string mod = modFolder(m_session.pellorDirectory(), ss(selected));

    m_hasReadme = hasFile(fs, mod, "readme.txt", false);
    const std::uint64_t files = countKnownFiles(fs, mod);
    // A size that cannot be determined is shown as zero bytes.
    const std::uint64_t bytes = fs.folderSize(mod).value_or(0);
    const char separator = localeDecimalSeparator();
    m_labels.modSizeLabel->setText(QStringLiteral("Size of current mod: ") +
                                   qs(sizeText(bytes, separator)));
    // The count is unsigned and the member signed: a count of 2^63 or more is held at 2^63 - 1
    // instead of turning negative. The label below prints the count without this limit.
    m_modFileCount = static_cast<std::int64_t>(
        std::min<std::uint64_t>(files, std::numeric_limits<std::int64_t>::max()));
    m_labels.modFileCountLabel->setText(QStringLiteral("Number of files in current mod: ") +
                                        QString::number(files));

    m_hasBanner = hasFile(fs, mod, "ModPic.bmp", true);
    QLabel* picture = m_labels.modPicture;
    // The previous mod's error text and pixmap go first, so that neither remains when this mod has
    // no banner or an unreadable one.
    m_labels.invalidPictureLabel->hide();
    picture->clear();
    if (m_hasBanner) {
        // An unreadable banner shown earlier left the label with height 0, so the full size is set
        // again.
        picture->setGeometry(0, 0, 457, BannerHeight);
        picture->show();
        const QPixmap banner = readBanner(fs, mod + "\\ModPic.bmp");
        if (banner.isNull()) {
            // hasBanner() stays true for an unreadable file. The picture label shrinks to no
            // height and the error text appears in its place.
            picture->resize(457, 0);
            m_labels.invalidPictureLabel->show();
        } else {
            picture->setPixmap(banner);
        }
    } else {
        picture->resize(457, BannerHeight);
        picture->hide();
    }

    const ModInfoTexts info =
        modInfoTexts(readModInfo(fs, m_session.pellorDirectory(), ss(selected)));
    // Same positional order as the placeholders: the heading comes fourth, before the version.
    showCaptions({qs(info.Author), qs(info.Description), qs(info.Other), qs(info.OtherHeading),
                  qs(info.Version)});
}

} // namespace pellor
