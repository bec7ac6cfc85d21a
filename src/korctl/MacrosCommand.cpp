#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>

#include "korctl/Korctl.h"
#include "macro/KeyNames.h"
#include "macro/MacroFiles.h"
#include "platform/Ini.h"
#include "platform/Messages.h"
#include "platform/linux/PosixFiles.h"

namespace kor::korctl {

namespace {

int usageError(Context& ctx, const std::string& what) {
    ctx.err << "korctl macros: " << what << " (usage: korctl macros show FILE)\n";
    return EXIT_ERROR;
}

// korctl prints instead of showing message boxes; it only needs to know one was raised.
struct CountingSink : MessageSink {
    int shown = 0;
    void showMessage(std::string_view) override { ++shown; }
};

// The built-in macro file is loaded into the 13-slot built-in table, every other file into the
// 12-slot user table, as the program does.
bool isBuiltInFile(const std::filesystem::path& file) {
    std::string name = file.filename().string();
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return name == "constmacro.dat";
}

// The name between double quotes: '"' and '\' escaped, control characters as \xNN, so one
// macro is always one line.
std::string quoted(const std::u16string& name) {
    std::string out = "\"";
    for (char c : utf16ToUtf8(name)) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7F) {
            char buf[5];
            std::snprintf(buf, sizeof buf, "\\x%02X", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

void printMacro(std::ostream& out, int index, const MacroRecord& r) {
    out << "macro " << index << " name=" << quoted(r.nameText())
        << " repeat=" << (r.repeatEnabled ? "on" : "off") << " count=" << r.repeatCount
        << " events=" << int(r.eventCount) << '\n';
    for (std::size_t k = 0; k < r.eventCount; ++k) {
        const MacroEvent& e = r.events[k];
        out << "  " << k << ' ' << int(e.code) << ' ' << int(e.type) << ' ' << r.delay(k) << "ms "
            << KeyNameOf(e.code) << '\n';
    }
}

template <class Table>
void printTable(std::ostream& out, const Table& table) {
    const auto data = table.contents();
    for (int i = 0; i < data.count; ++i)
        printMacro(out, i, data.records[static_cast<std::size_t>(i)]);
}

}  // namespace

// macros show FILE: the macros of a macro file as the program loads them (FILE relative to the
// data folder unless absolute). One line per macro, then one indented line per used event:
// index, event code, type, delay, key name.
int macrosCommand(Context& ctx) {
    const auto& args = ctx.args;
    if (args.empty() || args[0] != "show") {
        return usageError(ctx, args.empty() ? "missing 'show'" : "unknown word '" + args[0] + "'");
    }
    if (args.size() < 2) return usageError(ctx, "missing FILE");
    if (args.size() > 2) return usageError(ctx, "unknown word '" + args[2] + "'");

    std::filesystem::path file = args[1];
    if (file.is_relative()) file = ctx.folder / file;

    PosixIniFiles ini;
    CountingSink sink;
    if (isBuiltInFile(file)) {
        BuiltInMacroTable table;
        loadBuiltInMacros(file, table, ini, sink);
        if (sink.shown == 0) printTable(ctx.out, table);
    } else {
        MacroTable table;
        loadUserMacros(file, table, ini, sink);
        if (sink.shown == 0) printTable(ctx.out, table);
    }
    if (sink.shown != 0) {
        ctx.err << "korctl macros: macro file not found: '" << file.string() << "'\n";
        return EXIT_ERROR;
    }
    return EXIT_OK;
}

}  // namespace kor::korctl
