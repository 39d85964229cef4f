// The finder's list commands that fzf runs on every keystroke (`finder mf-search`, `git-search`)
// and its mode switches (`mf-toggle`, `git-toggle`).
#include <cstdio>
#include <exception>
#include <string>
#include <system_error>
#include <unordered_set>

#include "core/command.hpp"
#include "core/error.hpp"
#include "core/files.hpp"
#include "core/git.hpp"
#include "core/process.hpp"
#include "pickers/finder.hpp"
#include "pickers/finder_lines.hpp"
#include "pickers/hit_lines.hpp"
#include "pickers/note_files.hpp"
#include "pickers/note_lines.hpp"
#include "pickers/text.hpp"
#include "pickers/walkers.hpp"

namespace vesk::pickers {

namespace fs = std::filesystem;

namespace {

std::string read_mode_or(const std::string& file, std::string_view fallback) {
    try {
        return read_mode_file(file);
    } catch (const std::exception&) {
        return std::string(fallback);
    }
}

// Appends the name as fzf shows it and keeps the line when it matches the query.
void add_name(ListWriter& out, std::string_view query, std::string_view name) {
    std::string& buf = out.buffer();
    const std::size_t start = buf.size();
    append_note_name(buf, name);
    if (!query.empty() && !subsequence_match(query, std::string_view(buf).substr(start))) {
        buf.resize(start);
        return;
    }
    buf += '\n';
    out.line_done();
}

// ripgrep's hits of the query below the working directory as "file<TAB>line<TAB>text" lines, a long
// line cut, with rg's note of the cut.
void content_hits(ListWriter& out, const std::string& query) {
    rg_content_hits(query, {"--line-number", "--with-filename", "--smart-case"}, {},
                    [&](const NoteContentHit& hit) { out.add(note_content_line(hit)); });
}

// The files git reports as changed (unstaged and staged) or untracked, relative to the top level,
// each once, in that order; files that are gone are left out. NUL-separated listings: names come
// raw, whatever bytes they hold.
std::vector<std::string> git_changed_files(const std::string& top) {
    std::vector<std::string> files;
    std::unordered_set<std::string> seen;
    for (const std::vector<std::string>& args : {std::vector<std::string>{"diff", "--name-only", "-z"},
                                                 std::vector<std::string>{"diff", "--name-only", "-z", "--cached"},
                                                 std::vector<std::string>{"ls-files", "-z", "--others",
                                                                          "--exclude-standard"}}) {
        ChildCommand git("git", {"-C", top});
        git.args.insert(git.args.end(), args.begin(), args.end());
        git.in = Stdio::Null;
        git.out = Stdio::Pipe;
        git.err = Stdio::Null;
        Output listed = run_child(git);
        if (!listed.status.success()) throw Error("command failed");
        for (std::string& name : split_nul_entries(listed.out)) {
            if (name.ends_with('\r')) name.pop_back();
            std::error_code ec;
            if (name.empty() || seen.contains(name) || !fs::is_regular_file(fs::path(top) / name, ec)) continue;
            seen.insert(name);
            files.push_back(std::move(name));
        }
    }
    return files;
}

// A name that ugrep's "%f" prints as fzf shows it: nothing escaped, no TAB or line break.
bool plain_name(std::string_view name) { return encode_note_name(name) == name; }

// ugrep's hits of the query in the files, as "file<TAB>line<TAB>text" lines. ugrep 3.11 has no
// --from and takes "\t" in --format literally: the files are its operands and "%t" the TAB. "%O"
// is the whole line, printed once for every match in it: "%u" prints it once.
void ugrep_hits(ListWriter& out, const std::string& top, const std::vector<std::string>& files,
                const std::string& query) {
    auto run = [&](std::vector<std::string> args, const std::string& prefix, std::size_t fields) {
        ChildCommand ugrep("ugrep", std::move(args));
        ugrep.cwd = top;
        ugrep.in = Stdio::Null;
        ugrep.err = Stdio::Null;
        stream_lines(std::move(ugrep), HitLines(fields), [&](std::string_view line) {
            out.add(prefix);
            out.add(line);
            out.add("\n");
            return true;
        });
    };
    // Names that print as they are go to one ugrep (in batches that fit a command line); any other
    // is searched on its own and its lines get its escaped name, so that a line never splits.
    std::vector<std::string> batch;
    std::size_t batch_bytes = 0;
    auto run_batch = [&] {
        if (batch.empty()) return;
        std::vector<std::string> args = {"-H", "--format=%u%f%t%n%t%O%~", "-e", query, "--"};
        args.insert(args.end(), batch.begin(), batch.end());
        run(std::move(args), "", 2);
        batch.clear();
        batch_bytes = 0;
    };
    for (const std::string& file : files) {
        if (!plain_name(file)) {
            run({"--format=%u%n%t%O%~", "-e", query, "--", file}, encode_note_name(file) + "\t", 1);
            continue;
        }
        batch.push_back(file);
        batch_bytes += file.size() + 1;
        if (batch_bytes > (std::size_t{1} << 17)) run_batch();
    }
    run_batch();
}

void write_mode(const std::string& file, const std::string& mode) {
    write_file_atomically(file, mode + "\n", 0600);
    std::string line = mode + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

void finder_mf_search(const FinderModeQueryArgs& args) {
    const std::string mode = read_mode_or(args.mode_file, "filename");
    const std::string query = args.query.value_or("");
    ListWriter out;
    try {
        out.add(mf_search_header(mode) + "\n");
        if (mode == "content" && !query.empty()) {
            content_hits(out, query);
        } else {
            rg_files_each(".", [&](std::string_view name) { add_name(out, query, name); });
        }
        out.flush();
    } catch (const ReaderGone&) {
    }
}

void finder_git_search(const FinderModeQueryArgs& args) {
    const std::string mode = read_mode_or(args.mode_file, "list");
    const std::string query = args.query.value_or("");
    ListWriter out;
    try {
        out.add(git_search_header(mode) + "\n");
        // Not in a repository (or no git): the header alone.
        const std::string top = git_top(".").value_or(fs::path()).native();
        if (!top.empty()) {
            const std::vector<std::string> files = git_changed_files(top);
            if (mode != "content" || query.empty()) {
                for (const std::string& file : files) add_name(out, query, file);
            } else if (which("ugrep") && !files.empty()) {
                ugrep_hits(out, top, files, query);
            }
        }
        out.flush();
    } catch (const ReaderGone&) {
    }
}

void finder_mf_toggle(const FinderModeFileArgs& args) {
    write_mode(args.mode_file, next_mf_mode(read_mode_or(args.mode_file, "filename")));
}

void finder_git_toggle(const FinderModeFileArgs& args) {
    write_mode(args.mode_file, next_git_mode(read_mode_or(args.mode_file, "list")));
}

}  // namespace vesk::pickers
