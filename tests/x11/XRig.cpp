/*
 * Runs the program under a private Xvfb server and drives it from outside. VirtualServer starts
 * Xvfb on a free display and learns the display's number through a pipe. DemoProcess copies the
 * runnable files into a folder and starts kor-demo there, on that display, with a trimmed
 * environment. XClient connects to the display; it can host a system tray that embeds icons on
 * request, sends mouse input through XTest, and reads back root-window pixels and top-level
 * windows. waitFor polls a condition and pumps tray requests meanwhile, because the program runs
 * in another process.
 */
#include "x11/XRig.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace kor::x11 {

namespace fs = std::filesystem;

namespace {

// Windows come and go while the tests look at them: an error about one that has just gone is
// no reason to end the test program (Xlib's default).
int ignoreErrors(Display*, XErrorEvent*) {
    // Returning 0 lets Xlib carry on after the error.
    return 0;
}

// A channel's value from a pixel and the visual's mask of that channel.
int channel(unsigned long pixel, unsigned long mask) {
    // A mask of 0 gives 0. For mask 0xFF00 the shift is 8 and bits is 0xFF, so pixel 0x1234AB
    // gives 0x34 = 52. For a 5-bit mask, 31 scales to 31 * 255 / 31 = 255.
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1u) == 0) ++shift;
    const unsigned long bits = mask >> shift;
    const unsigned long value = (pixel & mask) >> shift;
    return static_cast<int>(value * 255 / bits);
}

// Does the reverse of channel, scaling 0..255 into each mask's bits. With mask 0xF800, 255 gives
// 31 << 11 = 0xF800, and 128 gives 128 * 31 / 255 = 15.
unsigned long pixelOf(Display* display, Rgb c) {
    const Visual* v = DefaultVisual(display, DefaultScreen(display));
    const auto put = [](int value, unsigned long mask) -> unsigned long {
        if (mask == 0) return 0;
        int shift = 0;
        while (((mask >> shift) & 1u) == 0) ++shift;
        const unsigned long bits = mask >> shift;
        return ((static_cast<unsigned long>(value) * bits / 255) << shift) & mask;
    };
    return put(c.r, v->red_mask) | put(c.g, v->green_mask) | put(c.b, v->blue_mask);
}

// Starts `argv` in a child that ends with this process, its standard output and error going
// to `output` (or nowhere), `keepFd` left open for it. Returns the child's id, or -1.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& output, int keepFd, const fs::path& workingFolder) {
    // Builds null-terminated argument and environment arrays in the parent, before fork.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    // An empty output name sends the child's output to /dev/null.
    const std::string out = output.empty() ? "/dev/null" : output;
    const std::string folder = workingFolder.string();
    const pid_t pid = fork();
    // The parent gets the child's id, or -1 when fork fails.
    if (pid != 0) return pid;
    // The child: only calls that are safe after fork.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Exit code 126 marks a folder that could not be entered, and 127 an exec that failed.
    if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(126);
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
    }
    // Clears close-on-exec so that keepFd survives the exec, even when it was opened with
    // O_CLOEXEC.
    if (keepFd >= 0) fcntl(keepFd, F_SETFD, 0);
    // A name containing a slash is run as given; otherwise it is searched along PATH.
    if (argv[0].find('/') != std::string::npos) {
        execve(args[0], args.data(), envp.data());
    } else {
        execvpe(args[0], args.data(), envp.data());
    }
    _exit(127);
}

// Copies every entry of environ, in order.
std::vector<std::string> currentEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    return env;
}

}  // namespace

// Each channel may differ by up to tolerance, independently of the others.
bool near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

std::string describe(Rgb c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) +
           ")";
}

VirtualServer::VirtualServer(int width, int height) {
    int fds[2];
    // O_CLOEXEC keeps the pipe from leaking into other children; spawn reopens only the write end,
    // and only for Xvfb.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        failure_ = "no pipe";
        return;
    }
    // A 800 by 600 request becomes "800x600x24", a 24-bit screen.
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // -displayfd: the server picks a free display and writes its number once it accepts
    // connections.
    pid_ = spawn(
        {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp"},
        currentEnvironment(), {}, fds[1], {});
    // Closing the parent's write end lets read see end-of-file if Xvfb exits without writing.
    close(fds[1]);
    if (pid_ < 0) {
        close(fds[0]);
        failure_ = "fork failed";
        return;
    }
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    // Reads one byte at a time up to the newline. The 100 ms poll lets the loop check the deadline
    // even when nothing arrives.
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char c = 0;
        if (read(fds[0], &c, 1) != 1) break;  // the server ended (or Xvfb is missing)
        if (c == '\n') break;
        number += c;
    }
    close(fds[0]);
    // failure_ is set and display_ stays unset when no number arrived.
    if (number.empty()) {
        failure_ = "Xvfb did not start (is it installed?)";
        return;
    }
    // A written "99" becomes the display ":99".
    display_ = ":" + number;
}

VirtualServer::~VirtualServer() {
    // Only a started server is ended: SIGTERM, then waitpid reaps it.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

XClient::XClient(const std::string& display) {
    // The handler is process-wide and is installed before any request can fail.
    XSetErrorHandler(ignoreErrors);
    display_ = XOpenDisplay(display.c_str());
    // On failure the connection stays null, and every other member keeps its default.
    if (display_ == nullptr) return;
    root_ = DefaultRootWindow(display_);
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    // Records whether the server offers XTest.
    xtest_ = XTestQueryExtension(display_, &event, &error, &major, &minor) != 0;
    // Interned once here; pump uses the first to recognise dock requests and the second to reply.
    trayOpcode_ = XInternAtom(display_, "_NET_SYSTEM_TRAY_OPCODE", False);
    xembed_ = XInternAtom(display_, "_XEMBED", False);
}

XClient::~XClient() {
    if (display_ != nullptr) XCloseDisplay(display_);
}

// Sets the root background to the colour in the default visual's pixel format, then clears the
// root so it repaints.
void XClient::setRootColour(Rgb colour) {
    XSetWindowBackground(display_, root_, pixelOf(display_, colour));
    XClearWindow(display_, root_);
    XSync(display_, False);
}

// Takes the _NET_SYSTEM_TRAY_S<screen> selection with a 1 by 1 window placed off screen. Icons are
// shown in trayBox_, whose override-redirect flag keeps any window manager from moving it.
void XClient::hostTray(Rect area) {
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display_));
    const Atom selection = XInternAtom(display_, name.c_str(), False);
    trayOwner_ = XCreateSimpleWindow(display_, root_, -10, -10, 1, 1, 0, 0, 0);
    trayBox_ = XCreateSimpleWindow(
        display_, root_, area.x, area.y, static_cast<unsigned>(area.width),
        static_cast<unsigned>(area.height), 0, 0, pixelOf(display_, {40, 40, 40}));
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    XChangeWindowAttributes(display_, trayBox_, CWOverrideRedirect, &attributes);
    XMapWindow(display_, trayBox_);
    const long horizontal = 0;
    XChangeProperty(display_, trayOwner_,
                    XInternAtom(display_, "_NET_SYSTEM_TRAY_ORIENTATION", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&horizontal), 1);
    XSetSelectionOwner(display_, selection, trayOwner_, CurrentTime);
    // Tell clients already running that a tray is there.
    XEvent manager{};
    manager.xclient.type = ClientMessage;
    manager.xclient.window = root_;
    manager.xclient.message_type = XInternAtom(display_, "MANAGER", False);
    manager.xclient.format = 32;
    manager.xclient.data.l[0] = CurrentTime;
    manager.xclient.data.l[1] = static_cast<long>(selection);
    manager.xclient.data.l[2] = static_cast<long>(trayOwner_);
    XSendEvent(display_, root_, False, StructureNotifyMask, &manager);
    XSync(display_, False);
}

// Drains every pending event and acts only on dock requests: tray-opcode client messages whose
// second long is 0. The third long is the icon's window.
void XClient::pump() {
    if (display_ == nullptr) return;
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        constexpr long REQUEST_DOCK = 0;
        if (event.type != ClientMessage || event.xclient.message_type != trayOpcode_ ||
            event.xclient.data.l[1] != REQUEST_DOCK) {
            continue;
        }
        const auto icon = static_cast<Window>(event.xclient.data.l[2]);
        // Moves the icon into the tray box at (0, 0), maps it, then sends it an XEMBED notice
        // naming the tray box as its embedder.
        XReparentWindow(display_, icon, trayBox_, 0, 0);
        XMapWindow(display_, icon);
        // XEMBED_EMBEDDED_NOTIFY: the icon now lives in the tray's window.
        XEvent notify{};
        notify.xclient.type = ClientMessage;
        notify.xclient.window = icon;
        notify.xclient.message_type = xembed_;
        notify.xclient.format = 32;
        notify.xclient.data.l[0] = CurrentTime;
        notify.xclient.data.l[1] = 0;
        notify.xclient.data.l[3] = static_cast<long>(trayBox_);
        XSendEvent(display_, icon, False, NoEventMask, &notify);
        XSync(display_, False);
    }
}

// Returns the first viewable child of the tray box, in root coordinates. Gives nullopt when no
// tray is hosted, the query fails or no icon is viewable.
std::optional<Rect> XClient::trayIcon() {
    if (trayBox_ == 0) return std::nullopt;
    Window rootReturn = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display_, trayBox_, &rootReturn, &parent, &children, &count) == 0) {
        return std::nullopt;
    }
    std::optional<Rect> found;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(display_, children[i], &a) == 0) continue;
        if (a.map_state != IsViewable) continue;
        int x = 0;
        int y = 0;
        Window child = 0;
        // Translates the child's origin into root coordinates.
        XTranslateCoordinates(display_, children[i], root_, 0, 0, &x, &y, &child);
        found = Rect{x, y, a.width, a.height};
    }
    if (children != nullptr) XFree(children);
    return found;
}

void XClient::moveTo(int x, int y) {
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XSync(display_, False);
}

void XClient::press(int button) {
    XTestFakeButtonEvent(display_, static_cast<unsigned>(button), True, CurrentTime);
    XSync(display_, False);
}

void XClient::release(int button) {
    XTestFakeButtonEvent(display_, static_cast<unsigned>(button), False, CurrentTime);
    XSync(display_, False);
}

void XClient::click(int x, int y, int button) {
    moveTo(x, y);
    press(button);
    release(button);
}

// Presses at the start point, moves in evenly spaced integer steps and releases at the end point.
// From x 0 to 100 in 4 steps, the pointer visits 25, 50, 75 and 100; with 0 steps it never moves
// and releases where it pressed.
void XClient::drag(int fromX, int fromY, int toX, int toY, int steps) {
    moveTo(fromX, fromY);
    press();
    for (int i = 1; i <= steps; ++i) {
        moveTo(fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
    }
    release();
}

std::vector<Rgb> XClient::pixels(Rect area) {
    std::vector<Rgb> out;
    // Returns an empty vector when the image cannot be read.
    XImage* image = XGetImage(display_, root_, area.x, area.y, static_cast<unsigned>(area.width),
                              static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
    if (image == nullptr) return out;
    // Pixels go row by row, x varying fastest, so pixel (x, y) is at y * width + x.
    out.reserve(static_cast<std::size_t>(area.width * area.height));
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            out.push_back({channel(p, image->red_mask), channel(p, image->green_mask),
                           channel(p, image->blue_mask)});
        }
    }
    XDestroyImage(image);
    return out;
}

Rgb XClient::pixel(int x, int y) {
    const std::vector<Rgb> one = pixels({x, y, 1, 1});
    // -1 in every channel marks a pixel that could not be read, outside the 0..255 range of real
    // colours.
    return one.empty() ? Rgb{-1, -1, -1} : one.front();
}

// Lists the root's direct children in the order XQueryTree gives them. Windows whose attributes
// cannot be read are skipped.
std::vector<TopWindow> XClient::topWindows() {
    std::vector<TopWindow> windows;
    Window rootReturn = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display_, root_, &rootReturn, &parent, &children, &count) == 0) return windows;
    const Atom netName = XInternAtom(display_, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(display_, children[i], &a) == 0) continue;
        TopWindow w;
        w.id = children[i];
        w.geometry = {a.x, a.y, a.width, a.height};
        w.viewable = a.map_state == IsViewable;
        w.overrideRedirect = a.override_redirect != 0;
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        // Reads _NET_WM_NAME as UTF-8, up to 1024 32-bit units.
        if (XGetWindowProperty(display_, children[i], netName, 0, 1024, False, utf8, &type, &format,
                               &items, &after, &data) == Success &&
            data != nullptr) {
            w.name.assign(reinterpret_cast<const char*>(data), items);
        }
        if (data != nullptr) XFree(data);
        // Falls back to the older WM_NAME through XFetchName when there is no UTF-8 name.
        if (w.name.empty()) {
            char* name = nullptr;
            if (XFetchName(display_, children[i], &name) != 0 && name != nullptr) w.name = name;
            if (name != nullptr) XFree(name);
        }
        windows.push_back(std::move(w));
    }
    if (children != nullptr) XFree(children);
    return windows;
}

// The first window of that name wins unless a later one is viewable and the current pick is not.
// For a hidden window followed by a viewable one, the viewable one is returned.
std::optional<TopWindow> XClient::windowNamed(const std::string& name) {
    std::optional<TopWindow> found;
    for (TopWindow& w : topWindows()) {
        // A viewable one before any other of that name.
        if (w.name == name && (!found || (w.viewable && !found->viewable))) found = w;
    }
    return found;
}

// Returns true as soon as done() holds and false once PATIENCE has passed. Each round pumps first,
// so dock requests are answered while waiting.
bool XClient::waitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    for (;;) {
        pump();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        // The program works in another process: look again shortly.
        std::this_thread::sleep_for(5ms);
    }
}

DemoProcess::DemoProcess(const fs::path& runnableFolder, const fs::path& copyTo,
                         const std::string& display)
    : folder_(copyTo) {
    fs::create_directories(folder_);
    // Only files that exist are copied; the skins folder is copied unconditionally.
    for (const char* file : {"kor-demo", "config.ini", "Macro_EN.dat", "Macro_CN.dat",
                             "constMacro.dat", "kor_gmouse.png", "user-guide.html"}) {
        if (fs::exists(runnableFolder / file)) fs::copy_file(runnableFolder / file, folder_ / file);
    }
    fs::copy(runnableFolder / "skins", folder_ / "skins", fs::copy_options::recursive);
    const fs::path runtime = folder_ / "runtime";
    fs::create_directory(runtime);
    // The runtime folder is made owner-only, mode 0700.
    chmod(runtime.c_str(), 0700);

    // The user's environment, on this display, without a session bus or another platform.
    std::vector<std::string> env;
    for (const std::string& e : currentEnvironment()) {
        const std::string key = e.substr(0, e.find('='));
        // Drops these variables from the inherited environment and adds fresh values below, so no
        // outer display, platform, session bus or X authority reaches the program.
        if (key == "DISPLAY" || key == "WAYLAND_DISPLAY" || key == "XDG_RUNTIME_DIR" ||
            key == "QT_QPA_PLATFORM" || key == "QT_QPA_PLATFORMTHEME" ||
            key == "DBUS_SESSION_BUS_ADDRESS" || key == "XAUTHORITY" || key == "SESSION_MANAGER") {
            continue;
        }
        env.push_back(e);
    }
    env.push_back("DISPLAY=" + display);
    env.push_back("XDG_RUNTIME_DIR=" + runtime.string());
    env.push_back("QT_QPA_PLATFORM=xcb");
    // The bus address names a path inside the runtime folder, which nothing here creates.
    env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + (runtime / "no-bus").string());
    // Runs the copied program from its own folder, writing its output to kor-demo.log.
    pid_ = spawn({(folder_ / "kor-demo").string()}, env, (folder_ / "kor-demo.log").string(), -1,
                 folder_);
}

DemoProcess::~DemoProcess() {
    // A program that has already ended is not killed; ended() has reaped it.
    if (pid_ <= 0 || ended()) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

// Checks without blocking. The result is kept in ended_ once reaped, because a second waitpid on
// the same child would fail. status_ is the exit code, or -1 when there was no normal exit.
bool DemoProcess::ended() {
    if (pid_ <= 0) return true;
    if (ended_) return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
    ended_ = true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

std::string DemoProcess::log() const {
    std::ifstream in(folder_ / "kor-demo.log");
    std::ostringstream text;
    text << in.rdbuf();
    // Prefixes a heading so the log reads clearly inside a failure message.
    return "kor-demo's output:\n" + text.str();
}

}  // namespace kor::x11
