// macrogen: turns a readable macro source into a macro file of the program.
//
//   macrogen --max N SOURCE OUTPUT [OUTPUT ...]
//
// Each OUTPUT is written by the program's own saveUserMacros, so its bytes are exactly what the
// program writes, then loaded back with loadUserMacros and compared record by record. Any
// mistake in the source or failure to write ends with "file:line: error: ..." and exit code 1;
// an output is only put in place once it is complete and checked.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "MacroSource.h"
#include "macro/MacroFiles.h"
#include "platform/Ini.h"
#include "platform/Messages.h"
#include "platform/linux/PosixFiles.h"

namespace {

namespace fs = std::filesystem;
using namespace kor;

class CollectingSink : public MessageSink {
  public:
    void showMessage(std::string_view text) override { messages.emplace_back(text); }
    std::vector<std::string> messages;
};

int usage() {
    std::cerr << "usage: macrogen --max N SOURCE OUTPUT [OUTPUT ...]\n";
    return 2;
}

bool readFile(const fs::path& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return static_cast<bool>(in) || in.eof();
}

// Writes the table to output through a temporary file and checks what loads back.
bool writeChecked(const fs::path& output, const MacroTable& table, IniFiles& ini) {
    std::error_code ec;
    if (output.has_parent_path()) fs::create_directories(output.parent_path(), ec);
    const fs::path temp = output.string() + ".tmp";
    fs::remove(temp, ec);
    if (!saveUserMacros(temp, table, ini)) {
        std::cerr << output.string() << ": error: cannot write the macro file\n";
        fs::remove(temp, ec);
        return false;
    }
    CollectingSink sink;
    MacroTable loaded;
    loadUserMacros(temp, loaded, ini, sink);
    const UserMacros want = table.contents();
    const UserMacros got = loaded.contents();
    bool same = sink.messages.empty() && got.count == want.count;
    for (int i = 0; same && i < want.count; ++i) {
        same =
            got.records[static_cast<std::size_t>(i)] == want.records[static_cast<std::size_t>(i)];
    }
    if (!same) {
        std::cerr << output.string() << ": error: the written file does not load back as written\n";
        fs::remove(temp, ec);
        return false;
    }
    fs::rename(temp, output, ec);
    if (ec) {
        std::cerr << output.string() << ": error: " << ec.message() << "\n";
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 4 || args[0] != "--max") return usage();
    char* end = nullptr;
    const long maxMacros = std::strtol(args[1].c_str(), &end, 10);
    if (*end != '\0' || maxMacros < 1 || maxMacros > static_cast<long>(UserMacros::CAPACITY)) {
        std::cerr << "macrogen: --max must be 1 ... " << UserMacros::CAPACITY << "\n";
        return 2;
    }
    const fs::path source = args[2];

    std::string text;
    if (!readFile(source, text)) {
        std::cerr << source.string() << ": error: cannot read the file\n";
        return 1;
    }
    const macrogen::ParseResult parsed =
        macrogen::parseMacroSource(text, source.string(), static_cast<std::size_t>(maxMacros));
    if (parsed.error) {
        std::cerr << parsed.error->text() << "\n";
        return 1;
    }

    MacroTable table;
    table.edit([&](UserMacros& m) {
        for (std::size_t i = 0; i < parsed.macros.size(); ++i) {
            m.records[i] = macrogen::toRecord(parsed.macros[i]);
        }
        m.count = static_cast<std::int16_t>(parsed.macros.size());
        m.currentMacro = m.count - 1;
    });

    PosixIniFiles ini;
    for (std::size_t i = 3; i < args.size(); ++i) {
        if (!writeChecked(args[i], table, ini)) return 1;
    }
    return 0;
}
