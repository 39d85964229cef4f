// The question picker: fzf over a project folder's question files, listing and previewing them by
// calling the program back (`tidewell question-list`, `tidewell question-preview`).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pickers/fzf.hpp"

namespace vesk::agent {

struct QuestionChoice {
    enum Kind { Picked, NewQuestion, Cancelled } kind = NewQuestion;
    std::string path;  // Picked only
};

// Runs the picker for `chat-popup`: a picked question, a new one (ctrl-n, Enter on an empty list,
// no fzf), or cancelled (Esc, ctrl-c). `program` is the program's path.
QuestionChoice select_existing_question(const std::string& program, const std::filesystem::path& folder,
                                        std::string_view project);

// The pieces, pure.

// fzf over the question files of `folder`, listed and previewed by `program`: the picker's own
// `options` (prompt, keys, fields), the bindings both pickers share (reload on start, change,
// ctrl-r and f5; ctrl-x deletes the highlighted file; ctrl-d clears the query), the preview, then
// the preview `window` options.
FzfCommand question_fzf_command(const std::string& program, const std::filesystem::path& folder,
                                std::vector<std::string> options, const std::vector<std::string>& window);
// What fzf's ending (exit code, output) means for `chat-popup`. Exit 2 (fzf itself failed) throws.
QuestionChoice question_choice(std::optional<int> code, std::string_view output);
// The path field of a picker row: between the first and the second tab, else after the first.
std::string row_path(std::string_view row);

// A row: the title (the first line without trailing carriage returns, tabs and other control
// characters shown as blanks so that the path stays the second field), a tab, the path.
std::string question_row(const std::filesystem::path& path);
// Newest first: descending by path components, equal paths in their order.
void sort_paths_reverse(std::vector<std::filesystem::path>& paths);
// The lines a preview shows around a hit on `line` (1-based).
struct PreviewWindow {
    std::uint64_t first = 1;
    std::uint64_t last = 1;
};
PreviewWindow preview_window_around(std::uint64_t line, std::uint64_t height);

}  // namespace vesk::agent
