// KOR_GMouse: the companion program of the KALDO MONTEV Q5 RGB GAMING MOUSE.
#include "app/Program.h"
#include "platform/linux/GnomeDesktopSettings.h"
#include "platform/linux/HidrawBus.h"
#include "platform/linux/LinuxLauncher.h"

int main(int argc, char** argv) {
    kor::HidrawBus bus;
    kor::GnomeDesktopSettings desktop;
    kor::LinuxLauncher launcher;
    return kor::runProgram(argc, argv, {bus, desktop, launcher, {}, {}});
}
