// Feeds arbitrary bytes to the skin-entry reader, as a layout file and as a single value.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

#include "config/SkinEntry.h"
#include "config/SkinLayout.h"
#include "platform/linux/PosixFiles.h"

namespace {

class NullSink : public kor::MessageSink {
  public:
    void showMessage(std::string_view) override {}
};

class FlagEnd : public kor::ProgramEnd {
  public:
    void exitDriver() override { begun = true; }
    bool hasBegun() const override { return begun; }
    bool begun = false;
};

// The layout file of this process, removed at exit.
struct TempFile {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("kor_skinentry_fuzz_" + std::to_string(::getpid()) + ".ini");
    ~TempFile() {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
};

// The fields joined again by their commas give the value back, and nothing is invented.
void checkSplit(std::string_view value) {
    const kor::SkinEntrySplit split = kor::splitSkinEntry(value);
    std::size_t commas = 0;
    for (char c : value) commas += c == ',';
    const std::size_t used = commas < 6 ? commas : 6;
    std::string joined = split.fields[0];
    for (std::size_t i = 1; i <= used; ++i) joined += "," + split.fields[i];
    for (std::size_t i = used + 1; i < split.fields.size(); ++i) {
        if (!split.fields[i].empty()) std::abort();
    }
    if (joined != value || split.tooManyCommas != (commas > 6)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    checkSplit(text);

    static const TempFile temp;
    const std::filesystem::path& file = temp.path;
    // A new file each time: truncating one that holds data makes some file systems flush it.
    std::error_code ec;
    std::filesystem::remove(file, ec);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    // An old time stamp lets the ini cache trust its parse instead of re-reading on every get.
    std::filesystem::last_write_time(
        file, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1), ec);
    kor::PosixIniFiles ini;  // fresh per input: no cached parse of an earlier one
    NullSink sink;
    FlagEnd end;
    kor::SkinEntryReader reader(ini, sink, end);
    for (int i = 0; i < 8; ++i) {
        const kor::SkinEntryFields fields = reader.readSkinEntry(file, kor::SECTION_BUTTONPOS, i);
        const kor::SkinItem item = kor::skinItemOf(fields);
        (void)item.contains(item.x, item.y);
        for (const auto& f : fields) {
            if (f.size() >= 4 * kor::SKIN_ENTRY_BUFFER_CHARS) std::abort();
            checkSplit(f);
        }
    }
    for (int k = 0; k < 4; ++k) (void)reader.readSkinEntry(file, kor::SECTION_FUN_STRING, k);
    (void)kor::skinRectOf(reader.readSkinEntry(file, kor::SECTION_EDIT, 3));
    (void)kor::skinRectOf(reader.readSkinEntry(file, kor::SECTION_MACRODISPLAY, 2));
    if (end.begun) std::abort();  // the file exists: the end is never requested
    return 0;
}
