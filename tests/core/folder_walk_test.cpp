#include "core/folder_walk.hpp"

#include <gtest/gtest.h>

#include "core/error.hpp"
#include "support/private_env.hpp"

using namespace vesk;
using namespace vesk::test;

// A walk far deeper than the folders it keeps open, each level reached through a link from a
// folder elsewhere: on the way back up every closed folder is opened again by its path and its
// listing taken up where it was left, so no entry after a deep one is lost.
TEST(FolderWalk, ClosedFoldersAreTakenUpAgainOnTheWayBack) {
    TempDir dir;
    constexpr int kLevels = 200;
    for (int i = 0; i < kLevels; ++i) {
        const fs::path level = dir / ("n" + std::to_string(i));
        write_text(level / "f", "");
        if (i + 1 < kLevels) fs::create_directory_symlink("../n" + std::to_string(i + 1), level / "next");
    }
    FolderWalk walk(dir / "n0");
    int files = 0;
    while (walk.next()) {
        if (walk.kind() == FolderWalk::Kind::File) ++files;
        if (walk.kind() == FolderWalk::Kind::Folder) ASSERT_TRUE(walk.enter()) << walk.entry_path();
    }
    EXPECT_EQ(files, kLevels);
}

// `h -> ..` and `slash -> /` lie below the top and lead to folders that hold it: the walk enters
// neither, nor reads a path through them (or through /proc), while a link to a folder elsewhere
// is followed. A top is opened by the same rule, also when it is a link itself.
TEST(FolderWalk, NoLinkLeadsAroundTheTopAndTheTopKeepsTheRule) {
    TempDir dir;
    const fs::path top = dir / "top";
    write_text(top / "a.md", "");
    write_text(dir / "elsewhere" / "o.md", "");
    fs::create_directory_symlink("..", top / "h");
    fs::create_directory_symlink("/", top / "slash");
    fs::create_directory_symlink(dir / "elsewhere", top / "other");
    plant_proc_links(top);
    FolderWalk walk(top);
    std::vector<std::string> entered;
    while (walk.next()) {
        if (walk.kind() == FolderWalk::Kind::Folder && walk.enter()) entered.emplace_back(walk.folder_below_top());
    }
    EXPECT_EQ(entered, std::vector<std::string>{"other"});
    EXPECT_EQ(walk.linked_folders(), std::vector<std::string>{"other"});
    WalkReach reach(top);
    for (const char* kept : {"a.md", "./a.md", "other/o.md", "missing/x.md"}) EXPECT_TRUE(reach.reaches(kept)) << kept;
    for (const char* refused : {"h/top/a.md", "h", "slash/etc/passwd", "selfroot/etc/passwd", "cwd/a.md", "environ.md",
                                "passwd.md", "other/../a.md", "/etc/passwd"})
        EXPECT_FALSE(reach.reaches(refused)) << refused;

    fs::create_directory_symlink("/proc/self/root", dir / "selfroot");
    fs::create_directory_symlink(".", dir / "here");
    fs::create_directory_symlink(top, dir / "to-top");
    for (const fs::path& refused : {dir / "selfroot", dir / "here", top / "h", top / "slash", fs::path("/proc")}) {
        EXPECT_FALSE(walk_top_opens(refused)) << refused;
        EXPECT_THROW(FolderWalk{refused}, SystemError) << refused;
        EXPECT_FALSE(WalkReach(refused).reaches("a.md")) << refused;
    }
    for (const fs::path& opened : {top, dir / "to-top", top / "other", fs::path("/")})
        EXPECT_TRUE(walk_top_opens(opened)) << opened;
}
