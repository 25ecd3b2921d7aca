// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStyledItemDelegate>

namespace pellor {

// Draws a list's rows as tall as the windows' 13-pixel labels. The mouse
// asks the list for the row it draws under the pointer, so the height is
// the drawing's alone.
class LineRowDelegate : public QStyledItemDelegate {
public:
    static constexpr int RowHeight = 13;
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(RowHeight);
        return size;
    }
};

} // namespace pellor
