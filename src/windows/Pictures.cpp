// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/Pictures.h"

#include "core/FileSystemService.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>

namespace pellor {

namespace {

// BMP compression methods whose pixel rows are stored as they are.
constexpr std::uint32_t BiRgb = 0;
constexpr std::uint32_t BiRle8 = 1;
constexpr std::uint32_t BiRle4 = 2;
constexpr std::uint32_t BiBitfields = 3;
constexpr std::uint32_t BiAlphaBitfields = 6;

std::uint32_t littleEndian(const QByteArray& bytes, qsizetype at, int size) {
    std::uint32_t value = 0;
    for (int i = size; i-- > 0;) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

// Whether a BMP holds all the pixel data its header promises. The image
// reader gives a cut-off bitmap without complaint, its missing rows whatever
// the memory held before.
bool bitmapHoldsItsPixels(const QByteArray& bytes) {
    constexpr qsizetype FileHeader = 14;
    if (bytes.size() < FileHeader + 4) {
        return false;
    }
    const std::uint64_t size = static_cast<std::uint64_t>(bytes.size());
    const std::uint64_t offBits = littleEndian(bytes, 10, 4);
    const std::uint64_t infoSize = littleEndian(bytes, 14, 4);
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint64_t bits = 0;
    std::uint32_t compression = BiRgb;
    std::uint64_t imageSize = 0;
    std::uint64_t colours = 0;
    std::uint64_t paletteEntry = 4;
    if (infoSize == 12) { // OS/2 core header: 16-bit sizes, 3-byte palette entries
        if (size < FileHeader + 12) {
            return false;
        }
        width = littleEndian(bytes, 18, 2);
        height = littleEndian(bytes, 20, 2);
        bits = littleEndian(bytes, 24, 2);
        paletteEntry = 3;
    } else if (infoSize >= 40) {
        if (size < FileHeader + 40) {
            return false;
        }
        const auto magnitude = [&](qsizetype at) {
            const auto v = static_cast<std::int32_t>(littleEndian(bytes, at, 4));
            return static_cast<std::uint64_t>(v < 0 ? -static_cast<std::int64_t>(v) : v);
        };
        width = magnitude(18);
        height = magnitude(22); // negative: rows stored top-down
        bits = littleEndian(bytes, 28, 2);
        compression = littleEndian(bytes, 30, 4);
        imageSize = littleEndian(bytes, 34, 4);
        colours = littleEndian(bytes, 46, 4);
    } else {
        return true; // a header the reader judges itself
    }
    // The pixels start at the offset the header gives, or after the header,
    // its colour masks and palette, whichever is later.
    std::uint64_t headerEnd = FileHeader + infoSize;
    if (infoSize == 40 && compression == BiBitfields) {
        headerEnd += 12;
    } else if (infoSize == 40 && compression == BiAlphaBitfields) {
        headerEnd += 16;
    }
    if (bits <= 8) {
        headerEnd += (colours != 0 ? colours : (std::uint64_t{1} << bits)) * paletteEntry;
    }
    const std::uint64_t start = std::max(offBits, headerEnd);
    if (start > size) {
        return false;
    }
    const std::uint64_t available = size - start;
    if (compression == BiRgb || compression == BiBitfields || compression == BiAlphaBitfields) {
        const std::uint64_t rowBytes = (width * bits + 31) / 32 * 4;
        return height == 0 || rowBytes <= available / height;
    }
    if (compression == BiRle8 || compression == BiRle4) {
        return imageSize <= available; // 0 when the writer did not say
    }
    return true;
}

// Whether a JPEG's last scan is followed by its end marker: a cut-off one
// decodes without complaint, its missing part grey. Neither marker can stand
// inside the compressed data, where every 0xFF byte is followed by 0x00 or a
// restart marker.
bool jpegEndsItsScans(const QByteArray& bytes) {
    const qsizetype lastScan = bytes.lastIndexOf(QByteArrayView("\xFF\xDA", 2));
    return lastScan >= 0 && bytes.lastIndexOf(QByteArrayView("\xFF\xD9", 2)) > lastScan;
}

std::uint64_t decodedBytes(QSize size, QImage::Format format) {
    return static_cast<std::uint64_t>(size.width()) * static_cast<std::uint64_t>(size.height()) *
           QImage::toPixelFormat(format).bitsPerPixel() / 8;
}

} // namespace

QImage readPicture(const FileSystemService& fs, const std::string& path, PictureFormats formats) {
    const std::optional<std::string> bytes = fs.readFile(path, PictureMaxBytes);
    if (!bytes) {
        return {};
    }
    QByteArray content =
        QByteArray::fromRawData(bytes->data(), static_cast<qsizetype>(bytes->size()));
    QBuffer buffer(&content);
    buffer.open(QIODevice::ReadOnly);
    // A header may claim any size (20000 x 20000 is 1.6 GB of pixels): the
    // reader refuses what would pass the limit before it allocates, and the
    // limit is ours, not whatever the environment set.
    QImageReader::setAllocationLimit(PictureAllocationLimitMb);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    if (formats == PictureFormats::Preview && format != "bmp" && format != "jpeg" &&
        format != "gif") {
        return {};
    }
    if ((format == "bmp" && !bitmapHoldsItsPixels(content)) ||
        (format == "jpeg" && !jpegEndsItsScans(content))) {
        return {};
    }
    QImage image;
    if (format == "bmp") {
        // Handed an image of the size and format it makes, the reader decodes
        // into it. A BMP need not set every pixel (run-length codes may skip
        // some): those stay colour 0, never what the memory held before.
        const QSize size = reader.size();
        const QImage::Format pixels = reader.imageFormat();
        if (!size.isEmpty() && pixels != QImage::Format_Invalid &&
            decodedBytes(size, pixels) <= PictureMaxBytes) {
            image = QImage(size, pixels);
            image.fill(0);
        }
    }
    return reader.read(&image) ? image : QImage();
}

} // namespace pellor
