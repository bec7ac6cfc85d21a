/*
 * Checks korctl's devices listing against fake sysfs trees read through a hidraw bus. Each HID
 * collection of each node becomes one line, the mouse's vendor input and feature collections are
 * marked, and a last line and the exit status say whether the mouse was found and usable. The
 * fixture builds a FakeSysfs tree, and the list helpers run listDevices over it and capture the
 * text. The later tests drive the same command through run() with arguments, check the
 * worker-priority line that follows the listing, and check the emulated bus.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

#include "korctl/DevicesCommand.h"
#include "korctl/Korctl.h"
#include "linux/FakeSysfs.h"
#include "platform/linux/HidrawBus.h"
#include "platform/linux/LinuxWorkerPriority.h"

namespace kor::korctl {
namespace {

using test::FakeSysfs;
using test::hidCollection;
using test::MOUSE_HID_ID;

class DevicesCommandTest : public ::testing::Test {
  protected:
    // Lists the tree through a hidraw bus whose open() fails with openErrno (0: succeeds).
    int list(std::string& text, int openErrno = 0) { return list(tree, text, openErrno); }
    // Static so that a test can list a fresh tree of its own; the fixture's tree is only the
    // default used by the one-argument overload.
    static int list(const FakeSysfs& sysfs, std::string& text, int openErrno = 0) {
        // The bus opens device nodes under the fake tree, and a nonzero openErrno makes those
        // opens fail with that error.
        HidrawBus bus(fakeBusOptions(sysfs, openErrno));
        std::ostringstream out;
        const int status = listDevices(bus, out);
        text = out.str();
        return status;
    }
    // The keyboard holds two collections, so it lists as #0 and #1, and its id string shows in the
    // listing as vendor 046d and product c31c.
    static void addKeyboard(FakeSysfs& sysfs, const std::string& name) {
        sysfs.add(
            {name, "0003:0000046D:0000C31C",
             test::concat({hidCollection(0x01, 0x06, 1, 8, 0), hidCollection(0x0C, 0x01, 2, 2, 0)}),
             std::nullopt, true});
    }
    void addMouse(const std::string& name) {
        tree.add({name, MOUSE_HID_ID, test::gamingMouseDescriptor(), std::nullopt, true});
    }
    std::string dev(const std::string& name) const { return tree.devnode(name); }

    FakeSysfs tree;
};

TEST_F(DevicesCommandTest, ListsEveryInterfaceAndMarksTheMouse) {
    addKeyboard(tree, "hidraw0");
    addMouse("hidraw3");
    // hidraw5 has no report descriptor and is listed with its ids only; hidraw6 is added with its
    // last flag false, and the listing expects opening it to fail with ENOENT.
    tree.add({"hidraw5", "0003:00001234:00005678", std::nullopt, std::nullopt, true});
    tree.add({"hidraw6", "0003:00001234:00005679", hidCollection(0x01, 0x02, 0, 3, 0), std::nullopt,
              false});
    std::string text;
    EXPECT_EQ(list(text), EXIT_OK);
    const std::string d0 = dev("hidraw0"), d3 = dev("hidraw3");
    // Collections are numbered per node from #0 in descriptor order, and ids print as lowercase
    // four-digit hex. The input size listed is one more than the fourth argument given to
    // hidCollection: 8 becomes input 9 and 2 becomes input 3. The closing line names both mouse
    // collections by node and index.
    const std::string expected =
        d0 + "#0  vendor 046d  product c31c  usage page 0001  usage 0006  input 9  feature 0\n" +
        d0 + "#1  vendor 046d  product c31c  usage page 000c  usage 0001  input 3  feature 0\n" +
        d3 + "#0  vendor 18f8  product 1286  usage page 0001  usage 0002  input 7  feature 0\n" +
        d3 + "#1  vendor 18f8  product 1286  usage page 0001  usage 0006  input 9  feature 0\n" +
        d3 + "#2  vendor 18f8  product 1286  usage page 000c  usage 0001  input 3  feature 0\n" +
        d3 +
        "#3  vendor 18f8  product 1286  usage page ff00  usage 0001  input 8  feature 0"
        "  <- mouse input collection\n" +
        d3 +
        "#4  vendor 18f8  product 1286  usage page ff01  usage 0001  input 0  feature 8"
        "  <- mouse feature collection\n" +
        dev("hidraw5") + "#0  vendor 1234  product 5678  report descriptor unreadable\n" +
        dev("hidraw6") + "#0  cannot open: No such file or directory\n" +
        "mouse: input collection " + d3 + "#3, feature collection " + d3 + "#4\n";
    EXPECT_EQ(text, expected);
}

TEST_F(DevicesCommandTest, PermissionProblemsNameTheUdevRule) {
    addMouse("hidraw3");
    std::string text;
    // With EACCES each mouse collection says which direction of access was refused and points at
    // the udev rule, which is printed indented by four spaces, and the status is EXIT_FAILED.
    EXPECT_EQ(list(text, EACCES), EXIT_FAILED);
    const std::string d3 = dev("hidraw3");
    for (const std::string& line :
         {d3 + "#3  cannot open for reading: Permission denied; the user needs a udev rule",
          d3 + "#4  cannot open for writing: Permission denied; the user needs a udev rule",
          std::string("    ") + MOUSE_UDEV_RULE + "\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\nin:\n" << text;
    }
    // The rule must match the mouse by the same USB ids, 18f8 and 1286, that the listing shows.
    EXPECT_NE(std::string(MOUSE_UDEV_RULE).find("ATTRS{idVendor}==\"18f8\""), std::string::npos);
    EXPECT_NE(std::string(MOUSE_UDEV_RULE).find("ATTRS{idProduct}==\"1286\""), std::string::npos);

    // Any other refusal says why, without the rule.
    EXPECT_EQ(list(text, EBUSY), EXIT_FAILED);
    EXPECT_NE(text.find("#4  cannot open for writing: Device or resource busy\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("udev rule"), std::string::npos);
}

TEST_F(DevicesCommandTest, ExitStatusSaysWhatWasFound) {
    struct Case {
        const char* name;
        std::vector<std::string> collections;  // which nodes the tree gets
        int status;
        std::string lastLine;
    };
    // Only the last line is checked. No mouse at all gives EXIT_NO_MOUSE, while a mouse that lacks
    // one or both vendor collections is found but gives EXIT_FAILED.
    const Case cases[] = {
        {"nothing at all", {}, EXIT_NO_MOUSE, "mouse not found (vendor 18f8, product 1286)\n"},
        {"no mouse", {"keyboard"}, EXIT_NO_MOUSE, "mouse not found (vendor 18f8, product 1286)\n"},
        {"mouse without its feature collection",
         {"input only"},
         EXIT_FAILED,
         "feature collection missing\n"},
        {"mouse without vendor collections",
         {"plain"},
         EXIT_FAILED,
         "mouse: input collection missing, feature collection missing\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own empty tree so that nodes from earlier cases do not carry over.
        FakeSysfs fresh;
        for (const std::string& kind : c.collections) {
            if (kind == "keyboard") addKeyboard(fresh, "hidraw1");
            if (kind == "input only") {
                // Only the 0xFF00 collection is present, which the listing marks as the mouse
                // input collection, so only the feature collection is reported missing.
                fresh.add({"hidraw2", MOUSE_HID_ID, hidCollection(0xFF00, 0x01, 6, 7, 0),
                           std::nullopt, true});
            }
            if (kind == "plain") {
                // The mouse's ids with only an ordinary usage page 1 collection: the mouse is
                // recognised but has neither vendor collection.
                fresh.add({"hidraw2", MOUSE_HID_ID, hidCollection(0x01, 0x02, 1, 6, 0),
                           std::nullopt, true});
            }
        }
        std::string text;
        EXPECT_EQ(list(fresh, text), c.status);
        EXPECT_TRUE(text.ends_with(c.lastLine)) << text;
    }
}

struct RunResult {
    int status;
    std::string out;
    std::string err;
};

// Runs the whole command line with "." as run's second argument and returns the status together
// with both captured streams.
RunResult runKorctl(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = run(args, ".", out, err);
    return {status, out.str(), err.str()};
}

TEST_F(DevicesCommandTest, CommandReadsTheGivenTree) {
    addMouse("hidraw3");
    std::string listed;
    // The direct listing is the reference text that the command-line run must reproduce exactly
    // before its priority line.
    ASSERT_EQ(list(listed), EXIT_OK);
    const RunResult r = runKorctl(
        {"devices", "--sysfs-root", tree.sysfs().string(), "--dev-root", tree.dev().string()});
    EXPECT_EQ(r.status, EXIT_OK) << r.err;
    // The listing, then the priority the program's workers would get on this machine.
    LinuxWorkerPriority priority;
    EXPECT_EQ(r.out, listed + "Worker priority: " + describe(priority.expectedRaise()) + "\n");
}

TEST(DevicesCommand, SaysWhichRaiseTheWorkersWouldGet) {
    // A stub whose expectedRaise returns whatever the test sets, so the printed wording can be
    // checked without the Linux implementation.
    struct Fixed final : WorkerPriority {
        WorkerRaise raise;
        WorkerRaise raiseCurrentThread() override { return {}; }
        WorkerRaise expectedRaise() override { return raise; }
    };
    Fixed priority;
    priority.raise.kind = RaiseKind::RoundRobin;
    priority.raise.level = 10;
    priority.raise.route = RaiseRoute::RealtimeKit;
    std::ostringstream out;
    printWorkerPriority(priority, out);
    // Kind RoundRobin with level 10 reads "real-time round-robin 10", and the route RealtimeKit
    // follows in parentheses.
    EXPECT_EQ(out.str(), "Worker priority: real-time round-robin 10 (RealtimeKit)\n");
}

TEST(DevicesCommand, BadArguments) {
    // A flag with no value, a stray positional argument, and --emulate combined with --dev-root
    // must each end in EXIT_ERROR with the devices usage on stderr.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"devices", "--sysfs-root"},
          std::vector<std::string>{"devices", "extra"},
          std::vector<std::string>{"devices", "--emulate", "--dev-root", "/dev"}}) {
        const RunResult r = runKorctl(args);
        EXPECT_EQ(r.status, EXIT_ERROR) << args.back();
        EXPECT_NE(r.err.find("usage: korctl devices"), std::string::npos) << r.err;
    }
}

TEST(DevicesCommand, EmulatedBusShowsTheVirtualMouse) {
    // --emulate needs no tree: the listing comes from the emulated bus and must still mark the
    // mouse's two vendor collections.
    const RunResult r = runKorctl({"devices", "--emulate"});
    EXPECT_EQ(r.status, EXIT_OK) << r.err;
    EXPECT_NE(r.out.find("vendor 18f8  product 1286  usage page ff00  usage 0001  input 8  "
                         "feature 0  <- mouse input collection\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("vendor 18f8  product 1286  usage page ff01  usage 0001  input 0  "
                         "feature 8  <- mouse feature collection\n"),
              std::string::npos)
        << r.out;
    // Only the mouse's own two collections are marked, not other devices' vendor collections.
    std::size_t marks = 0;
    // Counts each occurrence of the marker, searching from one past each hit so the same one is
    // not counted twice.
    for (auto at = r.out.find("<- mouse"); at != std::string::npos;
         at = r.out.find("<- mouse", at + 1)) {
        ++marks;
    }
    EXPECT_EQ(marks, 2u) << r.out;
}

}  // namespace
}  // namespace kor::korctl
