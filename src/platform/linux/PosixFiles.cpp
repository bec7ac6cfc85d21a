#include "platform/linux/PosixFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/linux/PosixIo.h"

namespace kor {

namespace {

FileStamp stampOf(const struct stat& st) {
    FileStamp s;
    s.device = static_cast<std::uint64_t>(st.st_dev);
    s.fileId = static_cast<std::uint64_t>(st.st_ino);
    s.size = static_cast<std::int64_t>(st.st_size);
    s.mtimeNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}

std::int64_t realTimeNs() {
    struct timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

bool isMissing(int error) {
    return error == ENOENT || error == ENOTDIR;
}

// The user may change a file that its owner may write (a file without the owner's write bit is
// one the user made read-only, left alone even by root) and that the system lets the
// effective user write.
bool writableFile(const std::filesystem::path& file, const struct stat& st) {
    if (!S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0) return false;
    // For the owner and for root that bit is the answer (a read-only mount or an immutable file
    // still fails the replacement itself); others ask the system, which knows groups and ACLs.
    const uid_t user = ::geteuid();
    return user == 0 || user == st.st_uid ||
           ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) == 0;
}

// Reads fd to its end into bytes; expected is the size the file had when opened (0 when the
// system does not tell, as for some special file systems).
bool readAll(int fd, std::size_t expected, std::string& bytes) {
    constexpr std::size_t CHUNK = 64 * 1024;
    bytes.resize(expected > 0 ? expected : CHUNK);
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            // All the file said it held: a change meanwhile shows in its stamp.
            if (expected > 0 && got == expected) break;
            bytes.resize(bytes.size() + std::max(CHUNK, bytes.size() / 2));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return true;
}

}  // namespace

FileInfo PosixFiles::stat(const std::filesystem::path& file) {
    FileInfo info;
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        info.kind = isMissing(errno) ? FileKind::Missing : FileKind::Unknown;
        return info;
    }
    info.kind = S_ISREG(st.st_mode) ? FileKind::Regular : FileKind::Other;
    info.stamp = stampOf(st);
    return info;
}

FileContent PosixFiles::read(const std::filesystem::path& file) {
    FileContent r;
    r.readAtNs = realTimeNs();
    // Non-blocking, so that a pipe under the file's name cannot hold the program.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        r.status = isMissing(errno) ? ReadStatus::Missing : ReadStatus::Unreadable;
        return r;
    }
    r.status = ReadStatus::Unreadable;
    struct stat before {};
    if (::fstat(fd, &before) == 0 && S_ISREG(before.st_mode)) {
        bool complete = false;
        try {
            complete = readAll(fd, static_cast<std::size_t>(before.st_size), r.bytes);
        } catch (const std::bad_alloc&) {
            r.bytes = {};  // larger than the memory the program may take: unreadable
        } catch (const std::length_error&) {
            r.bytes = {};
        }
        struct stat after {};
        if (complete && ::fstat(fd, &after) == 0) {
            r.stamp = stampOf(after);
            r.stable = stampOf(before) == r.stamp &&
                       static_cast<std::int64_t>(r.bytes.size()) == r.stamp.size;
            r.status = ReadStatus::Ok;
        } else {
            r.bytes = {};
        }
    }
    ::close(fd);
    return r;
}

bool PosixFiles::canWrite(const std::filesystem::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 && writableFile(file, st);
}

std::optional<FileStamp> PosixFiles::replace(const std::filesystem::path& target,
                                             std::string_view content) {
    struct stat old {};
    const bool existed = ::stat(target.c_str(), &old) == 0;
    if (existed ? !writableFile(target, old) : !isMissing(errno)) return std::nullopt;

    const std::filesystem::path tmp = posix::temporaryBeside(target, tempCounter_.fetch_add(1));
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return std::nullopt;
    if (existed) {
        // The owner first (a change of owner clears set-id bits), then the permissions. A
        // process that may not give the file away keeps at least its group when it may.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            [[maybe_unused]] const int ignored = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        }
        [[maybe_unused]] const int ignoredMode = ::fchmod(fd, old.st_mode & 07777);
    }
    bool ok = posix::writeAll(fd, content) && ::fsync(fd) == 0;
    struct stat st {};
    ok = ok && ::fstat(fd, &st) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(tmp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(tmp.c_str());
        return std::nullopt;
    }
    // The folder is not flushed. A file is never torn because its new content is on disk
    // before the rename (the fsync above) and the rename is atomic: after a crash the name
    // leads to the old content or to the new one, each whole. Flushing the folder would only
    // make the newest rename durable at once instead of at the file system's next commit
    // (seconds later), and costs a second disk flush on every write, which is what made saving
    // a profile slow.
    return stampOf(st);
}

bool PosixFiles::isReadableFile(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    bool readable = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (readable) {
        // Opening is not reading: an I/O error shows only on the first read.
        char first = 0;
        ssize_t n = 0;
        do n = ::pread(fd, &first, 1, 0);
        while (n < 0 && errno == EINTR);
        readable = n >= 0;
    }
    ::close(fd);
    return readable;
}

std::filesystem::path PosixFiles::resolve(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::weakly_canonical(file, ec);
    if (ec || p.empty()) {
        p = std::filesystem::absolute(file, ec);
        if (ec) p = file;
        p = p.lexically_normal();
    }
    return p;
}

}  // namespace kor
