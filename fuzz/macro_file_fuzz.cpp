// Macro files from outside (imports): any bytes must load without a crash, leave the file as it
// was, and survive a save and a second load unchanged.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "macro/MacroFiles.h"
#include "platform/Ini.h"
#include "platform/Messages.h"
#include "platform/linux/PosixFiles.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

struct NullSink : kor::MessageSink {
    void showMessage(std::string_view) override {}
};

// A private folder, on a memory file system when there is one (saves are synced to disk),
// removed at exit.
fs::path workBase() {
    std::error_code ec;
    return fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void check(bool ok) {
    if (!ok) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const kor::test::TempFolder work("kor_macro_fuzz", workBase());
    const fs::path& folder = work.path();
    static unsigned long n = 0;
    ++n;
    // New names each time: the ini cache must never be what makes a run pass.
    const fs::path input = folder / ("in" + std::to_string(n) + ".dat");
    const fs::path output = folder / ("out" + std::to_string(n) + ".dat");
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::ofstream(input, std::ios::binary) << bytes;

    kor::PosixIniFiles ini;
    NullSink sink;
    kor::MacroTable user;
    kor::BuiltInMacroTable builtIn;
    kor::loadUserMacros(input, user, ini, sink);
    kor::loadBuiltInMacros(input, builtIn, ini, sink);
    const kor::UserMacros loaded = user.contents();
    check(loaded.count >= 0 && loaded.count <= 12);
    check(loaded.currentMacro == (loaded.count > 0 ? loaded.count - 1 : 0));
    check(builtIn.count() >= 0 && builtIn.count() <= 13);
    check(slurp(input) == bytes);

    if (kor::saveUserMacros(output, user, ini)) {
        kor::MacroTable again;
        kor::loadUserMacros(output, again, ini, sink);
        const kor::UserMacros reloaded = again.contents();
        check(reloaded.count == loaded.count);
        for (int i = 0; i < loaded.count; ++i) {
            const auto k = static_cast<std::size_t>(i);
            check(reloaded.records[k] == loaded.records[k]);
            check(reloaded.records[k].nameText().size() <= kor::MACRO_NAME_MAX_UNITS);
        }
    }
    std::error_code ec;
    fs::remove(input, ec);
    fs::remove(output, ec);
    return 0;
}
