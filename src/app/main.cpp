// KOR_GMouse: the companion program of the KALDO MONTEV Q5 RGB GAMING MOUSE.
#include "app/Program.h"
#include "platform/linux/DesktopChooser.h"
#include "platform/linux/HidrawBus.h"
#include "platform/linux/LinuxLauncher.h"

int main(int argc, char** argv) {
    kor::HidrawBus bus;
    // GNOME's or KDE Plasma's own settings, the X server's pointers, or none, by the session.
    const auto desktop = kor::desktopSettingsOfSession();
    kor::LinuxLauncher launcher;
    return kor::runProgram(argc, argv, {bus, *desktop.settings, launcher, {}, {}});
}
