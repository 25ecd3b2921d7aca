// The system.reg reader. Input: the key path, LF, the value name, LF, then
// the registry text. The result is UTF-8 without NUL, and neither CR LF line
// ends nor the letter case of the names asked for change it.
#include "platform/Registry.h"

#include "FuzzCheck.h"

#include <string>

using namespace pellor;

namespace {

std::string asciiUpper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [key, rest] = fuzz::splitAt(fuzz::asText(data, size), '\n');
    const auto [value, text] = fuzz::splitAt(rest, '\n');
    constexpr std::string_view Default = "(default)";

    const std::string result = readRegString(text, key, value, Default);
    FUZZ_CHECK(fuzz::isUtf8(result));
    FUZZ_CHECK(result.find('\0') == std::string::npos);
    FUZZ_CHECK(readRegString(text, asciiUpper(key), asciiUpper(value), Default) == result);
    if (text.find('\r') == std::string_view::npos) {
        FUZZ_CHECK(readRegString(fuzz::withCrLf(text), key, value, Default) == result);
    }
    return 0;
}
