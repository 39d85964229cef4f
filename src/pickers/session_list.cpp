/*
 * Reads the session list's "name | dir" lines into entries, turns them into fzf lines, and
 * rewrites the list text so that a chosen entry comes first. It also predicts the name tmux gives
 * a session and orders the session tree's lines. session_entries reads the file through
 * parse_session_entries. The picker matches fzf's answer against format_session_entries' lines and
 * uses their second and third tab fields as name and dir.
 */
#include <algorithm>
#include <cstdio>

#include "core/files.hpp"
#include "core/text.hpp"
#include "pickers/session.hpp"
#include "pickers/text.hpp"

namespace vesk::pickers {

namespace fs = std::filesystem;

namespace {

// The last component of a directory, as a session name: trailing slashes and "." steps do not
// count; none for "/", ".." or a name that is not valid UTF-8.
std::optional<std::string> last_component(std::string_view text) {
    // Trailing "/" and "/." are stripped in any mix, so "/a/b/./" becomes "/a/b". The size checks
    // keep a lone "/" as it is.
    for (;;) {
        if (text.size() > 1 && text.ends_with('/')) text.remove_suffix(1);
        else if (text.size() > 2 && text.ends_with("/.")) text.remove_suffix(2);
        else break;
    }
    // When there is no '/', rfind gives npos, and npos + 1 wraps to 0, so the whole text is the
    // name. For "/" the name is empty, which gives none.
    std::string name(text.substr(text.rfind('/') + 1));
    if (name.empty() || name == "." || name == ".." || !is_valid_utf8(name)) return std::nullopt;
    return name;
}

}  // namespace

std::vector<SessionEntry> parse_session_entries(std::string_view text, std::string_view default_dir,
                                                std::size_t limit) {
    std::vector<SessionEntry> entries;
    // Room for every line at once: grown as it fills, a long list would be copied over and over.
    entries.reserve(std::min(limit, static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1));
    // The limit is checked before the next line is read, so reading stops as soon as `limit`
    // entries are held.
    for (std::string_view line; entries.size() < limit && next_line(text, line);) {
        const std::size_t bar = line.find('|');
        std::string name(trim(line.substr(0, bar)));
        // A line without '|' is all name, and its dir falls to default_dir.
        std::string_view dir = bar == std::string_view::npos ? "" : trim(line.substr(bar + 1));
        if (name.empty() && dir.empty()) continue;
        if (dir.empty()) dir = default_dir;
        std::string expanded = expand_home(dir).native();
        // An entry whose dir yields no component, such as "/", is kept with an empty name; the
        // picker treats a chosen empty name as a cancel.
        if (name.empty()) {
            if (auto last = last_component(expanded)) name = *last;
            else if (expanded.empty()) continue;
        }
        entries.push_back({std::move(name), std::move(expanded), std::string(line)});
    }
    return entries;
}

std::vector<SessionEntry> session_entries(const fs::path& list, std::string_view default_dir, std::size_t limit) {
    // One too large is no empty list: the picker would open over nothing without a word.
    const std::optional<std::string> text = read_list_if_any(list);
    if (!text) return {};
    return parse_session_entries(*text, default_dir, limit);
}

std::vector<std::string> format_session_entries(const std::vector<SessionEntry>& entries) {
    std::size_t longest = 0;
    // Widths count decoded characters, not bytes, so a Korean name pads as wide as its letters.
    for (const auto& e : entries) longest = widen_column(longest, decode_utf8(e.name).size());
    std::vector<std::string> lines;
    lines.reserve(entries.size());
    for (const auto& e : entries) {
        // Only the shown dir and the third field are made lossy; the name field keeps its bytes
        // for the session lookup.
        const std::string dir = lossy_utf8(e.dir);
        lines.push_back(pad_chars(e.name, longest) + " | " + dir + "\t" + e.name + "\t" + dir);
    }
    return lines;
}

std::optional<std::string> move_session_to_top(std::string_view text, std::string_view name) {
    std::vector<std::string> lines = split_lines(text);
    auto named = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
        // A line without '|' is compared whole. Only the first line that matches moves, and the
        // others keep their order.
        return trim(std::string_view(line).substr(0, line.find('|'))) == name;
    });
    if (named == lines.end()) return std::nullopt;
    std::string out = *named + "\n";
    lines.erase(named);
    for (const auto& line : lines) out += line + "\n";
    return out;
}

std::string tmux_session_name(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size();) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c >= 0x80) {
            // A valid UTF-8 sequence stays as it is; a stray byte is written in octal.
            std::size_t len = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
            if (len > 1 && i + len <= name.size() && is_valid_utf8(name.substr(i, len))) {
                out.append(name.substr(i, len));
                i += len;
                continue;
            }
        }
        ++i;
        switch (c) {
            case '.': case ':': out += '_'; continue;
            case '\\': out += "\\\\"; continue;
            case '\a': out += "\\a"; continue;
            case '\b': out += "\\b"; continue;
            case '\t': out += "\\t"; continue;
            case '\n': out += "\\n"; continue;
            case '\v': out += "\\v"; continue;
            case '\f': out += "\\f"; continue;
            case '\r': out += "\\r"; continue;
            default: break;
        }
        // Other control bytes and DEL are written in octal: 0x1b becomes "\033" and 0x7f becomes
        // "\177".
        if (c < 0x20 || c >= 0x7f) {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            out += octal;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::vector<std::string> session_tree_lines(std::string_view listing) {
    std::vector<std::string> lines;
    for (const std::string& line : split_lines(listing)) {
        const std::optional<std::string_view> id = tab_field(line, 1);
        if (id && !id->empty()) lines.push_back(line);
    }
    // A stable sort keeps tmux's listing order among lines that differ only in case.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const std::string& a, const std::string& b) { return to_lower(a) < to_lower(b); });
    return lines;
}

}  // namespace vesk::pickers
