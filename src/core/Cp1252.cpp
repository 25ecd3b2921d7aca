#include "core/Cp1252.h"

#include <cerrno>
#include <cstdio>
#include <iconv.h>

namespace pellor {
namespace {

// The code page's undefined bytes, which Windows maps to U+0081 and so on.
bool isUndefinedByte(unsigned char byte) {
    return byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
}

class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) {
            iconv_close(m_cd);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts as much of input as it can, appending to out; input keeps what
    // is left. Returns 0 when all is done, else the errno that stopped it.
    int convert(std::string_view& input, std::string& out) {
        char buffer[16384];
        // iconv's interface takes non-const input even though it only reads it.
        char* in = const_cast<char*>(input.data());
        std::size_t inLeft = input.size();
        int error = 0;
        while (inLeft > 0) {
            char* outPtr = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t result = iconv(m_cd, &in, &inLeft, &outPtr, &outLeft);
            out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
            if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
                error = errno;
                break;
            }
        }
        input = std::string_view(in, inLeft);
        return error;
    }

private:
    iconv_t m_cd;
};

void appendUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The character that starts the text and its length in bytes, or a length of
// 0 when the text does not start with a well-formed UTF-8 sequence.
std::size_t decodeUtf8(std::string_view text, char32_t& c) {
    const auto byte = [&](std::size_t i) {
        return static_cast<unsigned char>(text[i]);
    };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        c = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, c = lead & 0x1Fu, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, c = lead & 0x0Fu, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, c = lead & 0x07u, min = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        c = (c << 6) | (byte(i) & 0x3Fu);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return 0;
    }
    return length;
}

std::string describe(std::string_view sequence, char32_t c) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    // Control characters would show as nothing or break the message.
    const bool control = c < 0x20 || (c >= 0x7F && c < 0xA0);
    if (control) {
        return std::string("the character ") + code;
    }
    return "the character '" + std::string(sequence) + "' (" + code + ")";
}

} // namespace

std::string cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    Converter converter("UTF-8", "CP1252");
    while (!bytes.empty()) {
        std::size_t run = 0;
        while (run < bytes.size() && !isUndefinedByte(static_cast<unsigned char>(bytes[run]))) {
            ++run;
        }
        std::string_view part = bytes.substr(0, run);
        if (converter.ok()) {
            // Every byte of the run is defined, so this cannot stop early.
            (void)converter.convert(part, out);
        }
        // Without the converter (no iconv module): bytes below 0x80 are ASCII
        // and 0xA0 and above the same code points; keep the rest readable.
        for (const char ch : part) {
            appendUtf8(static_cast<unsigned char>(ch), out);
        }
        bytes.remove_prefix(run);
        if (!bytes.empty()) {
            appendUtf8(static_cast<unsigned char>(bytes[0]), out);
            bytes.remove_prefix(1);
        }
    }
    return out;
}

Status utf8ToCp1252(std::string_view text, std::string& bytes, std::string_view target) {
    std::string out;
    out.reserve(text.size());
    Converter converter("CP1252", "UTF-8");
    if (!converter.ok()) {
        return Status::failure("the text cannot be converted to the Windows code page 1252: "
                               "the converter is not available.");
    }
    while (!text.empty()) {
        const int error = converter.convert(text, out);
        if (error == 0) {
            break;
        }
        char32_t c = 0;
        const std::size_t length = decodeUtf8(text, c);
        if (length == 0) {
            char detail[32];
            std::snprintf(detail, sizeof detail, "byte 0x%02X",
                          static_cast<unsigned>(static_cast<unsigned char>(text[0])));
            return Status::failure(std::string("the text is not valid UTF-8 (") + detail + ").");
        }
        if (c <= 0xFF && isUndefinedByte(static_cast<unsigned char>(c))) {
            out += static_cast<char>(c);
            text.remove_prefix(length);
            continue;
        }
        return Status::failure(describe(text.substr(0, length), c) + " cannot be stored in " +
                               std::string(target));
    }
    bytes = std::move(out);
    return Status::success();
}

} // namespace pellor
