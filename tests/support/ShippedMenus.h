#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "ui/logic/MenuModel.h"

namespace kor::test {

// The program's menus and strings as the shipped resource script defines them.
inline MenuResources shippedMenus() {
    std::ifstream in(std::string(KOR_SOURCE_DIR) + "/resources/menus/menus.rc", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return parseMenuResources(text.str()).resources;
}

}  // namespace kor::test
