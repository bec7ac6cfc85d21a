#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/linux/LinuxLauncher.h"

namespace kor {
namespace {

namespace fs = std::filesystem;

// A PATH of one temporary folder holding the given executable scripts.
class TempPath {
  public:
    TempPath() : dir_(fs::temp_directory_path() / ("kor_path_" + std::to_string(::getpid()))) {
        fs::create_directories(dir_);
        const char* old = std::getenv("PATH");
        old_ = old ? old : "";
        ::setenv("PATH", dir_.c_str(), 1);
    }
    ~TempPath() {
        ::setenv("PATH", old_.c_str(), 1);
        fs::remove_all(dir_);
    }
    void addScript(const std::string& name, const std::string& body) {
        const fs::path p = dir_ / name;
        std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(p, fs::perms::owner_all);
    }
    const fs::path& dir() const { return dir_; }

  private:
    fs::path dir_;
    std::string old_;
};

TEST(LinuxLauncher, PicksTheFirstCandidateOnThePath) {
    TempPath path;
    path.addScript("kcalc", "true");
    path.addScript("xcalc", "true");
    EXPECT_EQ(LinuxLauncher::findOnPath({"gnome-calculator", "kcalc", "xcalc"}), "kcalc");
    EXPECT_EQ(LinuxLauncher::findOnPath({"gnome-calculator"}), "");
}

TEST(LinuxLauncher, SpawnsWithArgumentsAndFailsQuietly) {
    TempPath path;
    LinuxLauncher launcher;
    // The child writes its argument into a pipe; reading it blocks until the child has run.
    const fs::path marker = path.dir() / "ran";
    ASSERT_EQ(::mkfifo(marker.c_str(), 0600), 0);
    path.addScript("xdg-open", "echo \"$1\" > '" + marker.string() + "'");
    ASSERT_TRUE(launcher.spawnDetached({"xdg-open", "https://example.invalid/"}));
    std::string line;
    std::getline(std::ifstream(marker), line);
    EXPECT_EQ(line, "https://example.invalid/");
    EXPECT_FALSE(launcher.spawnDetached({"no-such-program-here"}));
    EXPECT_FALSE(launcher.spawnDetached({""}));
}

TEST(LinuxLauncher, ReapsEndedChildrenAndEndsWhileOneStillRuns) {
    TempPath path;
    const fs::path gate = path.dir() / "gate";
    ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
    // The first child ends at once; the second waits on the pipe until the test opens it.
    path.addScript("quick", "exit 0");
    path.addScript("slow", "read line < '" + gate.string() + "'");
    {
        LinuxLauncher launcher;
        ASSERT_TRUE(launcher.spawnDetached({"quick"}));
        launcher.waitForChildren();
        EXPECT_EQ(launcher.runningChildren(), 0u);
        ASSERT_TRUE(launcher.spawnDetached({"slow"}));
        EXPECT_EQ(launcher.runningChildren(), 1u);
        // Destroying the launcher here must not wait for the slow child.
    }
    std::ofstream(gate) << "go\n";
}

}  // namespace
}  // namespace kor
