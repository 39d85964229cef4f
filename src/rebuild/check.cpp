#include "rebuild/check.hpp"

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "core/error.hpp"
#include "core/files.hpp"
#include "core/quote.hpp"
#include "core/signal_cleanup.hpp"
#include "core/text.hpp"
#include "tmux/tmux.hpp"

namespace vesk::rebuild {

namespace {

// tmux's errors ("<file>:<line>: message") with the temporary file and its line replaced by what
// `where` says; tmux prints the file as it found it, so it is recognised by its name.
std::string name_sources(std::string_view errors, const std::filesystem::path& copy,
                         const std::function<std::string(std::size_t)>& where) {
    const std::string name = copy.filename().string() + ":";
    std::string out;
    for (const std::string& line : split_lines(errors)) {
        if (!out.empty()) out += '\n';
        const std::size_t at = line.find(name);
        if (at != std::string::npos && (at == 0 || line[at - 1] == '/')) {
            const std::size_t digits = at + name.size(), colon = line.find(':', digits);
            if (colon != std::string::npos && colon > digits && line.find_first_not_of("0123456789", digits) == colon) {
                out += where(static_cast<std::size_t>(parse_i32(line.substr(digits, colon - digits), 0))) + line.substr(colon);
                continue;
            }
        }
        out += line;
    }
    return out;
}

}  // namespace

void check_with_tmux(std::string_view text, const std::filesystem::path& target,
                     const std::function<std::string(std::size_t line)>& where) {
    const std::string socket = "vesk-rebuild-" + std::to_string(::getpid());
    // tmux leaves the socket behind when its server ends; it goes with the temporary file, also
    // when a signal ends vesk during the check, with a server that was still starting.
    RemoveOnExit socket_file = RemoveOnExit::tmux_socket(tmux_socket_path(socket));
    // The copy is ours and the user never sees it: a copy that cannot be written (a full
    // temporary folder, the file size limit) is told as the file it was for, left as it was.
    std::optional<TempFile> file;
    try {
        file.emplace(text);
    } catch (const std::exception&) {
        rethrow_with_context("설정을 검사하지 못해 그대로 두었습니다: " + path_text(target));
    }
    // The user's tmux program ($TMUX_BIN, else tmux) on a server of its own.
    const Tmux server = Tmux::private_server(Tmux().bin, socket);
    // source-file reads its argument as a glob pattern, and TMPDIR may hold [ or *.
    Output result = server.capture(
        {"start-server", ";", "source-file", "-n", tmux_source_path(file->path().string()), ";", "kill-server"});

    std::string errors(trim(lossy_utf8(result.err)));
    std::string printed(trim(lossy_utf8(result.out)));
    if (!printed.empty()) errors += (errors.empty() ? "" : "\n") + printed;
    if (result.status.success() && errors.empty()) return;

    try {
        server.capture({"kill-server"});
    } catch (const std::exception&) {
    }
    throw Error("tmux가 설정을 받아들이지 않았습니다: " +
                (errors.empty() ? std::string("알 수 없는 오류") : name_sources(errors, file->path(), where)));
}

}  // namespace vesk::rebuild
