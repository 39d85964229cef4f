// The log search: one of the project's logs picked in fzf, then searched live, with the matches in
// context beside.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "core/command.hpp"
#include "core/env.hpp"
#include "core/error.hpp"
#include "core/files.hpp"
#include "core/folder_walk.hpp"
#include "core/git.hpp"
#include "core/process.hpp"
#include "core/text.hpp"
#include "pickers/file_preview.hpp"
#include "pickers/fzf.hpp"
#include "pickers/hit_lines.hpp"
#include "pickers/picker_tmux.hpp"
#include "pickers/shell_log.hpp"
#include "pickers/walkers.hpp"
#include "tmux/tmux.hpp"

namespace vesk::pickers {

namespace fs = std::filesystem;

namespace {

// How far back from a log's end its last lines are looked for. tail prints everything after the
// lines it counts back, so a log of one endless line (a sparse gigabyte, a binary dump) would go
// whole into fzf; 2000 shell lines rarely take more than this.
constexpr off_t kTailBytes = off_t{8} << 20;

// The log as the search's programs read it: open, and their standard input. Only a regular file
// (a link followed) is opened: a FIFO among the logs would hang them and a link to /dev/zero never
// ends, and a name opened by each of them in turn could be swapped for one in between.
class OpenLog {
public:
    explicit OpenLog(const std::string& file) : fd_(open_regular_file(file)) {}
    ~OpenLog() { ::close(fd_); }
    OpenLog(const OpenLog&) = delete;
    OpenLog& operator=(const OpenLog&) = delete;
    // Read again from the start: tail counts from where the descriptor stands.
    int rewound() const {
        ::lseek(fd_, 0, SEEK_SET);
        return fd_;
    }
    // At most kTailBytes before the end: tail counts back from its end to where this stands.
    int near_end() const {
        const off_t end = ::lseek(fd_, 0, SEEK_END);
        ::lseek(fd_, end > kTailBytes ? end - kTailBytes : 0, SEEK_SET);
        return fd_;
    }

private:
    int fd_;
};

// rg (else grep) over the log with line numbers and the options for the one found. The query is
// data: after -e, so a query such as "--pre=cmd" is a pattern, never an option.
ChildCommand search_command(const OpenLog& log, const std::string& query, std::vector<std::string> rg_options,
                            std::vector<std::string> grep_options) {
    const bool rg = which("rg").has_value();
    ChildCommand c(rg ? "rg" : "grep", {"-n"});
    const std::vector<std::string>& options = rg ? rg_options : grep_options;
    c.args.insert(c.args.end(), options.begin(), options.end());
    c.args.insert(c.args.end(), {"-e", query, "--", "-"});
    c.stdin_from(log.rewound());
    return c;
}

// How a search's lines are cut: rg cuts them itself (rg_cut_options), and this only bounds what it
// would leave whole; grep's are cut here.
HitLines search_cut(const ChildCommand& search) {
    return HitLines(0, search.program == "rg" ? 2 * kHitTextBytes : kHitTextBytes);
}

// Every line handed to it goes to `out`, ended.
auto into(ListWriter& out) {
    return [&out](std::string_view line) {
        out.add(line);
        out.add("\n");
        return true;
    };
}

// The preview's window: fzf's height of it, within what a terminal can be.
std::uint64_t preview_rows() {
    constexpr std::uint64_t kMostRows = 1000;
    return std::min(preview_height(env_var("FZF_PREVIEW_LINES")), kMostRows);
}

// rg's note at the end of a line it cut (rg_cut_options).
constexpr std::string_view kRgCutNote = " [... omitted end of long line]";

// The shown lines of rg's preview ("N:hit", "N-context", "--") with rg's colours: the line number
// green, the matches of a hit bold red. rg finds every match of a line before it colours one, and
// one line of a log may hold millions: its colours go on the cut lines instead, from a second rg
// over their text alone. When that rg fails the lines stay plain.
std::vector<std::string> coloured(const std::string& query, std::vector<std::string> lines) {
    struct Parts {
        std::string_view number, mark, text, note;
    };
    std::vector<Parts> parts;
    std::string hits;
    for (const std::string& line : lines) {
        const std::size_t digits = line.find_first_not_of("0123456789");
        if (digits == 0 || digits == std::string::npos || (line[digits] != ':' && line[digits] != '-')) {
            parts.push_back({{}, {}, line, {}});
            continue;
        }
        std::string_view text = std::string_view(line).substr(digits + 1), note;
        if (text.ends_with(kRgCutNote)) {
            note = text.substr(text.size() - kRgCutNote.size());
            text.remove_suffix(note.size());
        }
        parts.push_back({std::string_view(line).substr(0, digits), std::string_view(line).substr(digits, 1), text, note});
        if (line[digits] == ':') hits.append(text).append("\n");
    }
    // --passthru prints every line given, a match or not (its status only tells whether one was).
    ChildCommand rg("rg", {"--color=always", "--passthru", "--no-line-number", "-e", query, "--", "-"});
    rg.in = Stdio::Pipe;
    rg.out = Stdio::Pipe;
    rg.err = Stdio::Null;
    std::vector<std::string> painted;
    try {
        if (!hits.empty()) painted = split_lines(run_child(rg, hits).out);
    } catch (const SystemError&) {
    }
    const bool paint = painted.size() == static_cast<std::size_t>(std::count(hits.begin(), hits.end(), '\n'));
    std::vector<std::string> shown;
    std::size_t hit = 0;
    for (const Parts& p : parts) {
        if (p.number.empty()) {
            shown.emplace_back(p.text);
            continue;
        }
        std::string line = "\x1b[0m\x1b[32m" + std::string(p.number) + "\x1b[0m" + std::string(p.mark);
        line += p.mark == ":" && paint ? painted[hit] : std::string(p.text);
        if (p.mark == ":") ++hit;
        shown.push_back(line + std::string(p.note));
    }
    return shown;
}

// The hits that fill the preview's window, with two lines of context; false when the search found
// none or failed. rg stops after as many hits as the window has lines, and each line comes cut.
bool print_hits(const OpenLog& log, const std::string& query, std::uint64_t rows, ListWriter& out) {
    const std::string most = std::to_string(rows);
    std::vector<std::string> rg_options = {"--color=never", "-C", "2", "-m", most};
    for (std::string& option : rg_cut_options()) rg_options.push_back(std::move(option));
    const ChildCommand search = search_command(log, query, rg_options, {"-C", "2", "-m", most});
    const bool rg = search.program == "rg";
    std::vector<std::string> lines;
    const std::optional<ExitStatus> status = stream_lines(search, search_cut(search), [&](std::string_view line) {
        lines.emplace_back(line);
        return lines.size() < rows;
    });
    if (rg && !lines.empty()) lines = coloured(query, std::move(lines));
    for (const std::string& line : lines) {
        out.add(line);
        out.add("\n");
    }
    return !status || status->success();
}

// The log's last lines, each cut, into `out`. A tail that fails is an error.
void print_tail(const OpenLog& log, const char* lines, ListWriter& out) {
    ChildCommand tail("tail", {"-n", lines});
    tail.stdin_from(log.near_end());
    const std::optional<ExitStatus> status = stream_lines(tail, HitLines(0), into(out));
    if (status && !status->success()) throw Error("command failed: " + status->describe());
}

}  // namespace

void collect_logs(const fs::path& dir, std::vector<fs::path>& out) {
    walk_tree(dir, [&](const fs::path& path, bool is_dir) {
        if (!is_dir && path.extension() == ".log" && regular_file_at(path)) out.push_back(path);
        return is_dir;
    });
}

std::vector<fs::path> log_search_candidates(const fs::path& folder, std::size_t* left_out) {
    std::vector<fs::path> logs;
    collect_logs(folder, logs);
    // One candidate a line, given back as written: a path holding a line feed, or bytes that are
    // not UTF-8, would come back as another path.
    std::erase_if(logs, [&](const fs::path& log) {
        if (fzf_carries_whole(log.native())) return false;
        if (left_out) ++*left_out;
        return true;
    });
    // fs::path compares component by component: ".agent/shell" after ".agent/chat", and reversed
    // the newest time-stamped name of a folder comes first.
    std::stable_sort(logs.begin(), logs.end());
    std::reverse(logs.begin(), logs.end());
    return logs;
}

FzfCommand log_search_fzf_command(const std::string& program, const std::string& file) {
    // fzf's {q} is the one word not read from the variables.
    const std::string query = R"SH("$VESK_LOG_BIN" log search-query "$VESK_LOG_FILE" {q})SH";
    const std::string preview = R"SH("$VESK_LOG_BIN" log search-preview "$VESK_LOG_FILE" {q})SH";
    std::vector<std::string> args = {"--phony", "--height=100%", "--border=rounded", "--prompt=search> "};
    for (const char* event : {"start", "change", "ctrl-r", "f5"}) {
        args.emplace_back("--bind");
        args.push_back(std::string(event) + ":reload:" + query);
    }
    // fzf shows its header as it stands, placeholders and all: the file's name may stay there.
    args.insert(args.end(), {"--bind", "ctrl-d:clear-query", "--header", "file: " + file + " (ctrl-r/F5 reload)",
                             "--preview", preview, "--preview-window=right:60%"});
    return {std::move(args), {{"VESK_LOG_BIN", program}, {"VESK_LOG_FILE", file}}};
}

void log_search_popup() {
    require_tmux("tmux 세션에서만 실행할 수 있습니다.");
    require_command("fzf", "fzf를 찾을 수 없습니다.");
    Tmux tmux;
    const std::string pane = origin_pane(tmux);
    const fs::path folder = git_root_or(pane_path_or_zelt(tmux, pane)) / ".agent";
    // Looked at as the walk opens it: an `.agent` that leads through /proc, or around the
    // repository (`.agent -> ..`), is no log folder.
    if (!walk_top_opens(folder)) {
        display_message(tmux, "로그 폴더가 없습니다: " + path_text(folder));
        return;
    }
    std::string input;
    std::size_t left_out = 0;
    for (const auto& log : log_search_candidates(folder, &left_out)) input += log.native() + "\n";
    const std::string chosen(trim(run_fzf_picker(input, {"--prompt=" + prompt_with_left_out("log", left_out),
                                                         "--height=100%", "--border=rounded", "--bind=ctrl-d:clear-query"})));
    if (chosen.empty()) return;

    // A viewer: whatever line the user ends on is not acted upon.
    const FzfCommand search = log_search_fzf_command(vesk_bin(tmux), chosen);
    run_fzf_picker("", search.args, search.env);
}

void log_search_query(const LogSearchArgs& args) {
    const bool everything = !args.query || args.query->empty();
    std::optional<OpenLog> log;
    try {
        log.emplace(args.file);
    } catch (const SystemError&) {
        // No such file: as no match, an empty list for fzf; with no query that is an error. Anything
        // but a regular file is refused.
        if (everything) throw;
        return;
    }
    // fzf gives a line one row: each comes cut, as the preview's do, or a log of one long line
    // would go to fzf whole.
    ListWriter out;
    try {
        if (everything) {
            print_tail(*log, "2000", out);
        } else {
            std::vector<std::string> rg_options = {"--no-heading", "--color=never"};
            for (std::string& option : rg_cut_options()) rg_options.push_back(std::move(option));
            const ChildCommand search = search_command(*log, *args.query, rg_options, {});
            stream_lines(search, search_cut(search), into(out));
        }
        out.flush();
    } catch (const ReaderGone&) {
        // fzf asked for a newer list.
    }
}

void log_search_preview(const LogSearchArgs& args) {
    const OpenLog log(args.file);
    const std::uint64_t rows = preview_rows();
    if (rows == 0) return;
    ListWriter out;
    try {
        if (!args.query || args.query->empty() || !print_hits(log, *args.query, rows, out)) print_tail(log, "200", out);
        out.flush();
    } catch (const ReaderGone&) {
        // fzf shows a newer preview.
    }
}

}  // namespace vesk::pickers
