#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "core/DataFolder.h"
#include "platform/FolderFiles.h"
#include "platform/Launcher.h"
#include "platform/Messages.h"

namespace kor::korctl {

// Exit statuses of every command.
inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_FAILED = 1;    // the command ran and found problems
inline constexpr int EXIT_ERROR = 2;     // bad arguments, missing file, bad number
inline constexpr int EXIT_NO_MOUSE = 3;  // no mouse found

// What every command gets: the data folder (--folder DIR, or the program's rule: the
// executable's folder when the user may write it, else $XDG_DATA_HOME/kor-gmouse), the
// program's folder (skins/, constMacro.dat; --folder DIR names both), the words after the
// command name with the common options removed, and the two streams.
struct Context {
    std::filesystem::path folder;
    std::filesystem::path programFolder;
    std::vector<std::string> args;
    bool emulate = false;  // --emulate: the virtual mouse instead of the real HID bus
    std::ostream& out;
    std::ostream& err;
    FolderFiles* folderFiles = nullptr;
    DataFolderChoice choice;
};

// korctl prints the program's messages on stderr instead of showing them.
class PrintedMessages final : public MessageSink {
  public:
    PrintedMessages(std::ostream& err, std::string command)
        : err_(err), command_(std::move(command)) {}
    void showMessage(std::string_view text) override;

  private:
    std::ostream& err_;
    std::string command_;
};

// korctl starts no programs: a press it serves launches nothing.
class NoLauncher final : public Launcher {
  public:
    void launchCalculator() override {}
    void launchCommandPrompt() override {}
    void openUrl(const std::string&) override {}
};

// Every number korctl reads, from its arguments or from a file, goes through this: one optional
// sign, then decimal digits and nothing else, in range. False (value untouched) for anything
// else: "", "+", "+-0", "-+5", "--1", " 1", "1.5", "9q".
bool parseNumber(std::string_view text, long& value);

// Where korctl runs: the executable's folder and, to find the data folder without --folder,
// the user's environment and the folder operations (null: the POSIX ones).
struct Invocation {
    std::filesystem::path exeFolder;
    UserEnvironment env;
    FolderFiles* folderFiles = nullptr;
};

// Runs korctl with argv[1...]; returns the exit status. Used by main() and by the tests.
int run(const std::vector<std::string>& argv, const Invocation& setup, std::ostream& out,
        std::ostream& err);
// The same with the environment of this process.
int run(const std::vector<std::string>& argv, const std::filesystem::path& exeFolder,
        std::ostream& out, std::ostream& err);

// The commands, one file each.
int profileCommand(Context& ctx);  // profile show N [--reset]
int macrosCommand(Context& ctx);   // macros show FILE
int layoutCommand(Context& ctx);   // layout check
int devicesCommand(Context& ctx);  // devices
int applyCommand(Context& ctx);    // apply [--emulate]
int playCommand(Context& ctx);     // play N --emulate [--hold MS]
int doctorCommand(Context& ctx);   // doctor

}  // namespace kor::korctl
