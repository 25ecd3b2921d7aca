// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QLabel;

namespace pellor {

// Shows a caption the way the game's labels do: a single "&" is not shown and
// underlines the next character, "&&" shows as one "&". Spaces are kept as
// they are. The caption as given stays readable through captionOf().
void setMnemonicCaption(QLabel* label, const QString& caption);
QString captionOf(const QLabel* label);
// From now on a word of the word-wrapped label's captions that is wider
// than the whole line breaks where the line is full, as the game's labels
// break it, not after its first "." or "-".
void breakLongWordsWhereFull(QLabel* label);
// The rich text setMnemonicCaption puts into the label.
QString mnemonicToHtml(const QString& caption);

// Lays a word-wrapped label's current text out on lines of a fixed height.
// The fixed label sizes were drawn for 13-pixel lines; the application
// font's own line is a pixel taller, which would cut a full label's last line.
void setLineHeight(QLabel* label, int pixels);

} // namespace pellor
