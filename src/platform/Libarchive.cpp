// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Libarchive.h"

#include <archive.h>
#include <archive_entry.h>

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

// The host's own text of the path: wide on Windows, where a narrow one
// would be read in the ANSI code page.
[[maybe_unused]] int openFile(archive* a, const char* path) {
    return archive_read_open_filename(a, path, 1 << 16);
}
[[maybe_unused]] int openFile(archive* a, const wchar_t* path) {
    return archive_read_open_filename_w(a, path, 1 << 16);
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
    explicit LibarchiveReader(archive* a) : m_archive(a) {}
    ~LibarchiveReader() override { archive_read_free(m_archive); }
    LibarchiveReader(const LibarchiveReader&) = delete;
    LibarchiveReader& operator=(const LibarchiveReader&) = delete;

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
    archive* m_archive;
    archive_entry* m_entry = nullptr;
};

} // namespace

std::unique_ptr<ArchiveReader> openWithLibarchive(const std::filesystem::path& file, ZipNames names,
                                                  std::string& reason) {
    archive* a = archive_read_new();
    if (a == nullptr) {
        reason = "out of memory";
        return nullptr;
    }
    auto reader = std::make_unique<LibarchiveReader>(a);
    archive_read_support_filter_all(a);
    // The formats mods come in, each recognised by content. Not "all":
    // that also takes an empty file, or any line of text as a file list
    // (mtree), for an archive, and adds an empty mod.
    archive_read_support_format_zip(a);
    archive_read_support_format_7zip(a);
    archive_read_support_format_rar(a);
    archive_read_support_format_rar5(a);
    archive_read_support_format_tar(a);
    if (const char* option = hdrcharsetOption(names)) {
        (void)archive_read_set_options(a, option);
    }
    if (openFile(a, file.c_str()) != ARCHIVE_OK) {
        reason = reader->failure();
        if (reason.empty()) {
            reason = "it cannot be read";
        }
        return nullptr;
    }
    return reader;
}

} // namespace pellor::host
