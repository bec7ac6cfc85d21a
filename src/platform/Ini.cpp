#include "platform/Ini.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace kor {

namespace {

// Parsed files kept per IniFiles object; the program reads a handful of files.
constexpr std::size_t MAX_CACHED_FILES = 64;
constexpr std::size_t MAX_CACHED_BYTES = 64u * 1024u * 1024u;
// How long after its modification a cached file's stamp is not yet proof of its content.
constexpr std::int64_t RACY_NS = 2'000'000'000;

// File systems stamp modification times coarsely (a kernel tick; 2 s on FAT), so a file
// modified within that long of being read may change again without a new stamp.
bool isRacy(const FileContent& r) {
    return r.readAtNs - r.stamp.mtimeNs < RACY_NS;
}

std::size_t hashOf(std::string_view bytes) {
    return std::hash<std::string_view>{}(bytes);
}

}  // namespace

struct IniFiles::Impl {
    explicit Impl(Files& f) : files(f) {}

    struct Entry {
        FileStamp stamp;
        std::size_t contentHash = 0;
        // Read or written so close to its modification time that a later in-place rewrite
        // could carry the same stamp: checked against the content until it is old enough.
        bool racy = true;
        std::shared_ptr<const IniText> parsed;
    };

    // The write lock of one file, held by the writers that use it right now.
    struct LockSlot {
        std::mutex mutex;
        std::size_t users = 0;
    };

    // Holds the write lock of one file; the slot goes when its last user is done.
    class WriteLock {
      public:
        WriteLock(Impl& impl, std::string file) : impl_(impl), file_(std::move(file)) {
            {
                std::lock_guard lock(impl_.locksMutex);
                slot_ = &impl_.locks[file_];  // elements of an unordered_map never move
                ++slot_->users;
            }
            slot_->mutex.lock();
        }
        ~WriteLock() {
            slot_->mutex.unlock();
            std::lock_guard lock(impl_.locksMutex);
            if (--slot_->users == 0) impl_.locks.erase(file_);
        }
        WriteLock(const WriteLock&) = delete;
        WriteLock& operator=(const WriteLock&) = delete;

      private:
        Impl& impl_;
        std::string file_;
        LockSlot* slot_ = nullptr;
    };

    Files& files;
    std::mutex mutex;
    std::unordered_map<std::string, Entry> cache;
    std::size_t cachedBytes = 0;
    mutable std::mutex locksMutex;
    std::unordered_map<std::string, LockSlot> locks;  // by resolved path

    void remember(const std::string& key, Entry entry) {
        std::lock_guard lock(mutex);
        if (const auto it = cache.find(key); it != cache.end()) {
            cachedBytes -= it->second.parsed->size();
            cache.erase(it);
        }
        if (cache.size() >= MAX_CACHED_FILES ||
            cachedBytes + entry.parsed->size() > MAX_CACHED_BYTES) {
            cache.clear();
            cachedBytes = 0;
        }
        cachedBytes += entry.parsed->size();
        cache.emplace(key, std::move(entry));
    }

    void forget(const std::string& key) {
        std::lock_guard lock(mutex);
        if (const auto it = cache.find(key); it != cache.end()) {
            cachedBytes -= it->second.parsed->size();
            cache.erase(it);
        }
    }

    // The parsed file, from the cache when the file on disk is the one parsed; nothing when
    // the file is missing or cannot be read.
    std::shared_ptr<const IniText> load(const std::filesystem::path& file) {
        const std::string& key = file.native();
        const FileInfo info = files.stat(file);
        if (info.kind == FileKind::Missing) forget(key);
        if (info.kind != FileKind::Regular) return nullptr;
        std::optional<Entry> racy;
        {
            std::lock_guard lock(mutex);
            const auto it = cache.find(key);
            if (it != cache.end() && it->second.stamp == info.stamp) {
                if (!it->second.racy) return it->second.parsed;
                racy = it->second;
            }
        }
        FileContent r = files.read(file);
        if (r.status != ReadStatus::Ok) return nullptr;
        const std::size_t hash = hashOf(r.bytes);
        const bool stillRacy = isRacy(r);
        if (racy && r.stable && racy->stamp == r.stamp && racy->contentHash == hash) {
            if (!stillRacy) {
                std::lock_guard lock(mutex);
                const auto it = cache.find(key);
                if (it != cache.end() && it->second.parsed == racy->parsed) it->second.racy = false;
            }
            return racy->parsed;
        }
        auto parsed = std::make_shared<const IniText>(std::move(r.bytes));
        // A file that changed while being read is used once, never remembered.
        if (r.stable) remember(key, Entry{r.stamp, hash, stillRacy, parsed});
        return parsed;
    }
};

IniFiles::IniFiles(Files& files) : impl_(new Impl(files)) {}

IniFiles::~IniFiles() {
    delete impl_;
}

std::string IniFiles::get(const std::filesystem::path& file, std::string_view section,
                          std::string_view key, std::string_view def, std::size_t bufferChars) {
    if (bufferChars == 0) return {};
    try {
        if (const auto parsed = impl_->load(file)) {
            if (const auto value = parsed->value(section, key))
                return fitToBuffer(*value, bufferChars);
        }
    } catch (const std::bad_alloc&) {
        // A file too large for the memory left reads like one that cannot be read.
    }
    return fitToBuffer(def, bufferChars);
}

bool IniFiles::set(const std::filesystem::path& file, std::string_view section,
                   std::string_view key, std::string_view value) {
    const IniWrite write{section, key, value};
    return set(file, std::span<const IniWrite>(&write, 1));
}

bool IniFiles::set(const std::filesystem::path& file, std::span<const IniWrite> writes) {
    if (!std::all_of(writes.begin(), writes.end(), acceptsWrite)) return false;
    if (writes.empty()) return true;

    Files& files = impl_->files;
    const std::filesystem::path target = files.resolve(file);
    const Impl::WriteLock lock(*impl_, target.native());
    const std::string& cacheKey = file.native();
    try {
        FileContent r = files.read(target);
        if (r.status == ReadStatus::Unreadable) return false;
        const bool existed = r.status == ReadStatus::Ok;
        if (existed && !r.stable) return false;  // changing right now: left alone

        IniText parsed(r.bytes);
        std::string out = parsed.rewritten(writes);
        if (existed && out == r.bytes) {
            // Nothing to change: the file stays as it is (and its parse is worth keeping). A
            // file the user may not change fails all the same, as the replacement would.
            if (!files.canWrite(target)) return false;
            try {
                impl_->remember(cacheKey,
                                Impl::Entry{r.stamp, hashOf(r.bytes), isRacy(r),
                                            std::make_shared<const IniText>(std::move(parsed))});
            } catch (const std::bad_alloc&) {
                impl_->forget(cacheKey);
            }
            return true;
        }
        r = {};  // the old bytes are no longer needed

        // Fails, leaving the file alone, when the user may not change it.
        const std::optional<FileStamp> written = files.replace(target, out);
        if (!written) {
            impl_->forget(cacheKey);
            return false;
        }
        // The stamp is the new file's, so whatever name the caller used, the entry is only used
        // while that name still leads to this very file.
        try {
            const std::size_t hash = hashOf(out);
            impl_->remember(cacheKey, Impl::Entry{*written, hash, true,
                                                  std::make_shared<const IniText>(std::move(out))});
        } catch (const std::bad_alloc&) {
            impl_->forget(cacheKey);  // written all the same
        }
        return true;
    } catch (const std::bad_alloc&) {
        impl_->forget(cacheKey);
        return false;
    }
}

bool IniFiles::exists(const std::filesystem::path& file) {
    // Read and parsed as get() reads it, so the two agree and the reads that follow hit the cache.
    try {
        return impl_->load(file) != nullptr;
    } catch (const std::bad_alloc&) {
        return false;  // too large for the memory left: reads like a file that cannot be read
    }
}

std::size_t IniFiles::filesBeingWritten() const {
    std::lock_guard lock(impl_->locksMutex);
    return impl_->locks.size();
}

}  // namespace kor
