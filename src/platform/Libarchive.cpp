// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Libarchive.h"

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>
#ifdef _WIN32
#include <io.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace pellor::host {
namespace {

const char* hdrcharsetOption(ZipNames names) {
    switch (names) {
    case ZipNames::Cp437:
        return "zip:hdrcharset=CP437";
    case ZipNames::Cp1252:
        return "zip:hdrcharset=CP1252";
    case ZipNames::Latin1:
        return "zip:hdrcharset=CP28591";
    case ZipNames::AsStored:
        break;
    }
    return nullptr;
}

// Up to size bytes of the file at offset, retrying an interrupted read:
// each reader keeps its own place, so two may read one descriptor in turn.
// Windows has no pread on a C descriptor; its readers run on one thread.
std::int64_t readAt(int fd, void* buffer, std::size_t size, std::int64_t offset) {
    for (;;) {
#ifdef _WIN32
        if (_lseeki64(fd, offset, SEEK_SET) < 0) {
            return -1;
        }
        const int n = _read(fd, buffer, static_cast<unsigned>(size));
#else
        const ssize_t n = ::pread(fd, buffer, size, static_cast<off_t>(offset));
#endif
        if (n >= 0 || errno != EINTR) {
            return n;
        }
    }
}

// The file's size as its descriptor gives it, for a seek from its end.
std::int64_t sizeOf(int fd) {
#ifdef _WIN32
    return std::max<std::int64_t>(_filelengthi64(fd), 0);
#else
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : 0;
#endif
}

// What libarchive reads: the open file, at a place of this reader's own.
struct FileSource {
    ArchiveFile file;
    std::int64_t size = 0;
    std::int64_t position = 0;
    std::vector<char> buffer = std::vector<char>(std::size_t{1} << 16);
};

la_ssize_t readSource(archive* a, void* data, const void** block) {
    auto& source = *static_cast<FileSource*>(data);
    const std::int64_t n =
        readAt(source.file.fd, source.buffer.data(), source.buffer.size(), source.position);
    if (n < 0) {
        archive_set_error(a, errno, "%s", std::strerror(errno));
        return -1;
    }
    source.position += n;
    *block = source.buffer.data();
    return static_cast<la_ssize_t>(n);
}

la_int64_t seekSource(archive*, void* data, la_int64_t offset, int whence) {
    auto& source = *static_cast<FileSource*>(data);
    std::int64_t base = 0;
    if (whence == SEEK_CUR) {
        base = source.position;
    } else if (whence == SEEK_END) {
        base = source.size;
    }
    if (base + offset < 0) {
        return ARCHIVE_FATAL;
    }
    source.position = base + offset;
    return source.position;
}

la_int64_t skipSource(archive*, void* data, la_int64_t request) {
    auto& source = *static_cast<FileSource*>(data);
    const std::int64_t left = std::max<std::int64_t>(source.size - source.position, 0);
    const std::int64_t skipped = std::clamp<std::int64_t>(request, 0, left);
    source.position += skipped;
    return skipped;
}

// Only a decompressor that libarchive runs itself: for one it lacks it
// would start an outside program (ARCHIVE_WARN), and wait on it.
void supportBuiltInFilter(archive* a, int (*support)(archive*)) {
    archive* probe = archive_read_new();
    const bool builtIn = probe != nullptr && support(probe) == ARCHIVE_OK;
    archive_read_free(probe);
    if (builtIn) {
        (void)support(a);
    }
}

ArchiveRead readResult(int r) {
    switch (r) {
    case ARCHIVE_OK:
        return ArchiveRead::Ok;
    case ARCHIVE_WARN:
    case ARCHIVE_RETRY: // a header that may be read again: taken as it is
        return ArchiveRead::Warning;
    case ARCHIVE_EOF:
        return ArchiveRead::End;
    default:
        return ArchiveRead::Failed;
    }
}

class LibarchiveReader final : public ArchiveReader {
public:
    LibarchiveReader(archive* a, const ArchiveFile& file) : m_archive(a) {
        m_source.file = file;
        m_source.size = sizeOf(file.fd);
    }
    ~LibarchiveReader() override { archive_read_free(m_archive); }
    LibarchiveReader(const LibarchiveReader&) = delete;
    LibarchiveReader& operator=(const LibarchiveReader&) = delete;

    // Opens the archive for reading through m_source; false when it is none.
    bool open() {
        archive_read_set_callback_data(m_archive, &m_source);
        archive_read_set_read_callback(m_archive, readSource);
        archive_read_set_seek_callback(m_archive, seekSource);
        archive_read_set_skip_callback(m_archive, skipSource);
        return archive_read_open1(m_archive) == ARCHIVE_OK;
    }

    ArchiveRead next() override {
        return readResult(archive_read_next_header(m_archive, &m_entry));
    }
    const char* nameUtf8() override { return archive_entry_pathname_utf8(m_entry); }
    const wchar_t* nameWide() override { return archive_entry_pathname_w(m_entry); }
    const char* nameStored() override { return archive_entry_pathname(m_entry); }

    ArchiveEntryType type() override {
        const auto type = archive_entry_filetype(m_entry);
        if (type == AE_IFLNK || archive_entry_symlink(m_entry) != nullptr) {
            return ArchiveEntryType::SymbolicLink;
        }
        switch (type) {
        case AE_IFREG:
            return ArchiveEntryType::File;
        case AE_IFDIR:
            return ArchiveEntryType::Folder;
        case AE_IFCHR:
        case AE_IFBLK:
            return ArchiveEntryType::Device;
        case AE_IFIFO:
            return ArchiveEntryType::Fifo;
        default:
            return ArchiveEntryType::Other;
        }
    }

    bool isHardLink() override { return archive_entry_hardlink(m_entry) != nullptr; }

    std::optional<std::int64_t> size() override {
        if (archive_entry_size_is_set(m_entry) == 0) {
            return std::nullopt;
        }
        return archive_entry_size(m_entry);
    }

    bool isZip() override {
        return (archive_format(m_archive) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_ZIP;
    }

    ArchiveRead readBlock(const void*& data, std::size_t& size, std::int64_t& offset) override {
        la_int64_t at = 0;
        const int r = archive_read_data_block(m_archive, &data, &size, &at);
        offset = at;
        return readResult(r);
    }

    std::string failure() override {
        const char* why = archive_error_string(m_archive);
        return why != nullptr ? why : "";
    }

private:
    FileSource m_source;
    archive* m_archive;
    archive_entry* m_entry = nullptr;
};

} // namespace

std::unique_ptr<ArchiveReader> openWithLibarchive(const ArchiveFile& file, ZipNames names,
                                                  std::string& reason) {
    archive* a = archive_read_new();
    if (a == nullptr) {
        reason = "out of memory";
        return nullptr;
    }
    auto reader = std::make_unique<LibarchiveReader>(a, file);
    // The compressions and formats mods come in, each recognised by content.
    // Not "all" formats: that also takes an empty file, or any line of text
    // as a file list (mtree), for an archive, and adds an empty mod.
    for (const auto support : {archive_read_support_filter_gzip, archive_read_support_filter_bzip2,
                               archive_read_support_filter_compress, archive_read_support_filter_xz,
                               archive_read_support_filter_lzma, archive_read_support_filter_lzip,
                               archive_read_support_filter_zstd, archive_read_support_filter_lz4}) {
        supportBuiltInFilter(a, support);
    }
    archive_read_support_format_zip(a);
    archive_read_support_format_7zip(a);
    archive_read_support_format_rar(a);
    archive_read_support_format_rar5(a);
    archive_read_support_format_tar(a);
    if (const char* option = hdrcharsetOption(names)) {
        (void)archive_read_set_options(a, option);
    }
    if (!reader->open()) {
        reason = reader->failure();
        if (reason.empty()) {
            reason = "it cannot be read";
        }
        return nullptr;
    }
    return reader;
}

} // namespace pellor::host
