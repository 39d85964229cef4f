/*
 * Decodes, re-encodes, splits, trims, lower-cases, measures and wraps UTF-8 text. Every function
 * that reads bytes goes through next_char, which turns each invalid sequence into U+FFFD but keeps
 * the bytes after it. decode_utf8, is_valid_utf8, lossy_utf8, the trims, display_width and
 * LowerCaseReader therefore agree on where characters begin. LowerCaseReader keeps its position, a
 * queued second character and whether the last character was a letter, so to_lower yields the same
 * characters as repeated calls to next. wrap_message splits at line feeds and hands each line to
 * wrap_line, which measures with display_width.
 */
#include "core/text.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <charconv>
#include <ctime>

namespace vesk {

namespace {

// A genuine U+FFFD in the input decodes to this same value, which is why is_valid_utf8 checks its
// bytes again.
constexpr char32_t kReplacement = 0xFFFD;

// Decodes one character at `i`, advancing `i`. An invalid sequence gives U+FFFD and consumes its
// longest valid prefix (at least one byte), so one bad byte never swallows the good ones after it.
char32_t next_char(std::string_view s, size_t& i) {
    // Bytes are read as unsigned so that comparisons against 0x80..0xF4 hold where char is signed.
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b = byte(i);
    if (b < 0x80) {
        ++i;
        return b;
    }
    int need;
    char32_t c;
    // These bounds limit the next byte. Only the first continuation byte gets a narrower range,
    // which excludes overlong forms, surrogates and values above U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    // 0xC0 and 0xC1 fall through to the else branch, because they could only start overlong
    // two-byte forms.
    if (b >= 0xC2 && b <= 0xDF) {
        need = 1;
        c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 2;
        c = b & 0x0F;
        // After E0, a second byte below A0 would put a value under U+0800 into three bytes. After
        // ED, one above 9F would make a surrogate (D800 to DFFF).
        if (b == 0xE0) lo = 0xA0;
        if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 3;
        c = b & 0x07;
        // After F0 the second byte must be at least 90 to get past U+FFFF. After F4 it may be at
        // most 8F, which keeps the value within U+10FFFF.
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
    } else {
        // A lone continuation byte (80 to BF) or a byte from F5 to FF starts nothing, so exactly
        // one byte is consumed.
        ++i;
        return kReplacement;
    }
    size_t k = i + 1;
    for (int n = 0; n < need; ++n, ++k) {
        if (k >= s.size()) {
            // The sequence is cut off by the end of the text, so everything up to the end counts
            // as the consumed prefix.
            i = k;
            return kReplacement;
        }
        unsigned char cb = byte(k);
        if (cb < lo || cb > hi) {
            // Setting i to k leaves the offending byte unconsumed, so it is decoded again as the
            // next character. For example, E2 82 41 gives U+FFFD for E2 82, then 'A'.
            i = k;
            return kReplacement;
        }
        // The bounds reset after the first continuation byte, because later bytes only need to be
        // in 80 to BF.
        lo = 0x80;
        hi = 0xBF;
        c = (c << 6) | (cb & 0x3F);
    }
    // Example: E2 82 AC starts with c = 2, becomes 0x82, then (0x82 << 6) | 0x2C = 0x20AC, and i
    // has moved 3 bytes.
    i = k;
    return c;
}

bool is_letter(char32_t c) {
    // utf8proc orders the categories Lu, Ll, Lt, Lm, Lo, so this range covers exactly the five
    // letter categories.
    auto cat = utf8proc_category(static_cast<utf8proc_int32_t>(c));
    return cat >= UTF8PROC_CATEGORY_LU && cat <= UTF8PROC_CATEGORY_LO;
}

std::u32string lower_chars(std::string_view text) {
    std::u32string out;
    // One code point is reserved per byte, which covers ASCII text. The two-character mapping for
    // U+0130 can still grow the string.
    out.reserve(text.size());
    LowerCaseReader reader(text);
    for (char32_t c; reader.next(c);) out += c;
    return out;
}

bool is_wide(char32_t c) {
    // Fixed ranges only, with no table lookup. No character above U+FFFF is ever counted as wide.
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2329 && c <= 0x232A) || (c >= 0x2E80 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE10 && c <= 0xFE19) ||
           (c >= 0xFE30 && c <= 0xFE6F) || (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6);
}

}  // namespace

char32_t next_utf8_char(std::string_view text, std::size_t& i) { return next_char(text, i); }

bool LowerCaseReader::next(char32_t& out) {
    // Returns the U+0307 queued by the U+0130 mapping. Zero means nothing is queued, since only
    // 0x307 is ever stored here.
    if (pending_) {
        out = pending_;
        pending_ = 0;
        return true;
    }
    if (i_ >= text_.size()) return false;
    auto b = static_cast<unsigned char>(text_[i_]);
    if (b < 0x80) {  // the common case, without a table lookup
        ++i_;
        // ASCII letters still update prev_letter_, so the final-sigma rule also sees Latin letters
        // before a Σ.
        prev_letter_ = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
        out = (b >= 'A' && b <= 'Z') ? char32_t(b + 32) : char32_t(b);
        return true;
    }
    char32_t c = next_char(text_, i_);
    if (c == 0x130) {  // İ: the one unconditional mapping to two characters
        out = U'i';
        pending_ = 0x307;
    } else if (c == 0x3A3) {  // Σ at the end of a word is the final sigma
        bool before_letter = false;
        // The lookahead uses a copy of i_, so the next call still reads that character. With a
        // letter before it and none after, "ΟΔΟΣ" and "ΟΔΟΣ." end in ς, while "ΣΑ" and a lone Σ
        // give σ.
        if (i_ < text_.size()) {
            std::size_t peek = i_;
            before_letter = is_letter(next_char(text_, peek));
        }
        out = (prev_letter_ && !before_letter) ? char32_t(0x3C2) : char32_t(0x3C3);
    } else {
        out = static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c)));
    }
    // This is set from the original character, not the lowered one. Returning the queued U+0307
    // later leaves it unchanged.
    prev_letter_ = is_letter(c);
    return true;
}

std::u32string decode_utf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) out += next_char(text, i);
    return out;
}

void append_utf8(std::string& out, char32_t c) {
    // Example: 0x20AC takes the three-byte branch and gives E2 82 AC. Values are not checked
    // against U+10FFFF here.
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

bool is_valid_utf8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        size_t start = i;
        // For example, ED A0 80 decodes as three one-byte replacements, so the first one already
        // fails the length check.
        char32_t c = next_char(bytes, i);
        // A genuine U+FFFD in the text is three bytes; a replacement for bad input is not.
        if (c == kReplacement && (i - start != 3 || bytes.substr(start, 3) != "\xEF\xBF\xBD")) return false;
    }
    return true;
}

std::string lossy_utf8(std::string_view bytes) {
    // Valid input is copied unchanged and skips re-encoding. Otherwise each replacement costs
    // three bytes in place of one or more, hence the small extra reserve.
    if (is_valid_utf8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 8);
    for (size_t i = 0; i < bytes.size();) append_utf8(out, next_char(bytes, i));
    return out;
}

// On POSIX, native() is the raw byte string of the path, so undecodable bytes show up as U+FFFD.
std::string path_text(const std::filesystem::path& path) { return lossy_utf8(path.native()); }

bool next_line(std::string_view& text, std::string_view& line) {
    // Examples: "a\n" gives "a" and then stops. "a\r\nb" gives "a" and then "b". A \r is dropped
    // only right before \n, so it stays at the very end of the text.
    if (text.empty()) return false;
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) {
        line = text;
        text = {};
        return true;
    }
    line = text.substr(0, end > 0 && text[end - 1] == '\r' ? end - 1 : end);
    text.remove_prefix(end + 1);
    return true;
}

std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> lines;
    for (std::string_view line; next_line(text, line);) lines.emplace_back(line);
    return lines;
}

std::vector<std::string_view> split_at_line_feeds(std::string_view text) {
    // There is always at least one piece: "" gives one empty piece, and "a\n" gives "a" and "".
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

bool is_unicode_space(char32_t c) {
    // ASCII and the C1 next-line character are answered without a lookup. Nothing else below
    // U+00A0 counts as white space.
    if ((c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85) return true;
    if (c < 0xA0) return false;
    auto cat = utf8proc_category(static_cast<utf8proc_int32_t>(c));
    return cat == UTF8PROC_CATEGORY_ZS || cat == UTF8PROC_CATEGORY_ZL || cat == UTF8PROC_CATEGORY_ZP;
}

std::string_view trim_start(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        size_t j = i;
        // Each character is decoded into a copy j, so the first non-space character is not
        // consumed and the slice starts exactly at it.
        if (!is_unicode_space(next_char(text, j))) break;
        i = j;
    }
    return text.substr(i);
}

std::string_view trim_end(std::string_view text) {
    // ASCII at the end needs no decoding (the listings trim every field of every index line).
    while (!text.empty() && static_cast<unsigned char>(text.back()) < 0x80) {
        const char c = text.back();
        if (c != ' ' && (c < 0x09 || c > 0x0D)) return text;
        text.remove_suffix(1);
    }
    // Walk forward, remembering where the last run of white space began.
    size_t end = 0;
    for (size_t i = 0; i < text.size();) {
        char32_t c = next_char(text, i);
        // end is the byte just after the last non-space character, so the trailing run of spaces
        // is cut. For example, "a" followed by U+3000 gives end = 1.
        if (!is_unicode_space(c)) end = i;
    }
    return text.substr(0, end);
}

std::string_view trim(std::string_view text) { return trim_end(trim_start(text)); }

bool is_blank(std::string_view text) { return trim(text).empty(); }

std::string to_lower(std::string_view text) {
    std::string out;
    // Reserving the input length is usually enough; characters that lower to longer encodings can
    // still grow the string.
    out.reserve(text.size());
    for (char32_t c : lower_chars(text)) append_utf8(out, c);
    return out;
}

bool is_upper(char32_t c) {
    if (c >= 'A' && c <= 'Z') return true;
    if (c < 0x80) return false;
    return utf8proc_isupper(static_cast<utf8proc_int32_t>(c)) != 0;
}

std::size_t display_width(std::string_view text) {
    std::size_t width = 0;
    // Every decoded character counts, so an invalid byte run counts as one column per replacement.
    for (size_t i = 0; i < text.size();) width += is_wide(next_char(text, i)) ? 2 : 1;
    return width;
}

std::string format_local_time(const char* format) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[128];
    // strftime returns 0 when the result does not fit in 128 bytes, and then the string is empty.
    size_t n = std::strftime(buffer, sizeof buffer, format, &local);
    return std::string(buffer, n);
}

std::string timestamp_minute() { return format_local_time("%Y-%m-%d_%H:%M"); }

std::string safe_name(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Decoding is lossy, so invalid bytes come out as the encoded U+FFFD. For example, "a b/c"
    // gives "a-b-c".
    for (char32_t c : decode_utf8(text)) {
        if (c == '/' || c == ':' || c == '\\' || is_unicode_space(c)) out += '-';
        else append_utf8(out, c);
    }
    return out;
}

void push_unique(std::vector<std::string>& list, std::string_view text) {
    if (text.empty()) return;
    // A linear scan, so the first occurrence keeps its place.
    if (std::find(list.begin(), list.end(), text) != list.end()) return;
    list.emplace_back(text);
}

std::int32_t parse_i32(std::string_view text, std::int32_t fallback) {
    std::string_view t = trim(text);
    if (t.empty()) return fallback;
    bool negative = false;
    if (t[0] == '+' || t[0] == '-') {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    if (t.empty() || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) return fallback;
    std::int64_t value = 0;
    for (char c : t) {
        value = value * 10 + (c - '0');
        // 2147483648 is the magnitude of INT32_MIN, so "-2147483648" passes. Long digit strings
        // stop here before the int64 could overflow.
        if (value > 2147483648LL) return fallback;
    }
    if (negative) value = -value;
    // This rejects the positive case "2147483648", which passed the loop but does not fit in
    // int32.
    if (value > INT32_MAX || value < INT32_MIN) return fallback;
    return static_cast<std::int32_t>(value);
}

std::optional<std::uint64_t> parse_line_number(std::string_view text) {
    // Nothing is trimmed, and a lone "+" leaves an empty text, which gives none.
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        auto digit = static_cast<std::uint64_t>(c - '0');
        // value * 10 + digit fits when value <= (UINT64_MAX - digit) / 10. So 18446744073709551615
        // is accepted and ...616 is rejected.
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

namespace {

// One character by the popups' own width table (display_width), not the screens' (screen_width).
std::int64_t char_display_width(char32_t c) {
    std::string one;
    append_utf8(one, c);
    // The result is always 1 or 2, since display_width counts one character.
    return static_cast<std::int64_t>(display_width(one));
}

void wrap_line(std::string_view line, std::int64_t wrap_width, std::vector<std::string>& out) {
    std::string current;
    std::int64_t width = 0;
    auto close = [&] {
        out.emplace_back(trim_end(current));
        current.clear();
        width = 0;
    };
    std::size_t start = 0;
    while (start < line.size()) {
        // Each piece is a word plus at most one following blank, so a run of blanks gives pieces
        // of a single blank (word width 0, trailing 1).
        std::size_t blank = line.find(' ', start);
        std::size_t end = blank == std::string_view::npos ? line.size() : blank + 1;
        std::string_view piece = line.substr(start, end - start);
        start = end;

        std::string_view word = piece;
        while (!word.empty() && word.back() == ' ') word.remove_suffix(1);
        std::int64_t word_width = static_cast<std::int64_t>(display_width(word));
        std::int64_t trailing = piece.size() > word.size() ? 1 : 0;

        // The trailing blank counts here. For "ab cd" at width 5, "ab " takes 3 and "cd" fits (3 +
        // 2 = 5). At width 4 the line closes as "ab" and "cd" starts a new line.
        if (width != 0 && width + word_width + trailing > wrap_width) close();
        if (word_width > wrap_width) {
            // The piece is cut by characters, with its blank included. At width 3, "abcdefg" gives
            // "abc", "def", "g".
            for (char32_t c : decode_utf8(piece)) {
                std::int64_t w = char_display_width(c);
                // Closing only a non-empty line means a character wider than wrap_width still
                // lands on a line of its own instead of looping.
                if (!current.empty() && width + w > wrap_width) close();
                append_utf8(current, c);
                width += w;
            }
        } else {
            current.append(piece);
            width += word_width + trailing;
        }
    }
    // This last close also emits an empty string for an empty input line, which is how empty lines
    // survive.
    close();
}

}  // namespace

std::vector<std::string> wrap_message(std::string_view text, std::int64_t wrap_width) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        std::size_t nl = text.find('\n', start);
        std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        // Only a \r right before \n or at the end is dropped. "a\n" yields "a" and then an empty
        // line for the empty text after it.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        wrap_line(line, wrap_width, out);
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return out;
}

}  // namespace vesk
