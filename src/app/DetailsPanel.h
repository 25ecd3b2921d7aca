// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/Labels.h"

#include <QObject>
#include <QString>

#include <cstdint>

class QLabel;
class QWidget;

namespace pellor {

class Session;

// The details panel's labels, each with its layout name as its objectName
// (lblStats, lblModNumOfFiles ...), and the banner over them.
struct PanelLabels : ModInfoLabels {
    QLabel* modPicture = nullptr;
    QLabel* invalidPictureLabel = nullptr;
    QLabel* statsLabel = nullptr;
    QLabel* gameFileCountCaption = nullptr;
    QLabel* gameFileCountLabel = nullptr;
    QLabel* modFileCountLabel = nullptr;
    QLabel* modSizeLabel = nullptr;
};

// What the main window shows of the selected mod: its file count and size,
// its ModInfo.txt and its banner. Where the banner goes the window lays out.
class DetailsPanel : public QObject {
    Q_OBJECT

public:
    static constexpr int BannerHeight = 89;

    DetailsPanel(const Session& session, QWidget* parent);

    const PanelLabels& labels() const { return m_labels; }

    // Nothing selected: the placeholders, and no files to count.
    void showNoMod();
    // At the load of a prefix, before a mod is shown.
    void showUnread();
    // Reads the mod and shows it.
    void showMod(const QString& mod);

    // The mod shown has a banner (ModPic.bmp, exactly so), and a readme.
    bool hasBanner() const { return m_hasBanner; }
    bool hasReadme() const { return m_hasReadme; }
    // Known files of the mod shown; 0 with none.
    std::int64_t modFileCount() const { return m_modFileCount; }
    // What the five value labels show; at first only the heading.
    const PanelCaptions& captions() const { return m_captions; }

private:
    void showCaptions(PanelCaptions captions);

    const Session& m_session;
    PanelLabels m_labels;
    PanelCaptions m_captions{{}, {}, {}, QStringLiteral("Comments:"), {}};
    std::int64_t m_modFileCount = 0;
    bool m_hasBanner = false;
    bool m_hasReadme = false;
};

} // namespace pellor
