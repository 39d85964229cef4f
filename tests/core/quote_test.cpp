/*
 * Checks the quoting helpers first against exact strings, then against the programs that read
 * their output. sh and bash must print each awkward name back unchanged, vim's writefile must
 * store it, and nlohmann's parser must read json_escape's output back. A tmux server must source
 * an escaped path and display escaped text literally. Each round-trip test also checks that no
 * file named pwned appeared, which shows that no substitution inside a name ran.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/process.hpp"
#include "core/quote.hpp"
#include "core/text.hpp"
#include "support/private_env.hpp"
#include "support/tmux_server.hpp"

using namespace vesk;
using namespace vesk::test;

namespace {

// These names carry quotes, command substitutions, separators, a line feed, non-ASCII text, tmux
// formats, a leading dash, surrounding blanks and the empty string.
const std::vector<std::string> kHostileNames = {
    "it's", "say \"hi\"", "$(touch pwned)", "`touch pwned`", "a; touch pwned", "line\nbreak",
    "한글 이름", "#{pane_id} #(touch pwned)", "-leading", "  blanks  ", "", "'", "''\\'",
};

}  // namespace

TEST(Quote, ExactForms) {
    // Each single quote closes the quoting, is escaped, and reopens it: it's becomes 'it'\''s'.
    EXPECT_EQ(shell_quote("it's"), "'it'\\''s'");
    EXPECT_EQ(shell_quote(""), "''");
    EXPECT_EQ(vim_single_quote_path("it's"), "'it''s'");
    // A line feed cannot stand inside a vim single-quoted literal, so it is joined in as the
    // double-quoted "\n".
    EXPECT_EQ(vim_single_quote_path("a\nb"), "'a' . \"\\n\" . 'b'");
    // A path that is not UTF-8 is quoted as its lossy text.
    EXPECT_EQ(shell_quote_path(std::string("/x\xff")), "'/x\xEF\xBF\xBD'");
    // shell_word leaves plain words bare and quotes everything else.
    for (const char* bare : {"/usr/local/bin/vesk", "set", "-g", "@vim_bin", "a+b=c:d_e.f", "설정2"})
        EXPECT_EQ(shell_word(bare), bare);
    EXPECT_EQ(shell_word("it's"), "'it'\\''s'");
    EXPECT_EQ(shell_word("/tmp/a b"), "'/tmp/a b'");
    // A leading ~ is quoted so that the shell does not expand it to the home directory.
    EXPECT_EQ(shell_word("~/x"), "'~/x'");
    EXPECT_EQ(shell_word(""), "''");
    // Unlike shell_quote_path, shell_word keeps bytes that are not UTF-8 as they are.
    EXPECT_EQ(shell_word(std::string("x\xff")), "'x\xff'");
    // shell_quote_typed moves TAB and 0xff out of the quotes into $(printf) octal escapes (011 is
    // 9, 377 is 255), so the line it gives holds only printable UTF-8.
    EXPECT_EQ(shell_quote_typed("x\ty\xff"), "'x'\"$(printf '\\011')\"'y'\"$(printf '\\377')\"");
}

// A typed line holds no control but the line feed an open quote keeps, and only UTF-8: a TAB typed
// set off completion, and tmux hands other bytes over changed.
TEST(Quote, ShellGivesEveryNameBackAndRunsNothing) {
    TempDir dir;
    std::vector<std::string> names = kHostileNames;
    names.insert(names.end(), {"x\ty", "\tlead", "trail\r", "\x1b[31m\x03\x7f", "bad\xff\xfe", "\xe2\x82"});
    for (const auto& name : names) {
        const std::string typed = shell_quote_typed(name);
        // char may be signed, so c >= 0 keeps bytes from 0x80 upward out of the control test.
        EXPECT_TRUE(is_valid_utf8(typed) && std::none_of(typed.begin(), typed.end(), [](char c) {
                        return (c >= 0 && c < 0x20 && c != '\n') || c == 0x7f;
                    })) << typed;
        for (const auto& word : {shell_quote(name), shell_word(name), typed}) {
            for (const char* shell : {"sh", "bash"}) {
                // printf %s prints the argument with no added line feed, so the output must equal
                // the name byte for byte, even when the name is empty.
                ChildCommand sh(shell, {"-c", "printf %s " + word});
                // Running in the temporary directory means any touch pwned that ran would create
                // the file that the final check looks for.
                sh.cwd = dir.path().string();
                sh.out = Stdio::Pipe;
                Output out = run_child(sh);
                EXPECT_TRUE(out.status.success()) << name;
                EXPECT_EQ(out.out, name) << shell << ": " << word;
            }
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
}

TEST(Quote, VimReadsTheLiteralBack) {
    TempDir dir;
    for (const auto& name : kHostileNames) {
        auto out = dir / "out.txt";
        std::filesystem::remove(out);
        write_text(dir / "s.vim",
                   "call writefile([" + vim_single_quote_path(name) + "], " + vim_single_quote_path(out) + ")\nqa!\n");
        // -es runs vim silently in Ex mode; -u NONE and -i NONE skip the vimrc and viminfo, so
        // only s.vim takes effect.
        ChildCommand vim("vim", {"-es", "-N", "-u", "NONE", "-i", "NONE", "-S", (dir / "s.vim").string()});
        vim.cwd = dir.path().string();
        vim.in = vim.out = vim.err = Stdio::Null;
        run_child(vim);
        std::string expected = name;  // writefile() stores a line feed inside a line as NUL
        std::replace(expected.begin(), expected.end(), '\n', '\0');
        EXPECT_EQ(read_text(out), expected + "\n") << name;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
}

TEST(Quote, JsonEscapeParsesBack) {
    EXPECT_EQ(json_escape("\x1b\u0085é"), "\\u001b\\u0085é");
    std::string all_controls;
    for (int c = 0; c < 0x20; ++c) all_controls += static_cast<char>(c);
    all_controls += "\x7f\u0080\u009f 한국어 😀 é";
    for (const auto& text : kHostileNames) {
        EXPECT_EQ(nlohmann::json::parse("\"" + json_escape(text) + "\"").get<std::string>(), text);
    }
    EXPECT_EQ(nlohmann::json::parse("\"" + json_escape(all_controls) + "\"").get<std::string>(), all_controls);
}

// tmux's source-file takes a glob pattern and display-message expands formats: the escaped forms
// reach exactly the named file and show the text as it is, running nothing.
TEST(Quote, TmuxSourcePathAndFormatEscape) {
    EXPECT_EQ(tmux_source_path("/a[x]/b*c?d\\e f"), "/a\\[x]/b\\*c\\?d\\\\e f");
    EXPECT_EQ(tmux_format_escape("#{pane_id} #(touch pwned) ##"), "##{pane_id} ##(touch pwned) ####");

    TempDir dir;
    TmuxServer server(80, 20);
    for (const auto& name : kHostileNames) {
        if (name.empty() || name.find('\n') != std::string::npos) continue;
        // The directory name itself holds [x], *, ? and \, so an unescaped pattern would fail to
        // match, or would match something other than, this literal path.
        const auto conf = dir / ("x" + name + "[x]*?\\") / "c.conf";
        write_text(conf, "set -g @sourced yes\n");
        // Unset first, so that "yes" afterwards proves this iteration's source-file ran.
        server.tmux_ok({"set", "-gu", "@sourced"});
        const RunResult sourced = server.tmux({"source-file", tmux_source_path(conf.string())});
        EXPECT_EQ(sourced.status, 0) << name << ": " << sourced.err;
        EXPECT_EQ(server.global_option("@sourced"), "yes") << name;
        // "--" ends option parsing, so a name such as -leading is taken as the message rather than
        // as a flag.
        EXPECT_EQ(server.tmux_ok({"display-message", "-p", "--", tmux_format_escape(name)}), name);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
}
