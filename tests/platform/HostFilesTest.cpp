// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/HostFiles.h"

#include "support/TempPrefix.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using pellor::test::TempPrefix;
namespace host = pellor::host;

namespace {

// Larger than one read buffer and not a multiple of it, so that every way
// of copying has a partial last round.
std::string someBytes() {
    std::string bytes(600'001, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 7 % 251);
    }
    return bytes;
}

host::FileHandle openFile(const fs::path& p, int flags) {
    return host::FileHandle(::open(p.c_str(), flags | O_CLOEXEC, 0644));
}

std::string readAll(int fd) {
    std::string bytes;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

// Each pairing makes the kernel refuse a different way of copying: file to
// file takes copy_file_range, file to pipe falls back to sendfile, pipe to
// file to plain reads and writes. All of them give the same bytes.
TEST(HostFilesTest, EveryWayOfCopyingGivesTheSameBytes) {
    const TempPrefix scratch;
    const std::string bytes = someBytes();
    const fs::path source = TempPrefix::writeFile(scratch.path() / "source.bin", bytes);

    {
        SCOPED_TRACE("file to file");
        const host::FileHandle in = openFile(source, O_RDONLY);
        const host::FileHandle out = openFile(scratch.path() / "copy.bin", O_WRONLY | O_CREAT);
        ASSERT_EQ(host::copyContents(in.get(), out.get()), 0);
        EXPECT_EQ(TempPrefix::readFile(scratch.path() / "copy.bin"), bytes);
    }
    {
        SCOPED_TRACE("file to pipe");
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        host::FileHandle readEnd(ends[0]);
        host::FileHandle writeEnd(ends[1]);
        std::string received;
        std::thread reader([&] { received = readAll(readEnd.get()); });
        const host::FileHandle in = openFile(source, O_RDONLY);
        const int error = host::copyContents(in.get(), writeEnd.get());
        writeEnd.reset();
        reader.join();
        ASSERT_EQ(error, 0);
        EXPECT_EQ(received, bytes);
    }
    {
        SCOPED_TRACE("pipe to file");
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        host::FileHandle readEnd(ends[0]);
        host::FileHandle writeEnd(ends[1]);
        std::thread writer([&] {
            EXPECT_EQ(host::writeAll(writeEnd.get(), bytes), 0);
            writeEnd.reset();
        });
        const host::FileHandle out = openFile(scratch.path() / "piped.bin", O_WRONLY | O_CREAT);
        const int error = host::copyContents(readEnd.get(), out.get());
        writer.join();
        ASSERT_EQ(error, 0);
        EXPECT_EQ(TempPrefix::readFile(scratch.path() / "piped.bin"), bytes);
    }
}

// An interrupted write leaves a temporary file; the clean-up takes it and
// a link of that name, and leaves a folder of that name and everything else.
TEST(HostFilesTest, TemporaryFilesAreWrittenInPlaceAndCleanedUpAlone) {
    const TempPrefix scratch;
    const fs::path dir = scratch.path() / "dir";
    fs::create_directories(dir);
    TempPrefix::writeFile(scratch.path() / "outside.txt", "outside");
    const host::Folder folder = host::Folder::open(dir);
    ASSERT_TRUE(folder);

    ASSERT_EQ(host::writeFileAtomic(folder, "kept.txt", "old", 0644, true), 0);
    ASSERT_EQ(host::writeFileAtomic(folder, "kept.txt", "new", 0644, true), 0);
    EXPECT_EQ(TempPrefix::readFile(dir / "kept.txt"), "new");
    EXPECT_EQ(host::entries(folder), std::vector<std::string>{"kept.txt"});

    std::string temp;
    host::FileHandle interrupted;
    ASSERT_EQ(host::createTempFile(folder, 0644, temp, interrupted), 0);
    EXPECT_TRUE(temp.starts_with(host::TempPrefix));
    const std::string tempLink = std::string(host::TempPrefix) + "link";
    const std::string tempFolder = std::string(host::TempPrefix) + "folder";
    fs::create_symlink(scratch.path() / "outside.txt", dir / tempLink);
    fs::create_directory(dir / tempFolder);

    host::removeTemps(folder);
    std::vector<std::string> left = host::entries(folder);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{tempFolder, "kept.txt"}));
    EXPECT_EQ(TempPrefix::readFile(scratch.path() / "outside.txt"), "outside");
}

} // namespace
