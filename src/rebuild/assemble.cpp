/*
 * Builds the configuration text from fragment texts and a template. apply_key_overrides and
 * apply_plugin_overrides rewrite or comment out single lines in place, so line n of a fragment
 * stays line n. render_output copies the template line by line and emits the labelled sections
 * just before its one marker line. Alongside the text it fills `origins`, one entry per output
 * line, so a line number tmux reports can be traced to the template, a fragment or the rebuild's
 * own lines.
 */
#include "rebuild/assemble.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/error.hpp"
#include "core/quote.hpp"
#include "core/text.hpp"
#include "keybind/keys.hpp"
#include "keybind/source.hpp"
#include "plugin/source.hpp"

namespace vesk::rebuild {

namespace {

// This is compared with each template line after trailing white space is trimmed, so trailing
// blanks after the marker still match but leading ones do not.
constexpr std::string_view kMarker = "# # /!\\ do not remove the following line";

// Joins lines with line feeds, with a final one when the original text had it.
std::string join_lines(const std::vector<std::string>& lines, bool final_newline) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += '\n';
        out += lines[i];
    }
    if (final_newline) out += '\n';
    return out;
}

std::string_view leading_space(std::string_view line) {
    // The prefix length is the full size minus the size after trim_start. For "  bind x" that is 8
    // - 6, so "  " is returned.
    return line.substr(0, line.size() - trim_start(line).size());
}

}  // namespace

std::string zelt_line(const std::filesystem::path& root) {
    return "set -g @zelt " + tmux_double_quote(path_text(root)) + "\n";
}

std::string swap_key(std::string_view line, std::string_view default_key, std::string_view current_key) {
    std::string_view indent = leading_space(line);
    std::vector<std::string_view> words = keybind::source::split_words(line.substr(indent.size()));
    // Walk the flags the way the key-binding parser does, so the key `-` and keys that also
    // appear in the command are found where tmux takes them.
    std::size_t i = 1;
    while (i < words.size()) {
        std::string_view w = words[i];
        // -T and -N take a value, so the flag and its argument are skipped together. For "bind -T
        // copy-mode-vi v send", i goes 1 to 3 and lands on "v". A lone "-" is no flag and ends the
        // walk as the key.
        if (w == "-T" || w == "-N") i += 2;
        else if (w.size() >= 2 && w.front() == '-') ++i;
        else break;
    }
    if (i >= words.size() || !keybind::keys::word_is_key(words[i], default_key)) return std::string(line);
    std::string quoted = keybind::keys::quote_key(current_key);
    std::string out(indent);
    for (std::size_t k = 0; k < words.size(); ++k) {
        if (k > 0) out += ' ';
        out += k == i ? std::string_view(quoted) : words[k];
    }
    return out;
}

std::string uncomment(std::string_view line) {
    std::string_view indent = leading_space(line);
    std::string_view rest = line.substr(indent.size());
    // For "  ## set -g @plugin 'x'", the indent is "  " and hashes is 2. The blank after the
    // hashes is trimmed, giving "  set -g @plugin 'x'". A rest of only '#' characters becomes
    // empty.
    std::size_t hashes = rest.find_first_not_of('#');
    rest = hashes == std::string_view::npos ? std::string_view() : rest.substr(hashes);
    return std::string(indent) + std::string(trim_start(rest));
}

std::string apply_key_overrides(std::string_view text, std::string_view fragment,
                                const std::vector<keybind::overrides::Resolved>& resolved) {
    return apply_key_overrides(text, keybind::source::parse(text, fragment), resolved);
}

std::string apply_key_overrides(std::string_view text, const std::vector<keybind::source::Binding>& bindings,
                                const std::vector<keybind::overrides::Resolved>& resolved) {
    std::vector<std::string> lines = split_lines(text);
    for (const auto& binding : bindings) {
        auto n = keybind::source::origin_line(binding.origin);
        // Bindings with no origin line, or one outside the text, are passed over, so the index n -
        // 1 below stays in range.
        if (!n || *n < 1 || *n > lines.size()) continue;
        const keybind::overrides::Resolved* match = nullptr;
        for (const auto& r : resolved) {
            if (r.origin() == binding.origin) {
                match = &r;
                break;
            }
        }
        if (match == nullptr) continue;
        std::string& line = lines[*n - 1];
        // A binding with no current key was removed by the user and is commented out, which keeps
        // the line count. One whose current key equals its default is left alone.
        if (!match->current_key) line = "# (vesk) 사용자가 지운 단축키: " + line;
        else if (*match->current_key != match->default_key())
            line = swap_key(line, match->default_key(), *match->current_key);
    }
    return join_lines(lines, !text.empty() && text.back() == '\n');
}

std::string apply_plugin_overrides(std::string_view text, std::string_view fragment,
                                   const std::vector<plugin::overrides::Change>& changes) {
    if (changes.empty()) return std::string(text);
    std::vector<std::string> lines = split_lines(text);
    for (const auto& declaration : plugin::source::parse(text, fragment)) {
        auto wanted = plugin::overrides::state_for(changes, declaration.repo);
        // A declaration with no change for its repository, or already in the wanted state, keeps
        // its line unchanged.
        if (!wanted || *wanted == declaration.on) continue;
        if (declaration.line < 1 || declaration.line > lines.size()) continue;
        std::string& line = lines[declaration.line - 1];
        line = *wanted ? uncomment(line) : "# (vesk) 사용자가 끈 플러그인: " + line;
    }
    return join_lines(lines, !text.empty() && text.back() == '\n');
}

std::string render_output(std::string_view template_text, const std::vector<Section>& sections) {
    std::vector<LineOrigin> origins;
    return render_output(template_text, sections, {}, origins);
}

std::string render_output(std::string_view template_text, const std::vector<Section>& sections,
                          std::string_view template_source, std::vector<LineOrigin>& origins) {
    std::vector<std::string> lines = split_lines(template_text);
    std::size_t markers = 0;
    for (const auto& line : lines) {
        if (trim_end(line) == kMarker) ++markers;
    }
    if (markers != 1)
        throw Error(fmt::format("템플릿에서 삽입 표시를 정확히 하나 찾지 못했습니다 (찾은 개수: {})", markers));

    std::string out;
    origins.clear();
    // Lines of the rebuild's own, ending in a line feed each.
    const auto own = [&](const std::string& text) {
        out += text;
        origins.resize(origins.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
    };
    for (std::size_t n = 0; n < lines.size(); ++n) {
        if (trim_end(lines[n]) == kMarker) {
            own("\n# -- vesk generated conf fragments: begin " + std::string(30, '-') + "\n");
            for (const auto& section : sections) {
                own("# -- generated: begin " + section.label + " " + std::string(42, '-') + "\n");
                if (section.text.empty()) {
                    own("\n");
                } else {
                    out += section.text;
                    const bool ended = section.text.back() == '\n';
                    if (!ended) out += '\n';
                    const auto count = std::count(section.text.begin(), section.text.end(), '\n') + (ended ? 0 : 1);
                    for (std::size_t k = 1; k <= static_cast<std::size_t>(count); ++k)
                        origins.push_back({section.source, section.source.empty() ? 0 : k});
                }
                own("# -- generated: end " + section.label + " " + std::string(44, '-') + "\n\n");
            }
            own("# -- vesk generated conf fragments: end " + std::string(32, '-') + "\n\n");
        }
        out += lines[n];
        out += '\n';
        // The marker line, like every template line, comes after any generated block and keeps its
        // own number n + 1. Every line, the last included, is ended with a line feed.
        origins.push_back({std::string(template_source), n + 1});
    }
    return out;
}

}  // namespace vesk::rebuild
