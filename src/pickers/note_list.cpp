// The note commands that build fzf's list: file names or content hits under a mode header, the
// mode switch, and the content search other tools read.
#include <cstdio>
#include <string>

#include "core/command.hpp"
#include "core/files.hpp"
#include "pickers/note.hpp"
#include "pickers/note_files.hpp"
#include "pickers/note_lines.hpp"
#include "pickers/state_files.hpp"
#include "pickers/text.hpp"

namespace vesk::pickers {

namespace {

// fzf reads the list as it comes: the whole text goes out in one write.
void print_all(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

// Output starts with a header line for the mode; anything other than "content" lists file names,
// keeping those whose encoded name holds the query as a subsequence.
void note_list_command(const NoteListArgs& args) {
    std::string mode = read_note_mode(args.mode_file);
    std::string query = args.query.value_or("");
    std::string out = note_list_header(mode) + "\n";
    if (mode != "content") {
        for (const auto& file : note_files(false)) {
            std::string line = encode_note_name(file);
            if (query.empty() || subsequence_match(query, line)) out += line + "\n";
        }
    } else if (!query.empty()) {
        // Without rg on PATH a content query yields only the header.
        if (which("rg")) {
            rg_content_hits(query, {"--hidden", "-H", "--line-number"}, {"."},
                            [&](const NoteContentHit& hit) { out += note_content_line(hit); });
        }
    } else {
        // An empty content query lists every file, hidden ones included, without filtering.
        for (const auto& file : note_files(true)) out += encode_note_name(file) + "\n";
    }
    print_all(out);
}

void note_toggle_mode(const NoteModeFileArgs& args) {
    // Only "filename" flips to "content"; any other mode read, "content" included, becomes
    // "filename".
    std::string next = read_note_mode(args.mode_file) == "filename" ? "content" : "filename";
    write_file_atomically(args.mode_file, next + "\n", 0600);
    print_all(next + "\n");
}

void note_search_content_command(const NoteSearchContentArgs& args) {
    std::error_code ec;
    // A missing or unreadable directory prints nothing at all.
    if (!std::filesystem::is_directory(args.dir, ec)) return;
    std::string out;
    if (args.query && !args.query->empty()) {
        if (which("rg")) {
            // Unlike the note list's search, rg runs inside args.dir without --hidden and skips
            // .git and node_modules.
            rg_content_hits(*args.query, {"-H", "--line-number", "--glob", "!.git/*", "--glob", "!node_modules/*"}, {"."},
                            [&](const NoteContentHit& hit) { out += search_content_hit_line(args.dir, hit); }, args.dir);
        }
    } else {
        std::string listed_dir;
        // listed_dir is the prefix the lister printed, so each line is built relative to that
        // text.
        for (const auto& path : note_files_below(args.dir, listed_dir)) {
            if (std::filesystem::is_regular_file(path, ec)) out += search_content_file_line(listed_dir, path);
        }
    }
    print_all(out);
}

}  // namespace vesk::pickers
