#include "pickers/fzf.hpp"

#include <algorithm>
#include <cerrno>

#include <fmt/format.h>

#include "core/command.hpp"
#include "core/error.hpp"
#include "core/process.hpp"
#include "core/text.hpp"

namespace vesk {

namespace {

// The one start of fzf for every picker. fzf runs --bind, --preview and reload texts with
// `$SHELL -c`, and those texts are written for a POSIX shell: the user's own shell (fish, nu, or
// anything else SHELL names) would break them, so fzf always gets one that reads them.
Output run_fzf(std::string_view input, const std::vector<std::string>& args, const FzfEnv& env = {}) {
    ChildCommand fzf("fzf", args);
    fzf.set_env("SHELL", fzf_binding_shell());
    fzf.env.insert(fzf.env.end(), env.begin(), env.end());
    fzf.in = Stdio::Pipe;
    fzf.out = Stdio::Pipe;
    fzf.err = Stdio::Inherit;  // fzf may draw its screen there
    fzf.end_on_signal = true;  // never left on the terminal without us
    Output out = run_child(fzf, input);
    // fzf stops reading once the user has chosen (or with --select-1 and friends): the choice it
    // printed is the answer, not a broken pipe. Any other write failure is a real error.
    if (out.input_errno && out.input_errno != EPIPE) throw SystemError(out.input_errno);
    return out;
}

}  // namespace

std::string run_fzf_with_input(std::string_view input, const std::vector<std::string>& args) {
    return lossy_utf8(run_fzf(input, args).out);
}

FzfRun run_fzf_with_input_status(std::string_view input, const std::vector<std::string>& args, const FzfEnv& env) {
    Output out = run_fzf(input, args, env);
    std::string text = lossy_utf8(out.out);
    if (text.ends_with('\n')) text.pop_back();
    return FzfRun{std::move(text), out.status.code()};
}

FzfExpect split_fzf_expect_output(std::string_view output) {
    auto lines = split_lines(output);
    FzfExpect result;
    if (!lines.empty()) result.key = lines[0];
    if (lines.size() > 1) result.selection = lines[1];
    return result;
}

std::string run_fzf_picker(std::string_view input, const std::vector<std::string>& args, const FzfEnv& env) {
    Output out = run_fzf(input, args, env);
    std::optional<int> code = out.status.code();
    if (code == 2) throw Error("fzf가 실패했습니다: " + out.status.describe());
    // With --expect, a key pressed over an empty list ends fzf with 1 and still names the key:
    // esc there must leave and ctrl-x must be told there is nothing to delete.
    if (code != 0 && code != 1) return "";
    std::string text = lossy_utf8(out.out);
    if (text.ends_with('\n')) text.pop_back();
    return text;
}

std::string fzf_binding_shell() {
    if (auto bash = which("bash")) return bash->native();
    return "/bin/sh";
}

bool fzf_carries_whole(std::string_view text) {
    return text.find('\n') == std::string_view::npos && is_valid_utf8(text);
}

std::size_t leave_out_lines_fzf_cannot_carry(std::vector<std::string>& lines) {
    const auto unshown =
        std::remove_if(lines.begin(), lines.end(), [](const std::string& line) { return !fzf_carries_whole(line); });
    const std::size_t left_out = static_cast<std::size_t>(lines.end() - unshown);
    lines.erase(unshown, lines.end());
    return left_out;
}

std::string prompt_with_left_out(std::string_view name, std::size_t left_out) {
    if (left_out == 0) return fmt::format("{}> ", name);
    return fmt::format("{} (표시할 수 없는 이름 {}개 제외)> ", name, left_out);
}

void require_fzf() { require_command("fzf", "fzf를 찾을 수 없습니다."); }

}  // namespace vesk
