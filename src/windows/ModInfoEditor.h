// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/TextEncoding.h"
#include "session/ModListModel.h"
#include "ui/Labels.h"
#include "windows/SecondaryWindow.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace pellor {

class WindowContext;
struct PanelCaptions;

// Writes a mod's ModInfo.txt from five boxes, with a preview that shows each
// text as the details panel will (the panel's own text while a box is
// blank). Works on the mod selected in the main list, which modChooser
// always names; choosing a mod here selects it there. The file is written
// back in the encoding it was read in.
class ModInfoEditor : public SecondaryWindow, public ModInfoLabels {
    Q_OBJECT

public:
    static constexpr int ClientWidth = 510;
    static constexpr int ClientHeight = 302;

    ModInfoEditor(WindowContext& context, QWidget* owner);

    // Each time the window becomes active: with no mod chosen, the mod
    // library is read again from the mods folder.
    void refreshModChoices();
    void showChosenMod(int index);
    void clearBoxes();
    void writeModInfoFile();

    // The box texts as they will be written (line breaks as CR LF).
    QString authorText() const;
    QString descriptionText() const;
    QString versionText() const;
    QString otherHeadingText() const;
    QString otherText() const;

    QGroupBox* editGroup = nullptr;
    QLabel* authorLabel = nullptr;
    QLineEdit* authorEdit = nullptr;
    QLabel* descriptionLabel = nullptr;
    QPlainTextEdit* descriptionEdit = nullptr;
    QLabel* otherHeadingLabel = nullptr;
    QLineEdit* otherHeadingEdit = nullptr;
    QLabel* otherLabel = nullptr;
    QPlainTextEdit* otherEdit = nullptr;
    QLabel* versionLabel = nullptr;
    QLineEdit* versionEdit = nullptr;
    QPushButton* makeFileButton = nullptr;
    QPushButton* clearButton = nullptr;
    QLabel* modCaption = nullptr;
    QComboBox* modChooser = nullptr;

signals:
    // A mod was chosen here: the main list selects it.
    void modChosen(const QString& name);
    // ModInfo.txt of the main list's selection was written.
    void modInfoWritten();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Field { Author, Description, Other, OtherHeading, Version };
    void applyPreview(Field field);
    QString boxText(Field field) const;
    void setBoxText(Field field, const QString& text);
    void giveFocusBack();
    // modChooser shows the one mod list model and names the main list's
    // selection; the preview follows the details panel while the window is
    // open.
    void nameSelectedMod();
    void copyPanelCaptions(const PanelCaptions& captions);

    WindowContext& m_context;
    ModNamesProxy m_modNames;
    // The encoding of the file whose values the boxes were given, and its mod.
    TextEncoding m_encoding = TextEncoding::Cp1252;
    QString m_encodingMod;
};

} // namespace pellor
