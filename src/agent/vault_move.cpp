// `quillbox move-item SOURCE_FILE TARGET_DIR INDEX_FILE QBOX_ROOT`.

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include <fmt/format.h>

#include "agent/quillbox.hpp"
#include "agent/text.hpp"
#include "agent/vault_index.hpp"
#include "agent/vault_root.hpp"
#include "core/error.hpp"
#include "core/files.hpp"
#include "core/signal_cleanup.hpp"
#include "core/text.hpp"

namespace vesk::agent {

namespace fs = std::filesystem;

void quillbox_move_item(const QuillboxMoveArgs& args) {
    if (args.source_file.empty() || args.target_dir.empty()) throw Error("Error: Missing arguments");
    const fs::path root = args.qbox_root;
    const fs::path source = normal_form(args.source_file);
    const fs::path target = normal_form(args.target_dir);
    const fs::path src = root / source;
    if (!stays_in_vault(root, source.native()) || !regular_file_at(src) ||
        !resolves_inside(root, src.parent_path(), true))
        throw Error(fmt::format("Error: Source file not found: {}", args.source_file));
    const fs::path tgt = root / target;
    std::error_code ec;
    if (!stays_in_vault(root, target.native(), true) || !fs::is_directory(tgt, ec))
        throw Error(fmt::format("Error: Target directory not found: {}", args.target_dir));
    if (!resolves_inside(root, tgt, true))
        throw Error(fmt::format("Error: Target directory is outside the vault: {}", args.target_dir));

    const std::string name = is_valid_utf8(src.filename().native()) ? src.filename().native() : std::string();
    const fs::path dest = tgt / src.filename();
    const bool to_root = target == ".";
    const std::string moved = to_root ? name : fmt::format("{}/{}", path_text(target), name);
    std::string parent;
    if (source.has_parent_path() && is_valid_utf8(source.parent_path().native())) parent = source.parent_path().native();
    const std::string head = fmt::format("{} | {} |", parent, path_text(source.filename()));

    // Read, changed and replaced under the vault's lock, so a line appended meanwhile stays. The
    // index is read before the file moves: an index that cannot be read stops the move with both
    // left as they were, never a moved file that the index still lists where it was.
    VaultLock lock(root);
    // No index yet starts with the moved file's line. A link there is not this vault's index: the
    // lines of whatever it points at are not copied into the vault.
    const std::string text = lossy_utf8(read_for_rewrite(args.index_file, Links::NotFollowed).value_or(""));
    // The index is written anew after the move; one that cannot be written (a full disk, the file
    // size limit) puts the file back where the index lists it, and no signal comes in between.
    both_or_neither(
        [&] {
            if (int err = rename_no_replace(src, dest)) {
                if (err == EEXIST) throw Error(fmt::format("Error: Destination file already exists: {}", moved));
                throw SystemError(err, path_text(src));
            }
        },
        [&] {
            std::vector<std::string> lines;
            for (std::string& line : split_lines(text))
                if (!line.starts_with(head)) lines.push_back(std::move(line));
            if (std::optional<QuillboxIndexEntry> entry = quillbox_index_entry(root, dest)) lines.push_back(entry->line());
            sort_index_lines(lines);
            write_file_atomically(args.index_file, lines_with_newline(lines, ""));
        },
        [&] {
            if (int err = rename_no_replace(dest, src))
                rethrow_with_context(fmt::format("옮긴 파일을 되돌리지 못했습니다: {} ({})", path_text(dest),
                                                 SystemError(err).what()));
        });
    const std::string out = moved + "\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
}

}  // namespace vesk::agent
