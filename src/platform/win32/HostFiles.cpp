// SPDX-License-Identifier: GPL-3.0-or-later
// Host files on Windows. Descriptors are the C runtime's, each over a Win32
// handle (_open_osfhandle), so that the platform interface stays one for
// both hosts. What the Linux layer gets from the kernel comes from the file
// system here: the hidden, system and read-only attributes, listings in the
// file system's order, and durability from FlushFileBuffers and
// MOVEFILE_WRITE_THROUGH. Windows has no unnamed files and no
// folder-relative calls: a step in an open folder names its entry through the
// folder's path, and links (symbolic links and junctions) are refused or
// removed, never followed, as on Linux.
#include "platform/HostFiles.h"

#include "platform/win32/Win32Files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <random>
#include <windows.h>

namespace pellor::host {

namespace fs = std::filesystem;

namespace {

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD DosBits = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                          FILE_ATTRIBUTE_ARCHIVE;
// What SetFileAttributesW may be given; the rest is the file system's.
constexpr DWORD SettableBits = DosBits | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED |
                               FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_TEMPORARY;
constexpr std::size_t CopyChunk = 1 << 20;

// A Win32 handle owned for one call.
class Handle {
public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : m_h(h) {}
    ~Handle() {
        if (*this) {
            CloseHandle(m_h);
        }
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            if (*this) {
                CloseHandle(m_h);
            }
            m_h = other.release();
        }
        return *this;
    }
    HANDLE get() const { return m_h; }
    HANDLE release() {
        HANDLE h = m_h;
        m_h = INVALID_HANDLE_VALUE;
        return h;
    }
    explicit operator bool() const { return m_h != INVALID_HANDLE_VALUE && m_h != nullptr; }

private:
    HANDLE m_h;
};

HANDLE osHandle(int fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// Opens an existing entry without following a final link; folders too.
Handle openEntry(const fs::path& p, DWORD access, DWORD extraFlags = 0) {
    return Handle(CreateFileW(
        win32::longPath(p).c_str(), access, ShareAll, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT | extraFlags, nullptr));
}

// The C runtime descriptor of a handle, which then owns it.
int adopt(Handle& h, int flags, FileHandle& out) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h.get()), flags);
    if (fd < 0) {
        return EMFILE;
    }
    h.release();
    out.reset(fd);
    return 0;
}

// Symbolic links and junctions; other reparse points (deduplicated or
// cloud files) are ordinary files and folders.
bool isLinkTag(DWORD tag) {
    return tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT;
}

struct EntryKind {
    DWORD attributes = 0;
    bool link = false;
    bool disk = true; // a file or folder, not a device or pipe
};

std::optional<EntryKind> kindOf(HANDLE h) {
    EntryKind kind;
    kind.disk = GetFileType(h) == FILE_TYPE_DISK;
    if (!kind.disk) {
        return kind;
    }
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag)) {
        return std::nullopt;
    }
    kind.attributes = tag.FileAttributes;
    kind.link =
        (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && isLinkTag(tag.ReparseTag);
    return kind;
}

bool isFolderAttr(DWORD a) {
    return (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

unsigned modeOf(DWORD attributes) {
    if (isFolderAttr(attributes)) {
        return 0755; // a folder's read-only bit means nothing to Windows
    }
    return (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444u : 0644u;
}

std::uint64_t join32(DWORD high, DWORD low) {
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

fs::path entryPath(const Folder& folder, const std::string& name) {
    return folder.path() / win32::toWide(name);
}

bool isDotName(const fs::path& p) {
    const std::wstring name = p.filename().native();
    return !name.empty() && name[0] == L'.';
}

int setAttributes(const fs::path& p, DWORD attributes) {
    attributes &= SettableBits;
    return SetFileAttributesW(win32::longPath(p).c_str(),
                              attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL)
               ? 0
               : win32::lastErrno();
}

// Sets the attributes (and the modification time, when given) through the
// open handle: a file is given its final attributes before it takes its name.
int setBasicInfo(HANDLE h, DWORD attributes, const FILETIME* modified) {
    FILE_BASIC_INFO info{};
    attributes &= SettableBits;
    info.FileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
    if (modified) {
        info.LastWriteTime.LowPart = modified->dwLowDateTime;
        info.LastWriteTime.HighPart = static_cast<LONG>(modified->dwHighDateTime);
    }
    return SetFileInformationByHandle(h, FileBasicInfo, &info, sizeof info) ? 0
                                                                            : win32::lastErrno();
}

// Deletes a file that may be read-only (a temporary file of ours).
void dropFile(const fs::path& p) {
    const std::wstring text = win32::longPath(p);
    if (!DeleteFileW(text.c_str()) && GetLastError() == ERROR_ACCESS_DENIED) {
        SetFileAttributesW(text.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(text.c_str());
    }
}

// A temporary file of createTempFile is hidden for its temporary name alone,
// as a dot name is under Wine: the name it takes by a move of the interface
// below shows it (the atomic writes here set their final attributes
// themselves). Made visible before the move, so
// that a crash between the two leaves at worst a visible temporary file (the
// next run removes it), never a hidden game file.
void unhideTemporary(const fs::path& from) {
    if (!from.filename().native().starts_with(win32::toWide(TempPrefix))) {
        return;
    }
    const DWORD a = GetFileAttributesW(win32::longPath(from).c_str());
    if (a != INVALID_FILE_ATTRIBUTES && !isFolderAttr(a) && (a & FILE_ATTRIBUTE_HIDDEN) != 0) {
        (void)setAttributes(from, a & ~static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
    }
}

int moveFile(const fs::path& from, const fs::path& to, bool replace) {
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    return MoveFileExW(win32::longPath(from).c_str(), win32::longPath(to).c_str(), flags)
               ? 0
               : win32::lastErrno();
}

// Calls visit for every name of a folder but "." and "..", in the file
// system's order; 0 or the errno value of the listing.
template <typename Visit>
int listFolder(const fs::path& folder, const wchar_t* pattern, Visit visit) {
    WIN32_FIND_DATAW data{};
    const std::wstring search = win32::longPath(folder / pattern);
    HANDLE find = FindFirstFileExW(search.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                   nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // A folder with no match (a drive's root holds no "." entry).
        return error == ERROR_FILE_NOT_FOUND ? 0 : win32::errnoFrom(error);
    }
    do {
        const std::wstring_view name = data.cFileName;
        if (name != L"." && name != L"..") {
            visit(data);
        }
    } while (FindNextFileW(find, &data));
    const DWORD error = GetLastError();
    FindClose(find);
    return error == ERROR_NO_MORE_FILES ? 0 : win32::errnoFrom(error);
}

bool findIsLink(const WIN32_FIND_DATAW& data) {
    return (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
           isLinkTag(data.dwReserved0);
}

std::string newTempName() {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    std::array<char, 17> hex{};
    std::snprintf(hex.data(), hex.size(), "%016llx", static_cast<unsigned long long>(random()));
    return std::string(TempPrefix) + hex.data();
}

// Writes a file under a temporary name in the folder and renames it to
// name: the bytes come from write(handle), the final attributes and time are
// set through the handle before it is flushed (with sync) and renamed.
template <typename Write>
int writeThroughTemp(const fs::path& folder, const fs::path& target, DWORD attributes,
                     const FILETIME* modified, bool sync, bool replace, Write write) {
    // A read-only file is not replaced, as Windows has it (Wine's rename
    // would replace one).
    if (replace) {
        const DWORD old = GetFileAttributesW(win32::longPath(target).c_str());
        if (old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_READONLY) != 0) {
            return EACCES;
        }
    }
    int openError = 0;
    Folder dir = Folder::open(folder, true, &openError);
    if (!dir) {
        return openError;
    }
    std::string tempName;
    FileHandle temp;
    if (const int error = createTempFile(dir, 0644, tempName, temp); error != 0) {
        return error;
    }
    const fs::path tempPath = entryPath(dir, tempName);
    int error = write(temp.get());
    if (error == 0) {
        error = setBasicInfo(osHandle(temp.get()), attributes, modified);
    }
    if (error == 0 && sync && !FlushFileBuffers(osHandle(temp.get()))) {
        error = win32::lastErrno();
    }
    if (const int closeError = temp.close(); error == 0) {
        error = closeError;
    }
    if (error == 0) {
        error = moveFile(tempPath, target, replace);
    }
    if (error != 0) {
        dropFile(tempPath);
    }
    return error;
}

std::int64_t toUnixSeconds(const FILETIME& ft) {
    const std::uint64_t ticks = join32(ft.dwHighDateTime, ft.dwLowDateTime);
    return static_cast<std::int64_t>((ticks - 116444736000000000ull) / 10000000ull);
}

} // namespace

void FileHandle::reset(int fd) noexcept {
    if (m_fd >= 0) {
        _close(m_fd);
    }
    m_fd = fd;
}

int FileHandle::close() noexcept {
    const int fd = release();
    if (fd < 0) {
        return 0;
    }
    return _close(fd) == 0 ? 0 : errno;
}

Folder Folder::open(const fs::path& p, bool followFinal, int* error) {
    const DWORD flags =
        FILE_FLAG_BACKUP_SEMANTICS | (followFinal ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    Handle h(CreateFileW(win32::longPath(p).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                         ShareAll, nullptr, OPEN_EXISTING, flags, nullptr));
    int e = 0;
    std::optional<EntryKind> kind;
    FileHandle fd;
    if (!h) {
        e = win32::lastErrno();
    } else if (!(kind = kindOf(h.get()))) {
        e = win32::lastErrno();
    } else if (!followFinal && kind->link) {
        e = ELOOP;
    } else if (!kind->disk || !isFolderAttr(kind->attributes)) {
        e = ENOTDIR;
    } else {
        e = adopt(h, _O_RDONLY, fd);
    }
    if (error) {
        *error = e;
    }
    return e == 0 ? Folder(std::move(fd), p) : Folder();
}

Folder Folder::sub(const fs::path& relative, int* error) const {
    if (relative.has_root_name() || relative.has_root_directory()) {
        if (error) {
            *error = EINVAL;
        }
        return {};
    }
    fs::path at = m_path;
    for (const auto& part : relative) {
        if (part == L"..") {
            if (error) {
                *error = EINVAL;
            }
            return {};
        }
        if (!part.empty() && part != L".") {
            at /= part;
            // Each step on its own, so that a link on the way is refused.
            int e = 0;
            if (!Folder::open(at, false, &e)) {
                if (error) {
                    *error = e;
                }
                return {};
            }
        }
    }
    return Folder::open(at, false, error);
}

namespace {

// Opens a regular file to read, its link refused, and gives its details;
// 0, ELOOP for a link, EINVAL for anything but a regular file, or the error.
int openRegular(const fs::path& p, Handle& h, BY_HANDLE_FILE_INFORMATION& info) {
    h = openEntry(p, GENERIC_READ, FILE_FLAG_SEQUENTIAL_SCAN);
    if (!h) {
        return win32::lastErrno();
    }
    const auto kind = kindOf(h.get());
    if (!kind) {
        return win32::lastErrno();
    }
    if (kind->link) {
        return ELOOP;
    }
    if (!kind->disk || isFolderAttr(kind->attributes) ||
        !GetFileInformationByHandle(h.get(), &info)) {
        return EINVAL;
    }
    return 0;
}

} // namespace

int openSource(const Folder& dir, const std::string& name, SourceFile& out) {
    return openSource(entryPath(dir, name), out);
}

int openSource(const fs::path& p, SourceFile& out) {
    Handle h;
    BY_HANDLE_FILE_INFORMATION info{};
    if (const int error = openRegular(p, h, info); error != 0) {
        return error;
    }
    out.m_info = {};
    out.m_info.st_mode =
        static_cast<decltype(out.m_info.st_mode)>(_S_IFREG | modeOf(info.dwFileAttributes));
    out.m_info.st_size =
        static_cast<decltype(out.m_info.st_size)>(join32(info.nFileSizeHigh, info.nFileSizeLow));
    out.m_info.st_mtime =
        static_cast<decltype(out.m_info.st_mtime)>(toUnixSeconds(info.ftLastWriteTime));
    out.m_info.st_nlink = static_cast<decltype(out.m_info.st_nlink)>(info.nNumberOfLinks);
    return adopt(h, _O_RDONLY | _O_BINARY, out.m_handle);
}

std::optional<FileInfo> fileInfo(const fs::path& p, bool followLinks) {
    Handle h(CreateFileW(
        win32::longPath(p).c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr));
    if (!h) {
        return std::nullopt;
    }
    const auto kind = kindOf(h.get());
    if (!kind) {
        return std::nullopt;
    }
    FileInfo out;
    if (!kind->disk) {
        return out; // a device: neither file nor folder
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h.get(), &info)) {
        return std::nullopt;
    }
    out.isLink = kind->link;
    out.isFolder = !out.isLink && isFolderAttr(info.dwFileAttributes);
    out.isFile = !out.isLink && !out.isFolder;
    out.mode = modeOf(info.dwFileAttributes);
    out.size = out.isFile ? join32(info.nFileSizeHigh, info.nFileSizeLow) : 0;
    out.device = info.dwVolumeSerialNumber;
    out.inode = join32(info.nFileIndexHigh, info.nFileIndexLow);
    return out;
}

std::optional<FileInfo> fileInfo(const Folder& folder, const std::string& name, bool followLinks) {
    return fileInfo(entryPath(folder, name), followLinks);
}

// As the CRT's access reads it: a file with the read-only attribute is not
// writable; a folder always is.
bool canWrite(const fs::path& p) {
    const DWORD attributes = GetFileAttributesW(win32::longPath(p).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
                                                     (attributes & FILE_ATTRIBUTE_READONLY) == 0);
}

// Windows has no umask; the modes this layer reports are those a usual
// umask of 022 gives (0644 for a file, 0444 for a read-only one).
unsigned processUmask() {
    return 022;
}

unsigned normalMode(unsigned mode) {
    return (mode | 0200u | ((mode & 044u) >> 1)) & ~processUmask();
}

std::optional<unsigned> dosAttributes(const fs::path& p) {
    const DWORD a = GetFileAttributesW(win32::longPath(p).c_str());
    if (a == INVALID_FILE_ATTRIBUTES) {
        return std::nullopt;
    }
    return static_cast<unsigned>(a & DosBits);
}

// The hidden, system and archive bits are set as given; read-only stays
// what it is, since it is the permission bits' business (resetAttributes).
int setDosAttributes(const fs::path& p, unsigned bits) {
    const std::wstring text = win32::longPath(p);
    const DWORD a = GetFileAttributesW(text.c_str());
    if (a == INVALID_FILE_ATTRIBUTES) {
        return win32::lastErrno();
    }
    constexpr DWORD given = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
    return setAttributes(p, (a & ~given) | (bits & given));
}

std::optional<unsigned> dosAttributes(int fd) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(osHandle(fd), &info)) {
        return std::nullopt;
    }
    return static_cast<unsigned>(info.dwFileAttributes & DosBits);
}

int setDosAttributes(int fd, unsigned bits) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(osHandle(fd), &info)) {
        return win32::lastErrno();
    }
    constexpr DWORD given = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
    return setBasicInfo(osHandle(fd), (info.dwFileAttributes & ~given) | (bits & given), nullptr);
}

// GetFileAttributesW reads a link's own attributes, never its target's.
std::optional<unsigned> dosAttributes(const Folder& folder, const std::string& name) {
    return dosAttributes(entryPath(folder, name));
}

bool isHiddenEntry(const Folder& folder, const std::string& name) {
    return isHiddenEntry(entryPath(folder, name), name);
}

// Nothing but read-only is left (which is the permission bits' business).
int removeDosAttributes(const fs::path& p) {
    return setDosAttributes(p, 0);
}

int removeDosAttributes(int fd) {
    return setDosAttributes(fd, 0);
}

// By the attributes alone: a dot name is no hidden file on Windows, and the
// ones Pellor writes are given the hidden attribute (Wine gives every dot
// name that attribute itself).
bool isHiddenEntry(const fs::path& p, std::string_view name) {
    const DWORD a = GetFileAttributesW(win32::longPath(p).c_str());
    if (a == INVALID_FILE_ATTRIBUTES) {
        return !name.empty() && name[0] == '.';
    }
    return (a & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
}

std::vector<HostEntry> folderEntries(const fs::path& folder, int* error) {
    std::vector<HostEntry> out;
    const int e = listFolder(folder, L"*", [&](const WIN32_FIND_DATAW& data) {
        bool isFolder = isFolderAttr(data.dwFileAttributes);
        if (findIsLink(data)) {
            // What the link points to, and nothing when it points nowhere.
            const auto target = fileInfo(folder / data.cFileName, true);
            if (!target) {
                return;
            }
            isFolder = target->isFolder;
        }
        const bool hidden =
            (data.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
        out.push_back({win32::toUtf8(data.cFileName), isFolder, hidden});
    });
    if (error) {
        *error = e;
    }
    if (e != 0) {
        out.clear();
    }
    return out;
}

int listEntries(const Folder& folder, std::vector<ListedEntry>& out) {
    out.clear();
    const int e = listFolder(folder.path(), L"*", [&](const WIN32_FIND_DATAW& data) {
        ListedEntry entry{win32::toUtf8(data.cFileName), isFolderAttr(data.dwFileAttributes),
                          findIsLink(data)};
        if (entry.isLink) {
            const auto target = fileInfo(folder.path() / data.cFileName, true);
            if (!target) {
                return; // a dangling link
            }
            entry.isFolder = target->isFolder;
        }
        out.push_back(std::move(entry));
    });
    if (e != 0) {
        out.clear();
    }
    return e;
}

int makeFolder(const fs::path& p) {
    return CreateDirectoryW(win32::longPath(p).c_str(), nullptr) ? 0 : win32::lastErrno();
}

int removeEmptyFolder(const fs::path& p) {
    return RemoveDirectoryW(win32::longPath(p).c_str()) ? 0 : win32::lastErrno();
}

int removeFile(const fs::path& p) {
    const std::wstring text = win32::longPath(p);
    const DWORD a = GetFileAttributesW(text.c_str());
    if (a == INVALID_FILE_ATTRIBUTES) {
        return win32::lastErrno();
    }
    if (isFolderAttr(a)) {
        // A link to a folder is a folder entry itself; a real folder is not
        // this call's.
        if ((a & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
            return EISDIR;
        }
        return RemoveDirectoryW(text.c_str()) ? 0 : win32::lastErrno();
    }
    return DeleteFileW(text.c_str()) ? 0 : win32::lastErrno();
}

int makeFolder(const Folder& parent, const std::string& name) {
    return makeFolder(entryPath(parent, name));
}

int removeEmptyFolder(const Folder& parent, const std::string& name) {
    return removeEmptyFolder(entryPath(parent, name));
}

int removeFile(const Folder& folder, const std::string& name) {
    return removeFile(entryPath(folder, name));
}

namespace {

// 0 when p is a regular file itself (never a link's target), ENOENT when
// nothing is there, EINVAL for anything else.
int regularFile(const fs::path& p) {
    const auto info = fileInfo(p, false);
    return !info ? ENOENT : info->isFile ? 0 : EINVAL;
}

} // namespace

int removeSecondName(const Folder& dir, const std::string& name, const Folder& otherDir,
                     const std::string& other) {
    const fs::path p = entryPath(dir, name);
    const DWORD a = GetFileAttributesW(win32::longPath(p).c_str());
    if (a == INVALID_FILE_ATTRIBUTES) {
        return win32::lastErrno();
    }
    if ((a & FILE_ATTRIBUTE_READONLY) == 0 || isFolderAttr(a)) {
        return removeFile(p);
    }
    if (const int error = setAttributes(p, a & ~DWORD{FILE_ATTRIBUTE_READONLY}); error != 0) {
        return error;
    }
    if (const int error = removeFile(p); error != 0) {
        (void)setAttributes(p, a);
        return error;
    }
    // The file lives on under its other name, which gets its attributes back.
    return setAttributes(entryPath(otherDir, other), a);
}

int moveOver(const Folder& fromDir, const std::string& from, const Folder& toDir,
             const std::string& to) {
    const fs::path source = entryPath(fromDir, from);
    if (const int error = regularFile(source); error != 0) {
        return error;
    }
    unhideTemporary(source);
    return moveFile(source, entryPath(toDir, to), true);
}

int linkNormal(const Folder& fromDir, const std::string& from, const Folder& toDir,
               const std::string& to) {
    const fs::path source = entryPath(fromDir, from);
    const fs::path target = entryPath(toDir, to);
    if (const int error = regularFile(source); error != 0) {
        return error;
    }
    if (!CreateHardLinkW(win32::longPath(target).c_str(), win32::longPath(source).c_str(),
                         nullptr)) {
        const DWORD error = GetLastError();
        // A file system without hard links (FAT) or a share that refuses
        // them: the caller makes a real copy.
        if (error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED ||
            error == ERROR_ACCESS_DENIED) {
            return EPERM;
        }
        return win32::errnoFrom(error);
    }
    if (const int error = resetAttributes(target); error != 0) {
        DeleteFileW(win32::longPath(target).c_str());
        return error;
    }
    return 0;
}

// MoveFileExW without MOVEFILE_REPLACE_EXISTING: an existing `to` stays.
int moveNew(const Folder& fromDir, const std::string& from, const Folder& toDir,
            const std::string& to) {
    const fs::path source = entryPath(fromDir, from);
    unhideTemporary(source);
    return moveFile(source, entryPath(toDir, to), false);
}

int renameOrDrop(const Folder& fromDir, const std::string& from, const Folder& toDir,
                 const std::string& to) {
    const fs::path source = entryPath(fromDir, from);
    unhideTemporary(source);
    const int error = moveFile(source, entryPath(toDir, to), true);
    if (error != 0) {
        dropFile(source);
    }
    return error;
}

bool exists(const fs::path& path) {
    if (GetFileAttributesW(win32::longPath(path).c_str()) != INVALID_FILE_ATTRIBUTES) {
        return true;
    }
    const DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND &&
           error != ERROR_INVALID_NAME && error != ERROR_BAD_NETPATH;
}

bool isRegularFile(const fs::path& path) {
    const auto info = fileInfo(path, false);
    return info && info->isFile;
}

bool sameFile(const Folder& aDir, const std::string& a, const Folder& bDir, const std::string& b) {
    Handle ha = openEntry(entryPath(aDir, a), FILE_READ_ATTRIBUTES);
    Handle hb = openEntry(entryPath(bDir, b), FILE_READ_ATTRIBUTES);
    BY_HANDLE_FILE_INFORMATION ia{}, ib{};
    if (!ha || !hb || !GetFileInformationByHandle(ha.get(), &ia) ||
        !GetFileInformationByHandle(hb.get(), &ib)) {
        return false;
    }
    return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
           ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

std::vector<std::string> entries(const Folder& folder) {
    std::vector<std::string> out;
    (void)listFolder(folder.path(), L"*", [&](const WIN32_FIND_DATAW& data) {
        out.push_back(win32::toUtf8(data.cFileName));
    });
    return out;
}

// Every entry comes as unknown, and a caller that needs the type asks
// fileInfo.
void forEachEntry(const Folder& folder,
                  const std::function<void(const std::string&, EntryType)>& visit) {
    (void)listFolder(folder.path(), L"*", [&](const WIN32_FIND_DATAW& data) {
        visit(win32::toUtf8(data.cFileName), EntryType::Unknown);
    });
}

// Hidden from the start, as a dot name is under Wine, so that an
// interrupted write never shows in a listing.
int createTempFile(const Folder& folder, unsigned mode, std::string& name, FileHandle& out) {
    (void)mode; // the final attributes are set when the file is complete
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = newTempName();
        Handle h(CreateFileW(win32::longPath(entryPath(folder, candidate)).c_str(),
                             GENERIC_READ | GENERIC_WRITE | DELETE,
                             FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_HIDDEN, nullptr));
        if (!h) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
                continue;
            }
            return win32::errnoFrom(error);
        }
        if (const int error = adopt(h, _O_RDWR | _O_BINARY, out); error != 0) {
            return error;
        }
        name = std::move(candidate);
        return 0;
    }
    return EEXIST;
}

int openUnnamed(const Folder&, unsigned, FileHandle&) {
    return EOPNOTSUPP; // Windows has no unnamed files: callers take a temporary name
}

int linkUnnamed(const FileHandle&, const Folder&, const std::string&) {
    return EOPNOTSUPP;
}

void removeTemps(const Folder& folder) {
    const std::wstring prefix = win32::toWide(TempPrefix);
    (void)listFolder(folder.path(), (prefix + L"*").c_str(), [&](const WIN32_FIND_DATAW& data) {
        // The pattern also matches short names; only the long name counts.
        const std::wstring_view name = data.cFileName;
        if (name.starts_with(prefix) && !isFolderAttr(data.dwFileAttributes)) {
            dropFile(folder.path() / data.cFileName);
        }
    });
}

int copyContents(int in, int out) {
    std::string buffer(CopyChunk, '\0');
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(osHandle(in), buffer.data(), static_cast<DWORD>(buffer.size()), &got,
                      nullptr)) {
            return win32::lastErrno();
        }
        if (got == 0) {
            return 0;
        }
        if (const int error = writeAll(out, std::string_view(buffer.data(), got)); error != 0) {
            return error;
        }
    }
}

int seek(int fd, std::uint64_t offset) {
    const auto to = static_cast<__int64>(offset);
    return _lseeki64(fd, to, SEEK_SET) == to ? 0 : errno;
}

// The times are read from the source's open handle, to the 100 ns Windows
// keeps, and set on the copy's through SetFileTime.
int copyTimes(const SourceFile& in, int out) {
    const auto from = reinterpret_cast<HANDLE>(_get_osfhandle(in.fd()));
    const auto to = reinterpret_cast<HANDLE>(_get_osfhandle(out));
    if (from == INVALID_HANDLE_VALUE || to == INVALID_HANDLE_VALUE) {
        return EBADF;
    }
    FILETIME access{};
    FILETIME write{};
    if (!GetFileTime(from, nullptr, &access, &write) ||
        !SetFileTime(to, nullptr, &access, &write)) {
        return win32::lastErrno();
    }
    return 0;
}

int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), CopyChunk));
        DWORD written = 0;
        if (!WriteFile(osHandle(fd), bytes.data(), chunk, &written, nullptr)) {
            return win32::lastErrno();
        }
        if (written == 0) {
            return EIO;
        }
        bytes.remove_prefix(written);
    }
    return 0;
}

// A rename made with MOVEFILE_WRITE_THROUGH is on disk when it returns; the
// folder's own flush is asked for as well where the file system allows it,
// and is no failure where it does not.
int syncFolder(const Folder& folder) {
    Handle h(CreateFileW(win32::longPath(folder.path()).c_str(), GENERIC_WRITE, ShareAll, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h || FlushFileBuffers(h.get())) {
        return 0;
    }
    const DWORD error = GetLastError();
    return error == ERROR_ACCESS_DENIED || error == ERROR_INVALID_FUNCTION ||
                   error == ERROR_INVALID_HANDLE
               ? 0
               : win32::errnoFrom(error);
}

// Windows starts writing a file's bytes by itself; the flush that waits for
// them is FlushFileBuffers.
void startWriteBack(int) {
}

int syncFileData(const Folder& folder, const std::string& name) {
    const Handle h = openEntry(entryPath(folder, name), GENERIC_WRITE);
    if (!h) {
        return win32::lastErrno();
    }
    const auto kind = kindOf(h.get());
    if (!kind) {
        return win32::lastErrno();
    }
    if (kind->link || !kind->disk || isFolderAttr(kind->attributes)) {
        return EINVAL;
    }
    return FlushFileBuffers(h.get()) ? 0 : win32::lastErrno();
}

// Windows has no wait for the bytes alone: the file is flushed.
int waitWriteBack(const Folder& folder, const std::string& name) {
    return syncFileData(folder, name);
}

// The whole volume is flushed where the process may (administrators);
// otherwise the folder, whose files were each flushed when written.
int syncFileSystem(const Folder& folder) {
    std::array<wchar_t, MAX_PATH + 1> volume{};
    if (GetVolumePathNameW(win32::longPath(folder.path()).c_str(), volume.data(),
                           static_cast<DWORD>(volume.size()))) {
        std::wstring device = win32::withoutLongPrefix(volume.data());
        if (device.size() >= 2 && device[1] == L':') {
            Handle h(CreateFileW((L"\\\\.\\" + device.substr(0, 2)).c_str(), GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                 nullptr));
            if (h && FlushFileBuffers(h.get())) {
                return 0;
            }
        }
    }
    return syncFolder(folder);
}

int renameEntry(const fs::path& from, const fs::path& to) {
    return moveFile(from, to, true);
}

int resetAttributes(const fs::path& p) {
    const DWORD a = GetFileAttributesW(win32::longPath(p).c_str());
    if (a == INVALID_FILE_ATTRIBUTES) {
        return win32::lastErrno();
    }
    return setAttributes(p, a & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY |
                                                    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
}

int copyFileAtomic(const fs::path& source, const fs::path& target, bool sync, bool replacing) {
    Handle in;
    BY_HANDLE_FILE_INFORMATION info{};
    if (const int error = openRegular(source, in, info); error != 0) {
        return error;
    }
    FileHandle inFd;
    if (const int error = adopt(in, _O_RDONLY | _O_BINARY, inFd); error != 0) {
        return error;
    }
    const FILETIME modified = info.ftLastWriteTime;
    const int error =
        writeThroughTemp(target.parent_path(), target, info.dwFileAttributes, &modified, sync,
                         replacing, [&](int out) { return copyContents(inFd.get(), out); });
    if (error == 0 && sync) {
        if (Folder dir = Folder::open(target.parent_path())) {
            return syncFolder(dir);
        }
    }
    return error;
}

int writeFileAtomic(const fs::path& target, std::string_view bytes, bool sync, bool replacing) {
    DWORD attributes = isDotName(target) ? FILE_ATTRIBUTE_HIDDEN : 0;
    if (replacing) {
        if (const DWORD old = GetFileAttributesW(win32::longPath(target).c_str());
            old != INVALID_FILE_ATTRIBUTES) {
            attributes = old;
        }
    }
    return writeThroughTemp(target.parent_path(), target, attributes, nullptr, sync, replacing,
                            [&](int out) { return writeAll(out, bytes); });
}

int writeFileAtomic(const Folder& folder, const std::string& name, std::string_view bytes,
                    unsigned mode, bool sync) {
    const fs::path target = entryPath(folder, name);
    DWORD attributes = isReadOnly(mode) ? FILE_ATTRIBUTE_READONLY : 0;
    if (isDotName(target)) {
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    }
    return writeThroughTemp(folder.path(), target, attributes, nullptr, sync, true,
                            [&](int out) { return writeAll(out, bytes); });
}

int readRegularFile(const fs::path& p, std::uint64_t maxBytes, std::string& out) {
    Handle h = openEntry(p, GENERIC_READ, FILE_FLAG_SEQUENTIAL_SCAN);
    if (!h) {
        return win32::lastErrno();
    }
    const auto kind = kindOf(h.get());
    if (!kind) {
        return win32::lastErrno();
    }
    if (!kind->disk) {
        return EINVAL;
    }
    if (kind->link) {
        return ELOOP;
    }
    if (isFolderAttr(kind->attributes)) {
        return EISDIR;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(h.get(), &size)) {
        return win32::lastErrno();
    }
    if (static_cast<std::uint64_t>(size.QuadPart) > maxBytes) {
        return EFBIG;
    }
    // The size may grow while it is read: never past the bound.
    std::string text;
    text.resize(static_cast<std::size_t>(size.QuadPart));
    std::size_t have = 0;
    for (;;) {
        if (have == text.size()) {
            if (text.size() > maxBytes) {
                return EFBIG;
            }
            text.resize(text.size() + std::min<std::size_t>(CopyChunk, maxBytes - text.size() + 1));
        }
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(text.size() - have, CopyChunk));
        if (!ReadFile(h.get(), text.data() + have, want, &got, nullptr)) {
            return win32::lastErrno();
        }
        if (got == 0) {
            break;
        }
        have += got;
    }
    if (have > maxBytes) {
        return EFBIG;
    }
    text.resize(have);
    out = std::move(text);
    return 0;
}

std::optional<std::string> readFile(const fs::path& p, std::uint64_t maxBytes, int* error) {
    std::string out;
    const int e = readRegularFile(p, maxBytes, out);
    if (error) {
        *error = e;
    }
    if (e != 0) {
        return std::nullopt;
    }
    return out;
}

std::string readErrorText(int error) {
    if (error == ELOOP || error == EINVAL) {
        return "Not a regular file";
    }
    return std::strerror(error);
}

namespace {

struct TreeRemoval {
    bool force;
    fs::path* failedPath;
    int firstError = 0;

    void fail(const fs::path& p, int error) {
        if (firstError == 0) {
            firstError = error;
            if (failedPath) {
                *failedPath = p;
            }
        }
    }

    void remove(const fs::path& p, DWORD attributes, bool link) {
        const std::wstring text = win32::longPath(p);
        if (isFolderAttr(attributes)) {
            if (!link && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
                const int error = listFolder(p, L"*", [&](const WIN32_FIND_DATAW& data) {
                    remove(p / data.cFileName, data.dwFileAttributes,
                           (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0);
                });
                if (error != 0) {
                    fail(p, error);
                    return;
                }
            }
            if (!RemoveDirectoryW(text.c_str())) {
                const DWORD error = GetLastError();
                if (force && error == ERROR_ACCESS_DENIED &&
                    (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
                    SetFileAttributesW(text.c_str(), FILE_ATTRIBUTE_NORMAL) &&
                    RemoveDirectoryW(text.c_str())) {
                    return;
                }
                fail(p, win32::errnoFrom(error));
            }
            return;
        }
        if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
            if (!force) {
                fail(p, EACCES); // stays, as on Windows
                return;
            }
            SetFileAttributesW(text.c_str(), attributes &
                                                 ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY) &
                                                 SettableBits);
        }
        if (!DeleteFileW(text.c_str())) {
            fail(p, win32::lastErrno());
        }
    }
};

} // namespace

int removeTree(const fs::path& p, bool force, fs::path* failedPath) {
    const DWORD a = GetFileAttributesW(win32::longPath(p).c_str());
    if (a == INVALID_FILE_ATTRIBUTES) {
        if (failedPath) {
            *failedPath = p;
        }
        return win32::lastErrno();
    }
    TreeRemoval removal{force, failedPath};
    removal.remove(p, a, (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0);
    return removal.firstError;
}

int removeTree(const Folder& parent, const std::string& name, bool force, fs::path* failedPath) {
    return removeTree(entryPath(parent, name), force, failedPath);
}

std::optional<std::uint64_t> treeSize(const fs::path& folder) {
    std::uint64_t total = 0;
    const std::function<int(const fs::path&)> walk = [&](const fs::path& at) {
        return listFolder(at, L"*", [&](const WIN32_FIND_DATAW& data) {
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && findIsLink(data)) {
                return; // links inside are not followed
            }
            if (isFolderAttr(data.dwFileAttributes)) {
                (void)walk(at / data.cFileName);
            } else {
                total += join32(data.nFileSizeHigh, data.nFileSizeLow);
            }
        });
    };
    const auto info = fileInfo(folder, true);
    if (!info || !info->isFolder || walk(folder) != 0) {
        return std::nullopt;
    }
    return total;
}

std::filesystem::path pathOf(std::string_view utf8) {
    return std::filesystem::path(win32::toWide(utf8));
}

std::string textOf(const std::filesystem::path& p) {
    return win32::toUtf8(p.native());
}

int readSome(int fd, char* buffer, std::size_t size, std::size_t& got) {
    DWORD n = 0;
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(size, CopyChunk));
    if (!ReadFile(osHandle(fd), buffer, ask, &n, nullptr)) {
        got = 0;
        return win32::lastErrno();
    }
    got = n;
    return 0;
}

int createFile(const fs::path& p, FileHandle& out) {
    if (const auto info = fileInfo(p, false); info && info->isLink) {
        return ELOOP;
    }
    Handle h(CreateFileW(win32::longPath(p).c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!h) {
        return win32::lastErrno();
    }
    return adopt(h, _O_RDWR | _O_BINARY, out);
}

int makeTempFolder(const fs::path& parent, std::string_view prefix, fs::path& out) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::array<char, 17> hex{};
        std::snprintf(hex.data(), hex.size(), "%016llx", static_cast<unsigned long long>(random()));
        const fs::path candidate = parent / win32::toWide(std::string(prefix) + hex.data());
        if (CreateDirectoryW(win32::longPath(candidate).c_str(), nullptr)) {
            // Hidden, as a dot name is under Wine, so no listing shows it.
            (void)SetFileAttributesW(win32::longPath(candidate).c_str(), FILE_ATTRIBUTE_HIDDEN);
            out = candidate;
            return 0;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            return win32::lastErrno();
        }
    }
    return EEXIST;
}

int giveUsualFolderMode(const fs::path& folder) {
    // The rights are inherited; only the hidden attribute of the temporary
    // folder goes.
    return SetFileAttributesW(win32::longPath(folder).c_str(), FILE_ATTRIBUTE_NORMAL)
               ? 0
               : win32::lastErrno();
}

std::string writeRightsAdvice() {
    return "Run Pellor as administrator (right-click it, \"Run as administrator\"), or install "
           "the game outside \"Program Files\".";
}

} // namespace pellor::host
