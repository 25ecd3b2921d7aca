// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>

#include <cstdint>
#include <string>

namespace pellor {

class FileSystemService;

// The most a picture of a mod (banner, preview) may take once decoded, in
// MB: 4096 x 4096 at 32 bits; a larger one is shown as an invalid picture.
inline constexpr int PictureAllocationLimitMb = 64;
// A picture file larger than that cannot be one Pellor shows: it is refused
// from its size alone, before anything is read.
inline constexpr std::uint64_t PictureMaxBytes = std::uint64_t{PictureAllocationLimitMb} << 20;

enum class PictureFormats {
    Any,     // whatever the image reader knows by content (the banner)
    Preview, // BMP, JPEG and GIF only (the analyzer)
};

// Decodes a picture file, by its content; a null image when the file cannot
// be read (a FIFO, a device, a link, too large), is not a picture of the
// formats asked for, or is cut off (a BMP or JPEG that ends before its
// image data does).
QImage readPicture(const FileSystemService& fs, const std::string& path, PictureFormats formats);

} // namespace pellor
