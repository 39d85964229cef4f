// The vault index `.index`: one line "dir | name | title | mtime" per item file, built by walking
// the vault, appended to one line at a time, and read back by the listings and the item commands.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::agent {

struct QuillboxIndexEntry {
    std::string dir;    // folder relative to the root, "/"-joined; empty directly in the root
    std::string name;   // file name
    std::string title;  // first non-blank line (trimmed, 100 characters, no '|'), or "(empty)"
    std::uint64_t mtime = 0;  // whole seconds since the epoch; 0 when unknown or before it

    // "{dir} | {name} | {title} | {mtime}", without the line end.
    std::string line() const;
};

// The title of a file whose bytes are `text` (none: unreadable): its first non-blank line among
// the first 20, trimmed, cut to 100 characters, every '|' a blank; "(empty)" when there is none
// or the bytes are not UTF-8.
std::string quillbox_title(const std::optional<std::string_view>& text);

// The entry of `file`, which must lie under `root` (else an error). Nothing for a hidden file, a
// file or folder name that is not UTF-8 (its line would name another), or a path holding a line
// break (it would split its index line in two).
// Reading the metadata (links followed) may fail: that is the error.
std::optional<QuillboxIndexEntry> quillbox_index_entry(const std::filesystem::path& root,
                                                      const std::filesystem::path& file);

// Walks `folder` (under `root`, links followed, each folder entered once by device and inode,
// never into /proc, /sys and their kind; any depth) and appends the entries of its files. Hidden
// entries, quillbox-ignore.list, .recent, .index, names that are not UTF-8 and whatever a pattern
// matches (by name, then by path relative to the root) are skipped; a skipped folder is not
// entered. A file or folder removed between being listed and being read is left out, and so is
// one whose path is too long to open; any other failure to list a folder or read metadata is
// thrown.
void collect_quillbox_index_entries(const std::filesystem::path& root, const std::filesystem::path& folder,
                                    const std::vector<std::string>& patterns,
                                    std::vector<QuillboxIndexEntry>& entries);

// The text of `.index`: entries ordered by mtime, then by their whole lines bytewise; each line
// ends with "\n".
std::string quillbox_index_text(const std::vector<QuillboxIndexEntry>& entries);

// Lines ordered as the index keeps them: by index_mtime, then bytewise (stable).
void sort_index_lines(std::vector<std::string>& lines);

// Appends the entry of `file` (when it has one) as one line to <root>/.index, created 0666
// (before the umask) when missing.
void append_quillbox_index_entry(const std::filesystem::path& root, const std::filesystem::path& file);

// Lines of `.recent` are paths relative to the root, lines of `.index` such a path in two fields
// with a title and an mtime after it. One longer than a path the system can open (PATH_MAX bytes,
// its final NUL counted) names no file; it was planted, and the path built of it would cost in
// step with its parts. Every reader of the two files skips such a line before it builds a path.
bool longer_than_a_path(std::string_view rel);
bool index_line_too_long(std::string_view line);

// The part of an index line that the pickers show: the line without its mtime field, up to its
// last '|' ("dir | name | title "); a line of fewer than four fields whole.
std::string_view index_line_shown(std::string_view line);

// The path relative to the root that a shown index line, or a recent line, names: "{dir}/{name}"
// (the name alone when dir is empty), dir being the text before its first '|' and name the text
// between that and its last '|' (the end of a line of two fields), each less the one blank
// written on either side of a separator. Nothing for a line without a '|'. The title after the last '|' never holds one; a
// name may, and a folder holding one is not read right.
std::optional<std::string> parse_index_line_for_path(std::string_view line);
// The two fields parse_index_line_for_path joins, as views into the line.
struct IndexFields {
    std::string_view dir;
    std::string_view name;
};
std::optional<IndexFields> index_line_fields(std::string_view line);
// Whether a shown index line names its file unmistakably: its folder and name hold no '|', or the
// reading parse_index_line_for_path gives names an item file and no other split of them does. A
// line that fails names another file, or none: the listings leave it out.
bool index_line_names_one_file(const std::filesystem::path& root, std::string_view shown);

// The number after the last '|' (the whole line without one), trimmed, optional '+'; 0 when it
// is empty, not a number or beyond 64 bits.
std::uint64_t index_mtime(std::string_view line);

}  // namespace vesk::agent
