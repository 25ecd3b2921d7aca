#pragma once

#include "app/MainWindow.h"

#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace pellor {

// Writes a mod's ModInfo.txt from five boxes, with a preview that shows each
// text as the details panel will (the panel's own text while a box is
// blank). Works on the mod selected in the main list; choosing a mod here
// selects it there.
class ModInfoEditor : public QWidget, public ModInfoLabels, public ModListListener {
    Q_OBJECT

public:
    static constexpr int ClientWidth = 510;
    static constexpr int ClientHeight = 302;

    explicit ModInfoEditor(MainWindow& main);
    ~ModInfoEditor() override;

    // Each time the window becomes active: with no mod chosen, the main list
    // and modChooser are rebuilt from the mods folder (nothing selected).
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

    // The mirror of the main window's list and details panel.
    void modListCleared() override;
    void modListed(const QString& name) override;
    void modListRebuilt() override;
    void panelFilled(const PanelCaptions& captions) override;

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

    MainWindow& m_main;
};

} // namespace pellor
