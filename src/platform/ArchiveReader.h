// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pellor::host {

// Zip names without the UTF-8 flag are bytes in the code page of the
// machine that made the archive; nothing in the file says which. What the
// headers are read as: their own bytes (UTF-8), or one of the code pages
// mods were zipped in (Latin1 gives each byte as the character of its value).
enum class ZipNames { AsStored, Cp437, Cp1252, Latin1 };

enum class ArchiveEntryType { File, Folder, SymbolicLink, Device, Fifo, Other };

// What a read of a header or of a block of data gave. Warning: read, with
// something amiss (on data, a checksum that does not match).
enum class ArchiveRead { Ok, Warning, End, Failed };

// One pass over an archive of one of the formats mods come in (zip, 7z, rar,
// tar, each compressed or not), recognised by its content. The entry calls
// are of the header the last next() read.
class ArchiveReader {
public:
    virtual ~ArchiveReader() = default;

    virtual ArchiveRead next() = 0;
    // The name as UTF-8, as the wide text it was converted to (on Windows
    // the only form that holds every name), and as the archive stores it;
    // null where there is no such form. Valid until the next header.
    virtual const char* nameUtf8() = 0;
    virtual const wchar_t* nameWide() = 0;
    virtual const char* nameStored() = 0;
    virtual ArchiveEntryType type() = 0; // a link's target given means SymbolicLink
    virtual bool isHardLink() = 0;
    virtual std::optional<std::int64_t> size() = 0; // as the header declares it
    virtual bool isZip() = 0;                       // known once a header is read
    // The entry's next block of data and where in the file it belongs; End
    // after the last. Valid until the next call.
    virtual ArchiveRead readBlock(const void*& data, std::size_t& size, std::int64_t& offset) = 0;
    // What the last failed call said, or empty when it said nothing.
    virtual std::string failure() = 0;
};

// An archive opened once, as a regular file: every pass reads the same
// file, never the path again. Each reader reads the descriptor at a place
// of its own (two may be open at once) and never closes it.
struct ArchiveFile {
    int fd = -1;
};

// Opens an archive for one pass, or gives nothing and the reason.
using ArchiveOpener = std::function<std::unique_ptr<ArchiveReader>(
    const ArchiveFile& file, ZipNames names, std::string& reason)>;

} // namespace pellor::host
