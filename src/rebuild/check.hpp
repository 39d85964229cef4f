// Lets a private tmux server parse a configuration before it replaces the user's file.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace vesk::rebuild {

// Writes the text to a temporary file and has `$TMUX_BIN` (else tmux) parse it on the server
// vesk-rebuild-<pid>. tmux 3.3a's `source-file -n` exits 0 even when the file has errors and
// prints them on standard output, so any error text on either stream is a rejection as well as
// a failure status. Throws "tmux가 설정을 받아들이지 않았습니다: <errors>" on rejection, each
// error of the form "<file>:<line>: ..." naming, in place of the temporary file and its line,
// what `where` gives for that line; the system error when tmux cannot be started. A temporary
// copy that cannot be written throws "설정을 검사하지 못해 그대로 두었습니다: <target>" (the file
// the text is for) over the system error. The temporary file never stays behind.
void check_with_tmux(std::string_view text, const std::filesystem::path& target,
                     const std::function<std::string(std::size_t line)>& where);

}  // namespace vesk::rebuild
