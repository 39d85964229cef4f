#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/run.hpp"
#include "core/error.hpp"
#include "tmux/popup_message.hpp"

namespace {

// What the command left out without failing, said once it has ended, after what it printed.
void print_warnings() {
    const std::vector<std::string> warnings = vesk::take_warnings();
    if (!warnings.empty()) std::fflush(stdout);
    for (const std::string& message : warnings) std::fprintf(stderr, "경고: %s\n", message.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    // A write past the file size limit fails with EFBIG instead of ending vesk through SIGXFSZ:
    // a temporary file is then removed, a torn append cut back, and the error told, also when
    // standard error is itself a file at the limit. Children get the default back (Child::spawn).
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        const int status = vesk::run_cli(argc, argv);
        print_warnings();
        return status;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        print_warnings();
        if (auto status = vesk::exit_status_in_chain(e)) {
            // A command that ends with status 1 has printed its own message: let it be read.
            if (*status == 1) vesk::hold_popup_after_failure();
            return *status;
        }
        std::fputs(vesk::format_error(e).c_str(), stderr);
        vesk::hold_popup_after_failure();
        return 1;
    }
}
