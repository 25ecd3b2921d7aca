// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ModListView.h"

#include "ui/LineRowDelegate.h"
#include "ui/ModRows.h"

#include <QPainter>
#include <QStringList>

namespace pellor {

// Lists the rows of a model and paints a text of its own while there are none. The row methods
// build on count() and rowIndex(), which both accept a view without a model. The delegate is made
// a child of the view because setItemDelegate() does not take ownership.
ModListView::ModListView(QWidget* parent) : QListView(parent), m_emptyText(noModsFoundText()) {
    setItemDelegate(new LineRowDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void ModListView::setEmptyText(const QString& text) {
    m_emptyText = text;
    // The text is painted on the viewport, so that is the widget to repaint.
    viewport()->update();
}

bool ModListView::showsEmptyText() const {
    return count() == 0;
}

int ModListView::count() const {
    return model() ? model()->rowCount(rootIndex()) : 0;
}

QModelIndex ModListView::rowIndex(int row) const {
    // An invalid index has no data, so rowText() gives an empty text without a model.
    return model() ? model()->index(row, modelColumn(), rootIndex()) : QModelIndex();
}

QString ModListView::rowText(int row) const {
    return rowIndex(row).data().toString();
}

QStringList ModListView::rowTexts() const {
    QStringList texts;
    for (int row = 0; row < count(); ++row) {
        texts << rowText(row);
    }
    return texts;
}

int ModListView::currentRow() const {
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

QModelIndex ModListView::selectedIndex() const {
    const QModelIndex current = currentIndex();
    // A row can stay current after its selection is cleared, so both are checked. A valid current
    // index also means that a selection model exists.
    return current.isValid() && selectionModel()->isSelected(current) ? current : QModelIndex();
}

void ModListView::setCurrentRow(int row) {
    setCurrentIndex(rowIndex(row));
}

void ModListView::paintEvent(QPaintEvent* event) {
    // The base paints first, so that the text lies over its background.
    QListView::paintEvent(event);
    if (!showsEmptyText() || m_emptyText.isEmpty()) {
        return;
    }
    QPainter painter(viewport());
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    const QRect line(2, 0, viewport()->width() - 4, LineRowDelegate::RowHeight);
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_emptyText);
}

} // namespace pellor
