/*
 * Checks PosixFiles and the posix temporary-name helper against the real file system in a
 * temporary folder. Replacing a file must put a new inode in its place while keeping its
 * permission bits and, as root, its owner. A file whose owner lacks the write bit is neither
 * reported writable nor replaced, and no stray entry is left behind. Files that report size zero
 * are still read in full, and temporary names stay beside their target, hidden, distinct and
 * within NAME_MAX.
 */
#include <gtest/gtest.h>

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/linux/PosixFiles.h"
#include "platform/linux/PosixIo.h"
#include "support/TempFolder.h"

namespace kor {
namespace {

namespace fs = std::filesystem;

// Uses EXPECT rather than ASSERT, so a failed stat is recorded and the caller still gets a zeroed
// struct and goes on.
struct stat statOf(const fs::path& file) {
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
    return st;
}

// Collects only the bare names, so comparing against a one-name list shows that no temporary file
// was left in the folder.
std::vector<std::string> entriesOf(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    return names;
}

TEST(PosixFiles, AReplacedFileKeepsItsPermissions) {
    test::TempFolder folder("kor_posix_files");
    PosixFiles files;
    // Odd mixes such as 0606 (other-writable but not group-writable) show that the exact bits
    // carry over, not some default rebuilt from them.
    for (const mode_t mode : {0600, 0640, 0664, 0606, 0700, 0755}) {
        const fs::path file = folder.write("keep.ini", "old");
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        const ino_t before = statOf(file).st_ino;
        ASSERT_TRUE(files.replace(file, "new")) << std::oct << mode;
        const struct stat st = statOf(file);
        // A changed inode shows that the new content went into a fresh file that took the old
        // one's place, rather than being written in place.
        EXPECT_NE(st.st_ino, before);
        EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
        EXPECT_EQ(folder.read("keep.ini"), "new");
    }
    // A new file gets the usual permissions.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    // umask can only be read by setting it, so the mask is swapped out and straight back. With a
    // mask of 022, the new file must come out as 0644.
    ASSERT_TRUE(files.replace(folder / "new.ini", "x"));
    EXPECT_EQ(statOf(folder / "new.ini").st_mode & 07777, 0666 & ~mask);
}

TEST(PosixFiles, AReplacedFileKeepsItsOwner) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    test::TempFolder folder("kor_posix_files");
    PosixFiles files;
    const fs::path file = folder.write("owned.ini", "old");
    // These are arbitrary ids. The chmod comes after the chown, so the mode under test is the one
    // set last.
    ASSERT_EQ(::chown(file.c_str(), 4242, 4343), 0);
    ASSERT_EQ(::chmod(file.c_str(), 02664), 0);  // set-group-id survives the change of owner
    ASSERT_TRUE(files.replace(file, "new"));
    const struct stat st = statOf(file);
    EXPECT_EQ(st.st_uid, 4242u);
    EXPECT_EQ(st.st_gid, 4343u);
    EXPECT_EQ(st.st_mode & 07777, 02664u);
}

// The owner's write bit decides whether the user may change a file, for root too.
TEST(PosixFiles, AFileWithoutItsOwnersWriteBitIsNeverReplaced) {
    test::TempFolder folder("kor_posix_files");
    PosixFiles files;
    // Only the owner's write bit counts. 0200 is write-only yet writable, while 0466 lets group
    // and others write but still counts as read-only.
    const std::pair<mode_t, bool> cases[] = {
        {0644, true},  {0200, true},  {0600, true},  {0444, false},
        {0400, false}, {0466, false}, {0000, false},
    };
    for (const auto& [mode, writable] : cases) {
        const fs::path file = folder.write("mode.ini", "old");
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        EXPECT_EQ(files.canWrite(file), writable) << std::oct << mode;
        // The result of replace is present exactly when the file was writable.
        EXPECT_EQ(files.replace(file, "new").has_value(), writable) << std::oct << mode;
        // Restores a readable mode so the folder can read the file back and the next case can
        // rewrite it, whatever this case left.
        ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
        EXPECT_EQ(folder.read("mode.ini"), writable ? "new" : "old") << std::oct << mode;
        EXPECT_EQ(entriesOf(folder), std::vector<std::string>{"mode.ini"});
    }
    // A missing file and a directory both count as not writable. Replacing the directory must fail
    // without removing it or putting a file in its place.
    EXPECT_FALSE(files.canWrite(folder / "missing.ini"));
    EXPECT_FALSE(files.canWrite(folder.path()));
    EXPECT_FALSE(files.replace(folder.path(), "new"));
    EXPECT_TRUE(fs::is_directory(folder.path()));
}

TEST(PosixFiles, FilesThatDoNotTellTheirSizeAreReadToTheEnd) {
    PosixFiles files;
    // Confirms the premise: the kernel reports size 0 for this file even though it has content.
    ASSERT_EQ(files.stat("/proc/self/status").stamp.size, 0);
    const FileContent status = files.read("/proc/self/status");
    ASSERT_EQ(status.status, ReadStatus::Ok);
    EXPECT_NE(status.bytes.find("\nPid:"), std::string::npos);
    EXPECT_NE(status.bytes.find("\nVmPeak:"), std::string::npos);  // near the end
}

TEST(PosixIo, TemporariesAreHiddenBesideTheirTargetDistinctAndWithinNameMax) {
    // A name of exactly NAME_MAX bytes leaves no room for a prefix or suffix, so the helper must
    // shorten it and still keep names apart.
    const fs::path longest = fs::path("/some/folder") / std::string(NAME_MAX, 'n');
    const fs::path shortName = "/some/folder/config.ini";
    const fs::path names[] = {posix::temporaryBeside(longest, 0),
                              posix::temporaryBeside(longest, 1),
                              posix::temporaryBeside(shortName, 0)};
    for (const fs::path& tmp : names) {
        EXPECT_EQ(tmp.parent_path(), "/some/folder") << tmp;
        EXPECT_EQ(tmp.filename().string().front(), '.') << tmp;
        EXPECT_LE(tmp.filename().string().size(), std::size_t{NAME_MAX}) << tmp;
    }
    // Different attempt numbers for one target must give different names, and so must different
    // targets with the same number.
    EXPECT_NE(names[0], names[1]);
    EXPECT_NE(names[0].filename(), names[2].filename());
}

}  // namespace
}  // namespace kor
