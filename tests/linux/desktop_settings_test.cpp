#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/linux/GnomeDesktopSettings.h"

namespace kor {
namespace {

namespace fs = std::filesystem;

TEST(GnomeDesktopSettings, SpeedScaleRoundTrips) {
    const struct {
        int speed;
        double desktop;
    } cases[] = {{1, -0.9}, {10, 0.0}, {18, 0.8}, {20, 1.0}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(GnomeDesktopSettings::toDesktopSpeed(c.speed), c.desktop) << c.speed;
        EXPECT_EQ(GnomeDesktopSettings::fromDesktopSpeed(c.desktop), c.speed) << c.speed;
    }
    EXPECT_EQ(GnomeDesktopSettings::fromDesktopSpeed(-5.0), 1);
    EXPECT_DOUBLE_EQ(GnomeDesktopSettings::toDesktopSpeed(99), 1.0);
}

// A stand-in gsettings that keeps its value in a file.
TEST(GnomeDesktopSettings, ReadsAndWritesThroughTheTool) {
    const fs::path dir = fs::temp_directory_path() / ("kor_gs_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path store = dir / "value";
    std::ofstream(store) << "0.3\n";
    const fs::path tool = dir / "fake-gsettings";
    std::ofstream(tool) << "#!/bin/sh\n"
                        << "if [ \"$1\" = get ]; then cat '" << store.string() << "'; exit 0; fi\n"
                        << "if [ \"$1\" = set ]; then echo \"$4\" > '" << store.string()
                        << "'; exit 0; fi\nexit 1\n";
    fs::permissions(tool, fs::perms::owner_all);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir.string() + ":" + oldPath).c_str(), 1);

    GnomeDesktopSettings desktop("fake-gsettings");
    EXPECT_EQ(desktop.pointerSpeed(), 13);
    desktop.setPointerSpeed(18, true, true);
    std::string written;
    std::getline(std::ifstream(store), written);
    EXPECT_EQ(written, "0.80");
    EXPECT_FALSE(desktop.wheelScrollLines());

    GnomeDesktopSettings missing("no-such-gsettings");
    EXPECT_FALSE(missing.pointerSpeed());

    ::setenv("PATH", oldPath.c_str(), 1);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace kor
