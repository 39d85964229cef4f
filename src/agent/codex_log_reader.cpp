/*
 * Builds and checks the detached reader that copies a tmux pane's piped output into a project log.
 * It covers the environment switches, the log and named-pipe names, and the shell pipeline text:
 * cat of the pipe, an optional awk filter, then perl passes that strip terminal controls. A
 * process counts as a reader when it leads its own process group and its command line holds the
 * quoted pipe path. stop_codex_reader signals the whole group only after that check.
 * reader_holds_fifo looks through /proc for a process of the group with a descriptor on the pipe's
 * device and inode, and IgnoreInterrupts ignores SIGINT and SIGQUIT until its destructor restores
 * the saved actions.
 */
#include "agent/codex_log_reader.hpp"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <fmt/format.h>

#include "core/command.hpp"
#include "core/env.hpp"
#include "core/files.hpp"
#include "core/quote.hpp"
#include "core/text.hpp"

namespace vesk::agent {

namespace fs = std::filesystem;

namespace {

// A switch's value when it is set and valid text.
std::optional<std::string> switch_value(const char* name) {
    auto value = env_var(name);
    // An unset value and one that is not UTF-8 both count as absent, so the caller's default
    // applies.
    if (!value || !is_valid_utf8(*value)) return std::nullopt;
    return value;
}

// CSI sequences (private parameters such as ESC[>4;1m and ESC[?2004h included, bracketed-paste
// marks ESC[200~ and ESC[201~ too), charset designations, the single-character escapes for
// saving the cursor and the keypad modes; then line ends: a terminal ends lines with CR LF, which
// is one line end, and a lone CR (a line redrawn in place) starts a new line.
constexpr std::string_view kStripControls =
    R"( | perl -pe '$|=1; s/\x1b\[[0-?]*[ -\/]*[@-~]//g; s/\x1b[()*+][ -~]//g; s/\x1b[78=>]//g; s/\r+\n/\n/g; s/\r/\n/g; s/\x08//g')";
// OSC sequences (window titles, hyperlinks), ended by BEL or by ESC \ (whose backslash goes too).
constexpr std::string_view kStripOsc = R"( | perl -pe '$|=1; s/\x1b\][^\a\x1b]*(?:\a|\x1b\\)//g')";

std::optional<std::string> command_line_of(pid_t pid) {
    const fs::path proc = fs::path("/proc") / std::to_string(pid) / "cmdline";
    std::error_code ec;
    // The test is on /proc/self, not on the target: where /proc exists, a target whose cmdline
    // cannot be read (one that has exited, say) gives nullopt rather than a ps fallback.
    if (fs::exists("/proc/self/cmdline", ec)) {
        try {
            std::string words = read_file(proc);
            for (char& c : words) {
                // cmdline separates arguments with NUL bytes; as blanks, "sh\0-c\0cat 'p'\0"
                // becomes "sh -c cat 'p' ", searchable like ps output.
                if (c == '\0') c = ' ';
            }
            return words;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    try {
        // "args=" gives the full command line with no header row.
        return command_output(ChildCommand("ps", {"-o", "args=", "-p", std::to_string(pid)}));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

CodexLogSwitches codex_log_switches() {
    CodexLogSwitches switches;
    switches.filter_regex = switch_value("CODEX_LOG_FILTER_REGEX").value_or("");
    // strip_ansi and allow_chat_dir are on only for exactly "1". guard_tail is on unless set: "0"
    // or "yes" both turn it off.
    switches.strip_ansi = switch_value("CODEX_LOG_STRIP_ANSI").value_or("0") == "1";
    switches.allow_chat_dir = switch_value("CODEX_LOG_ALLOW_CHAT_DIR").value_or("0") == "1";
    switches.guard_tail = switch_value("CODEX_LOG_GUARD_TAIL").value_or("1") == "1";
    return switches;
}

std::string codex_log_project_name(const fs::path& git_root) {
    std::string name = safe_name(path_text(git_root.filename()));
    std::size_t dots = name.find_first_not_of('.');
    // Leading dots are dropped, so the name cannot start a hidden file; a name of dots alone, such
    // as "...", becomes empty and then "unknown".
    name.erase(0, dots == std::string::npos ? name.size() : dots);
    return name.empty() ? "unknown" : name;
}

fs::path codex_log_file(const fs::path& git_root, std::string_view minute) {
    // With minute M and root /w/proj the log is /w/proj/.agent/chat/M_proj.log.
    return git_root / ".agent" / "chat" / fmt::format("{}_{}.log", minute, codex_log_project_name(git_root));
}

std::string codex_fifo_name(std::string_view session_name, std::string_view pane_id) {
    while (pane_id.starts_with('%')) pane_id.remove_prefix(1);
    return fmt::format("{}_{}", safe_name(session_name), pane_id);
}

std::string codex_reader_text(const fs::path& fifo, std::string_view filter_regex, bool strip_ansi, bool have_stdbuf) {
    // stdbuf -o0 keeps cat from holding output in a buffer, so pane output reaches the log as it
    // comes.
    std::string text = (have_stdbuf ? "stdbuf -o0 -e0 cat " : "cat ") + shell_quote_path(fifo);
    if (!filter_regex.empty())
        text += fmt::format(" | awk -v re={} '$0 ~ re {{print; fflush()}}'", shell_quote(filter_regex));
    if (strip_ansi) text += kStripControls;
    // OSC sequences are removed whether or not strip_ansi is set.
    text += kStripOsc;
    return text;
}

bool is_codex_reader(pid_t pid, const fs::path& fifo) {
    // The reader runs in its own session, so its pid is its group id; pid 0, init and non-leaders
    // are refused before kill(-pid) can reach a group.
    if (pid <= 1 || ::getpgid(pid) != pid) return false;
    auto words = command_line_of(pid);
    // A command line that cannot be read counts as not a reader.
    return words && words->find(shell_quote_path(fifo)) != std::string::npos;
}

namespace {

bool holds_file(const fs::path& proc_dir, dev_t dev, ino_t ino) {
    std::error_code ec;
    // Iterating with an error code makes an fd folder that cannot be listed (another user's
    // process) give false instead of throwing.
    for (fs::directory_iterator it(proc_dir / "fd", ec), end; !ec && it != end; it.increment(ec)) {
        struct stat st;
        // stat follows the fd link to the open file, so matching device and inode find the pipe
        // under any name.
        if (::stat(it->path().c_str(), &st) == 0 && st.st_dev == dev && st.st_ino == ino) return true;
    }
    return false;
}

}  // namespace

std::optional<bool> reader_holds_fifo(pid_t group, const fs::path& fifo) {
    struct stat pipe_st;
    std::error_code ec;
    // nullopt means it cannot be told: the pipe is gone or /proc has no fd listings.
    if (::stat(fifo.c_str(), &pipe_st) != 0 || !fs::is_directory("/proc/self/fd", ec)) return std::nullopt;
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Only all-digit entries are processes; "self" and the like are skipped.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::optional<ProcessLinks> links = process_links(static_cast<pid_t>(std::stol(name)));
        if (links && links->group == group && holds_file(it->path(), pipe_st.st_dev, pipe_st.st_ino))
            return true;
    }
    return false;
}

void stop_codex_reader(std::string_view pid_text, const std::optional<std::string>& fifo) {
    // Nine digits at most keeps pid*10 inside int: 999999999 is below 2^31.
    if (!fifo || pid_text.empty() || pid_text.size() > 9) return;
    pid_t pid = 0;
    for (char c : pid_text) {
        // Any other character, as in "-5" or "12a", stops nothing.
        if (c < '0' || c > '9') return;
        pid = pid * 10 + (c - '0');
    }
    // The negative pid sends SIGTERM to the whole group, sh and every stage of its pipeline.
    if (is_codex_reader(pid, *fifo)) ::kill(-pid, SIGTERM);
}

int passed_on_status(const ExitStatus& status) {
    if (auto code = status.code()) return *code;
    // Shell convention: a child ended by SIGTERM (15) passes on 143.
    if (auto signal = status.signal()) return 128 + *signal;
    return 1;
}

IgnoreInterrupts::IgnoreInterrupts() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    // The previous actions are saved in int_ and quit_ for the destructor.
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &int_);
    ::sigaction(SIGQUIT, &ignore, &quit_);
}

IgnoreInterrupts::~IgnoreInterrupts() {
    ::sigaction(SIGINT, &int_, nullptr);
    ::sigaction(SIGQUIT, &quit_, nullptr);
}

}  // namespace vesk::agent
