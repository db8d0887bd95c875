/*
 * Converts between Windows-1252 bytes and UTF-8 and lower-cases bytes through a 256-entry table
 * built at compile time. Only bytes 0x80 to 0x9F have code points different from their byte
 * values, and kHighControls holds those, with 0 marking the undefined ones. To UTF-8 each byte
 * goes to a code point, then to one to three bytes; from UTF-8 each sequence is decoded, then
 * mapped back, and anything that cannot be mapped becomes '?'.
 */
#include "shared/text/cp1252.h"

#include <array>
#include <cstdint>

namespace text {
namespace {

// Unicode code points of bytes 0x80..0x9F; 0 where Windows-1252 defines no character.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

constexpr std::array<unsigned char, 256> make_lower_table() {
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = static_cast<unsigned char>(i);
    for (int c = 'A'; c <= 'Z'; ++c) t[c] = static_cast<unsigned char>(c + 32);
    // Capitals sit 0x20 below their small forms, e.g. À 0xC0 becomes à 0xE0, up to Þ 0xDE becoming
    // þ 0xFE.
    for (int c = 0xC0; c <= 0xDE; ++c)
        if (c != 0xD7) t[c] = static_cast<unsigned char>(c + 32);  // × has no small form
    t[0x8A] = 0x9A;                                                // Š
    t[0x8C] = 0x9C;                                                // Œ
    t[0x8E] = 0x9E;                                                // Ž
    // Ÿ's small form 0xFF does not follow the 0x20 step used for the other letters.
    t[0x9F] = 0xFF;                                                // Ÿ
    return t;
}
constexpr auto kLower = make_lower_table();

char32_t to_unicode(unsigned char c) {
    if (c >= 0x80 && c < 0xA0) return kHighControls[c - 0x80];
    return c;
}

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

int from_unicode(char32_t cp) {
    // Code points 0x80 to 0x9F fall through to the search and, since no table entry lies in that
    // range, come back as -1.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] == cp && cp != 0) return 0x80 + i;
    return -1;
}

}  // namespace

unsigned char cp1252_lower(unsigned char c) {
    return kLower[c];
}

bool cp1252_equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (kLower[static_cast<unsigned char>(a[i])] != kLower[static_cast<unsigned char>(b[i])])
            return false;
    return true;
}

std::string cp1252_to_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (unsigned char c : text) {
        char32_t cp = to_unicode(c);
        // A table zero for a nonzero byte marks an undefined byte, e.g. 0x81 becomes U+FFFD,
        // written as EF BF BD; a NUL byte stays NUL.
        append_utf8(out, cp == 0 && c != 0 ? 0xFFFD : cp);
    }
    return out;
}

std::string utf8_to_cp1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        char32_t cp;
        size_t len;
        if (c < 0x80) {
            cp = c, len = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F, len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F, len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07, len = 4;
        } else {
            // A stray continuation byte or a lead byte of 0xF8 or above becomes a single '?'.
            out += '?';
            ++i;
            continue;
        }
        bool ok = i + len <= text.size();
        for (size_t k = 1; ok && k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Only the lead byte is consumed on failure, so a valid character right after a broken or
        // cut-off sequence is still decoded.
        if (!ok) {
            out += '?';
            ++i;
            continue;
        }
        int b = from_unicode(cp);
        // Characters with no Windows-1252 byte, e.g. any four-byte sequence, become a single '?'.
        out += b < 0 ? '?' : static_cast<char>(b);
        i += len;
    }
    return out;
}

}  // namespace text
