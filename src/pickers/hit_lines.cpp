#include "pickers/hit_lines.hpp"

#include <climits>

namespace vesk::pickers {

std::vector<std::string> rg_cut_options() {
    return {"--max-columns", std::to_string(kHitTextBytes), "--max-columns-preview"};
}

ListWriter::~ListWriter() {
    try {
        flush();
    } catch (...) {
    }
}

void ListWriter::flush() {
    std::string_view rest = buf_;
    while (!rest.empty()) {
        ssize_t n = ::write(STDOUT_FILENO, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            buf_.clear();
            if (errno == EPIPE) throw ReaderGone{};
            throw_errno();
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    buf_.clear();
}

void HitLines::keep(std::string_view part) {
    while (!cut_ && !part.empty()) {
        if (tabs_ < fields_) {
            // The fields before the text go whole, each up to its TAB.
            const std::size_t tab = part.find('\t');
            const std::size_t take = tab == std::string_view::npos ? part.size() : tab + 1;
            line_.append(part.substr(0, take));
            part.remove_prefix(take);
            if (tab != std::string_view::npos && ++tabs_ == fields_) text_at_ = line_.size();
            // Not a hit line (no name is that long): kept no further.
            if (tabs_ < fields_ && line_.size() > PATH_MAX) cut_ = true;
            continue;
        }
        const std::size_t room = text_at_ + text_bytes_ - line_.size();
        if (part.size() <= room) {
            line_.append(part);
            return;
        }
        line_.append(part.substr(0, room));
        // A character the cut would split goes whole, also one begun in an earlier piece.
        if (continues_a_character(part[room])) {
            while (line_.size() > text_at_ && continues_a_character(line_.back())) line_.pop_back();
            if (line_.size() > text_at_) line_.pop_back();
        }
        cut_ = true;
    }
}

}  // namespace vesk::pickers
