#include "agent/vault_list.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "agent/preview.hpp"
#include "agent/quillbox.hpp"
#include "agent/text.hpp"
#include "agent/vault_ignore.hpp"
#include "agent/vault_index.hpp"
#include "agent/vault_root.hpp"
#include "agent/vault_selection.hpp"
#include "core/command.hpp"
#include "core/env.hpp"
#include "core/error.hpp"
#include "core/files.hpp"
#include "core/folder_walk.hpp"
#include "core/process.hpp"
#include "core/text.hpp"
#include "pickers/fzf.hpp"
#include "pickers/hit_lines.hpp"
#include "pickers/note_lines.hpp"
#include "pickers/tools.hpp"
#include "pickers/walkers.hpp"
#include "tmux/tmux.hpp"

namespace vesk::agent {

namespace fs = std::filesystem;

namespace {

// The lines of `text` from the last to the first, each without its line end ("\n" or "\r\n").
template <class Visit>
void for_each_line_backwards(std::string_view text, Visit&& visit) {
    std::size_t end = text.size();
    if (end > 0 && text[end - 1] == '\n') --end;  // a final line end starts no empty line
    if (text.empty()) return;
    for (;;) {
        const void* previous = end > 0 ? ::memrchr(text.data(), '\n', end) : nullptr;
        const std::size_t start = previous ? static_cast<const char*>(previous) - text.data() + 1 : 0;
        std::string_view line = text.substr(start, end - start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        visit(line);
        if (start == 0) break;
        end = start - 1;
    }
}

// The files met so far, as positions of their shown lines: an open-addressing table, so that
// tens of thousands of index lines cost no allocation each.
class SeenFiles {
public:
    SeenFiles(const std::vector<std::string_view>& shown, std::size_t expected) : shown_(shown) {
        std::size_t size = 1024;
        while (size < expected * 2) size *= 2;
        slots_.assign(size, 0);
    }
    // True when no shown line named this file yet; the caller then shows it as line shown.size().
    bool insert(const IndexFields& file) {
        if ((count_ + 1) * 2 > slots_.size()) grow();
        const std::uint32_t hash = hash_of(file);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const std::uint64_t slot = slots_[i];
            if (slot == 0) {
                slots_[i] = (std::uint64_t(hash) << 32) | (shown_.size() + 1);
                ++count_;
                return true;
            }
            if ((slot >> 32) != hash) continue;
            const IndexFields met = *index_line_fields(shown_[(slot & 0xFFFFFFFFu) - 1]);
            if (met.dir == file.dir && met.name == file.name) return false;
        }
    }

private:
    static std::uint32_t hash_of(const IndexFields& file) {
        const std::size_t h = std::hash<std::string_view>()(file.dir) * 1000003u ^ std::hash<std::string_view>()(file.name);
        return static_cast<std::uint32_t>(h ^ (h >> 32));
    }
    void grow() {
        std::vector<std::uint64_t> old = std::move(slots_);
        slots_.assign(old.size() * 2, 0);
        const std::size_t mask = slots_.size() - 1;
        for (std::uint64_t slot : old) {
            if (slot == 0) continue;
            std::size_t i = (slot >> 32) & mask;
            while (slots_[i] != 0) i = (i + 1) & mask;
            slots_[i] = slot;
        }
    }
    const std::vector<std::string_view>& shown_;
    std::vector<std::uint64_t> slots_;
    std::size_t count_ = 0;
};

// The lines joined with "\n", as a LineFilter takes them.
template <class Lines>
std::string joined_lines(const Lines& lines) {
    std::size_t size = 0;
    for (const auto& line : lines) size += line.size() + 1;
    std::string text;
    text.reserve(size);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) text += '\n';
        text += lines[i];
    }
    return text;
}

void print(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

// The largest file the deep search reads. Vault items are prompts and snippets, and rg holds a
// whole line in memory: a file of one endless line would take as much.
constexpr off_t kSearchedBytes = off_t{8} << 20;
constexpr const char* kSearchedSize = "8M";

// What the deep search hands rg beside the vault itself, as paths below it. rg follows no link:
// a link in the vault may lead anywhere (through /proc's per-process links, back around the vault,
// or fanning out into millions of ways), under any name, and it could be swapped meanwhile. Only
// the links the vault's own walk follows are handed over, each as a path of its own: the folders
// it enters through a link (on the vault's filesystem, each once) and the files it finds through one.
struct LinkedPaths {
    std::vector<std::string> folders;
    std::vector<std::string> files;
};

LinkedPaths linked_paths(const fs::path& root, const std::vector<std::string>& patterns, bool searched) {
    LinkedPaths linked;
    FolderWalk walk(root, FolderWalk::Stay::OnTopFilesystem);
    while (walk.next()) {
        const std::string_view name = walk.name();
        // What rg's globs leave out: git's data, the vault's own files and the ignore patterns
        // (here read as the index reads them).
        if (name == ".git" || (walk.folder_below_top().empty() && (name == ".index" || name == ".recent"))) continue;
        std::string rel = walk.entry_below_top();
        if (!patterns.empty() && quillbox_ignored(patterns, name, lossy_utf8(rel))) continue;
        switch (walk.kind()) {
            case FolderWalk::Kind::Folder:
                walk.enter_if_readable();  // what rg cannot read either
                break;
            case FolderWalk::Kind::File: {
                if (!walk.is_link()) break;
                // rg reads a file it is given by name whatever its size.
                struct stat st;
                if (searched && (::stat(walk.entry_path().c_str(), &st) != 0 || st.st_size > kSearchedBytes)) break;
                linked.files.push_back(std::move(rel));
                break;
            }
            case FolderWalk::Kind::Other:
            case FolderWalk::Kind::KernelLink:
                break;
        }
    }
    linked.folders = walk.linked_folders();
    return linked;
}

// A line rg prints instead of hits for a binary file it was given by name ("x: binary file
// matches (found ...)"), where one it met on its walk is passed over.
bool binary_notice(std::string_view line, const std::set<std::string, std::less<>>& files) {
    const std::size_t at = line.find(": binary file matches (");
    return at != std::string_view::npos && files.contains(line.substr(0, at));
}

// ripgrep in the vault over ".", then the linked folders and files, standard input on /dev/null
// (rg would search a piped input instead): what it printed. The paths are given after "--" with
// "./" before them, so that none reads as an option; rg reads them in turn, each in its own order,
// so a vault of many links is searched in several runs of a modest command line each.
std::string run_rg(const fs::path& root, const std::vector<std::string>& args, const LinkedPaths& linked) {
    constexpr std::size_t kRunBytes = 64 << 10;
    std::vector<std::string> paths = {"."};
    for (const auto* list : {&linked.folders, &linked.files}) {
        for (const std::string& rel : *list) paths.push_back("./" + rel);
    }
    std::string out;
    for (std::size_t first = 0; first < paths.size();) {
        ChildCommand rg("rg", args);
        rg.args.push_back("--");
        for (std::size_t bytes = 0; first < paths.size(); ++first) {
            if (bytes > 0 && bytes + paths[first].size() > kRunBytes) break;
            bytes += paths[first].size();
            rg.args.push_back(paths[first]);
        }
        rg.cwd = root.string();
        out += command_output_allow_failure(rg);
    }
    return out;
}

// A path as rg printed it, below the vault.
std::string below_vault(std::string_view path) {
    if (path.starts_with("./")) path.remove_prefix(2);
    return std::string(path);
}

// The lines of a deep-search listing, newest file first. A path its line would not give back
// whole is left out and counted once: a line break or a byte that is not UTF-8 in it, or a ':' and
// a line number, where split_deep_line would end a shorter path (in a hit "path:line:text" as in a
// bare path, the line number after a path being a number).
struct DeepLines {
    std::vector<std::string> lines;
    std::set<std::string, std::less<>> left_out;

    // `rel` as read; `hit` the ":line:text" after it in rg's output, nothing for a bare path. Only
    // the text of a hit is made UTF-8, and only once its path has passed.
    void add(std::string_view rel, std::optional<std::string_view> hit = std::nullopt) {
        if (!fzf_carries_whole(rel) || split_deep_line(rel).rel != rel) {
            leave_out(rel);
            return;
        }
        std::string line(rel);
        if (hit) {
            line += ':';
            line += lossy_utf8(*hit);
        }
        lines.push_back(std::move(line));
    }
    void leave_out(std::string_view rel) {
        if (!left_out.contains(rel)) left_out.emplace(rel);
    }
    std::string text(std::string_view empty, std::size_t& count) {
        count += left_out.size();
        std::reverse(lines.begin(), lines.end());
        return lines_with_newline(lines, empty);
    }
};

// rg's hits in its --null form, "path NUL line:text LF", as "path:line:text" lines. A line without
// a NUL is a binary file's notice; a path holding a line feed runs on to its NUL, whole.
DeepLines deep_hits(std::string_view out, const std::set<std::string, std::less<>>& linked_files) {
    DeepLines deep;
    for (std::size_t pos = 0; pos < out.size();) {
        const std::size_t nul = out.find('\0', pos);
        const std::size_t lf = out.find('\n', pos);
        if (lf < nul && (nul == std::string_view::npos || binary_notice(below_vault(out.substr(pos, lf - pos)), linked_files))) {
            pos = lf + 1;
            continue;
        }
        if (nul == std::string_view::npos) break;
        std::size_t end = out.find('\n', nul + 1);
        if (end == std::string_view::npos) end = out.size();
        deep.add(below_vault(out.substr(pos, nul - pos)), out.substr(nul + 1, end - nul - 1));
        pos = end + 1;
    }
    return deep;
}

// rg's walk keeps to the filesystem where each of its paths lies (kept in the one-thread walk
// that --sort makes): a folder linked in from another disk is listed by name from the index, not
// searched here.
constexpr const char* kOwnFilesystem = "--one-file-system";

void add_globs(std::vector<std::string>& args, const std::vector<std::string>& patterns) {
    for (const std::string& pattern : patterns) {
        args.push_back("--glob");
        args.push_back("!" + pattern);
    }
    // --hidden would otherwise search the git data and the vault's own index and history.
    for (const char* own : {"!.git", "!/.index", "!/.recent"}) {
        args.push_back("--glob");
        args.push_back(own);
    }
}

// Leaves the picker's prompt for this list where the picker reads it once the list has come;
// nothing outside the picker. Written before the program ends, and so before fzf has the list whole.
void tell_picker_left_out(std::size_t left_out) {
    if (const std::optional<std::string> file = env_non_empty(kQuillboxPromptVar))
        write_file_atomically(*file, quillbox_prompt(left_out), 0600);
}

}  // namespace

std::string quillbox_prompt(std::size_t left_out) { return prompt_with_left_out("QuillBox", left_out); }

std::string list_index_search(const fs::path& root, LineFilter& filter, std::size_t& left_out) {
    const fs::path index = root / ".index";
    if (!regular_file_at(index)) return "(Index file not found or empty)\n";
    const FileBytes bytes(index);
    const std::string_view text = bytes.view();
    // The picker reloads this on every keystroke over tens of thousands of lines: the lines stay
    // views into the index, and a file is known by its two trimmed fields.
    std::vector<std::string_view> shown;
    shown.reserve(text.size() / 64);
    SeenFiles seen(shown, text.size() / 64);
    std::string rel;
    for_each_line_backwards(text, [&](std::string_view line) {
        if (index_line_too_long(line)) return;
        const std::string_view line_shown = index_line_shown(line);
        const std::size_t first = line_shown.find('|');
        if (first == std::string_view::npos || first == line_shown.rfind('|')) return;
        const IndexFields file = *index_line_fields(line_shown);
        rel.assign(file.dir);
        if (!file.dir.empty()) rel += '/';
        rel.append(file.name);
        if (!stays_in_vault(root, rel) || !seen.insert(file)) return;
        if (!index_line_names_one_file(root, line_shown)) {
            ++left_out;
            return;
        }
        shown.push_back(line_shown);
    });
    return filter.filter(joined_lines(shown));
}

std::string list_deep_search(const fs::path& root, const std::vector<std::string>& patterns, std::string_view query,
                             std::size_t& left_out) {
    if (!which("rg")) return "[Deep Search requires 'ripgrep' (rg). Please install it.]\n";
    if (!query.empty()) {
        // The query goes after -e: one beginning with "-" would otherwise be read as an option.
        // --null ends each path: a name holding ':' is never read as a shorter one and a line number.
        std::vector<std::string> args = {"--line-number", "--with-filename", "--no-heading",   "--color=never",
                                         "--smart-case",  "--hidden",        "--sort",         "modified",
                                         kOwnFilesystem,  "--max-filesize",  kSearchedSize,    "--null",
                                         "-e",            std::string(query)};
        for (std::string& option : pickers::rg_cut_options()) args.push_back(std::move(option));
        add_globs(args, patterns);
        const LinkedPaths linked = linked_paths(root, patterns, true);
        const std::set<std::string, std::less<>> files(linked.files.begin(), linked.files.end());
        return deep_hits(run_rg(root, args, linked), files)
            .text(fmt::format("[No matches found for: {}]", query), left_out);
    }
    DeepLines deep;
    const fs::path index = root / ".index";
    if (regular_file_at(index)) {
        // Paths, not index lines: the picker reads a deep-search line as "path[:line...]". Listed
        // oldest first, as rg's are; the lines come out reversed.
        const std::vector<std::string> index_lines = split_lines(read_file(index));
        for (auto line = index_lines.rbegin(); line != index_lines.rend(); ++line) {
            if (index_line_too_long(*line)) continue;
            const std::string_view shown = index_line_shown(*line);
            std::optional<std::string> rel = parse_index_line_for_path(shown);
            if (!rel || !stays_in_vault(root, *rel)) continue;
            if (index_line_names_one_file(root, shown))
                deep.add(*rel);
            else
                deep.leave_out(*rel);
        }
        return deep.text("[No files found]", left_out);
    }
    std::vector<std::string> args = {"--files", "--hidden", "--sort", "modified", kOwnFilesystem, "--null"};
    add_globs(args, patterns);
    for (const std::string& path : pickers::split_nul_entries(run_rg(root, args, linked_paths(root, patterns, false))))
        deep.add(below_vault(path));
    return deep.text("[No files found]", left_out);
}

std::string list_recent_search(const fs::path& root, LineFilter& filter, std::size_t& left_out) {
    const fs::path recent = root / ".recent";
    if (!regular_file_at(recent)) return "[No recent items yet]\n";
    const std::string text = read_file(recent);
    std::unordered_set<std::string> seen;
    std::vector<std::string> shown;
    VaultItems items(root);
    for_each_line_backwards(text, [&](std::string_view line) {
        if (line.empty() || longer_than_a_path(line) || !seen.insert(std::string(line)).second) return;
        const fs::path rel{std::string(line)};
        const std::optional<fs::path> file = items.path(line);
        if (!file || !regular_file_at(*file)) return;
        std::string dir;
        if (rel.has_parent_path() && is_valid_utf8(rel.parent_path().native())) dir = rel.parent_path().native();
        std::string name = rel.has_filename() ? path_text(rel.filename()) : std::string(line);
        // Read back as an index line is: the title after the last '|', so none in it, and the
        // line must give the path back (a folder holding a '|' would not).
        std::string title = first_non_empty_line(*file).value_or("(empty)");
        std::replace(title.begin(), title.end(), '|', ' ');
        std::string shown_line = fmt::format("{} | {} | {}", dir, name, title);
        if (parse_index_line_for_path(shown_line) != line || !fzf_carries_whole(line)) {
            ++left_out;
            return;
        }
        shown.push_back(std::move(shown_line));
    });
    return filter.filter(joined_lines(shown));
}

std::string list_file_move(const fs::path& root, std::string_view query, std::size_t& left_out) {
    std::vector<std::string> dirs;
    if (which("find")) {
        // NUL-separated: a folder whose name holds a line feed is left out, not offered as two.
        ChildCommand find("find", {".", "-mindepth", "1", "-type", "d", "-not", "-path", "*/.*", "-print0"});
        find.cwd = root.string();
        for (std::string& dir : pickers::split_nul_entries(command_output_allow_failure(find)))
            dirs.push_back(below_vault(dir));
    } else {
        visit_dirs(root, root, dirs);
    }
    // The chosen folder is moved into as fzf gives it back.
    left_out += leave_out_lines_fzf_cannot_carry(dirs);
    dirs = sort_like_shell(std::move(dirs));
    dirs.insert(dirs.begin(), ".");
    // fzf filters nothing in the picker: the typed query narrows the folders here.
    return filter_lines(lines_with_newline(dirs, ""), query);
}

std::string quillbox_list_vaults(const fs::path& zelt, std::string_view current, std::string_view query,
                                 std::size_t& left_out) {
    const fs::path list = zelt / "lists" / "quillbox.list";
    struct stat st;
    if (::stat(list.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
        write_file_atomically(list, std::string(current) + "\n", Links::Followed);
    std::string text = read_list(list);
    if (!is_valid_utf8(text)) {
        // The chosen line is the root switched to, as fzf gives it back.
        std::vector<std::string> lines = split_lines(text);
        left_out += leave_out_lines_fzf_cannot_carry(lines);
        text = lines_with_newline(lines, "");
    }
    if (query.empty()) {
        if (!text.empty() && !text.ends_with('\n')) text += '\n';
        return text;
    }
    const std::string needle = to_lower(query);
    std::vector<std::string> kept;
    for (std::string& line : split_lines(text)) {
        if (to_lower(line).find(needle) != std::string::npos) kept.push_back(std::move(line));
    }
    return lines_with_newline(kept, "[No matching vaults]");
}

void quillbox_list(const QuillboxListArgs& args) {
    require_tmux("tmux 세션에서만 실행할 수 있습니다.");
    Tmux tmux;
    const std::string query = args.query.value_or("");
    // fzf starts while the root is looked up and the lines are read, and prints what it keeps
    // straight to our standard output: no copy of its output passes through here.
    std::optional<LineFilter> filter;
    if (args.mode == QuillboxListMode::IndexSearch || args.mode == QuillboxListMode::RecentSearch)
        filter.emplace(query, true);
    std::size_t left_out = 0;
    try {
        const fs::path root = qbox_root(tmux);
        std::string out;
        switch (args.mode) {
            case QuillboxListMode::IndexSearch:
                out = list_index_search(root, *filter, left_out);
                break;
            case QuillboxListMode::DeepSearch:
                out = list_deep_search(root, quillbox_ignore_patterns(zelt_path(tmux), root), query, left_out);
                break;
            case QuillboxListMode::RecentSearch:
                out = list_recent_search(root, *filter, left_out);
                break;
            case QuillboxListMode::VaultSelect: {
                const fs::path zelt = zelt_path(tmux);
                const std::string current = tmux.option("@zelt/quillbox").value_or("~/.quillbox");
                out = quillbox_list_vaults(zelt, current, query, left_out);
                break;
            }
            case QuillboxListMode::FileMove:
                out = list_file_move(root, query, left_out);
                break;
        }
        print(out);
    } catch (...) {
        // No list, nothing left out of it: the count of the list before must not stay.
        tell_picker_left_out(0);
        throw;
    }
    tell_picker_left_out(left_out);
}

}  // namespace vesk::agent
