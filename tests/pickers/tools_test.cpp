/*
 * Checks that a child's output is returned whatever its exit status, and that prepend_tool_path
 * puts fixed tool folders before PATH for this process and its children.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/command.hpp"
#include "pickers/tools.hpp"
#include "support/private_env.hpp"

using namespace vesk;
using namespace vesk::test;

TEST(PickerTools, OutputWhateverTheStatus) {
    // The child exits 1, yet its output comes back byte for byte, the spaces and a byte that is
    // not UTF-8 included.
    EXPECT_EQ(command_output_allow_failure(ChildCommand("sh", {"-c", "printf ' out \\n\\377'; exit 1"})), " out \n\377");
}

TEST(PickerTools, PrependToolPathReachesChildren) {
    EnvGuard env;
    env.set("PATH", "/custom");
    prepend_tool_path();
    EXPECT_STREQ(std::getenv("PATH"), "/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin:/custom");
    EXPECT_EQ(command_output(ChildCommand("sh", {"-c", "echo $PATH"})), std::getenv("PATH"));
    // With PATH unset, the fixed folders still end in a colon, followed by nothing.
    env.unset("PATH");
    prepend_tool_path();
    EXPECT_STREQ(std::getenv("PATH"), "/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin:");
}
