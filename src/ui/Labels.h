// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

class QLabel;
class QWidget;

namespace pellor {

// A plain-text label, top-left aligned, at a fixed place.
QLabel* makeLabel(QWidget* parent, const QString& name, const QString& caption, QRect place);
// The centred, word-wrapped, 24-point bold label that stands where a picture
// could not be shown, its font made smaller where the caption would not fit
// the place at that size; hidden at first.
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

// The five captions of the details panel, as set (with their "&" marks
// unprocessed).
struct PanelCaptions {
    QString makerValue;
    QString descriptionValue;
    QString otherValue;
    QString otherHeadingValue;
    QString versionValue;
};

} // namespace pellor
