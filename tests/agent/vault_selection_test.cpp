// Picker lines back to files, and the names new items get.
#include <gtest/gtest.h>


#include "agent/vault_create.hpp"
#include "agent/vault_index.hpp"
#include "agent/vault_selection.hpp"
#include "core/error.hpp"
#include "support/private_env.hpp"

namespace vesk::agent {
namespace {

using test::TempDir;
using test::write_text;
namespace fs = std::filesystem;

TEST(VaultSelection, DeepLinesSplitAtTheFirstLineNumber) {
    DeepHit hit = split_deep_line("notes/a.md:42:some text: more");
    EXPECT_EQ(hit.rel, "notes/a.md");
    EXPECT_EQ(hit.line, 42u);
    hit = split_deep_line("a.md");
    EXPECT_EQ(hit.rel, "a.md");
    EXPECT_EQ(hit.line, std::nullopt);
    hit = split_deep_line("a.md:x");
    EXPECT_EQ(hit.line, std::nullopt);
    EXPECT_EQ(split_deep_line("a.md:+7:t").line, 7u);
    EXPECT_EQ(split_deep_line("").rel, "");

    // A name with colons is read whole up to the colon a line number follows, whatever files
    // exist: one where a number follows an inner colon reads as the shorter name, and the
    // listings leave it out rather than show a line that names another file.
    hit = split_deep_line("a:b.md:3:text");
    EXPECT_EQ(hit.rel, "a:b.md");
    EXPECT_EQ(hit.line, 3u);
    hit = split_deep_line("a:b.md");
    EXPECT_EQ(hit.rel, "a:b.md");
    EXPECT_EQ(hit.line, std::nullopt);
    hit = split_deep_line("x/2024:01:notes.md:12:hit");
    EXPECT_EQ(hit.rel, "x/2024");
    EXPECT_EQ(hit.line, 1u);

    TempDir dir;
    write_text(dir / "n" / "a.md", "x\n");
    DeepSelection sel = parse_deep_selection(dir.path(), "n/a.md:3:x");
    EXPECT_EQ(sel.path, dir / "n" / "a.md");
    EXPECT_EQ(sel.line, 3u);
    EXPECT_EQ(parse_deep_selection(dir.path(), "").path, dir.path());
}

TEST(VaultSelection, IndexLinesReadByTheirFirstAndLastSeparators) {
    EXPECT_EQ(parse_index_line_for_path(" | a.md | title"), "a.md");
    EXPECT_EQ(parse_index_line_for_path("p/x | b.md | title"), "p/x/b.md");
    EXPECT_EQ(parse_index_line_for_path("p|b.md|title"), "p/b.md");
    EXPECT_EQ(parse_index_line_for_path("nothing"), std::nullopt);
    // One blank on each side of a separator is the index's own; any more belong to the name.
    EXPECT_EQ(parse_index_line_for_path(" |  lead.md  | t"), " lead.md ");
    // The title after the last '|' never holds one; a name may.
    EXPECT_EQ(index_line_shown(" | a | b.md | title | 5"), " | a | b.md | title ");
    EXPECT_EQ(parse_index_line_for_path(" | a | b.md | title "), "a | b.md");

    // Whether such a line names one file is asked of the vault: no other split of its folder and
    // name may name one, and its own reading must.
    TempDir dir;
    write_text(dir / "in" / "a | b.md", "x\n");
    write_text(dir / "in" / "a", "x\n");
    EXPECT_TRUE(index_line_names_one_file(dir.path(), "in | a | t "));
    EXPECT_TRUE(index_line_names_one_file(dir.path(), "in | a | b.md | t "));
    write_text(dir / "in | a" / "b.md", "x\n");
    EXPECT_FALSE(index_line_names_one_file(dir.path(), "in | a | b.md | t "));
    EXPECT_FALSE(index_line_names_one_file(dir.path(), "in | gone | b.md | t "));
}

TEST(VaultSelection, LinesOfManySeparatorsAreReadInOnePass) {
    // A line of many '|' is looked up at the few splits that leave a file name.
    const std::string bars(60000, '|');
    TempDir dir;
    EXPECT_FALSE(index_line_names_one_file(dir.path(), "d | " + bars + " | t "));
    std::string colons;
    for (int i = 0; i < 100000; ++i) colons += "x:1:";
    DeepHit hit = split_deep_line(colons);
    EXPECT_EQ(hit.rel, "x");
    EXPECT_EQ(hit.line, 1u);
    EXPECT_EQ(split_deep_line(std::string(400000, ':')).line, std::nullopt);
}

TEST(VaultSelection, PathFromTheModeAndTheSelection) {
    TempDir dir;
    const fs::path r = dir / "vault";
    write_text(r / "n" / "a:b.md", "x\n");
    write_text(r / "n" / "a", "x\n");
    const fs::path mode = dir / "mode";
    auto path_for = [&](const std::string& m, std::vector<std::string> words) {
        write_text(mode, m + "\n");
        return path_from_mode_selection(r, QuillboxModeSelectionArgs{mode.string(), std::move(words)});
    };
    EXPECT_EQ(path_for("deep-search", {"n/a:b.md:1:x"}), r / "n" / "a:b.md");  // not n/a
    EXPECT_EQ(path_for("deep-search", {":1:x"}), r / ":1:x");  // a name that starts with ':'
    EXPECT_EQ(path_for("index-search", {"n", "|", "a:b.md", "|", "t"}), r / "n" / "a:b.md");
    EXPECT_EQ(path_for("recent-search", {"n | a | t"}), r / "n" / "a");
    EXPECT_EQ(path_for("index-search", {"no fields"}), std::nullopt);
    EXPECT_EQ(path_for("vault-select", {"/elsewhere"}), fs::path("/elsewhere"));
    EXPECT_EQ(path_for("file-move", {"n"}), std::nullopt);
    EXPECT_EQ(path_for("deep-search", {}), std::nullopt);
    EXPECT_EQ(path_from_mode_selection(r, {(dir / "none").string(), {"n/a"}}), std::nullopt);
    fs::create_directories(dir / "dir-mode");
    EXPECT_EQ(path_from_mode_selection(r, {(dir / "dir-mode").string(), {"n/a"}}), std::nullopt);
    write_text(mode, "\xff");
    EXPECT_THROW(path_from_mode_selection(r, {mode.string(), {"n/a"}}), Error);
}

TEST(VaultSelection, NewItemNames) {
    EXPECT_EQ(sanitize_quillbox_component("my / notes", true), "my _ notes");
    EXPECT_EQ(sanitize_quillbox_component("my / notes", false), "my / notes");
    EXPECT_EQ(sanitize_quillbox_component("a**b??c", true), "a_b_c");
    EXPECT_EQ(sanitize_quillbox_component("a_b", true), "a_b");
    EXPECT_EQ(sanitize_quillbox_component("a\tb", true), "ab");
    EXPECT_EQ(sanitize_quillbox_component("a:\n:b", true), "a_b");  // a dropped control keeps the run
    EXPECT_EQ(sanitize_quillbox_component("\"'`|<>\\x", true), "_x");
    EXPECT_EQ(sanitize_quillbox_component("$(touch x) #{pane_id} ;한글", true), "$(touch x) #{pane_id} ;한글");
    EXPECT_EQ(sanitize_quillbox_component("a\u0085b", true), "ab");
    EXPECT_EQ(sanitize_quillbox_file("ok"), "ok");
    const std::string stamp = sanitize_quillbox_file("\t");
    EXPECT_EQ(stamp.size(), 19u) << stamp;  // %Y-%m-%d-%H-%M-%S
    EXPECT_EQ(stamp[4], '-');
    EXPECT_EQ(stamp[10], '-');
}

}  // namespace
}  // namespace vesk::agent
