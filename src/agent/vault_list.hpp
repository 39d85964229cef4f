// The candidate lines of the vault picker, one function per list mode (`quillbox list`).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "agent/text.hpp"

namespace vesk::agent {

// The variable naming the file where a listing leaves the vault picker's prompt: fzf shows it once
// the list has come, so it counts what the list in front of the user leaves out.
inline constexpr const char* kQuillboxPromptVar = "VESK_QBOX_PROMPT";
// The picker's prompt, counting the names its list leaves out.
std::string quillbox_prompt(std::size_t left_out);

// Each listing below adds to `left_out` the names it leaves out, each once: a name fzf would not
// give back as written (bytes that are not UTF-8, a line break: judged on the bytes as read, before
// anything is made text), and one whose line would be read as another file's (a '|' in a folder, or
// in the deep search a ':' and a line number), as vault_selection.hpp reads lines.

// index-search: "dir | name | title" of every indexed file once (its newest line), newest first,
// filtered by `filter` (the empty text when the filter prints its lines itself).
std::string list_index_search(const std::filesystem::path& root, LineFilter& filter, std::size_t& left_out);
// deep-search: ripgrep hits "path:line:text" newest file first, each text cut as the other content
// searches cut theirs; with an empty query the item paths. Hits in .git, .index and .recent are
// left out, as are the ignore patterns.
std::string list_deep_search(const std::filesystem::path& root, const std::vector<std::string>& patterns,
                             std::string_view query, std::size_t& left_out);
// recent-search: "dir | name | first line" of the items run, most recent first, each once,
// filtered as index-search is.
std::string list_recent_search(const std::filesystem::path& root, LineFilter& filter, std::size_t& left_out);
// file-move: ".", then every folder of the vault relative to the root, sorted; with a query,
// those it matches.
std::string list_file_move(const std::filesystem::path& root, std::string_view query, std::size_t& left_out);

// vault-select: the lines of <zelt>/lists/quillbox.list (created holding `current` when missing
// or empty); with a query, those containing it (case ignored) or "[No matching vaults]".
std::string quillbox_list_vaults(const std::filesystem::path& zelt, std::string_view current, std::string_view query,
                                 std::size_t& left_out);

}  // namespace vesk::agent
