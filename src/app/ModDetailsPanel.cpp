// The details panel: what showSelectedMod shows for the selected mod.
#include "app/MainWindow.h"
#include "app/modMisc.h"
#include "core/ModInfo.h"
#include "core/ModLibrary.h"
#include "core/Numbers.h"
#include "platform/CaseFold.h"
#include "windows/Pictures.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>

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
    if (selected.isEmpty() || selected == qs(NoModsFound)) {
        const QString none = QStringLiteral("(No mod selected)");
        for (QLabel* label : {lblModsMaker, lblModsDescription, lblModsVersion, lblModsOther}) {
            setMnemonicCaption(label, none);
        }
        lblModNumOfFiles->setText(
            QStringLiteral("Number of files in current mod: (No mod selected)"));
        lblModSize->setText(QStringLiteral("Size of current mod: (No mod selected)"));
        setMnemonicCaption(lblModsOtherHeading, QStringLiteral("Other: "));
        m_inPanel = false;
        return;
    }

    FreezeWindow(this);
    const std::string mod = modFolder(m_pellorDirectory, ss(selected));

    menuModCurrentModViewReadme->setEnabled(hasFile(m_fs, mod, "readme.txt", false));

    const std::uint64_t files = countKnownFiles(m_fs, mod);
    const std::uint64_t bytes = m_fs.folderSize(mod).value_or(0);
    const char separator = localeDecimalSeparator();
    lblModSize->setText(QStringLiteral("Size of current mod: ") + qs(sizeText(bytes, separator)));
    lblModNumOfFiles->setText(QStringLiteral("Number of files in current mod: ") +
                              QString::number(files));

    const int listTop = lstMods->y();
    if (hasFile(m_fs, mod, "ModPic.bmp", true)) {
        lblInvalidPic->hide();
        if (!bannerLayout()) {
            move(x(), y() - BannerHeight);
            if (y() < 0) {
                move(x(), 0);
            }
        }
        applyLayout(true);
        picModsPic->setGeometry(0, 0, 457, BannerHeight);
        picModsPic->show();
        picModsPic->clear();
        const QPixmap banner = readBanner(m_fs, mod + "\\ModPic.bmp");
        if (banner.isNull()) {
            picModsPic->resize(457, 0);
            lblInvalidPic->show();
        } else {
            picModsPic->setPixmap(banner);
        }
    } else {
        lblInvalidPic->hide();
        if (bannerLayout()) {
            move(x(), y() + BannerHeight);
        }
        applyLayout(false);
        picModsPic->clear();
        picModsPic->resize(457, BannerHeight);
        picModsPic->hide();
    }
    lstMods->setFocus();
    if (lstMods->y() != listTop) {
        ThawWindow();
        FreezeWindow(this);
    }

    const ModInfoTexts info = ReadModInfo(m_fs, m_pellorDirectory, ss(selected));
    setMnemonicCaption(lblModsMaker, qs(info.Author));
    setMnemonicCaption(lblModsDescription, qs(info.Description));
    setMnemonicCaption(lblModsVersion, qs(info.Version));
    setMnemonicCaption(lblModsOther, qs(info.Other));
    setMnemonicCaption(lblModsOtherHeading, qs(info.OtherHeading));

    const PanelCaptions captions = panelCaptions();
    for (ModListListener* listener : m_listeners) {
        listener->panelFilled(captions);
    }
    ThawWindow();
    m_inPanel = false;
}

} // namespace pellor
