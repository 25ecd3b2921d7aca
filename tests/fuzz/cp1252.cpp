// SPDX-License-Identifier: GPL-3.0-or-later
// The cp1252 codec: every byte string reads as text and writes back to the
// same bytes; a text that writes at all reads back as itself.
#include "core/Cp1252.h"

#include "FuzzCheck.h"

using namespace pellor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::asText(data, size);

    const std::string text = cp1252ToUtf8(input);
    FUZZ_CHECK(fuzz::isUtf8(text));
    std::string bytes;
    FUZZ_CHECK(utf8ToCp1252(text, bytes));
    FUZZ_CHECK(bytes == input);

    std::string written;
    const Status status = utf8ToCp1252(input, written);
    if (status) {
        FUZZ_CHECK(cp1252ToUtf8(written) == input);
    } else {
        FUZZ_CHECK(!status.reason().empty());
    }
    return 0;
}
