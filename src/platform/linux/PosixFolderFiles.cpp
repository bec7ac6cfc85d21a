/*
 * Creates folders, copies a file only when the target name is still free, reads small text files
 * and resolves folder paths with POSIX calls. A copy reads the source whole, writes it to a hidden
 * temporary beside the target, flushes it, then links it to the target name. Whether the link
 * worked or not, the temporary name is removed, and the folder is flushed only after a successful
 * link.
 */
#include "platform/linux/PosixFolderFiles.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <system_error>

#include "platform/linux/PosixIo.h"

namespace kor {

namespace {

constexpr std::size_t MAX_TEXT_BYTES = 64 * 1024;

// Appends everything fd yields to bytes, retrying reads interrupted by a signal; false on a read
// error or once bytes grows past limit. On false, bytes keeps what was already read.
bool readAll(int fd, std::string& bytes, std::size_t limit) {
    char buffer[16 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        bytes.append(buffer, static_cast<std::size_t>(n));
        if (bytes.size() > limit) return false;
    }
}

// Flushes the folder's entries so that a new name in it survives a crash; any failure to open or
// flush it is ignored.
void syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    [[maybe_unused]] const int ignored = ::fsync(fd);
    ::close(fd);
}

// Gives the temporary its final name unless that name exists by now.
bool linkWithoutReplacing(const std::filesystem::path& tmp, const std::filesystem::path& to,
                          bool& present) {
    present = false;
    // A hard link never replaces an existing name, so EEXIST means the target appeared since the
    // check in copyIfAbsent.
    if (::link(tmp.c_str(), to.c_str()) == 0) return true;
    if (errno == EEXIST) {
        present = true;
        return false;
    }
#ifdef RENAME_NOREPLACE
    // File systems without hard links may still rename without replacing.
    if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    // Any other renameat2 error leaves present false, so the copy is reported as Failed.
    present = errno == EEXIST;
#endif
    return false;
}

}  // namespace

bool PosixFolderFiles::canWriteFolder(const std::filesystem::path& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if ((st.st_mode & S_IWUSR) == 0) return false;
    // Write and search permission are both needed to add an entry; AT_EACCESS checks them for the
    // effective user, groups and ACLs included.
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool PosixFolderFiles::makeFolders(const std::filesystem::path& folder) {
    std::filesystem::path partial;
    for (const auto& part : folder) {
        partial /= part;
        // EEXIST is accepted for each prefix even when the existing entry is not a folder; the
        // stat below catches that case for the final path.
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

CopyResult PosixFolderFiles::copyIfAbsent(const std::filesystem::path& from,
                                          const std::filesystem::path& to) {
    struct stat st {};
    // lstat does not follow links, so even a dangling symbolic link at the target counts as
    // present.
    if (::lstat(to.c_str(), &st) == 0) return CopyResult::Present;
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return CopyResult::Failed;
    std::string bytes;
    const bool read = readAll(in, bytes, SIZE_MAX / 2);
    ::close(in);
    if (!read) return CopyResult::Failed;

    const std::filesystem::path tmp = posix::temporaryBeside(to, tempCounter_.fetch_add(1));
    const int out = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) return CopyResult::Failed;
    const bool written = posix::writeAll(out, bytes) && ::fsync(out) == 0;
    ::close(out);
    bool present = false;
    const bool linked = written && linkWithoutReplacing(tmp, to, present);
    ::unlink(tmp.c_str());
    if (linked) syncFolder(to.parent_path());
    if (linked) return CopyResult::Copied;
    return present ? CopyResult::Present : CopyResult::Failed;
}

std::optional<std::string> PosixFolderFiles::readText(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    const bool ok = readAll(fd, text, MAX_TEXT_BYTES);
    ::close(fd);
    if (!ok) return std::nullopt;
    return text;
}

std::filesystem::path PosixFolderFiles::canonical(const std::filesystem::path& folder) {
    std::error_code ec;
    auto resolved = std::filesystem::weakly_canonical(folder, ec);
    // On error the path comes back exactly as given.
    return ec ? folder : resolved;
}

}  // namespace kor
