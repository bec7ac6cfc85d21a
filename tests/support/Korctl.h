#pragma once

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "korctl/Korctl.h"
#include "support/TempFolder.h"

namespace kor::test {

struct KorctlResult {
    int status;
    std::string out;
    std::string err;
};

// A data folder for korctl, and an executable's folder elsewhere that stays empty, so that
// commands only find what --folder gives them.
class KorctlFolder {
  public:
    explicit KorctlFolder(std::string_view prefix) : dir(prefix), exeDir(dir / "exe") {
        std::filesystem::create_directory(exeDir);
    }

    // Runs korctl with --folder pointing at the data folder.
    KorctlResult run(std::vector<std::string> args) const {
        args.push_back("--folder");
        args.push_back(dir.path().string());
        std::ostringstream out, err;
        const int status = kor::korctl::run(args, exeDir, out, err);
        return {status, out.str(), err.str()};
    }

    TempFolder dir;
    std::filesystem::path exeDir;
};

}  // namespace kor::test
