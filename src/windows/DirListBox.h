// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QListWidget>

#include <string>
#include <vector>

namespace pellor {

class FileSystemService;

// A folder list on Windows path texts: the drive's root, the folders down to
// the current one, then the current folder's sub-folders, indented by depth.
// A double-click moves it into the folder of that row.
class DirListBox : public QListWidget {
    Q_OBJECT

public:
    DirListBox(const FileSystemService& fs, QWidget* parent = nullptr);

    // "C:\" for a drive root, else without a trailing backslash.
    const std::string& path() const { return m_path; }
    // Moves to a folder (a Windows text or a host path starting with "/");
    // names are shown as stored. False, and nothing changes, when it is not
    // an existing folder.
    bool setPath(const std::string& path);
    // The folder of one row.
    std::string rowPath(int row) const;

signals:
    // The current folder changed (the dirListBox's Change).
    void pathChanged(const QString& path);

private:
    void rebuild();

    const FileSystemService& m_fs;
    std::string m_path;
    std::vector<std::string> m_rowPaths;
};

} // namespace pellor
