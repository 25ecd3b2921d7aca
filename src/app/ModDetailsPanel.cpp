// SPDX-License-Identifier: GPL-3.0-or-later
// The details panel: what showSelectedMod shows for the selected mod.
#include "app/MainWindow.h"
#include "core/FileSystemService.h"
#include "core/ModInfo.h"
#include "core/ModLibrary.h"
#include "core/Numbers.h"
#include "platform/CaseFold.h"
#include "ui/Captions.h"
#include "ui/ModListView.h"
#include "ui/Strings.h"
#include "ui/WindowFreeze.h"
#include "windows/Pictures.h"

#include <QAction>
#include <QLabel>
#include <QPixmap>

#include <algorithm>
#include <limits>

namespace pellor {

namespace {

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
    const QImage image = readPicture(fs, path, PictureFormats::Any);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

} // namespace

void MainWindow::showSelectedMod() {
    if (m_inPanel) {
        return;
    }
    m_inPanel = true;
    const QString selected = selectedModText();
    if (selected.isEmpty()) {
        const QString none = QStringLiteral("(No mod selected)");
        showPanelCaptions({none, none, none, QStringLiteral("Other: "), none});
        m_modFileCount = 0;
        // "(No mod selected)" is cut off in this label's width.
        modFileCountLabel->setText(QStringLiteral("Number of files in current mod: (none)"));
        modSizeLabel->setText(QStringLiteral("Size of current mod: (No mod selected)"));
        m_inPanel = false;
        return;
    }

    freezeWindow(this);
    const FileSystemService& fs = fileSystem();
    const std::string mod = modFolder(pellorDirectory(), ss(selected));

    modReadmeItem->setEnabled(hasFile(fs, mod, "readme.txt", false));

    const std::uint64_t files = countKnownFiles(fs, mod);
    const std::uint64_t bytes = fs.folderSize(mod).value_or(0);
    const char separator = localeDecimalSeparator();
    modSizeLabel->setText(QStringLiteral("Size of current mod: ") + qs(sizeText(bytes, separator)));
    m_modFileCount = static_cast<std::int64_t>(
        std::min<std::uint64_t>(files, std::numeric_limits<std::int64_t>::max()));
    modFileCountLabel->setText(QStringLiteral("Number of files in current mod: ") +
                               QString::number(files));

    const int listTop = modList->y();
    if (hasFile(fs, mod, "ModPic.bmp", true)) {
        invalidPictureLabel->hide();
        if (!bannerLayout()) {
            move(x(), y() - BannerHeight);
            if (y() < 0) {
                move(x(), 0);
            }
        }
        applyLayout(true);
        modPicture->setGeometry(0, 0, 457, BannerHeight);
        modPicture->show();
        m_bannerShown = true;
        modPicture->clear();
        const QPixmap banner = readBanner(fs, mod + "\\ModPic.bmp");
        if (banner.isNull()) {
            modPicture->resize(457, 0);
            invalidPictureLabel->show();
        } else {
            modPicture->setPixmap(banner);
        }
    } else {
        invalidPictureLabel->hide();
        if (bannerLayout()) {
            move(x(), y() + BannerHeight);
        }
        applyLayout(false);
        modPicture->clear();
        modPicture->resize(457, BannerHeight);
        modPicture->hide();
        m_bannerShown = false;
    }
    modList->setFocus();
    if (modList->y() != listTop) {
        thawWindow();
        freezeWindow(this);
    }

    const ModInfoTexts info = readModInfo(fs, pellorDirectory(), ss(selected));
    showPanelCaptions({qs(info.Author), qs(info.Description), qs(info.Other), qs(info.OtherHeading),
                       qs(info.Version)});
    emit panelFilled(m_panelCaptions);
    thawWindow();
    m_inPanel = false;
}

} // namespace pellor
