// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QListView>
#include <QString>

namespace pellor {

// A list of mods over a model. While the model holds no row the view draws
// its empty text where the first row would be; the text is no row, so
// nothing can select or choose it.
class ModListView : public QListView {
    Q_OBJECT

public:
    explicit ModListView(QWidget* parent = nullptr);

    void setEmptyText(const QString& text);
    const QString& emptyText() const { return m_emptyText; }
    // The model holds no row: the view shows its empty text.
    bool showsEmptyText() const;

    // The rows as the view draws them: their count, each one's index and
    // text, all the texts, and the current row (-1 with none; making one
    // current selects it).
    int count() const;
    QModelIndex rowIndex(int row) const;
    QString rowText(int row) const;
    QStringList rowTexts() const;
    int currentRow() const;
    // The current row while it is selected; invalid with none.
    QModelIndex selectedIndex() const;
    void setCurrentRow(int row);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_emptyText;
};

} // namespace pellor
