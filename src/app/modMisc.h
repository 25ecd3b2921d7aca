#pragma once

#include <QFont>
#include <QIcon>
#include <QPoint>
#include <QRect>
#include <QString>

#include <string>
#include <string_view>

class QLabel;
class QWidget;

namespace pellor {

inline QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::string ss(const QString& text) {
    return text.toStdString();
}

// Shows a caption the way the game's labels do: a single "&" is not shown and
// underlines the next character, "&&" shows as one "&". Spaces are kept as
// they are. The caption as given stays readable through captionOf().
void setMnemonicCaption(QLabel* label, const QString& caption);
QString captionOf(const QLabel* label);
// The rich text setMnemonicCaption puts into the label.
QString mnemonicToHtml(const QString& caption);

// Lays a word-wrapped label's current text out on lines of a fixed height.
// The fixed label sizes were drawn for 13-pixel lines; the application
// font's own line is a pixel taller, which would cut a full label's last line.
void setLineHeight(QLabel* label, int pixels);

// Suspends drawing of one window while it is refilled, so the new state
// appears at once. One window at a time: ThawWindow releases whichever
// window holds the lock.
void FreezeWindow(QWidget* window);
void ThawWindow();
QWidget* frozenWindow();

// The one application font: a plain sans at the pixel size the 13-pixel
// labels were drawn for.
QFont applicationFont();
// The bold 24-point font of the invalid-picture label.
QFont invalidPictureFont();
// The program's own icon.
QIcon programIcon();

// A plain-text label, top-left aligned, at a fixed place.
QLabel* makeLabel(QWidget* parent, const QString& name, const QString& caption, QRect place);
// The centred, word-wrapped, 24-point bold label that stands where a picture
// could not be shown; hidden at first.
QLabel* makeInvalidPictureLabel(QWidget* parent, const QString& caption, QRect place);

// The mod information block of the details panel: three captions and five
// value labels (word-wrapped, "&" taken as the panel takes it). The editor's
// preview repeats it elsewhere with the same sizes and spacing, so wrapping
// and cutting off look the same in both.
// The windows that show the block take it as a base, so its labels are
// theirs under the same names.
struct ModInfoLabels {
    QLabel* makerCaption = nullptr;
    QLabel* makerValue = nullptr;
    QLabel* descriptionCaption = nullptr;
    QLabel* descriptionValue = nullptr;
    QLabel* otherHeadingValue = nullptr;
    QLabel* otherValue = nullptr;
    QLabel* versionCaption = nullptr;
    QLabel* versionValue = nullptr;
};
// topLeft is where makerCaption goes; the rest keep the panel's offsets.
ModInfoLabels makeModInfoLabels(QWidget* parent, QPoint topLeft);

} // namespace pellor
