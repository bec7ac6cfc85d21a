/*
 * Decides where the user's data lives and prepares that folder. chooseDataFolder keeps the data in
 * the program's folder unless that folder carries an installed marker naming itself, or cannot be
 * written. In either of those cases it points the data at a per-user folder under the XDG data
 * home. prepareDataFolder runs that choice, then creates the per-user folder, seeds it and checks
 * that it is writable. Only the first problem met is recorded in the choice.
 */
#include "core/DataFolder.h"

#include <optional>

namespace kor {

namespace {

// The first line of the marker that is neither empty nor a comment.
std::string markedFolder(const std::string& text) {
    // The text is walked line by line. Trailing CR and blanks are stripped, so "# note\r\n/opt/kor
    // \r\n" yields "/opt/kor". Leading blanks are kept, so "  #x" is returned as a folder.
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty() && line.front() != '#') return line;
        start = end + 1;
    }
    return {};
}

bool isInstalled(const std::filesystem::path& programFolder, FolderFiles& files) {
    const std::optional<std::string> text =
        files.readText(programFolder / std::string(INSTALLED_MARKER));
    if (!text) return false;
    const std::string marked = markedFolder(*text);
    if (marked.empty()) return false;
    // Both sides go through files.canonical before comparing. A copied folder whose marker still
    // names its origin therefore gives false.
    return files.canonical(marked) == files.canonical(programFolder);
}

std::optional<std::filesystem::path> userDataHome(const UserEnvironment& env) {
    // Relative values are to be ignored: they would depend on the current folder.
    const std::filesystem::path xdg = env.xdgDataHome;
    // XDG_DATA_HOME wins over HOME. For example, an empty XDG_DATA_HOME with HOME=/home/a gives
    // /home/a/.local/share.
    if (!env.xdgDataHome.empty() && xdg.is_absolute()) return xdg;
    const std::filesystem::path home = env.home;
    if (!env.home.empty() && home.is_absolute()) return home / ".local" / "share";
    return std::nullopt;
}

}  // namespace

DataFolderChoice chooseDataFolder(const std::filesystem::path& programFolder,
                                  const UserEnvironment& env, FolderFiles& files) {
    DataFolderChoice choice;
    choice.folders = ProgramFolders::same(programFolder);
    // A writable folder without a matching marker keeps the data beside the program. perUser stays
    // false, and data equals the program folder.
    if (!isInstalled(programFolder, files) && files.canWriteFolder(programFolder)) return choice;
    choice.perUser = true;
    const auto dataHome = userDataHome(env);
    // Here perUser is true and a problem is set, while folders.data still names the program
    // folder.
    if (!dataHome) {
        choice.problem = "no home folder (neither $XDG_DATA_HOME nor $HOME is set)";
        return choice;
    }
    choice.folders.data = *dataHome / std::string(DATA_FOLDER_NAME);
    return choice;
}

DataFolderChoice prepareDataFolder(const std::filesystem::path& programFolder,
                                   const UserEnvironment& env, FolderFiles& files) {
    DataFolderChoice choice = chooseDataFolder(programFolder, env, files);
    // Nothing is created for a shared folder, or once chooseDataFolder has reported a problem.
    if (!choice.perUser || !choice.problem.empty()) return choice;
    const std::filesystem::path& data = choice.folders.data;
    if (!files.makeFolders(data)) {
        choice.problem = "cannot create " + data.string();
        return choice;
    }
    for (const std::string_view name : SEEDED_FILES) {
        const std::filesystem::path shipped = programFolder / std::string(name);
        const std::filesystem::path own = data / std::string(name);
        // Every seeded file is attempted even after a failure, but only the first failure's
        // message is kept.
        if (files.copyIfAbsent(shipped, own) == CopyResult::Failed && choice.problem.empty()) {
            choice.problem = "cannot copy " + shipped.string() + " to " + own.string();
        }
    }
    // Writability is tested only when creation and seeding raised no problem.
    if (choice.problem.empty() && !files.canWriteFolder(data)) {
        choice.problem = data.string() + " is not writable";
    }
    return choice;
}

}  // namespace kor
