// SPDX-License-Identifier: GPL-3.0-or-later
// ODF fields: any bytes give ten one-line UTF-8 texts, each led by its key,
// and the line ends of the file do not matter.
#include "FuzzCheck.h"
#include "core/OdfFields.h"
#include "ui/text/OdfTexts.h"

using namespace pellor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::asText(data, size);
    const OdfFieldTexts texts = odfFieldTexts(parseOdfFields(input));
    for (std::size_t i = 0; i < OdfFieldCount; ++i) {
        const std::string& text = texts[i];
        FUZZ_CHECK(fuzz::isUtf8(text));
        FUZZ_CHECK(text.find_first_of("\r\n") == std::string::npos);
        FUZZ_CHECK(text.starts_with(std::string(odfFields()[i].key) + " = "));
    }
    if (input.find('\r') == std::string_view::npos) {
        FUZZ_CHECK(odfFieldTexts(parseOdfFields(fuzz::withCrLf(input))) == texts);
    }
    return 0;
}
