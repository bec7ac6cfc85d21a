#include "korctl/Korctl.h"

#include <charconv>
#include <ostream>
#include <string_view>

namespace kor::korctl {

namespace {

struct Command {
    std::string_view name;
    int (*run)(Context&);
    std::string_view usage;
};

constexpr Command COMMANDS[] = {
    {"profile", profileCommand, "profile show N [--reset]"},
    {"macros", macrosCommand, "macros show FILE"},
    {"layout", layoutCommand, "layout check"},
    {"devices", devicesCommand, "devices [--emulate] [--sysfs-root DIR] [--dev-root DIR]"},
    {"apply", applyCommand, "apply [--emulate]"},
    {"play", playCommand, "play N --emulate [--hold MS]"},
};

void printUsage(std::ostream& err) {
    err << "usage: korctl COMMAND [--folder DIR] ...\n";
    for (const auto& c : COMMANDS) err << "  korctl " << c.usage << "\n";
}

}  // namespace

void PrintedMessages::showMessage(std::string_view text) {
    err_ << "korctl " << command_ << ": message: " << text << "\n";
}

bool parseNumber(const std::string& text, long& value) {
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') ++first;
    if (first == last) return false;
    auto [end, ec] = std::from_chars(first, last, value);
    return ec == std::errc{} && end == last;
}

int run(const std::vector<std::string>& argv, const std::filesystem::path& exeFolder,
        std::ostream& out, std::ostream& err) {
    Context ctx{exeFolder, {}, false, out, err};
    std::string command;
    for (std::size_t i = 0; i < argv.size(); ++i) {
        const std::string& a = argv[i];
        if (a == "--folder") {
            if (i + 1 >= argv.size()) {
                err << "korctl: --folder needs a folder\n";
                return EXIT_ERROR;
            }
            ctx.folder = argv[++i];
        } else if (a.rfind("--folder=", 0) == 0) {
            ctx.folder = a.substr(9);
        } else if (a == "--emulate") {
            ctx.emulate = true;
        } else if (command.empty() && !a.starts_with("-")) {
            command = a;
        } else {
            ctx.args.push_back(a);
        }
    }
    if (command.empty() || command == "help") {
        printUsage(command.empty() ? err : out);
        return command.empty() ? EXIT_ERROR : EXIT_OK;
    }
    for (const auto& c : COMMANDS) {
        if (c.name == command) return c.run(ctx);
    }
    err << "korctl: unknown command '" << command << "'\n";
    printUsage(err);
    return EXIT_ERROR;
}

}  // namespace kor::korctl
