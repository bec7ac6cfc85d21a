/*
 * Parses korctl's command line, finds the named command in a fixed table, settles the data and
 * program folders, and hands one Context to that command's function, whose return value becomes
 * the exit status. run pulls --folder and --emulate out of argv wherever they appear, takes the
 * first word not starting with '-' as the command, and passes every other word on in its order.
 * Without --folder, the folders come from prepareDataFolder for commands that use data and from
 * chooseDataFolder for the rest; with --folder, one folder serves as both. parseNumber is the
 * strict number reader every command shares.
 */
#include "korctl/Korctl.h"

#include <charconv>
#include <ostream>
#include <string_view>

#include "platform/linux/PosixFolderFiles.h"
#include "platform/linux/UserEnvironment.h"

namespace kor::korctl {

namespace {

struct Command {
    std::string_view name;
    int (*run)(Context&);
    std::string_view usage;
    // Reads or writes the user's data: a per-user data folder is made and seeded first.
    bool usesData;
};

// Lookup walks this table in order and takes the first entry with the command's name; the order is
// also the order of the usage lines.
constexpr Command COMMANDS[] = {
    {"profile", profileCommand, "profile show N [--reset]", true},
    {"macros", macrosCommand, "macros show FILE", true},
    {"layout", layoutCommand, "layout check", false},
    {"devices", devicesCommand, "devices [--emulate] [--sysfs-root DIR] [--dev-root DIR]", false},
    {"apply", applyCommand, "apply [--emulate]", true},
    {"play", playCommand, "play N --emulate [--hold MS]", true},
    {"doctor", doctorCommand, "doctor [--sysfs-root DIR] [--dev-root DIR]", false},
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
    // from_chars accepts a leading '-' but not '+', so only a '+' is skipped: "+7" is read from
    // "7", while "-12" is read from "-12" whole.
    const char* first = text.data() + (text.front() == '+' ? 1 : 0);
    const char* last = text.data() + text.size();
    long parsed = 0;
    const auto [end, ec] = std::from_chars(first, last, parsed);
    // end != last rejects trailing text such as "9q"; ec rejects numbers that do not fit in long.
    // In both cases value keeps its old contents.
    if (ec != std::errc{} || end != last) return false;
    value = parsed;
    return true;
}

int run(const std::vector<std::string>& argv, const std::filesystem::path& exeFolder,
        std::ostream& out, std::ostream& err) {
    return run(argv, Invocation{exeFolder, userEnvironmentOfProcess(), nullptr}, out, err);
}

int run(const std::vector<std::string>& argv, const Invocation& setup, std::ostream& out,
        std::ostream& err) {
    // Lives until run returns, so the pointer stored in ctx stays valid while the command runs.
    PosixFolderFiles posixFolders;
    // Both folders start as the executable's folder; they are replaced once the command is found.
    Context ctx{setup.exeFolder,
                setup.exeFolder,
                {},
                false,
                out,
                err,
                setup.folderFiles ? setup.folderFiles : &posixFolders,
                {}};
    std::string command;
    bool folderGiven = false;  // --folder named the folder
    for (std::size_t i = 0; i < argv.size(); ++i) {
        const std::string& a = argv[i];
        // The word after --folder is always taken as the folder, even one starting with '-'.
        if (a == "--folder") {
            if (i + 1 >= argv.size()) {
                err << "korctl: --folder needs a folder\n";
                return EXIT_ERROR;
            }
            ctx.folder = argv[++i];
            folderGiven = true;
        } else if (a.rfind("--folder=", 0) == 0) {
            // 9 is the length of "--folder="; "--folder=" alone gives an empty folder.
            ctx.folder = a.substr(9);
            folderGiven = true;
        } else if (a == "--emulate") {
            ctx.emulate = true;
        } else if (command.empty() && !a.starts_with("-")) {
            command = a;
        } else {
            ctx.args.push_back(a);
        }
    }
    // No command prints usage on err with EXIT_ERROR; "help" prints it on out with EXIT_OK.
    if (command.empty() || command == "help") {
        printUsage(command.empty() ? err : out);
        return command.empty() ? EXIT_ERROR : EXIT_OK;
    }
    for (const auto& c : COMMANDS) {
        if (c.name != command) continue;
        if (folderGiven) {
            // One folder holds everything.
            ctx.programFolder = ctx.folder;
            ctx.choice.folders = ProgramFolders::same(ctx.folder);
        } else {
            ctx.choice = c.usesData
                             ? prepareDataFolder(setup.exeFolder, setup.env, *ctx.folderFiles)
                             : chooseDataFolder(setup.exeFolder, setup.env, *ctx.folderFiles);
            ctx.folder = ctx.choice.folders.data;
            ctx.programFolder = ctx.choice.folders.program;
            // The problem is only printed: the command still runs with the folders that were
            // chosen.
            if (c.usesData && !ctx.choice.problem.empty()) {
                err << "korctl: data folder: " << ctx.choice.problem << "\n";
            }
        }
        return c.run(ctx);
    }
    err << "korctl: unknown command '" << command << "'\n";
    printUsage(err);
    return EXIT_ERROR;
}

}  // namespace kor::korctl
