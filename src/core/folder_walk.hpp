// A walk below one folder that follows symbolic links to folders and ends on any tree. One rule
// says which folders it enters, and it is the same for the top it starts from: a folder reached
// by a way with none of /proc's per-process links on it (a planted `root -> /proc/self/root` lies
// on the root disk and leads to the whole of it), not on a tree the kernel makes up as it is read
// (/proc, /sys and their kind), and neither the top nor a folder that holds it (`up -> ..` or
// `slash -> /` would walk the top again inside itself, and everything around it). Each folder is
// entered once, known by device and inode: a link loop, or several links to one folder nested
// level under level, would walk the same tree again and again. A link through /proc's
// per-process links is told apart (KernelLink), never entered nor looked into.
//
// It does not recurse and keeps no path per level: a stack of the folders it is inside, each read
// relative to the one above it (openat), and the one path of the folder it is in. A tree thousands
// of levels deep costs memory in proportion to its depth, and the descriptors it holds are capped
// (the folders high above are closed and opened again on the way back). An entry whose path is too
// long to be opened (PATH_MAX) is passed over as if it were not there: nothing could open it by
// that path afterwards, and everything below it would be as long.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vesk {

// The folders a walk's followed links must never lead to: its top and every folder that holds it.
using FolderIds = std::set<std::pair<dev_t, ino_t>>;

// Whether a walk can start at `top`: it leads, by the rule the walk enters folders by (also when
// `top` is itself a link), to a folder, and one that does not hold the folder naming it
// (`.agent -> ..`). Whether that folder can be listed is not asked.
bool walk_top_opens(const std::filesystem::path& top);

class FolderWalk {
public:
    // Links followed. Other: a device, a FIFO, a dangling link... KernelLink: a link that leads
    // somewhere only through /proc's per-process links, or to a file of a tree the kernel makes up.
    enum class Kind { Folder, File, Other, KernelLink };
    // Whether the walk enters folders on another filesystem than the top's.
    enum class Stay { Anywhere, OnTopFilesystem };

    // Opens and lists `top`; failing that throws SystemError naming it, with ELOOP for a top the
    // rule refuses (see walk_top_opens).
    explicit FolderWalk(const std::filesystem::path& top, Stay stay = Stay::Anywhere);
    ~FolderWalk();
    FolderWalk(const FolderWalk&) = delete;
    FolderWalk& operator=(const FolderWalk&) = delete;

    // Moves to the next entry, in the order the listings give; the entries of a folder just
    // entered come before the rest of the folder above it. False at the end of the walk.
    bool next();

    // The current entry (valid until next() or enter()): its name, what it is, and whether it is a
    // symbolic link itself.
    std::string_view name() const;
    Kind kind();
    bool is_link() const;
    // The path of the current entry's folder, that path below the top ("" for the top itself),
    // and the entry's own path, whole and below the top.
    const std::string& folder_path() const { return path_; }
    std::string_view folder_below_top() const;
    std::string entry_path() const;
    std::string entry_below_top() const;
    // Changes whenever the walk moves into another folder.
    std::size_t folder_serial() const { return serial_; }

    // Enters the current entry, a Folder: its entries come next. False, and nothing entered, for a
    // folder entered before, one the rule refuses (on a kernel filesystem, reached through /proc's
    // per-process links, the top or a folder holding it), one on another filesystem than the
    // top's with Stay::OnTopFilesystem, or one gone since it was listed. Any other failure to open
    // or list it throws SystemError naming it; the walk can go on from there.
    bool enter();
    // As enter(), but a folder that cannot be opened or listed is passed over (false): for walks
    // that list what they can read and the rest beside it.
    bool enter_if_readable();

    // The links to folders the walk entered, as paths below the top, in the order entered: what a
    // walk that follows no link (rg without --follow) is given beside the top to read what this
    // walk read. A folder met again as a plain folder below another that was entered is reached
    // that way too, so its link is left out.
    std::vector<std::string> linked_folders() const;

private:
    struct Listed {
        std::string name;
        unsigned char type;  // d_type
    };
    struct Frame {
        int fd;
        dev_t dev;
        ino_t ino;
        std::vector<Listed> entries;
        std::size_t next = 0;       // entries[next - 1] is the current entry
        std::size_t path_size = 0;  // path_ is this folder's path up to here
    };
    struct Linked {
        std::string below_top;
        bool reached_plainly = false;
    };
    static constexpr std::size_t kNotLinked = SIZE_MAX;

    static int read_listing(int fd, std::vector<Listed>& entries);
    unsigned char own_type() const;
    void leave();
    void reopen(std::size_t index, int child_fd);

    Stay stay_;
    std::vector<Frame> frames_;
    std::size_t parked_end_ = 1;  // frames_[1, parked_end_) are closed for now
    // The folders entered, each with its place in linked_ when a link led there.
    std::map<std::pair<dev_t, ino_t>, std::size_t> entered_;
    std::vector<Linked> linked_;
    FolderIds holders_;
    std::string path_;
    std::size_t top_size_ = 0;
    std::size_t serial_ = 0;
    std::optional<Kind> kind_;
};

// Whether paths below a walk's top lead only where the walk goes: every folder on the way
// (the path read as its components, "." dropped) is one the walk's rule lets it enter, and the
// end is not reached through /proc's per-process links nor on a kernel filesystem. For lines that
// name a file below the top (the vault's .index and .recent): `up -> ..` or `slash -> /` lie
// inside but lead around it, a link to a folder elsewhere leads where the walk goes too.
class WalkReach {
public:
    // A top that the rule refuses, or that cannot be opened, reaches nothing.
    explicit WalkReach(const std::filesystem::path& top);
    ~WalkReach();
    WalkReach(const WalkReach&) = delete;
    WalkReach& operator=(const WalkReach&) = delete;

    // `rel` relative to the top; one with a ".." component, or absolute, reaches nothing.
    bool reaches(std::string_view rel);

private:
    bool step_allowed(const std::string& rel, int flags) const;
    bool folder_reached(std::string_view folder);

    FolderIds holders_;  // filled as the top is opened: before it
    int top_fd_;
    // Each folder a line names is judged once: lines of one folder come in thousands.
    std::map<std::string, bool, std::less<>> folders_;
};

}  // namespace vesk
