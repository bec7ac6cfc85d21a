#pragma once

// What the end-to-end tests under a virtual X server need: the server itself (Xvfb), a minimal
// system tray host, real input through the XTest extension, the screen's pixels, the top-level
// windows, and kor-demo started as a user starts it.

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kor::x11 {

using namespace std::chrono_literals;

// How long a wait for the program or the X server may take before the test fails.
inline constexpr std::chrono::milliseconds PATIENCE = 20s;

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
    bool operator==(const Rgb&) const = default;
};

// Within `tolerance` per channel (JPEG pictures decode the same everywhere, but labels and
// highlights may touch a probed pixel's neighbours).
bool near(Rgb a, Rgb b, int tolerance);
std::string describe(Rgb c);

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool contains(int px, int py) const {
        return px >= x && px < x + width && py >= y && py < y + height;
    }
};

// A top-level window as the X server sees it.
struct TopWindow {
    Window id = 0;
    Rect geometry;
    bool viewable = false;
    bool overrideRedirect = false;
    std::string name;  // _NET_WM_NAME, else WM_NAME
};

// A virtual X server of its own (Xvfb on a free display), ended with this object.
class VirtualServer {
  public:
    VirtualServer(int width, int height);
    ~VirtualServer();
    VirtualServer(const VirtualServer&) = delete;
    VirtualServer& operator=(const VirtualServer&) = delete;

    // Empty when the server could not be started; then why.
    const std::string& display() const { return display_; }
    const std::string& failure() const { return failure_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
    std::string failure_;
};

// A client of the server: input, pixels, windows, and a system tray host (the owner of
// _NET_SYSTEM_TRAY_S0 that embeds the icons docking with it in a small window of its own).
class XClient {
  public:
    explicit XClient(const std::string& display);
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool connected() const { return display_ != nullptr; }
    // True when the server has the XTest extension.
    bool canFakeInput() const { return xtest_; }

    // The root window's background colour: what shows where no window is.
    void setRootColour(Rgb colour);

    // Becomes the screen's system tray, with the icons' place at `area`.
    void hostTray(Rect area);
    // The docked icons' place on the screen; the first docked icon, if any.
    std::optional<Rect> trayIcon();
    // Handles what arrived for the tray (docking requests).
    void pump();

    // Real input, as the pointer's user gives it.
    void moveTo(int x, int y);
    void press(int button = 1);
    void release(int button = 1);
    void click(int x, int y, int button = 1);
    // A press at `from`, moves in steps to `to`, a release there.
    void drag(int fromX, int fromY, int toX, int toY, int steps);

    // The screen's pixels in `area`, row by row.
    std::vector<Rgb> pixels(Rect area);
    Rgb pixel(int x, int y);

    std::vector<TopWindow> topWindows();
    std::optional<TopWindow> windowNamed(const std::string& name);

    // Polls `done`, handling tray requests in between, until it holds or PATIENCE passes.
    bool waitFor(const std::function<bool()>& done);

  private:
    Display* display_ = nullptr;
    Window root_ = 0;
    bool xtest_ = false;
    Window trayOwner_ = 0;
    Window trayBox_ = 0;
    Atom trayOpcode_ = 0;
    Atom xembed_ = 0;
};

// kor-demo started as a user starts it: a copy of the runnable folder of its own (the program
// and its data), its own runtime folder, the given display; output kept in a log.
class DemoProcess {
  public:
    DemoProcess(const std::filesystem::path& runnableFolder, const std::filesystem::path& copyTo,
                const std::string& display);
    ~DemoProcess();
    DemoProcess(const DemoProcess&) = delete;
    DemoProcess& operator=(const DemoProcess&) = delete;

    bool started() const { return pid_ > 0; }
    const std::filesystem::path& folder() const { return folder_; }
    // Whether it has ended, and its exit status then (-1 when killed by a signal).
    bool ended();
    int exitStatus() const { return status_; }
    // What it wrote to its standard output and error.
    std::string log() const;

  private:
    std::filesystem::path folder_;
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = -1;
};

}  // namespace kor::x11
