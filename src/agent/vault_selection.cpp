/*
 * Turns a line picked in the vault picker into a file path, read by the mode it was picked in.
 * Deep-search lines carry a path and maybe a line number, split by split_deep_line. Index and
 * recent lines go through parse_index_line_for_path. picked_item also drops over-long paths and
 * any path vault_item_path refuses. path_from_mode_selection takes the mode from the mode file and
 * rejoins a command's words first.
 */
#include "agent/vault_selection.hpp"

#include <climits>
#include <system_error>
#include <vector>

#include "agent/vault_index.hpp"
#include "agent/vault_root.hpp"
#include "core/files.hpp"
#include "core/text.hpp"

namespace vesk::agent {

namespace fs = std::filesystem;

namespace {

// The piece after the separator at `at`, up to the next separator.
std::string_view piece_after(std::string_view line, std::size_t at, char separator) {
    std::string_view rest = line.substr(at + 1);
    return rest.substr(0, rest.find(separator));
}

}  // namespace

DeepHit split_deep_line(std::string_view line) {
    for (std::size_t at = line.find(':', 1); at != std::string_view::npos; at = line.find(':', at + 1)) {
        if (std::optional<std::uint64_t> number = parse_line_number(piece_after(line, at, ':')))
            return {std::string(line.substr(0, at)), number};
    }
    // Without a line number the whole line is the path.
    return {std::string(line), std::nullopt};
}

DeepSelection parse_deep_selection(const fs::path& root, std::string_view line) {
    DeepHit hit = split_deep_line(line);
    // An empty path stands for the root itself.
    return {hit.rel.empty() ? root : root / fs::path(hit.rel), hit.line};
}

std::optional<DeepSelection> picked_item(const fs::path& root, std::string_view mode, std::string_view line) {
    DeepHit hit;
    if (mode == "deep-search") {
        hit = split_deep_line(line);
    } else if (mode == "index-search" || mode == "recent-search") {
        std::optional<std::string> rel = parse_index_line_for_path(line);
        if (!rel) return std::nullopt;
        hit.rel = std::move(*rel);
    } else {
        return std::nullopt;
    }
    // An over-long path is dropped before vault_item_path checks it.
    if (longer_than_a_path(hit.rel)) return std::nullopt;
    std::optional<fs::path> path = vault_item_path(root, hit.rel);
    if (!path) return std::nullopt;
    return DeepSelection{std::move(*path), hit.line};
}

std::string joined_selection(const QuillboxModeSelectionArgs& args) {
    std::string text;
    for (std::size_t i = 0; i < args.selection.size(); ++i) {
        // The selection comes as separate words, rejoined with one space each: {"a", "b.md"} gives
        // "a b.md".
        if (i) text += ' ';
        text += args.selection[i];
    }
    return text;
}

std::optional<fs::path> path_from_mode_selection(const fs::path& root, const QuillboxModeSelectionArgs& args) {
    // Without a mode file there is no mode to read the line in.
    if (!regular_file_at(args.mode_file)) return std::nullopt;
    const std::string text = joined_selection(args);
    if (text.empty()) return std::nullopt;
    const std::string mode = read_mode_file(args.mode_file);
    if (mode == "deep-search") {
        DeepHit hit = split_deep_line(text);
        if (hit.rel.empty() || longer_than_a_path(hit.rel)) return std::nullopt;
        return root / fs::path(hit.rel);
    }
    if (mode == "index-search" || mode == "recent-search") {
        std::optional<std::string> rel = parse_index_line_for_path(text);
        if (!rel || longer_than_a_path(*rel)) return std::nullopt;
        return root / fs::path(*rel);
    }
    // In vault-select the line is a vault root, not an item: only a leading ~ is expanded.
    if (mode == "vault-select") return expand_home(text);
    return std::nullopt;
}

}  // namespace vesk::agent
