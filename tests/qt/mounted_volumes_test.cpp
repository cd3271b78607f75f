/*
 * Exercises PosixVolumes against a real file system. It builds folder trees in a TempDir and
 * checks that listFolders returns only folders and links to folders, in sorted order. A failing
 * listing must come back as an ErrorInfo carrying the errno and its system message. mountPoints
 * must leave out the kernel's pseudo file systems, and currentFolder must follow the working
 * folder. Tests that change the working folder hold a WorkingFolderGuard so that later tests start
 * where they expect.
 */
#include "qt/mounted_volumes.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>
#include "core/errors.h"
#include "posix/system_error.h"

namespace fs = std::filesystem;

namespace tarnwick {
namespace {

// Puts the working folder back whatever the test did to it.
class WorkingFolderGuard {
public:
    // The folder is captured at construction, so the guard must be declared before anything
    // changes the working folder.
    WorkingFolderGuard() : saved_(fs::current_path()) {}
    ~WorkingFolderGuard() {
        // The error_code overload keeps the destructor from throwing when the saved folder can no
        // longer be entered.
        std::error_code ignored;
        fs::current_path(saved_, ignored);
    }

private:
    fs::path saved_;
};

void touch(const fs::path& path) {
    // The temporary stream creates or truncates the file, writes one byte and closes when the
    // statement ends.
    std::ofstream(path) << "x";
}

std::vector<std::string> foldersOf(const Volumes::Listing& listing) {
    // A failed listing is recorded without stopping the test. The empty result returned next then
    // makes the caller's comparison fail with a readable difference.
    if (const auto* error = std::get_if<ErrorInfo>(&listing))
        ADD_FAILURE() << "listing failed: " << error->number << " " << error->description;
    const auto* names = std::get_if<std::vector<std::string>>(&listing);
    return names ? *names : std::vector<std::string>{};
}

TEST(PosixVolumes, ListsSubfoldersAndLinksToFoldersSortedButNoFiles) {
    TempDir temp;
    const fs::path& root = temp.path();
    // The names cover a leading dot, mixed case, an embedded blank and a non-ASCII name, so both
    // filtering and sorting are tested on awkward input.
    for (const char* name : {"beta", "Alpha", "gamma dir", ".hidden", "日本語"})
        fs::create_directory(root / name);
    fs::create_directory(root / "beta" / "inner");
    touch(root / "file.txt");
    // Alongside the real folders: a plain file, a link to a folder, a link to a file and a
    // dangling link. Only the link to a folder is expected in the listing.
    fs::create_directory_symlink(root / "beta", root / "link-to-beta");
    fs::create_symlink(root / "file.txt", root / "link-to-file");
    fs::create_symlink(root / "nowhere", root / "dangling");

    PosixVolumes volumes;
    // The expected order matches plain byte comparison: the dot sorts before letters, and the
    // multibyte UTF-8 name sorts last.
    EXPECT_EQ(foldersOf(volumes.listFolders(root.string())),
              (std::vector<std::string>{".hidden", "Alpha", "beta", "gamma dir", "link-to-beta", "日本語"}));
    EXPECT_EQ(foldersOf(volumes.listFolders((root / "beta").string())), std::vector<std::string>{"inner"});
    // Listing through the link must give the target's contents, so the link is followed rather
    // than treated as an empty entry.
    EXPECT_EQ(foldersOf(volumes.listFolders((root / "link-to-beta").string())), std::vector<std::string>{"inner"});
    EXPECT_TRUE(foldersOf(volumes.listFolders((root / "gamma dir").string())).empty());
}

TEST(PosixVolumes, FolderThatCannotBeOpenedGivesTheSystemError) {
    TempDir temp;
    touch(temp.path() / "file.txt");
    struct Case {
        fs::path path;
        int number;
    };
    // A file given as a folder yields ENOTDIR and a missing name yields ENOENT. A path that
    // continues below a file also yields ENOTDIR.
    const Case cases[] = {
        {temp.path() / "file.txt", ENOTDIR},
        {temp.path() / "missing", ENOENT},
        {temp.path() / "file.txt" / "below", ENOTDIR},
    };
    PosixVolumes volumes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        Volumes::Listing listing = volumes.listFolders(c.path.string());
        const auto* error = std::get_if<ErrorInfo>(&listing);
        // ASSERT stops this test at the first path that unexpectedly lists, so the field checks
        // never dereference null.
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->number, c.number);
        EXPECT_EQ(error->source, "Tarnwick");
        EXPECT_EQ(error->description, SystemMessage(c.number));
        EXPECT_EQ(error->helpFile, "");
        EXPECT_EQ(error->helpContext, 0);
    }
}

TEST(PosixVolumes, MountPointsAreTheRealFileSystemsOfThisMachine) {
    std::vector<std::string> points = PosixVolumes().mountPoints();
    // The root is mounted on every system, so its absence would show the table was not read at
    // all.
    EXPECT_NE(std::find(points.begin(), points.end(), "/"), points.end());
    for (const std::string& point : points) {
        SCOPED_TRACE(point);
        // Counting each point in the whole list catches duplicates, such as a folder mounted
        // twice.
        EXPECT_EQ(std::count(points.begin(), points.end(), point), 1) << "listed once";
        // Every Linux machine mounts these; none of them is a drive.
        for (const char* pseudo : {"/proc", "/sys", "/dev"})
            EXPECT_FALSE(point == pseudo || point.starts_with(std::string(pseudo) + "/"));
    }
    // What the kernel has mounted there is no drive either.
    std::ifstream table("/proc/self/mounts");
    std::string device, point, type;
    while (table >> device >> point >> type) {
        // Each line of the kernel table has more fields after the type. Skipping to the newline
        // keeps the next read aligned on the next line's device.
        table.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        if (type == "proc" || type == "sysfs" || type == "cgroup2" || type == "devpts") {
            EXPECT_EQ(std::find(points.begin(), points.end(), point), points.end()) << point << " " << type;
        }
    }
}

TEST(PosixVolumes, CurrentFolderIsTheWorkingFolder) {
    WorkingFolderGuard guard;
    TempDir temp;
    fs::create_directory(temp.path() / "with blank");
    fs::current_path(temp.path() / "with blank");
    PosixVolumes volumes;
    // getcwd gives the kernel's own view of the working folder, compared with currentFolder
    // alongside the path the test built.
    char buffer[4096];
    ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
    EXPECT_EQ(volumes.currentFolder(), buffer);
    EXPECT_EQ(volumes.currentFolder(), (temp.path() / "with blank").string());
}

TEST(PosixVolumes, RemovedWorkingFolderFallsBackToTheRoot) {
    WorkingFolderGuard guard;
    TempDir temp;
    fs::create_directory(temp.path() / "gone");
    fs::current_path(temp.path() / "gone");
    // The folder is removed while still the working folder, so no path to it remains and
    // currentFolder is expected to answer with the root.
    fs::remove(temp.path() / "gone");
    PosixVolumes volumes;
    EXPECT_EQ(volumes.currentFolder(), "/");
}

} // namespace
} // namespace tarnwick
