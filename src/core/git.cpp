/*
 * Runs git as a child process against one folder and turns every failure into an empty answer.
 * git_output appends the caller's arguments and reads trimmed output through command_output.
 * git_top pipes only standard output and drops a single line end. git_root_or falls back to the
 * folder itself.
 */
#include "core/git.hpp"

#include "core/command.hpp"

namespace vesk {

std::optional<std::string> git_output(const std::filesystem::path& dir, std::vector<std::string> args) {
    ChildCommand git("git", {"-C", dir.native()});
    for (auto& a : args) git.arg(std::move(a));
    try {
        return command_output(git);
    } catch (const std::exception&) {
        return std::nullopt;  // no git, not a repository, no such key: the callers fall back
    }
}

std::optional<std::filesystem::path> git_top(const std::filesystem::path& dir) {
    ChildCommand git("git", {"-C", dir.native(), "rev-parse", "--show-toplevel"});
    git.in = Stdio::Null;
    git.out = Stdio::Pipe;
    git.err = Stdio::Null;
    Output out;
    try {
        out = run_child(git);
    } catch (const std::exception&) {
        return std::nullopt;  // no git
    }
    // An unsuccessful exit status, such as outside any repository, yields none whatever was
    // printed.
    if (!out.status.success()) return std::nullopt;
    if (out.out.ends_with('\n')) out.out.pop_back();
    if (out.out.empty()) return std::nullopt;
    return std::filesystem::path(std::move(out.out));
}

std::filesystem::path git_root_or(const std::filesystem::path& dir) { return git_top(dir).value_or(dir); }

}  // namespace vesk
