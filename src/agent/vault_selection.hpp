// Turning a line of the vault picker back into a file: a deep-search hit "path:line:text" or a
// bare path, an index or recent line "dir | name | title", or a vault root.
//
// Each kind of line is read by one rule, never by which of its splits names an existing file: a
// key must act on the file of its own line, not on another whose name is a part of it, nor on
// another once its own is gone. The listings leave out the names their lines cannot give back by
// that rule (see vault_list.hpp).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "agent/quillbox.hpp"

namespace vesk::agent {

struct DeepHit {
    std::string rel;                   // the path before the line number
    std::optional<std::uint64_t> line; // none when the line has no number after it
};
// A deep-search line split into its path and line number: the path ends at the first ':' (not
// the line's first character) that is followed by a line number ending at the next ':' or at the
// end of the line; a line without one is a path alone.
DeepHit split_deep_line(std::string_view line);

struct DeepSelection {
    std::filesystem::path path;
    std::optional<std::uint64_t> line;
};
// The file and line of a deep-search line, joined onto the root (the root itself for "").
DeepSelection parse_deep_selection(const std::filesystem::path& root, std::string_view line);

// The item file a deep-search, index-search or recent-search line names, with the line number of
// a deep-search hit: nothing for any other mode, for a line that names no path, and for a path
// that vault_item_path refuses (absolute, climbing out with "..", or through /proc's per-process
// links). What the preview shows and Enter runs.
std::optional<DeepSelection> picked_item(const std::filesystem::path& root, std::string_view mode,
                                         std::string_view line);

// The file a picker selection names for delete-item and open-in-finder: nothing when the mode
// file is not a regular file, the selection is empty or the mode has no files; a mode file that
// cannot be read is the error.
std::optional<std::filesystem::path> path_from_mode_selection(const std::filesystem::path& root,
                                                             const QuillboxModeSelectionArgs& args);

// The selection words joined with one blank (fzf hands a line over as one word; a shell may split it).
std::string joined_selection(const QuillboxModeSelectionArgs& args);

}  // namespace vesk::agent
