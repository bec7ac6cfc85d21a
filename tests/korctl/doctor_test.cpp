// korctl doctor on a fake sysfs tree, with and without access to the mouse; and korctl finding
// its data folder by the program's rule when --folder is not given.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "korctl/DevicesCommand.h"
#include "korctl/DoctorCommand.h"
#include "korctl/Korctl.h"
#include "linux/FakeSysfs.h"
#include "platform/linux/HidrawBus.h"
#include "platform/linux/PosixFolderFiles.h"
#include "support/TempFolder.h"

namespace kor::korctl {
namespace {

namespace fs = std::filesystem;
using test::FakeSysfs;

class DoctorTest : public ::testing::Test {
  protected:
    // The doctor's screen over the tree, every open failing with openErrno (0: succeeding).
    int doctor(std::string& text, int openErrno = 0, std::vector<std::string> rules = {}) {
        HidrawBus bus(fakeBusOptions(tree, openErrno));
        // The session, tray and data-folder members are passed as they stand, so a test changes
        // one of them before calling doctor. The last string comes back on the Worker priority
        // line.
        DoctorFacts facts{bus,  std::move(rules), session, DesktopKind::Kde, tray, data, true,
                          true, "nice -10"};
        std::ostringstream out;
        const int status = printDoctor(facts, out);
        text = out.str();
        return status;
    }
    void addMouse(const std::string& name) {
        tree.add({name, test::MOUSE_HID_ID, test::gamingMouseDescriptor(), std::nullopt, true});
    }
    static bool has(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }

    FakeSysfs tree;
    DesktopSession session{"KDE", "x11", ":0", "", "5"};
    TrayHost tray = TrayHost::StatusNotifier;
    // The expected Data folder line names the second path. With the flag true and an empty note,
    // it reads "this user's own; writable".
    DataFolderChoice data{{"/opt/kor-gmouse", "/home/ann/.local/share/kor-gmouse"}, true, ""};
};

TEST_F(DoctorTest, WithTheMouseAndAccessEverythingIsSaidAndTheMouseWouldWork) {
    addMouse("hidraw3");
    std::string text;
    EXPECT_EQ(doctor(text), EXIT_OK) << text;
    // Each expected piece is searched for anywhere in the text, so the order of the lines is not
    // checked, and the Session line is matched only up to its first clause.
    for (const std::string& expected :
         {"Mouse:            found on " + tree.devnode("hidraw3") + "\n",
          std::string("Access:           yes: this user may open the mouse's collections\n"),
          "Desktop settings: " + describe(DesktopKind::Kde) + "\n",
          "Tray:             " + describe(TrayHost::StatusNotifier) + "\n",
          std::string("Session:          X11: macro recording captures keys typed anywhere"),
          std::string("Data folder:      /home/ann/.local/share/kor-gmouse (this user's own; "
                      "writable)\n"),
          std::string("Worker priority:  nice -10\n"), std::string("The mouse would work.\n")}) {
        EXPECT_TRUE(has(text, expected)) << expected << "\nin:\n" << text;
    }
}

TEST_F(DoctorTest, WithoutAccessTheRuleToAddOrTheInstalledOneIsNamed) {
    addMouse("hidraw3");
    std::string text;
    // Refused access alone turns a found mouse into EXIT_FAILED, and the line names the mouse's
    // node together with the strerror text.
    EXPECT_EQ(doctor(text, EACCES), EXIT_FAILED);
    EXPECT_TRUE(has(text, "Access:           no: this user may not open " +
                              tree.devnode("hidraw3") + " (Permission denied)\n"))
        << text;
    // With no installed rule reported, the screen says where to put the local rule and prints the
    // rule line itself.
    EXPECT_TRUE(has(text, std::string("Put this line in ") + LOCAL_UDEV_RULE)) << text;
    EXPECT_TRUE(has(text, MOUSE_UDEV_RULE)) << text;
    EXPECT_TRUE(has(text, "The mouse would not work: no access to the mouse.\n")) << text;

    // The package's rule is there: the user is told how it gives access instead.
    EXPECT_EQ(doctor(text, EACCES, {PACKAGE_UDEV_RULE}), EXIT_FAILED);
    EXPECT_TRUE(has(text, std::string("The udev rule is installed (") + PACKAGE_UDEV_RULE)) << text;
    EXPECT_FALSE(has(text, "Put this line")) << text;

    // Another refusal says why, without a rule.
    EXPECT_EQ(doctor(text, EBUSY), EXIT_FAILED);
    EXPECT_TRUE(has(text, "(Device or resource busy)\n")) << text;
    EXPECT_FALSE(has(text, "udev")) << text;
}

TEST_F(DoctorTest, WhatIsMissingIsSaid) {
    std::string text;
    // Only a keyboard with other ids is present, so the mouse is not found and access is not
    // judged because there is nothing to open.
    tree.add({"hidraw0", "0003:0000046D:0000C31C", test::hidCollection(0x01, 0x06, 1, 8, 0),
              std::nullopt, true});
    EXPECT_EQ(doctor(text), EXIT_FAILED);
    EXPECT_TRUE(has(text, "Mouse:            not found (USB vendor 18f8, product 1286)")) << text;
    EXPECT_TRUE(has(text, "Access:           unknown until the mouse is found\n")) << text;

    // A mouse that shows only its input collection.
    tree.add({"hidraw4", test::MOUSE_HID_ID, test::hidCollection(0xFF00, 0x01, 6, 7, 0),
              std::nullopt, true});
    // The node added above carries the mouse's ids but only the 0xFF00 collection, so the doctor
    // finds the mouse and names the missing feature collection.
    EXPECT_EQ(doctor(text), EXIT_FAILED);
    EXPECT_TRUE(has(text, "without its feature collection")) << text;
}

TEST_F(DoctorTest, TheSessionSaysWhatRecordingCanCapture) {
    addMouse("hidraw3");
    // Each case replaces the fixture's session. The doctor still returns EXIT_OK in every case
    // here, because the session kind does not stop the mouse from working.
    const struct {
        DesktopSession session;
        const char* line;
    } cases[] = {
        {{"GNOME", "wayland", ":0", "wayland-0", ""},
         "Session:          Wayland: macro recording captures only the keys typed into the "
         "program's window\n"},
        {{"XFCE", "x11", ":0", "", ""}, "Session:          X11: macro recording captures"},
        {{"", "tty", "", "", ""}, "Session:          tty: no graphical session here"},
    };
    for (const auto& c : cases) {
        session = c.session;
        std::string text;
        EXPECT_EQ(doctor(text), EXIT_OK);
        EXPECT_TRUE(has(text, c.line)) << text;
    }
}

TEST_F(DoctorTest, TheDataFolderLineSaysWhereAndWhetherItCanHoldTheFiles) {
    addMouse("hidraw3");
    std::string text;
    // The false flag gives the "beside the program" wording. The return value is ignored because
    // only this line is under test.
    data = {{"/work/out", "/work/out"}, false, ""};
    doctor(text);
    EXPECT_TRUE(has(text, "Data folder:      /work/out (beside the program; writable)\n")) << text;
    // A nonempty note takes the place of "writable" inside the parentheses.
    data = {{"/opt/kor-gmouse", "/opt/kor-gmouse"}, true, "no home folder"};
    doctor(text);
    EXPECT_TRUE(has(text, "Data folder:      /opt/kor-gmouse (this user's own; no home folder)"))
        << text;
}

// korctl without --folder: the rule of the program, in a temporary home.
TEST(KorctlDataFolder, WithoutFolderKorctlUsesAndSeedsTheUsersOwnFolder) {
    test::TempFolder root{"kor_korctl_home"};
    const fs::path program = root / "program";
    root.write("program/config.ini", "[Init]\nCurConfig=2\n[Config2]\nK0=7\n");
    root.write("program/Macro_EN.dat", "");
    root.write("program/Macro_CN.dat", "");
    // Write permission is taken from the program folder, so korctl has to use the user's own
    // folder for anything it writes.
    fs::permissions(program,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const fs::path home = root / "home";
    fs::create_directories(home);
    PosixFolderFiles folders;
    // The home folder goes in UserEnvironment's second field; the first is left empty.
    const Invocation setup{program, UserEnvironment{"", home.string()}, &folders};
    const auto run = [&](std::vector<std::string> args) {
        std::ostringstream out, err;
        const int status = korctl::run(args, setup, out, err);
        return std::make_pair(status, out.str() + err.str());
    };

    // Looking only (doctor) makes nothing.
    FakeSysfs tree;
    // The tree is empty, so doctor returns EXIT_FAILED, but its Data folder line still shows the
    // per-user folder and says it is made at the first start.
    auto [status, text] =
        run({"doctor", "--sysfs-root", tree.sysfs().string(), "--dev-root", tree.dev().string()});
    EXPECT_EQ(status, EXIT_FAILED) << text;
    const fs::path own = home / ".local" / "share" / "kor-gmouse";
    EXPECT_TRUE(text.find("Data folder:      " + own.string() +
                          " (this user's own; made and filled at the first start)") !=
                std::string::npos)
        << text;
    // doctor only reports, so the per-user folder must not exist afterwards.
    EXPECT_FALSE(fs::exists(own));

    // profile show makes and fills the user's folder from the program folder before reading. The
    // text begins with the K0=7 written into the program's config.ini.
    std::tie(status, text) = run({"profile", "show", "2"});
    EXPECT_EQ(status, EXIT_OK) << text;
    // The shipped profile, read from the user's copy.
    EXPECT_EQ(text.rfind("K0=7\n", 0), 0u) << text;
    EXPECT_TRUE(fs::exists(own / "config.ini"));
    EXPECT_TRUE(fs::exists(own / "Macro_EN.dat"));
    // No lock file may be left beside the program's config.ini.
    EXPECT_FALSE(fs::exists(program / "config.ini.lock"));

    // --folder names the folder outright.
    std::tie(status, text) = run({"profile", "show", "2", "--folder", (root / "none").string()});
    // A --folder that does not exist ends in EXIT_ERROR instead of falling back to the user's
    // folder.
    EXPECT_EQ(status, EXIT_ERROR) << text;
    // Gives write permission back so that TempFolder can delete the tree.
    fs::permissions(program, fs::perms::owner_all, fs::perm_options::add);
}

}  // namespace
}  // namespace kor::korctl
