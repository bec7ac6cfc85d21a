/*
 * Builds the two messages the window shows in the chosen language: a nonzero language gives
 * English, zero gives Chinese.
 */
#include "ui/logic/Texts.h"

namespace kor {

std::string plugInMessage(int language) {
    const std::string device(DEVICE_NAME);
    if (language != 0) return "Please plug-in【" + device + "】USB Mouse";
    return "请插入【" + device + "】USB鼠标";
}

std::string saveFailedMessage(int language, const std::filesystem::path& file) {
    if (language != 0) return "Could not save " + file.string();
    return "无法保存 " + file.string();
}

}  // namespace kor
