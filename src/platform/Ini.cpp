#include "platform/Ini.h"

#include "platform/Utf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kor {

namespace {

// Files above this size are treated as unreadable: their keys read as the default and set()
// refuses to rewrite them, so a stray binary file is never loaded whole nor truncated.
constexpr std::size_t MAX_FILE_BYTES = 16u * 1024u * 1024u;
// Parsed files kept per IniFiles object; the program reads a handful of files.
constexpr std::size_t MAX_CACHED_FILES = 64;
constexpr std::size_t MAX_CACHED_BYTES = 64u * 1024u * 1024u;
// How long after its modification a cached file's stamp is not yet proof of its content.
constexpr std::int64_t RACY_NS = 2'000'000'000;

constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";
// New files are Windows-born text: CRLF line ends.
constexpr std::string_view DEFAULT_EOL = "\r\n";

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Copies text as well-formed UTF-8 (each invalid byte becomes U+FFFD) while it fits into
// maxUnits UTF-16 code units; a character that would not fit whole ends the copy.
std::string cutToUtf16Units(std::string_view text, std::size_t maxUnits) {
    std::string out;
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t len = utf8SequenceLength(text, i);
        const std::size_t need = len == 4 ? 2 : 1;
        if (units + need > maxUnits) break;
        units += need;
        if (len == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(text.substr(i, len));
            i += len;
        }
    }
    return out;
}

std::string decodeUtf16Le(std::string_view bytes) {
    std::u16string units(bytes.size() / 2, u'\0');  // an odd last byte is dropped
    for (std::size_t k = 0; k < units.size(); ++k) {
        units[k] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * k]) |
                                         (static_cast<unsigned char>(bytes[2 * k + 1]) << 8));
    }
    return utf16ToUtf8(units);
}

// Identity of a file version: a rewrite by rename gives a new inode, an in-place rewrite a
// new modification time (nanoseconds).
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t mtimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const struct stat& st) {
    FileStamp s;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.mtimeNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}

struct KeyEntry {
    std::size_t valueBegin;  // first non-blank after '=' (or lineEnd)
    std::size_t valueEnd;    // after the last non-blank
    std::size_t lineEnd;     // before the line end characters
};

struct Section {
    std::unordered_map<std::string, KeyEntry> keys;  // lower-case name -> first occurrence
    std::size_t insertAt;  // after the last key line (or the header line), line end included
    bool insertAfterUnterminatedLine;  // that line is the file's last and has no line end
};

// One file as read: its text and where sections and keys sit in it.
struct Parsed {
    std::string text;  // UTF-8 (as found; UTF-16 files decoded), without BOM
    bool utf8Bom = false;
    bool fromUtf16 = false;
    std::string eol{DEFAULT_EOL};
    std::vector<Section> sections;
    std::unordered_map<std::string, std::size_t> sectionIndex;  // lower-case name -> first
};

std::shared_ptr<Parsed> parse(std::string bytes) {
    auto p = std::make_shared<Parsed>();
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
        p->text = decodeUtf16Le(std::string_view(bytes).substr(2));
        p->fromUtf16 = true;
    } else if (std::string_view(bytes).starts_with(UTF8_BOM)) {
        p->text = bytes.substr(UTF8_BOM.size());
        p->utf8Bom = true;
    } else {
        p->text = std::move(bytes);
    }
    const std::string& t = p->text;
    const std::size_t firstNl = t.find('\n');
    if (firstNl != std::string::npos)
        p->eol = (firstNl > 0 && t[firstNl - 1] == '\r') ? "\r\n" : "\n";

    Section* current = nullptr;  // key lines before any section belong to none
    std::size_t pos = 0;
    while (pos < t.size()) {
        std::size_t nl = t.find('\n', pos);
        const bool terminated = nl != std::string::npos;
        if (!terminated) nl = t.size();
        std::size_t lineEnd = nl;
        if (lineEnd > pos && t[lineEnd - 1] == '\r') --lineEnd;
        const std::size_t next = terminated ? nl + 1 : nl;
        const std::string_view line = trim(std::string_view(t).substr(pos, lineEnd - pos));

        if (!line.empty() && line.front() == '[') {
            std::string_view name = line.substr(1);
            name = trim(name.substr(0, name.find(']')));
            std::string lower = lowerAscii(name);
            if (p->sectionIndex.contains(lower)) {
                current = nullptr;  // a repeated section is never read nor written
            } else {
                p->sections.push_back(Section{{}, next, !terminated});
                p->sectionIndex.emplace(std::move(lower), p->sections.size() - 1);
                current = &p->sections.back();
            }
        } else if (current && !line.empty() && line.front() != ';') {
            const std::size_t eqInLine = std::string_view(t).substr(pos, lineEnd - pos).find('=');
            if (eqInLine != std::string_view::npos) {
                const std::size_t eq = pos + eqInLine;
                const std::string_view name = trim(std::string_view(t).substr(pos, eq - pos));
                std::size_t vb = eq + 1;
                while (vb < lineEnd && isBlank(t[vb])) ++vb;
                std::size_t ve = lineEnd;
                while (ve > vb && isBlank(t[ve - 1])) --ve;
                if (!name.empty())
                    current->keys.try_emplace(lowerAscii(name), KeyEntry{vb, ve, lineEnd});
                current->insertAt = next;
                current->insertAfterUnterminatedLine = !terminated;
            }
        }
        pos = next;
    }
    return p;
}

enum class ReadStatus { Ok, Missing, Unreadable };

struct ReadResult {
    ReadStatus status = ReadStatus::Missing;
    std::string bytes;
    FileStamp stamp;
    std::int64_t readStartNs = 0;  // real time when reading began
};

std::int64_t realTimeNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// File systems stamp modification times coarsely (a kernel tick; 2 s on FAT), so a file
// modified within that long of being read may change again without a new stamp.
bool isRacy(const ReadResult& r) {
    return r.readStartNs - r.stamp.mtimeNs < RACY_NS;
}

// Reads a whole regular file of at most MAX_FILE_BYTES.
ReadResult readFile(const std::filesystem::path& file) {
    ReadResult r;
    r.readStartNs = realTimeNs();
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        r.status = (errno == ENOENT) ? ReadStatus::Missing : ReadStatus::Unreadable;
        return r;
    }
    r.status = ReadStatus::Unreadable;
    struct stat before {};
    if (::fstat(fd, &before) == 0 && S_ISREG(before.st_mode) &&
        static_cast<std::uint64_t>(before.st_size) <= MAX_FILE_BYTES) {
        r.bytes.resize(static_cast<std::size_t>(before.st_size));
        std::size_t got = 0;
        bool failed = false;
        while (got < r.bytes.size()) {
            const ssize_t n = ::read(fd, r.bytes.data() + got, r.bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                failed = true;
                break;
            }
            if (n == 0) break;  // shrank meanwhile
            got += static_cast<std::size_t>(n);
        }
        r.bytes.resize(got);
        struct stat after {};
        if (!failed && ::fstat(fd, &after) == 0) {
            r.stamp = stampOf(after);
            // A file that changed while being read gets a stamp that will not match later.
            if (!(stampOf(before) == r.stamp) || off_t(got) != before.st_size) r.stamp.size = -1;
            r.status = ReadStatus::Ok;
        }
    }
    ::close(fd);
    return r;
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Replaces target with content: a temporary file in the same folder, flushed to disk, then
// renamed over the target. On failure the target is untouched and the temporary removed.
// On success returns the stamp of the new file.
std::optional<FileStamp> replaceFile(const std::filesystem::path& target, std::string_view content,
                                     const struct stat* old) {
    static std::atomic<unsigned> counter{0};
    // The temporary's name stays within NAME_MAX however long the file's own name is.
    std::string tmpName = ".";
    tmpName.append(target.filename().string().substr(0, 200))
        .append(".tmp")
        .append(std::to_string(::getpid()))
        .append("_")
        .append(std::to_string(counter.fetch_add(1)));
    std::filesystem::path tmp = target;
    tmp.replace_filename(tmpName);
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return std::nullopt;
    bool ok = true;
    if (old) {
        // Keep the file's owner and permissions; failing that is no reason to refuse the write.
        [[maybe_unused]] const int ignoredOwner = ::fchown(fd, old->st_uid, old->st_gid);
        [[maybe_unused]] const int ignoredMode = ::fchmod(fd, old->st_mode & 07777);
    }
    ok = writeAll(fd, content) && ::fsync(fd) == 0;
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

// The file a path names in the end (symbolic links followed), so that a write lands on the
// real file and every spelling of one file shares one lock.
std::filesystem::path resolvedPath(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::weakly_canonical(file, ec);
    if (ec || p.empty()) {
        p = std::filesystem::absolute(file, ec);
        if (ec) p = file;
        p = p.lexically_normal();
    }
    return p;
}

// Process-wide: one lock per file, shared by every IniFiles object, so read-modify-write
// cycles on one file never interleave.
std::shared_ptr<std::mutex> writeLockFor(const std::string& resolved) {
    static std::mutex registryMutex;
    static std::unordered_map<std::string, std::shared_ptr<std::mutex>> registry;
    std::lock_guard lock(registryMutex);
    auto& slot = registry[resolved];
    if (!slot) slot = std::make_shared<std::mutex>();
    return slot;
}

bool hasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// Names and values that would not read back as written (or would break the line structure of
// the file) are refused rather than written.
bool isWritable(const IniWrite& w) {
    const std::string_view sectionName = trim(w.section);
    const std::string_view keyName = trim(w.key);
    return !sectionName.empty() && sectionName.find(']') == std::string_view::npos &&
           !hasLineBreak(sectionName) && !keyName.empty() &&
           keyName.find('=') == std::string_view::npos && keyName.front() != '[' &&
           keyName.front() != ';' && !hasLineBreak(keyName) && !hasLineBreak(w.value);
}

// The value a batch leaves in one key line. Rewriting a key keeps everything up to its value's
// first non-blank, so the leading blanks of each value written before the last one stay in
// front of it, just as when the writes are made one file rewrite at a time.
struct PendingValue {
    std::string lead;
    std::string_view value;
    bool assigned = false;

    void assign(std::string_view v) {
        if (assigned) {
            std::size_t n = 0;
            while (n < value.size() && isBlank(value[n])) ++n;
            lead.append(value.substr(0, n));
        }
        value = v;
        assigned = true;
    }
    std::size_t size() const { return lead.size() + value.size(); }
    void appendTo(std::string& out) const { out.append(lead).append(value); }
};

struct NewKey {
    std::string_view name;  // as first written
    PendingValue value;
};

// The keys a batch adds to one section, in the order of their first write.
struct AddedKeys {
    std::vector<NewKey> keys;
    std::unordered_map<std::string, std::size_t> index;  // lower-case name -> keys[i]

    PendingValue& slot(std::string_view name) {
        const auto [it, added] = index.try_emplace(lowerAscii(name), keys.size());
        if (added) keys.push_back(NewKey{name, {}});
        return keys[it->second].value;
    }
};

// The text of p after writes. Values of keys the file has are replaced in place, new keys go
// after the last key line of their section and new sections at the end, in the order of their
// first write; keys and sections are looked up as they would be after each earlier write.
std::string rewritten(const Parsed& p, std::span<const IniWrite> writes) {
    const std::string& t = p.text;
    std::unordered_map<const KeyEntry*, PendingValue> replaced;
    std::unordered_map<std::size_t, AddedKeys> addedToExisting;  // by index in p.sections
    struct NewSection {
        std::string_view name;  // as first written
        AddedKeys added;
    };
    std::vector<NewSection> newSections;
    std::unordered_map<std::string, std::size_t> newSectionIndex;

    for (const IniWrite& w : writes) {
        const std::string_view sectionName = trim(w.section);
        const std::string_view keyName = trim(w.key);
        std::string lowerSection = lowerAscii(sectionName);
        if (const auto sec = p.sectionIndex.find(lowerSection); sec != p.sectionIndex.end()) {
            const Section& s = p.sections[sec->second];
            if (const auto k = s.keys.find(lowerAscii(keyName)); k != s.keys.end()) {
                replaced[&k->second].assign(w.value);
            } else {
                addedToExisting[sec->second].slot(keyName).assign(w.value);
            }
        } else {
            const auto [it, added] =
                newSectionIndex.try_emplace(std::move(lowerSection), newSections.size());
            if (added) newSections.push_back(NewSection{sectionName, {}});
            newSections[it->second].added.slot(keyName).assign(w.value);
        }
    }

    // Edits of the existing text in file order; at one position a value replacement (of the
    // file's last line) comes before the keys added after that line.
    struct Edit {
        std::size_t at;
        const PendingValue* replacement;  // or else keys added to a section
        std::size_t end;                  // of the replaced value
        const AddedKeys* added;
        bool afterUnterminatedLine;
    };
    std::vector<Edit> edits;
    edits.reserve(replaced.size() + addedToExisting.size());
    std::size_t extra = 0;
    for (const auto& [entry, value] : replaced) {
        edits.push_back(Edit{entry->valueBegin, &value, entry->lineEnd, nullptr, false});
        extra += value.size();
    }
    for (const auto& [index, added] : addedToExisting) {
        const Section& s = p.sections[index];
        edits.push_back(
            Edit{s.insertAt, nullptr, s.insertAt, &added, s.insertAfterUnterminatedLine});
        for (const NewKey& k : added.keys) extra += k.name.size() + k.value.size() + 4;
    }
    for (const NewSection& s : newSections) {
        extra += s.name.size() + 6;
        for (const NewKey& k : s.added.keys) extra += k.name.size() + k.value.size() + 4;
    }
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) {
        return a.at != b.at ? a.at < b.at : (a.replacement != nullptr) > (b.replacement != nullptr);
    });

    std::string out;
    out.reserve(UTF8_BOM.size() + t.size() + extra);
    if (p.utf8Bom || p.fromUtf16) out += UTF8_BOM;
    const std::size_t bodyStart = out.size();
    const auto appendKeys = [&](const AddedKeys& added) {
        for (const NewKey& k : added.keys) {
            out.append(k.name).append("=");
            k.value.appendTo(out);
            out.append(p.eol);
        }
    };
    std::size_t pos = 0;
    for (const Edit& e : edits) {
        out.append(t, pos, e.at - pos);
        if (e.replacement) {
            e.replacement->appendTo(out);
        } else {
            if (e.afterUnterminatedLine) out += p.eol;
            appendKeys(*e.added);
        }
        pos = e.end;
    }
    out.append(t, pos);
    for (const NewSection& s : newSections) {
        if (out.size() > bodyStart && out.back() != '\n') out += p.eol;
        out.append("[").append(s.name).append("]").append(p.eol);
        appendKeys(s.added);
    }
    return out;
}

}  // namespace

struct IniFiles::Impl {
    struct Entry {
        FileStamp stamp;
        std::size_t contentHash = 0;
        // Read or written so close to its modification time that a later in-place rewrite
        // could carry the same stamp: checked against the content until it is old enough.
        bool racy = true;
        std::shared_ptr<const Parsed> parsed;
    };
    std::mutex mutex;
    std::unordered_map<std::string, Entry> cache;
    std::size_t cachedBytes = 0;

    void remember(const std::string& key, Entry entry) {
        if (entry.stamp.size < 0) return;  // changed while read: do not trust it
        std::lock_guard lock(mutex);
        if (const auto it = cache.find(key); it != cache.end()) {
            cachedBytes -= it->second.parsed->text.size();
            cache.erase(it);
        }
        if (cache.size() >= MAX_CACHED_FILES ||
            cachedBytes + entry.parsed->text.size() > MAX_CACHED_BYTES) {
            cache.clear();
            cachedBytes = 0;
        }
        cachedBytes += entry.parsed->text.size();
        cache.emplace(key, std::move(entry));
    }

    void forget(const std::string& key) {
        std::lock_guard lock(mutex);
        if (const auto it = cache.find(key); it != cache.end()) {
            cachedBytes -= it->second.parsed->text.size();
            cache.erase(it);
        }
    }

    // The parsed file, from the cache when the file on disk is the one parsed.
    std::pair<ReadStatus, std::shared_ptr<const Parsed>> load(const std::filesystem::path& file) {
        const std::string key = file.native();
        struct stat st {};
        if (::stat(file.c_str(), &st) != 0) {
            if (errno != ENOENT && errno != ENOTDIR) return {ReadStatus::Unreadable, nullptr};
            forget(key);
            return {ReadStatus::Missing, nullptr};
        }
        if (!S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > MAX_FILE_BYTES) {
            return {ReadStatus::Unreadable, nullptr};
        }
        std::optional<Entry> racy;
        {
            std::lock_guard lock(mutex);
            const auto it = cache.find(key);
            if (it != cache.end() && it->second.stamp == stampOf(st)) {
                if (!it->second.racy) return {ReadStatus::Ok, it->second.parsed};
                racy = it->second;
            }
        }
        ReadResult r = readFile(file);
        if (r.status != ReadStatus::Ok) return {r.status, nullptr};
        const std::size_t hash = std::hash<std::string>{}(r.bytes);
        const bool stillRacy = isRacy(r);
        if (racy && racy->stamp == r.stamp && racy->contentHash == hash) {
            if (!stillRacy) {
                std::lock_guard lock(mutex);
                const auto it = cache.find(key);
                if (it != cache.end() && it->second.parsed == racy->parsed) it->second.racy = false;
            }
            return {ReadStatus::Ok, racy->parsed};
        }
        std::shared_ptr<const Parsed> p = parse(std::move(r.bytes));
        remember(key, Entry{r.stamp, hash, stillRacy, p});
        return {ReadStatus::Ok, std::move(p)};
    }
};

IniFiles::IniFiles() : impl_(new Impl) {}

IniFiles::~IniFiles() {
    delete impl_;
}

std::string IniFiles::get(const std::filesystem::path& file, std::string_view section,
                          std::string_view key, std::string_view def, std::size_t bufferChars) {
    if (bufferChars == 0) return {};
    const std::size_t maxUnits = bufferChars - 1;
    const std::string_view keyName = trim(key);
    if (keyName.empty()) return cutToUtf16Units(def, maxUnits);
    const auto [status, p] = impl_->load(file);
    if (status != ReadStatus::Ok) return cutToUtf16Units(def, maxUnits);
    const auto sec = p->sectionIndex.find(lowerAscii(trim(section)));
    if (sec == p->sectionIndex.end()) return cutToUtf16Units(def, maxUnits);
    const Section& s = p->sections[sec->second];
    const auto k = s.keys.find(lowerAscii(keyName));
    if (k == s.keys.end()) return cutToUtf16Units(def, maxUnits);
    std::string_view value = std::string_view(p->text).substr(
        k->second.valueBegin, k->second.valueEnd - k->second.valueBegin);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return cutToUtf16Units(value, maxUnits);
}

bool IniFiles::set(const std::filesystem::path& file, std::string_view section,
                   std::string_view key, std::string_view value) {
    const IniWrite write{section, key, value};
    return set(file, std::span<const IniWrite>(&write, 1));
}

bool IniFiles::set(const std::filesystem::path& file, std::span<const IniWrite> writes) {
    if (!std::all_of(writes.begin(), writes.end(), isWritable)) return false;
    if (writes.empty()) return true;

    const std::filesystem::path target = resolvedPath(file);
    const std::shared_ptr<std::mutex> writeLock = writeLockFor(target.native());
    std::lock_guard lock(*writeLock);

    struct stat old {};
    const bool existed = ::stat(target.c_str(), &old) == 0;
    ReadResult r = readFile(target);
    if (r.status == ReadStatus::Unreadable || (r.status == ReadStatus::Missing && existed)) {
        return false;
    }
    if (r.status == ReadStatus::Ok && r.stamp.size < 0) return false;  // changing right now
    const std::size_t oldHash = std::hash<std::string>{}(r.bytes);
    const std::shared_ptr<const Parsed> p = parse(std::move(r.bytes));

    std::string out = rewritten(*p, writes);
    const std::string cacheKey = file.native();
    const std::string_view body = std::string_view(out).substr(p->utf8Bom ? UTF8_BOM.size() : 0);
    if (r.status == ReadStatus::Ok && !p->fromUtf16 && body == p->text) {
        // Nothing to change: the file stays as it is (and its parse is worth keeping).
        impl_->remember(cacheKey, Impl::Entry{r.stamp, oldHash, isRacy(r), p});
        return true;
    }

    const std::optional<FileStamp> written = replaceFile(target, out, existed ? &old : nullptr);
    if (!written) {
        impl_->forget(cacheKey);
        return false;
    }
    // The stamp is the new file's, so whatever name the caller used, the entry is only used
    // while that name still leads to this very file.
    const std::size_t hash = std::hash<std::string>{}(out);
    impl_->remember(cacheKey, Impl::Entry{*written, hash, true, parse(std::move(out))});
    return true;
}

bool IniFiles::exists(const std::filesystem::path& file) {
    std::error_code ec;
    return std::filesystem::is_regular_file(file, ec);
}

int toInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::int64_t magnitude = 0;
    const std::int64_t limit = negative ? -std::int64_t(INT_MIN) : std::int64_t(INT_MAX);
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = std::min(limit, magnitude * 10 + (text[i] - '0'));
    }
    return static_cast<int>(negative ? -magnitude : magnitude);
}

}  // namespace kor
