// How the pickers pass a search's output on to fzf: as it comes, one piece at a time, each hit
// line cut to about its first kilobyte. fzf has a row of the screen for a line and a preview a row
// of its window, while a line may be a whole file (minified code, a dump, a log of one line): what
// is read and held stays in step with what is shown, whatever the input.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/process.hpp"

namespace vesk::pickers {

// About this much of a hit's line is shown (bytes here, rg's own count in rg's cut).
constexpr std::size_t kHitTextBytes = 1024;

// rg's options for the cut: the first kHitTextBytes of a longer line, followed by rg's note that
// the rest was left out.
std::vector<std::string> rg_cut_options();

// The reader (fzf) has stopped reading: a newer keystroke or preview replaced this output.
struct ReaderGone {};

// Standard output in large writes, as the output is made, so that fzf shows the first lines at
// once and nothing is held whole. A reader that has gone throws ReaderGone.
class ListWriter {
public:
    ~ListWriter();
    std::string& buffer() { return buf_; }
    void add(std::string_view text) {
        buf_.append(text);
        if (buf_.size() >= kFlushAt) flush();
    }
    // Called after each line: writes once enough has gathered.
    void line_done() {
        if (buf_.size() >= kFlushAt) flush();
    }
    void flush();

private:
    static constexpr std::size_t kFlushAt = std::size_t{1} << 16;
    std::string buf_;
};

// Reads the child's standard output in chunks and hands each to `take(pending, at_end)`, which
// keeps in `pending` what it has not used yet; `take` returns false once it wants no more. The
// child is stopped when reading ends early (the reader gone, or enough taken); its status
// otherwise, nothing when it was stopped.
template <class Take>
std::optional<ExitStatus> stream_output(Child& child, Take&& take) {
    std::string pending;
    char chunk[1 << 16];
    try {
        for (;;) {
            ssize_t n = ::read(child.stdout_fd(), chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw_errno();
            if (n == 0) break;
            pending.append(chunk, static_cast<std::size_t>(n));
            if (!take(pending, false)) {
                child.kill();
                child.wait();
                return std::nullopt;
            }
        }
        take(pending, true);
    } catch (...) {
        child.kill();
        child.wait();
        throw;
    }
    return child.wait();
}

// The lines of a search's output as they come, each with its first `fields` TAB-separated fields
// whole and at most `text_bytes` of the text after them (cut where a character starts); the rest
// of a line is passed over, never held.
class HitLines {
public:
    explicit HitLines(std::size_t fields, std::size_t text_bytes = kHitTextBytes)
        : fields_(fields), text_bytes_(text_bytes) {}

    // Takes the next piece of output; each line that ends in it goes to `emit`, without its LF.
    // `emit` returns false once it wants no more lines; so does take then.
    template <class Emit>
    bool take(std::string_view piece, Emit&& emit) {
        for (;;) {
            const std::size_t lf = piece.find('\n');
            keep(piece.substr(0, lf));
            if (lf == std::string_view::npos) return true;
            if (!end_line(emit)) return false;
            piece.remove_prefix(lf + 1);
        }
    }
    // The output has ended: a last line without its LF is a line too.
    template <class Emit>
    void finish(Emit&& emit) {
        if (!line_.empty() || cut_) end_line(emit);
    }

private:
    static bool continues_a_character(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

    void keep(std::string_view part);
    template <class Emit>
    bool end_line(Emit&& emit) {
        if (line_.ends_with('\r')) line_.pop_back();
        const bool more = emit(std::string_view(line_));
        line_.clear();
        tabs_ = 0;
        text_at_ = 0;
        cut_ = false;
        return more;
    }

    std::size_t fields_;
    std::size_t text_bytes_;
    std::string line_;
    std::size_t tabs_ = 0;
    std::size_t text_at_ = 0;
    bool cut_ = false;
};

// Runs the child with its standard output read as it comes through `lines`: each line, cut, goes
// to `each` until `each` wants no more (returns false), and the child is then stopped. The
// child's status, nothing when it was stopped.
template <class Each>
std::optional<ExitStatus> stream_lines(ChildCommand command, HitLines lines, Each&& each) {
    command.out = Stdio::Pipe;
    Child child = Child::spawn(command);
    return stream_output(child, [&](std::string& pending, bool at_end) {
        const bool more = lines.take(pending, each);
        pending.clear();
        if (more && at_end) lines.finish(each);
        return more;
    });
}

}  // namespace vesk::pickers
