// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/DirListBox.h"

#include "core/FileSystemService.h"
#include "ui/Strings.h"

#include <QApplication>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cctype>

namespace pellor {

namespace {

// Keeps a list of folders in step with one current path. setPath checks a requested path level by
// level against the file system, takes over the stored spelling and only then changes m_path and
// calls rebuild, which fills the rows and, in the same order, m_rowPaths. A double-click looks its
// row up there and goes back through setPath. pathChanged is emitted for double-clicks only; a
// caller of setPath learns the outcome from its return value.
std::string lowerCase(std::string text) {
    // The unsigned char keeps bytes above 127 from reaching std::tolower as negative values, which
    // it does not accept.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::vector<std::string> splitPath(const std::string& text) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        if (c == '\\' || c == '/') {
            if (!part.empty()) {
                parts.push_back(part);
            }
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) {
        parts.push_back(part);
    }
    return parts;
}

std::string join(const std::string& root, const std::vector<std::string>& parts,
                 std::size_t count) {
    std::string path = root;
    for (std::size_t i = 0; i < count; ++i) {
        if (path.back() != '\\') {
            path += '\\';
        }
        path += parts[i];
    }
    return path;
}

constexpr int DepthRole = Qt::UserRole + 1;

// Indents each row, icon and all, by its depth in the tree.
class IndentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem indented = option;
        indented.rect.adjust(index.data(DepthRole).toInt() * 12, 0, 0, 0);
        QStyledItemDelegate::paint(painter, indented, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setWidth(size.width() + index.data(DepthRole).toInt() * 12);
        size.setHeight(16);
        return size;
    }
};

} // namespace

DirListBox::DirListBox(const FileSystemService& fs, QWidget* parent)
    : QListWidget(parent), m_fs(fs) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new IndentDelegate(this));
    setIconSize(QSize(14, 14));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        // target is a copy taken first, because setPath rebuilds the list and deletes item. A
        // double-click on the current folder's row does nothing.
        const std::string target = rowPath(row(item));
        if (!target.empty() && target != m_path && setPath(target)) {
            emit pathChanged(qs(m_path));
        }
    });
}

bool DirListBox::setPath(const std::string& requested) {
    std::string text = requested;
    if (!text.empty() && text.front() == '/') {
        const auto windows = m_fs.mapper().toWindows(text);
        if (!windows) {
            return false;
        }
        text = *windows;
    }
    if (text.size() < 2 || text[1] != ':' || !std::isalpha(static_cast<unsigned char>(text[0]))) {
        return false;
    }
    const std::string root =
        std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])))) +
        ":\\";
    std::vector<std::string> parts = splitPath(text.substr(2));
    // Each level as it is stored.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // The levels before i already have their stored names: for c:\GAMES\a2, i = 1 lists
        // C:\Games\* and looks for a2 whatever its case. A level that is not found ends the call
        // before m_path is touched.
        const std::string parent = join(root, parts, i);
        std::string stored;
        for (const DirEntry& entry :
             m_fs.list(parent + (parent.back() == '\\' ? "*" : "\\*"), ListMode::WithFolders)) {
            if (entry.isFolder && lowerCase(entry.name) == lowerCase(parts[i])) {
                stored = entry.name;
                break;
            }
        }
        if (stored.empty()) {
            return false;
        }
        parts[i] = stored;
    }
    // A bare drive has no levels for the loop to check, so the root is tested by itself.
    if (!m_fs.isFolder(root)) {
        return false;
    }
    const std::string path = join(root, parts, parts.size());
    if (path != m_path) {
        m_path = path;
        rebuild();
    }
    return true;
}

std::string DirListBox::rowPath(int row) const {
    return row >= 0 && static_cast<std::size_t>(row) < m_rowPaths.size()
               ? m_rowPaths[static_cast<std::size_t>(row)]
               : std::string();
}

void DirListBox::rebuild() {
    clear();
    m_rowPaths.clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    const std::string root = m_path.substr(0, 3);
    const std::vector<std::string> parts = splitPath(m_path.substr(2));

    auto addRow = [this](const QString& caption, const QIcon& icon, std::size_t depth,
                         std::string path) {
        auto* item =
            new QListWidgetItem(icon, QString(static_cast<qsizetype>(depth) * 2, u' ') + caption);
        addItem(item);
        // One path goes in for each row added, so that rowPath can use the row number as its
        // index.
        m_rowPaths.push_back(std::move(path));
        return item;
    };
    QListWidgetItem* current = addRow(qs(root.substr(0, 2)).toLower() + "\\", open, 0, root);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        current = addRow(qs(parts[i]), open, i + 1, join(root, parts, i + 1));
    }
    const std::string base = m_path.back() == '\\' ? m_path : m_path + "\\";
    for (const DirEntry& entry : m_fs.list(base + "*", ListMode::WithFolders)) {
        if (entry.isFolder && entry.name != "." && entry.name != "..") {
            addRow(qs(entry.name), closed, parts.size() + 1, base + entry.name);
        }
    }
    // current is the row of the last folder in the path, or the root row when there is none;
    // adding the sub-folders did not move it.
    setCurrentItem(current);
}

} // namespace pellor
