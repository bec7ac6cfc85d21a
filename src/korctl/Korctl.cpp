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

bool parseNumber(std::string_view text, long& value) {
    const bool hasSign = !text.empty() && (text.front() == '+' || text.front() == '-');
    const std::size_t firstDigit = hasSign ? 1 : 0;
    // A digit must follow the sign: from_chars alone would take "+-0" (after the '+') as 0.
    if (text.size() <= firstDigit || text[firstDigit] < '0' || text[firstDigit] > '9') {
        return false;
    }
    const char* first = text.data() + (text.front() == '+' ? 1 : 0);
    const char* last = text.data() + text.size();
    long parsed = 0;
    const auto [end, ec] = std::from_chars(first, last, parsed);
    if (ec != std::errc{} || end != last) return false;
    value = parsed;
    return true;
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
