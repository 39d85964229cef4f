#include "agent/question_picker.hpp"

#include <algorithm>
#include <cstdio>
#include <limits>

#include <fmt/format.h>

#include "agent/preview.hpp"
#include "agent/text.hpp"
#include "agent/tidewell.hpp"
#include "core/command.hpp"
#include "core/env.hpp"
#include "core/error.hpp"
#include "core/files.hpp"
#include "core/folder_walk.hpp"
#include "core/process.hpp"
#include "core/text.hpp"
#include "pickers/file_preview.hpp"
#include "pickers/fzf.hpp"
#include "pickers/note_lines.hpp"
#include "pickers/walkers.hpp"
#include "tmux/tmux.hpp"

namespace vesk::agent {

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> md_files(const fs::path& dir) {
    std::vector<fs::path> files;
    visit_files(dir, find_md_files(files));
    return files;
}

// `rg -l` over the folder; a folder without a hit gives no paths.
std::vector<fs::path> rg_hits(const fs::path& dir, std::string_view query) {
    ChildCommand rg("rg", {"-l", "--null", "--smart-case", "--no-messages", "--", std::string(query), dir.native()});
    rg.in = Stdio::Null;
    rg.out = Stdio::Pipe;
    rg.err = Stdio::Null;
    std::vector<fs::path> paths;
    for (std::string& name : pickers::split_nul_entries(run_child(rg).out)) paths.emplace_back(std::move(name));
    return paths;
}

// A row holds its path whole as its second field: no tab, and what fzf carries back as it is.
bool fits_a_row(const fs::path& path) {
    const std::string& text = path.native();
    return text.find('\t') == std::string::npos && fzf_carries_whole(text);
}

// The picker's prompt, with the questions of `folder` that no row can hold.
std::string question_prompt(std::string_view name, const fs::path& folder) {
    std::size_t left_out = 0;
    if (walk_top_opens(folder)) {
        for (const fs::path& path : md_files(folder)) left_out += fits_a_row(path) ? 0 : 1;
    }
    return prompt_with_left_out(name, left_out);
}

std::vector<fs::path> questions_matching(const fs::path& dir, std::string_view query) {
    if (query.empty()) return md_files(dir);
    if (which("rg")) return rg_hits(dir, query);
    std::vector<fs::path> hits;
    for (auto& path : md_files(dir)) {
        if (smart_case_contains(read_text_if_any(path).value_or(""), query)) hits.push_back(std::move(path));
    }
    return hits;
}

void print(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

FzfCommand question_fzf_command(const std::string& program, const fs::path& folder, std::vector<std::string> args,
                                const std::vector<std::string>& window) {
    // fzf's {s2} (the row's path, blanks at its ends kept) and {q} are the only words not read
    // from the variables.
    const std::string list = R"SH("$VESK_QUESTION_BIN" tidewell question-list "$VESK_QUESTION_DIR" {q})SH";
    for (const char* event : {"start", "change", "ctrl-r", "f5"}) {
        args.emplace_back("--bind");
        args.push_back(fmt::format("{}:reload:{}", event, list));
    }
    args.emplace_back("--bind");
    args.push_back(fmt::format("ctrl-x:execute-silent(rm -f -- {{s2}})+reload:{}", list));
    args.emplace_back("--bind");
    args.emplace_back("ctrl-d:clear-query");
    args.emplace_back("--preview");
    args.emplace_back(R"SH("$VESK_QUESTION_BIN" tidewell question-preview {s2} {q})SH");
    args.insert(args.end(), window.begin(), window.end());
    return {std::move(args), {{"VESK_QUESTION_BIN", program}, {"VESK_QUESTION_DIR", folder.native()}}};
}

std::string row_path(std::string_view row) {
    std::size_t tab = row.find('\t');
    if (tab == std::string_view::npos) return "";
    std::string_view rest = row.substr(tab + 1);
    return std::string(rest.substr(0, rest.find('\t')));
}

QuestionChoice question_choice(std::optional<int> code, std::string_view output) {
    if (code == 2) throw Error("fzf가 실패했습니다: exit status: 2");
    // Over an empty list (a project without questions, a query matching nothing) fzf ends with 1
    // whatever the key, still naming it: Enter there is the wish to write the first question.
    if (code != 0 && code != 1) return {QuestionChoice::Cancelled, {}};
    auto lines = split_lines(output);
    std::string key = lines.empty() ? "" : lines[0];
    if (key == "esc" || key == "ctrl-c") return {QuestionChoice::Cancelled, {}};
    if (key == "ctrl-n" || lines.size() < 2) return {QuestionChoice::NewQuestion, {}};
    std::string path = row_path(lines[1]);
    if (path.empty()) return {QuestionChoice::NewQuestion, {}};
    return {QuestionChoice::Picked, path};
}

QuestionChoice select_existing_question(const std::string& program, const fs::path& folder, std::string_view project) {
    if (!which("fzf")) return {QuestionChoice::NewQuestion, {}};
    const FzfCommand picker = question_fzf_command(
        program, folder,
        {"--phony", "--height=100%", "--border=rounded", "--prompt=" + question_prompt(project, folder),
         "--expect=esc,ctrl-c,ctrl-n", "--delimiter=\t", "--with-nth=1"},
        {"--preview-window=right:48%:wrap"});
    FzfRun run = run_fzf_with_input_status("", picker.args, picker.env);
    return question_choice(run.code, run.output);
}

std::string question_row(const fs::path& path) {
    std::string title;
    // Only the first line is wanted: a question file of a gigabyte is not read whole for it.
    FileHead head;
    try {
        head = read_file_head(path, kTitleBytes);
    } catch (const std::exception&) {
    }
    std::string_view first = head.bytes;
    first = first.substr(0, first.find('\n'));
    while (first.ends_with('\r')) first.remove_suffix(1);
    if (is_valid_utf8(first)) {
        // A tab in the title would make part of it the row's path field, which the picker's
        // delete binding hands to rm.
        for (char32_t c : decode_utf8(first)) append_utf8(title, c < 0x20 || c == 0x7f ? U' ' : c);
    }
    return fmt::format("{}\t{}\n", title, path_text(path));
}

void sort_paths_reverse(std::vector<fs::path>& paths) {
    std::stable_sort(paths.begin(), paths.end(), [](const fs::path& a, const fs::path& b) { return b < a; });
}

PreviewWindow preview_window_around(std::uint64_t line, std::uint64_t height) {
    std::uint64_t half = height / 2;
    std::uint64_t first = line >= half ? line - half : 0;
    if (first < 2) first = 1;
    std::uint64_t room = std::numeric_limits<std::uint64_t>::max() - first;
    return {first, first + std::min(height == 0 ? 0 : height - 1, room)};
}

void tidewell_question_list(const QuestionListArgs& args) {
    fs::path dir(args.dir);
    // Opened as the walk opens its top: a folder that leads through /proc, or around the project,
    // lists nothing.
    if (!walk_top_opens(dir)) return;
    std::vector<fs::path> paths = questions_matching(dir, args.query.value_or(""));
    sort_paths_reverse(paths);
    std::string out;
    for (const auto& path : paths) {
        if (fits_a_row(path)) out += question_row(path);
    }
    print(out);
}

void tidewell_question_preview(const QuestionPreviewArgs& args) {
    fs::path file(args.file);
    // The hit is looked for as far as the preview can show it.
    const std::optional<FileHead> head = preview_head(file);
    if (!head) return;
    std::uint64_t height = preview_height(env_var("FZF_PREVIEW_LINES"));
    if (height == 0) return;
    std::string query = args.query.value_or("");
    if (!query.empty()) {
        auto lines = split_lines(lossy_utf8(head->bytes));
        for (std::size_t k = 0; k < lines.size(); ++k) {
            if (!smart_case_contains(lines[k], query)) continue;
            PreviewWindow window = preview_window_around(k + 1, height);
            show_range(file, k + 1, LineRange{window.first, window.last});
            return;
        }
    }
    show_range(file, std::nullopt, LineRange{1, height});
}

void tidewell_question_select(const QuestionSelectArgs& args) {
    fs::path dir(args.dir);
    if (!walk_top_opens(dir)) return;
    if (!which("fzf")) return;
    const FzfCommand picker = question_fzf_command(
        vesk_bin(Tmux()), dir,
        {"--phony", "--height=100%", "--border=rounded", "--prompt=" + question_prompt("filter", dir), "--delimiter=\t",
         "--with-nth=1"},
        {"--preview-window", "right:60%:wrap"});
    std::string chosen = run_fzf_picker("", picker.args, picker.env);
    if (trim(chosen).empty()) return;
    print(row_path(split_lines(chosen).front()));
}

}  // namespace vesk::agent
