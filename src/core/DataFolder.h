#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "config/FileSets.h"
#include "platform/FolderFiles.h"

namespace kor {

// The user's own data folder is <data home>/kor-gmouse.
inline constexpr std::string_view DATA_FOLDER_NAME = "kor-gmouse";
// A file in an installed program folder whose first line names that folder: the data then
// lives in each user's own folder even for a user (root) who could write the program folder. A
// copy of the folder elsewhere names another folder, so the copy keeps its data beside itself.
inline constexpr std::string_view INSTALLED_MARKER = "per-user-data";
// What each user gets a copy of on first start, from the program's folder.
inline constexpr std::array<std::string_view, 3> SEEDED_FILES = {"config.ini", "Macro_EN.dat",
                                                                 "Macro_CN.dat"};

struct DataFolderChoice {
    ProgramFolders folders;
    bool perUser = false;  // the data lives in the user's own folder, apart from the program
    // Why the data folder cannot hold the user's files; empty when it can.
    std::string problem;
};

// Decides the folders without touching anything: the program's folder holds the data when the
// user may write it and it is not an installed folder; otherwise the data lives in
// $XDG_DATA_HOME/kor-gmouse (~/.local/share/kor-gmouse by default). Without a home folder the
// data is read from the program's folder (saves then fail and say so).
DataFolderChoice chooseDataFolder(const std::filesystem::path& programFolder,
                                  const UserEnvironment& env, FolderFiles& files);

// chooseDataFolder, then, for a per-user folder, creates it and copies each shipped file of
// SEEDED_FILES that the user does not have yet. A file the user has is never replaced, so a
// second start keeps everything the user changed; each copy appears whole or not at all.
DataFolderChoice prepareDataFolder(const std::filesystem::path& programFolder,
                                   const UserEnvironment& env, FolderFiles& files);

}  // namespace kor
