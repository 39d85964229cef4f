/*
 * Keeps the user's editable list files: touch creates one when missing, move_line_to_bottom
 * rewrites it with a line moved last, and edit_list opens it in the chosen editor.
 */
#include "pickers/list_files.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "core/env.hpp"
#include "core/error.hpp"
#include "core/files.hpp"
#include "core/text.hpp"

namespace vesk {

namespace fs = std::filesystem;

void touch(const fs::path& path) {
    struct stat st;
    // Any file that stat can read, of whatever type, is left untouched.
    if (::stat(path.c_str(), &st) == 0) return;
    // The user's own lists: a link kept by a dotfile manager is followed.
    ::close(open_for_append(path, Links::Followed));
}

void move_line_to_bottom(const fs::path& path, std::string_view line) {
    const std::string_view wanted = trim(line);
    std::string out;
    const std::optional<std::string> text = read_for_rewrite(path);
    if (!text) throw SystemError(ENOENT, path_text(path));
    for (const auto& l : split_lines(*text)) {
        // Every copy of the line is dropped, so lines "a", " b", "b " with line "b" become "a",
        // "b".
        if (trim(l) == wanted) continue;
        out += l;
        out += '\n';
    }
    out += wanted;
    out += '\n';
    write_file_atomically(path, out, Links::Followed);
}

std::string list_editor() {
    if (auto visual = env_non_empty("VISUAL")) return *visual;
    if (auto editor = env_non_empty("EDITOR")) return *editor;
    return "vim";
}

ExitStatus edit_list(const fs::path& path) {
    return Child::spawn(ChildCommand(list_editor(), {path_text(path)})).wait();
}

}  // namespace vesk
