/*
 * Stores user macros in ini macro files: save and export write the whole table, save to the path
 * languageFile gives at that moment; import checks the file exists before loading.
 */
#include "macro/MacroStorage.h"

#include "macro/MacroFiles.h"
#include "platform/Ini.h"
#include "platform/Messages.h"

namespace kor {

bool IniMacroStorage::save(const MacroTable& table) {
    return saveUserMacros(languageFile_(), table, ini_);
}

bool IniMacroStorage::importFrom(const std::filesystem::path& file, MacroTable& table) {
    if (!ini_.exists(file)) {
        messages_.showMessage(MSG_FILE_NOT_FOUND);
        return false;
    }
    loadUserMacros(file, table, ini_, messages_);
    return true;
}

bool IniMacroStorage::exportTo(const std::filesystem::path& file, const MacroTable& table) {
    return saveUserMacros(file, table, ini_);
}

}  // namespace kor
