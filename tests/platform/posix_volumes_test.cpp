/*
 * Tests PosixVolumes, which lists the subfolders of a folder, reads mount points from a mount
 * table and reports the working folder. listFolders returns a Volumes::Listing variant that holds
 * either the sorted names or an ErrorInfo built from errno. mountPoints reads either the machine's
 * table or a file the test writes. Those tests check octal unescaping, first-seen order, dropped
 * duplicates and the fallback to "/". currentFolder is compared with getcwd and tried from a
 * removed working folder, and a guard puts the process's working folder back afterwards.
 */
#include "platform/posix_volumes.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace tarnwick {
namespace {

// Puts the working folder back whatever the test did to it.
class WorkingFolderGuard {
public:
    WorkingFolderGuard() : saved_(fs::current_path()) {}
    ~WorkingFolderGuard() {
        std::error_code ignored;
        // The error_code overload is used so that a failed restore reports into ignored instead of
        // throwing from a destructor.
        fs::current_path(saved_, ignored);
    }

private:
    fs::path saved_;
};

void touch(const fs::path& path) {
    std::ofstream(path) << "x";
}

// Turns a listing into its names. When the listing holds an error, it records a test failure with
// the errno number and text and returns an empty list.
std::vector<std::string> foldersOf(const Volumes::Listing& listing) {
    if (const auto* error = std::get_if<ErrorInfo>(&listing))
        ADD_FAILURE() << "listing failed: " << error->number << " " << error->description;
    const auto* names = std::get_if<std::vector<std::string>>(&listing);
    return names ? *names : std::vector<std::string>{};
}

TEST(PosixVolumes, ListsSubfoldersAndLinksToFoldersSortedButNoFiles) {
    TempDir temp;
    const fs::path& root = temp.path();
    // Mixed case, a leading dot, a blank and a non-ASCII name test both the sort order and that no
    // folder is skipped.
    for (const char* name : {"beta", "Alpha", "gamma dir", ".hidden", "日本語"})
        fs::create_directory(root / name);
    fs::create_directory(root / "beta" / "inner");
    touch(root / "file.txt");
    // The directory symlink must appear in the list. The symlink to a file and the dangling
    // symlink must not, since neither resolves to a folder.
    fs::create_directory_symlink(root / "beta", root / "link-to-beta");
    fs::create_symlink(root / "file.txt", root / "link-to-file");
    fs::create_symlink(root / "nowhere", root / "dangling");

    PosixVolumes volumes;
    EXPECT_EQ(foldersOf(volumes.listFolders(root.string())),
              (std::vector<std::string>{".hidden", "Alpha", "beta", "gamma dir", "link-to-beta", "日本語"}));
    EXPECT_EQ(foldersOf(volumes.listFolders((root / "beta").string())), std::vector<std::string>{"inner"});
    // Listing through the link gives the target's contents, so a link to a folder is followed
    // rather than refused.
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
    // Each path must give the errno that opening it as a folder sets: a file is ENOTDIR, a missing
    // name is ENOENT, and a path that runs through a file is ENOTDIR again.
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
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->number, c.number);
        EXPECT_EQ(error->source, "Tarnwick");
        // The description must be exactly the C library's strerror text for the same number, with
        // a fixed source and an empty help file.
        EXPECT_EQ(error->description, std::strerror(c.number));
        EXPECT_EQ(error->helpFile, "");
        EXPECT_EQ(error->helpContext, 0);
    }
}

TEST(PosixVolumes, MountPointsOfThisMachineIncludeTheRoot) {
    PosixVolumes volumes;
    std::vector<std::string> points = volumes.mountPoints();
    // Only "/" is checked, since every other mount point depends on the machine.
    EXPECT_NE(std::find(points.begin(), points.end(), "/"), points.end());
}

TEST(PosixVolumes, MountTableNamesAreUnescapedKeptInOrderAndListedOnce) {
    TempDir temp;
    fs::path table = temp.path() / "mounts";
    // Each line has the mount table fields: device, mount point, type, options and two numbers.
    // Blanks and backslashes in a mount point are written as a backslash and three octal digits,
    // so \040, \011 and \134 must come back as a space, a tab and a backslash.
    std::ofstream(table) << "/dev/sda1 / ext4 rw,relatime 0 0\n"
                            "proc /proc proc rw,nosuid 0 0\n"
                            "/dev/sdb1 /media/My\\040Disk vfat rw 0 0\n"
                            "tmpfs /srv/tab\\011and\\134slash tmpfs rw 0 0\n"
                            "/dev/sr0 /media/cdrom iso9660 ro 0 0\n"
                            "/dev/sdc1 /media/My\\040Disk ext4 rw 0 0\n"
                            "\n"
                            "/dev/sda1 / ext4 rw,relatime 0 0\n";
    PosixVolumes volumes(table.string());
    // "/" and "/media/My Disk" each appear twice in the table, yet each is listed once at its
    // first position, and the empty line adds nothing.
    EXPECT_EQ(volumes.mountPoints(), (std::vector<std::string>{"/", "/proc", "/media/My Disk", "/srv/tab\tand\\slash",
                                                               "/media/cdrom"}));
}

TEST(PosixVolumes, UnreadableMountTableStillOffersTheRoot) {
    TempDir temp;
    PosixVolumes volumes((temp.path() / "no-such-table").string());
    // Even when the table cannot be opened the result is not empty: it falls back to just "/".
    EXPECT_EQ(volumes.mountPoints(), std::vector<std::string>{"/"});
}

TEST(PosixVolumes, CurrentFolderIsTheWorkingFolder) {
    WorkingFolderGuard guard;
    TempDir temp;
    fs::create_directory(temp.path() / "with blank");
    fs::current_path(temp.path() / "with blank");
    PosixVolumes volumes;
    char buffer[4096];
    ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
    // The result is compared both with getcwd and with the path built from the temporary folder,
    // so the blank must be kept and the path given in that same form.
    EXPECT_EQ(volumes.currentFolder(), buffer);
    EXPECT_EQ(volumes.currentFolder(), (temp.path() / "with blank").string());
}

TEST(PosixVolumes, RemovedWorkingFolderFallsBackToTheRoot) {
    WorkingFolderGuard guard;
    TempDir temp;
    fs::create_directory(temp.path() / "gone");
    fs::current_path(temp.path() / "gone");
    // Removing the folder the process stands in leaves it with no working path, and currentFolder
    // must then give "/".
    fs::remove(temp.path() / "gone");
    PosixVolumes volumes;
    EXPECT_EQ(volumes.currentFolder(), "/");
}

} // namespace
} // namespace tarnwick
