// The vault picker: fzf over `quillbox list`, its key bindings, one pass and the loop that acts
// on each pass (run, edit, switch vaults, create, move).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/quillbox.hpp"
#include "agent/vault_selection.hpp"
#include "core/process.hpp"
#include "pickers/fzf.hpp"

namespace vesk::agent {

// The key that makes a new item in inbox/. fzf cannot tell ctrl-i from tab (the terminal sends
// one byte for both), so the new-item key is ctrl-b.
inline constexpr const char* kNewVaultItemKey = "ctrl-b";

// The selection that stands for "a new item" in create-vault mode.
inline constexpr const char* kNewVaultSelection = "__NEW_VAULT__";

// What one pass gives back: the mode it ended in, the --expect key ("" for Enter, "alt-enter")
// and the chosen line (the query in create-named mode).
struct QuillboxPass {
    std::string mode;
    std::string key;
    std::string selection;
    bool operator==(const QuillboxPass&) const = default;
};

// fzf for one pass: the program `bin` and the state files reach its commands through the
// environment. Every fzf placeholder stands bare: fzf quotes what it puts there. The prompt is
// read from `files.prompt_file` each time a list has come, where that list's command left it.
FzfCommand quillbox_fzf_command(const std::string& bin, const QuillboxRunFzfArgs& files);

// fzf for `quillbox import-list` over the vault at `root`: its preview is `bin`'s, reading the
// picker line in the mode that `mode_file` names (index-search); the prompt tells how many items
// were left out.
FzfCommand quillbox_import_fzf_command(const std::string& bin, const std::filesystem::path& root,
                                       const std::string& mode_file, std::size_t left_out = 0);

// fzf for one of the vault's pickers over `input`, its screen on standard error and ended with the
// program: what it printed and how it ended.
Output run_vault_fzf(const FzfCommand& picker, std::string_view input = {});

// A pass read from fzf's standard output, the mode file's text and the query file's text; nothing
// when the user left without a choice.
std::optional<QuillboxPass> read_quillbox_pass(std::string_view out, const std::string& mode, const std::string& query);

// The item a move starts from, relative to the root: the line remembered by alt-m read in the
// mode it was taken in; nothing when it names none.
std::optional<std::string> quillbox_move_source(std::string_view prev_mode, std::string_view line);

// Whether a vault-select line is a vault root, not the list's notice that nothing matched.
bool is_vault_choice(std::string_view line);

// One pass of the picker over its state files: fzf on the terminal, its choice read back. fzf's
// own failure (a bad option, no terminal) is an error, never a cancel.
std::optional<QuillboxPass> quillbox_run_fzf(const QuillboxRunFzfArgs& files);

// Passes until an item runs or the user leaves.
void quillbox_open_loop(const QuillboxRunFzfArgs& files);

}  // namespace vesk::agent
