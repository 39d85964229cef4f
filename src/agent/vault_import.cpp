// `quillbox import-list`: an indexed item picked with fzf, for the vim script's <leader>o.
#include <cstdio>
#include <filesystem>

#include "agent/quillbox.hpp"
#include "agent/vault_index.hpp"
#include "agent/vault_picker.hpp"
#include "agent/vault_root.hpp"
#include "agent/vault_selection.hpp"
#include "core/error.hpp"
#include "core/files.hpp"
#include "core/process.hpp"
#include "core/text.hpp"
#include "pickers/state_files.hpp"
#include "tmux/tmux.hpp"

namespace vesk::agent {

namespace fs = std::filesystem;

FzfCommand quillbox_import_fzf_command(const std::string& bin, const fs::path& root, const std::string& mode_file,
                                       std::size_t left_out) {
    // The preview is the vault picker's own, in index-search mode: the file it shows is the one
    // Enter gives, worked out and checked by the program once (never by cutting the line in the
    // shell), and read as every preview is. It prints nothing for a line naming no file it may show.
    const std::string preview =
        R"SH("$VESK_IMPORT_BIN" quillbox preview "$VESK_IMPORT_MODE" -- {} | grep -a '' || echo '(file not found)')SH";
    return {{"--prompt=" + prompt_with_left_out("Import", left_out), "--preview", preview},
            {{"VESK_IMPORT_BIN", bin}, {"VESK_IMPORT_MODE", mode_file}, {kQuillboxRootVar, root.native()}}};
}

void quillbox_import_list() {
    require_tmux("tmux 세션에서만 실행할 수 있습니다.");
    Tmux tmux;
    const fs::path root = qbox_root(tmux);
    const fs::path index = root / ".index";
    if (!regular_file_at(index)) throw ExitCode(1);
    // A line naming a file outside the vault is planted: not offered, nor its file shown. The
    // lines go without their mtime, as index-search shows them, and one whose folder and name
    // would be read as another file's is not offered either.
    std::string lines;
    std::size_t left_out = 0;
    VaultItems items(root);
    for (const std::string& line : split_lines(read_file(index))) {
        if (index_line_too_long(line)) continue;
        const std::string_view shown = index_line_shown(line);
        std::optional<std::string> rel = parse_index_line_for_path(shown);
        if (rel && !items.path(*rel)) continue;
        if (!index_line_names_one_file(root, shown)) {
            ++left_out;
            continue;
        }
        lines += shown;
        lines += '\n';
    }

    const PrivateStateFile mode("qbox-import-mode", "index-search\n");
    const Output out =
        run_vault_fzf(quillbox_import_fzf_command(vesk_bin(tmux), root, mode.path().native(), left_out), lines);
    const std::optional<int> code = out.status.code();
    if (code == 2) throw Error("fzf가 실패했습니다: " + out.status.describe());
    if (code != 0) throw ExitCode(1);
    // The file the preview showed for this line.
    const std::optional<DeepSelection> item = picked_item(root, "index-search", trim_end(lossy_utf8(out.out)));
    // A line whose fields name no item file (the preview showed "(file not found)") gives none.
    if (!item || !regular_file_at(item->path)) throw ExitCode(1);
    const std::string text = path_text(item->path) + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
}

}  // namespace vesk::agent
