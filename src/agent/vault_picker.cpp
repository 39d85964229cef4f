// One pass of the vault picker (`quillbox run-fzf`) and the fzf command line behind it.
#include "agent/vault_picker.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include <fmt/format.h>

#include "agent/vault_index.hpp"
#include "agent/vault_list.hpp"
#include "agent/vault_root.hpp"
#include "core/error.hpp"
#include "core/files.hpp"
#include "core/process.hpp"
#include "core/text.hpp"
#include "pickers/state_files.hpp"
#include "tmux/tmux.hpp"

namespace vesk::agent {

namespace fs = std::filesystem;

namespace {

constexpr const char* kNoMatchingVaults = "[No matching vaults]";

}  // namespace

FzfCommand quillbox_fzf_command(const std::string& bin, const QuillboxRunFzfArgs& files) {
    // The program and the state files are the variables of the returned env; fzf's {} and {q} are
    // the only other words in these commands.
    // The first line is the header fzf keeps out of the choice; "--" keeps a query or a line
    // that begins with '-' from being read as an option.
    const std::string reload =
        R"SH(mode=$(cat "$VESK_QBOX_MODE"); echo "[MODE: $mode]"; "$VESK_QBOX_BIN" quillbox list "$mode" -- {q})SH";
    // Remembers the highlighted line (printf: echo -n would read backslashes in it) and the mode
    // it came from, then lists the folders under the same header and query as every other list.
    const std::string move =
        R"SH(execute-silent(printf '%s' {} > "$VESK_QBOX_SOURCE"; cat "$VESK_QBOX_MODE" > "$VESK_QBOX_PREV"; )SH"
        R"SH(echo file-move > "$VESK_QBOX_MODE")+reload:)SH" + reload;
    std::vector<std::string> args = {
        "--phony",
        "--prompt=" + quillbox_prompt(0),
        "--expect=alt-enter",
        "--header-lines=1",
        "--preview-window=right:50%:wrap",
        "--bind", "start:reload:" + reload,
        "--bind", "change:reload:" + reload,
        // Each list leaves the prompt that counts what it left out: shown once the list has come.
        "--bind", R"SH(load:transform-prompt(cat "$VESK_QBOX_PROMPT"))SH",
        "--bind",
        R"SH(ctrl-t:execute-silent(mode=$(cat "$VESK_QBOX_MODE"); case $mode in index-search) echo deep-search > "$VESK_QBOX_MODE";; )SH"
        R"SH(deep-search) echo index-search > "$VESK_QBOX_MODE";; *) echo index-search > "$VESK_QBOX_MODE";; esac)+reload:)SH" + reload,
        "--bind", R"SH(ctrl-v:execute-silent(echo vault-select > "$VESK_QBOX_MODE")+reload:)SH" + reload,
        "--bind", R"SH(ctrl-o:execute-silent("$VESK_QBOX_BIN" quillbox open-in-finder "$VESK_QBOX_MODE" -- {}))SH",
        "--bind",
        R"SH(ctrl-r:execute-silent(echo recent-search > "$VESK_QBOX_MODE")+reload:mode=$(cat "$VESK_QBOX_MODE"); )SH"
        R"SH(echo "[MODE: $mode]"; "$VESK_QBOX_BIN" quillbox list "$mode" "")SH",
        "--bind", "ctrl-d:clear-query",
        "--bind", fmt::format(R"SH({}:execute-silent(echo create-vault > "$VESK_QBOX_MODE")+accept)SH", kNewVaultItemKey),
        "--bind", R"SH(ctrl-n:execute-silent(printf '%s' {q} > "$VESK_QBOX_QUERY"; echo create-named > "$VESK_QBOX_MODE")+accept)SH",
        "--bind",
        R"SH(ctrl-u:execute-silent(tmux display-message "인덱싱 업데이트 중..."; "$VESK_QBOX_BIN" quillbox build-index)+reload:)SH" +
            reload,
        "--bind", R"SH(ctrl-x:execute-silent("$VESK_QBOX_BIN" quillbox delete-item "$VESK_QBOX_MODE" -- {})+reload:)SH" + reload,
        // fzf 0.38 takes one key per binding: "alt-m,µ:" would stop it before it draws.
        "--bind", "alt-m:" + move,
        "--bind", "µ:" + move,
        "--bind",
        R"SH(tab:execute-silent(mode=$(cat "$VESK_QBOX_MODE"); if [ "$mode" = "vault-select" ]; then true; else exit 1; fi))SH",
        "--preview", R"SH("$VESK_QBOX_BIN" quillbox preview "$VESK_QBOX_MODE" -- {})SH",
    };
    return {std::move(args),
            {{"VESK_QBOX_BIN", bin},
             {"VESK_QBOX_MODE", files.mode_file},
             {"VESK_QBOX_QUERY", files.query_file},
             {"VESK_QBOX_SOURCE", files.source_file},
             {"VESK_QBOX_PREV", files.prev_mode_file},
             {kQuillboxPromptVar, files.prompt_file}}};
}

std::optional<QuillboxPass> read_quillbox_pass(std::string_view out, const std::string& mode, const std::string& query) {
    const bool creating = mode == "create-named" || mode == "create-vault";
    if (out.empty() && !creating) return std::nullopt;
    QuillboxPass pass{mode, "", ""};
    std::vector<std::string> lines = split_lines(out);
    if (!lines.empty()) pass.key = lines.front();
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (i > 1) pass.selection += '\n';
        pass.selection += lines[i];
    }
    if (mode == "create-named") pass.selection = query;
    if (mode == "create-vault") pass.selection = kNewVaultSelection;
    if (pass.selection.empty() && mode != "create-named") return std::nullopt;
    return pass;
}

std::optional<std::string> quillbox_move_source(std::string_view prev_mode, std::string_view line) {
    if (prev_mode == "deep-search") {
        std::string rel = split_deep_line(line).rel;
        return rel.empty() ? std::nullopt : std::optional<std::string>(rel);
    }
    if (prev_mode == "index-search" || prev_mode == "recent-search") return parse_index_line_for_path(line);
    std::string text(trim(line));
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

bool is_vault_choice(std::string_view line) { return !trim(line).empty() && line != kNoMatchingVaults; }

Output run_vault_fzf(const FzfCommand& picker, std::string_view input) {
    ChildCommand fzf("fzf", picker.args);
    fzf.in = Stdio::Pipe;
    fzf.out = Stdio::Pipe;
    fzf.err = Stdio::Inherit;  // fzf draws its screen there
    fzf.end_on_signal = true;  // never left on the terminal without us
    // The bindings are POSIX shell: run them with sh whatever the user's login shell is.
    fzf.set_env("SHELL", "/bin/sh");
    fzf.env.insert(fzf.env.end(), picker.env.begin(), picker.env.end());
    return run_child(fzf, input);
}

std::optional<QuillboxPass> quillbox_run_fzf(const QuillboxRunFzfArgs& files) {
    require_tmux("tmux 세션에서만 실행할 수 있습니다.");
    Tmux tmux;
    const fs::path root = qbox_root(tmux);
    // A link at the index, planted in a cloned vault, is replaced by the vault's own.
    if (!regular_file_at(root / ".index", Links::NotFollowed)) quillbox_build_index();
    const fs::path recent = root / ".recent";
    ::close(open_for_append(recent));

    // fzf reads the prompt as its empty input ends too, before the first list has come: the last
    // pass's count must not show for this one's.
    const std::string unseen = quillbox_prompt(0);
    QuillboxRunFzfArgs pass = files;
    std::optional<PrivateStateFile> own_prompt;
    if (pass.prompt_file.empty()) {
        own_prompt.emplace("qbox-prompt", unseen);
        pass.prompt_file = own_prompt->path().native();
    } else {
        write_file_atomically(pass.prompt_file, unseen, 0600);
    }
    const Output out = run_vault_fzf(quillbox_fzf_command(vesk_bin(tmux), pass));
    const std::optional<int> code = out.status.code();
    // 0 a choice, 1 no match (the create keys accept on an empty list), 130 the user left.
    if (code == 130 || out.status.signal()) return std::nullopt;
    if (code != 0 && code != 1) throw Error("fzf가 실패했습니다: " + out.status.describe());

    std::string mode = "index-search";
    try {
        mode = read_mode_file(files.mode_file);
    } catch (const std::exception&) {
    }
    const std::string query = read_text_if_any(files.query_file).value_or("");
    return read_quillbox_pass(lossy_utf8(out.out), mode, query);
}

void quillbox_run_fzf_command(const QuillboxRunFzfArgs& args) {
    if (std::optional<QuillboxPass> pass = quillbox_run_fzf(args)) {
        const std::string line = fmt::format("{}|{}|{}\n", pass->mode, pass->key, pass->selection);
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
}

}  // namespace vesk::agent
