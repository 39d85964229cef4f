#include "core/folder_walk.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>
#include <system_error>

#include "core/error.hpp"
#include "core/kernel_links.hpp"
#include "core/text.hpp"

namespace vesk {

namespace fs = std::filesystem;

namespace {

// Descriptors a walk holds at most. A deeper walk closes the folders highest above it, which it
// needs again only on its way back up.
constexpr std::size_t kOpenFolders = 64;

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

int open_folder(int at, const char* name) { return ::openat(at, name, kFolderFlags); }

constexpr int kHoldFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// The folders above the open folder `fd`, up by ".." to the root.
void add_folders_above(int fd, FolderIds& ids) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return;
    std::pair<dev_t, ino_t> here_id{st.st_dev, st.st_ino};
    int here = ::openat(fd, "..", kHoldFlags);
    // At the root ".." is the root itself.
    while (here >= 0 && ::fstat(here, &st) == 0 && std::pair{st.st_dev, st.st_ino} != here_id) {
        here_id = {st.st_dev, st.st_ino};
        ids.insert(here_id);
        const int up = ::openat(here, "..", kHoldFlags);
        ::close(here);
        here = up;
    }
    if (here >= 0) ::close(here);
}

// The folders the path `top` names on its way to its last part, each where its name leads (the
// top may stand below a link).
void add_folders_on_the_way(const fs::path& top, FolderIds& ids) {
    std::error_code ec;
    fs::path whole = fs::absolute(top, ec).lexically_normal();
    if (ec) return;
    if (!whole.has_filename() && whole.has_relative_path()) whole = whole.parent_path();
    fs::path way;
    for (auto part = whole.begin(); part != whole.end() && std::next(part) != whole.end(); ++part) {
        way /= *part;
        struct stat st;
        if (::stat(way.c_str(), &st) == 0) ids.emplace(st.st_dev, st.st_ino);
    }
}

// Opens `top` by the rule walk_top_opens describes, with the folders it must never lead back to in
// `holders`: the top itself and every folder that holds it. -1 with errno on failure.
int open_top(const fs::path& top, int flags, FolderIds& holders) {
    const int fd = open_without_magic_links(AT_FDCWD, top.c_str(), flags);
    if (fd < 0) return -1;
    FolderIds ids;
    add_folders_on_the_way(top, ids);
    struct stat st;
    int refusal = ::fstat(fd, &st) != 0 ? errno : 0;
    // A link naming a folder that holds it (`.agent -> ..`) or a tree the kernel makes up.
    if (!refusal && (ids.contains({st.st_dev, st.st_ino}) || on_generated_filesystem(fd))) refusal = ELOOP;
    if (refusal) {
        ::close(fd);
        errno = refusal;
        return -1;
    }
    add_folders_above(fd, ids);
    ids.emplace(st.st_dev, st.st_ino);
    holders = std::move(ids);
    return fd;
}

// The open folder `fd` if it is still (dev, ino), else -1 (and `fd` closed).
int same_folder(int fd, dev_t dev, ino_t ino) {
    struct stat st;
    if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_dev == dev && st.st_ino == ino) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

}  // namespace

bool walk_top_opens(const fs::path& top) {
    FolderIds holders;
    const int fd = open_top(top, kHoldFlags, holders);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
}

FolderWalk::FolderWalk(const fs::path& top, Stay stay)
    : stay_(stay), path_(top.native()), top_size_(path_.size()) {
    const int fd = open_top(top, kFolderFlags, holders_);
    if (fd < 0) throw_errno(path_text(top));
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        throw SystemError(e, path_text(top));
    }
    entered_.emplace(std::pair{st.st_dev, st.st_ino}, kNotLinked);
    Frame frame{fd, st.st_dev, st.st_ino, {}, 0, path_.size()};
    if (const int e = read_listing(fd, frame.entries)) {
        ::close(fd);
        throw SystemError(e, path_text(top));
    }
    frames_.push_back(std::move(frame));
}

// Listed whole when entered: the folder's descriptor can then be closed and opened again while the
// walk is far below it, without losing its place in the listing. The error number, or 0.
int FolderWalk::read_listing(int fd, std::vector<Listed>& entries) {
    const int copy = ::dup(fd);
    DIR* dir = copy < 0 ? nullptr : ::fdopendir(copy);
    if (!dir) {
        const int e = errno;
        if (copy >= 0) ::close(copy);
        return e;
    }
    for (;;) {
        errno = 0;
        const struct dirent* ent = ::readdir(dir);
        if (!ent) break;
        const std::string_view name = ent->d_name;
        if (name != "." && name != "..") entries.push_back({std::string(name), ent->d_type});
    }
    const int e = errno;
    ::closedir(dir);
    return e;
}

FolderWalk::~FolderWalk() {
    for (const Frame& frame : frames_) {
        if (frame.fd >= 0) ::close(frame.fd);
    }
}

bool FolderWalk::next() {
    kind_.reset();
    while (!frames_.empty()) {
        Frame& frame = frames_.back();
        if (frame.next < frame.entries.size()) {
            const std::string& name = frame.entries[frame.next++].name;
            const std::size_t separator = path_.ends_with('/') ? 0 : 1;
            if (path_.size() + separator + name.size() >= PATH_MAX) continue;
            return true;
        }
        leave();
    }
    return false;
}

std::string_view FolderWalk::name() const {
    const Frame& frame = frames_.back();
    return frame.entries[frame.next - 1].name;
}

// The current entry's own type (d_type), asked of the filesystem where the listing does not tell
// it: DT_LNK, DT_DIR, DT_REG, or DT_UNKNOWN for anything else and for an entry gone meanwhile.
unsigned char FolderWalk::own_type() const {
    const Frame& frame = frames_.back();
    const Listed& entry = frame.entries[frame.next - 1];
    if (entry.type != DT_UNKNOWN) return entry.type;
    struct stat st;
    if (::fstatat(frame.fd, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return DT_UNKNOWN;
    return S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
}

bool FolderWalk::is_link() const { return own_type() == DT_LNK; }

FolderWalk::Kind FolderWalk::kind() {
    if (kind_) return *kind_;
    const unsigned char type = own_type();
    kind_ = type == DT_DIR ? Kind::Folder : type == DT_REG ? Kind::File : Kind::Other;
    if (type != DT_LNK) return *kind_;
    // Where a link leads is looked at without reading anything there, and only along a way that
    // passes through none of /proc's per-process links.
    const Frame& frame = frames_.back();
    const char* name = frame.entries[frame.next - 1].name.c_str();
    const int fd = open_without_magic_links(frame.fd, name, O_PATH | O_CLOEXEC);
    struct stat st;
    if (fd < 0) {
        // A link that leads somewhere only through /proc's per-process links; else one that leads
        // nowhere (or in a circle), or one gone since it was listed.
        kind_ = errno == ELOOP && ::fstatat(frame.fd, name, &st, 0) == 0 ? Kind::KernelLink : Kind::Other;
        return *kind_;
    }
    if (::fstat(fd, &st) != 0) kind_ = Kind::Other;
    else if (S_ISDIR(st.st_mode)) kind_ = Kind::Folder;
    // A file of /proc or /sys: what the kernel makes up there (a process's environment, say) is
    // nothing a walk over a user's folder is after, nor anything to read for it.
    else if (S_ISREG(st.st_mode)) kind_ = st.st_dev != frame.dev && on_generated_filesystem(fd) ? Kind::KernelLink : Kind::File;
    ::close(fd);
    return *kind_;
}

std::string_view FolderWalk::folder_below_top() const {
    std::string_view below(path_);
    below.remove_prefix(top_size_);
    if (below.starts_with('/')) below.remove_prefix(1);
    return below;
}

std::string FolderWalk::entry_path() const {
    std::string path = path_;
    if (!path.ends_with('/')) path += '/';
    path += name();
    return path;
}

std::string FolderWalk::entry_below_top() const {
    std::string rel(folder_below_top());
    if (!rel.empty()) rel += '/';
    rel += name();
    return rel;
}

bool FolderWalk::enter() {
    const std::string name(this->name());
    const bool linked = is_link();
    Frame& parent = frames_.back();
    const int fd = open_without_magic_links(parent.fd, name.c_str(), kFolderFlags);
    // Removed (or replaced by a file) since it was listed, or a link through /proc's per-process
    // links (which kind() tells apart).
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR || errno == ELOOP)) return false;
    if (fd < 0) throw_errno(path_text(entry_path()));
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        throw SystemError(e, path_text(entry_path()));
    }
    const std::pair id{st.st_dev, st.st_ino};
    // Only a folder on another device than the one above it can lie on another filesystem, so
    // only then is its kind asked.
    const bool refused = holders_.contains(id) || (st.st_dev != parent.dev && on_generated_filesystem(fd)) ||
                         (stay_ == Stay::OnTopFilesystem && st.st_dev != frames_.front().dev);
    const auto [seen, fresh] =
        refused ? std::pair{entered_.end(), false} : entered_.try_emplace(id, linked ? linked_.size() : kNotLinked);
    if (!fresh) {
        // Entered through a link before, and met here as a plain folder: a walk that follows no
        // link comes here too.
        if (!refused && !linked && seen->second != kNotLinked) linked_[seen->second].reached_plainly = true;
        ::close(fd);
        return false;
    }
    Frame frame{fd, st.st_dev, st.st_ino, {}, 0, 0};
    if (const int e = read_listing(fd, frame.entries)) {
        ::close(fd);
        throw SystemError(e, path_text(entry_path()));
    }
    if (linked) linked_.push_back({entry_below_top()});
    if (!path_.ends_with('/')) path_ += '/';
    path_ += name;
    frame.path_size = path_.size();
    frames_.push_back(std::move(frame));
    if (frames_.size() - (parked_end_ - 1) > kOpenFolders) {
        ::close(frames_[parked_end_].fd);
        frames_[parked_end_].fd = -1;
        ++parked_end_;
    }
    kind_.reset();
    ++serial_;
    return true;
}

bool FolderWalk::enter_if_readable() {
    try {
        return enter();
    } catch (const SystemError&) {
        return false;
    }
}

std::vector<std::string> FolderWalk::linked_folders() const {
    std::vector<std::string> paths;
    for (const Linked& link : linked_) {
        if (!link.reached_plainly) paths.push_back(link.below_top);
    }
    return paths;
}

void FolderWalk::leave() {
    const std::size_t top = frames_.size() - 1;
    if (top >= 2 && top - 1 < parked_end_) {
        reopen(top - 1, frames_[top].fd);
        parked_end_ = top - 1;
    }
    if (frames_[top].fd >= 0) ::close(frames_[top].fd);
    frames_.pop_back();
    if (!frames_.empty()) path_.resize(frames_.back().path_size);
    ++serial_;
}

// Opens a closed folder again, from the folder just left below it ("..", unless that was reached
// through a link from elsewhere), else by its path; it must still be the same folder. One that is
// not (moved or replaced meanwhile) is treated as gone: the rest of its entries are passed over.
void FolderWalk::reopen(std::size_t index, int child_fd) {
    Frame& frame = frames_[index];
    int fd = child_fd >= 0 ? same_folder(open_folder(child_fd, ".."), frame.dev, frame.ino) : -1;
    if (fd < 0) fd = same_folder(open_folder(AT_FDCWD, path_.substr(0, frame.path_size).c_str()), frame.dev, frame.ino);
    if (fd < 0) frame.next = frame.entries.size();
    frame.fd = fd;
}

WalkReach::WalkReach(const fs::path& top) : top_fd_(open_top(top, kHoldFlags, holders_)) {}

WalkReach::~WalkReach() {
    if (top_fd_ >= 0) ::close(top_fd_);
}

// Whether the thing at `rel` (a clean path below the top) is one the walk may be led to: an error
// other than a refused way leads nowhere, so nowhere else either.
bool WalkReach::step_allowed(const std::string& rel, int flags) const {
    const int fd = open_without_magic_links(top_fd_, rel.c_str(), flags | O_PATH | O_CLOEXEC);
    if (fd < 0) return errno != ELOOP;
    struct stat st;
    const bool known = ::fstat(fd, &st) == 0;
    const bool allowed = !known || (!on_generated_filesystem(fd) &&
                                    !(S_ISDIR(st.st_mode) && holders_.contains({st.st_dev, st.st_ino})));
    ::close(fd);
    return allowed;
}

bool WalkReach::folder_reached(std::string_view folder) {
    if (folder.empty()) return true;
    if (const auto known = folders_.find(folder); known != folders_.end()) return known->second;
    const std::size_t slash = folder.rfind('/');
    const std::string_view above = slash == std::string_view::npos ? std::string_view() : folder.substr(0, slash);
    const bool reached = folder_reached(above) && step_allowed(std::string(folder), O_DIRECTORY);
    folders_.emplace(folder, reached);
    return reached;
}

bool WalkReach::reaches(std::string_view rel) {
    if (top_fd_ < 0 || rel.starts_with('/')) return false;
    std::string clean;
    while (!rel.empty()) {
        const std::size_t slash = rel.find('/');
        const std::string_view part = rel.substr(0, slash);
        rel = slash == std::string_view::npos ? std::string_view() : rel.substr(slash + 1);
        if (part == "..") return false;
        if (part.empty() || part == ".") continue;
        if (!clean.empty()) clean += '/';
        clean += part;
    }
    if (clean.empty()) return true;
    const std::size_t slash = clean.rfind('/');
    const std::string_view folder = std::string_view(clean).substr(0, slash == std::string::npos ? 0 : slash);
    return folder_reached(folder) && step_allowed(clean, 0);
}

}  // namespace vesk
