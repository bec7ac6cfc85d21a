// The input bytes become an INI file; reading and writing it must never crash, the cached
// engine must agree with a fresh one, every text read back must be well-formed UTF-8 that fits
// its buffer, and writing one key must change no other key. In memory, a batch of writes must
// give the bytes of the same writes made one by one.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/Ini.h"
#include "platform/IniText.h"
#include "platform/linux/PosixFiles.h"

namespace {

namespace fs = std::filesystem;

void check(bool ok) {
    if (!ok) std::abort();
}

// UTF-16 code units of well-formed UTF-8, or SIZE_MAX when it is not well-formed.
std::size_t utf16Units(std::string_view s) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
        if (len == 0 || i + len > s.size()) return SIZE_MAX;
        for (std::size_t k = 1; k < len; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return SIZE_MAX;
        }
        units += len == 4 ? 2 : 1;
        i += len;
    }
    return units;
}

const fs::path& fuzzFile() {
    // tmpfs when there is one: fsync costs nothing there.
    static const fs::path file = [] {
        const fs::path base =
            fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        const fs::path dir = base / ("kor_ini_fuzz_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        static const fs::path toRemove = dir;
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(toRemove, ec);
        });
        return dir / "input.ini";
    }();
    return file;
}

struct Name {
    std::string section;
    std::string key;
};

// A section and a key as they appear in the input, so that mutated files still hit real keys.
Name nameFromInput(std::string_view text) {
    Name n{"A", "K"};
    const std::size_t open = text.find('[');
    if (open == std::string_view::npos) return n;
    const std::size_t close = text.find(']', open);
    if (close == std::string_view::npos || close - open > 40) return n;
    n.section = std::string(text.substr(open + 1, close - open - 1));
    const std::size_t eq = text.find('=', close);
    if (eq == std::string_view::npos) return n;
    const std::size_t lineStart = text.rfind('\n', eq);
    const std::size_t from = lineStart == std::string_view::npos ? 0 : lineStart + 1;
    if (from < close || eq - from > 40) return n;
    n.key = std::string(text.substr(from, eq - from));
    return n;
}

std::string normalised(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r' && c != '\n'); };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool sameName(const Name& a, const Name& b) {
    return normalised(a.section) == normalised(b.section) && normalised(a.key) == normalised(b.key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static kor::PosixIniFiles cached;  // lives across inputs: exercises the cache
    const fs::path& file = fuzzFile();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Name derived = nameFromInput(text);

    {
        const kor::IniWrite batch[] = {{"Fuzz", "Key", " a"},
                                       {derived.section, derived.key, "v"},
                                       {"A", "K", ""},
                                       {"fuzz", "key", "b"}};
        std::vector<kor::IniWrite> accepted;
        for (const kor::IniWrite& w : batch) {
            if (kor::acceptsWrite(w)) accepted.push_back(w);
        }
        std::string oneByOne(text);
        for (const kor::IniWrite& w : accepted) {
            oneByOne = kor::IniText(std::move(oneByOne)).rewritten({&w, 1});
        }
        check(kor::IniText(std::string(text)).rewritten(accepted) == oneByOne);
    }

    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    const std::vector<Name> names = {
        derived,        {"A", "K"}, {"Config1", "K0"}, {"Macros", "0"}, {"Macros", "macroNum"},
        {"Fuzz", "Key"}};
    const std::size_t buffers[] = {0, 1, 3, 5, 10, 3193, 1u << 20};

    std::vector<std::string> before;
    {
        kor::PosixIniFiles fresh;
        for (const Name& n : names) {
            for (const std::size_t buffer : buffers) {
                const std::string v = cached.get(file, n.section, n.key,
                                                 "d\xC3\xA9"
                                                 "f",
                                                 buffer);
                check(v == fresh.get(file, n.section, n.key,
                                     "d\xC3\xA9"
                                     "f",
                                     buffer));
                const std::size_t units = utf16Units(v);
                check(units != SIZE_MAX && (buffer == 0 ? v.empty() : units < buffer));
            }
            before.push_back(fresh.get(file, n.section, n.key, "<none>", 1u << 20));
        }
    }

    // A file this small is always writable; afterwards only the written key differs.
    check(cached.set(file, "Fuzz", "Key", "value=1;x"));
    check(cached.get(file, "fuzz", " KEY ", "", 100) == "value=1;x");
    const bool derivedWritten = cached.set(file, derived.section, derived.key, "v");
    kor::PosixIniFiles fresh;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const Name& n = names[i];
        std::string expected = before[i];
        if (sameName(n, {"Fuzz", "Key"})) expected = "value=1;x";
        if (derivedWritten && sameName(n, derived)) expected = "v";
        const std::string now = fresh.get(file, n.section, n.key, "<none>", 1u << 20);
        check(now == expected);
        check(now == cached.get(file, n.section, n.key, "<none>", 1u << 20));
    }
    return 0;
}
