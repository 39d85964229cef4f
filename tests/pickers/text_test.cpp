#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "pickers/launch.hpp"
#include "pickers/session.hpp"
#include "pickers/text.hpp"

using namespace vesk;

// Counting the allocations of this test program: the finder matches every file of a tree on each
// keystroke, and the matcher must not allocate for each.
namespace {
bool counting = false;
long allocations = 0;
}  // namespace

// Every form that the plain delete may free is replaced together: std::stable_sort takes its
// buffer from the nothrow new and gives it back through the plain delete.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (counting) ++allocations;
    return std::malloc(size ? size : 1);
}
void* operator new(std::size_t size) {
    if (void* p = operator new(size, std::nothrow)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

TEST(PickerText, MatchingPaddingAndSlashes) {
    EXPECT_TRUE(subsequence_match("rd me", "README.md"));
    EXPECT_TRUE(subsequence_match("md rd", "README.md"));
    EXPECT_FALSE(subsequence_match("dr", "README.md"));
    EXPECT_TRUE(subsequence_match("  ", "anything"));
    EXPECT_FALSE(subsequence_match("어한", "한국어"));
    EXPECT_TRUE(subsequence_match("İ ÄB", "xi\u0307 äb"));  // both sides lower-cased fully
    EXPECT_TRUE(subsequence_match("\u3000abc\u00a0 c ", "a/b/c.txt"));  // Unicode blanks separate terms
    EXPECT_FALSE(subsequence_match("abc d", "a/b/c.txt"));
    // An ASCII query meets letters beyond ASCII whose lower case is ASCII (the Kelvin sign is k),
    // before and after a plain ASCII start.
    EXPECT_TRUE(subsequence_match("ok", "o\u212A"));
    EXPECT_TRUE(subsequence_match("KB", "\u212Ab.txt"));
    EXPECT_FALSE(subsequence_match("kx", "ab/\u212A"));
    EXPECT_TRUE(subsequence_match("ab", "\u00e9a/b"));

    counting = true;
    bool all = subsequence_match("src Main ÄÖ", "project/src/lib/MAIN_äöü.cpp") && !subsequence_match("xyz", "abc");
    counting = false;
    EXPECT_TRUE(all);
    EXPECT_EQ(allocations, 0);

    EXPECT_EQ(pad_display("한a", 5), "한a  ");

    EXPECT_EQ(strip_trailing_slash("/a/b//"), "/a/b");
    EXPECT_EQ(strip_trailing_slash("/"), "");
}

// One name wider than any screen is left as it is: padded to, it made every line of the list that
// wide, in vesk and again in fzf. The other names still line up, up to the widest a column takes.
TEST(PickerColumns, AVeryWideNameIsNoColumnWidth) {
    const std::string wide(100000, 'x'), widest(kColumnLimit, 'y');
    EXPECT_EQ(pickers::format_session_entries({{"abc", "/a", ""}, {wide, "/w", ""}, {"한글", "/b", ""}}),
              (std::vector<std::string>{"abc | /a\tabc\t/a", wide + " | /w\t" + wide + "\t/w",
                                        "한글  | /b\t한글\t/b"}));
    EXPECT_EQ(pickers::launch_picker_lines({{"ab", "a", "c"}, {wide, "w", "c"}, {widest, "y", "c"}}),
              (std::vector<std::string>{"ab" + std::string(kColumnLimit - 2, ' ') + " | c\ta\tc", wide + " | c\tw\tc",
                                        widest + " | c\ty\tc"}));
}
