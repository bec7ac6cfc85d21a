#pragma once

// Helpers of the skin tests: a Qt application for image decoding, loading the layout tables
// the way the program does, and temporary folders.

#include <QColor>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QRect>
#include <QString>
#include <atomic>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "config/SkinEntry.h"
#include "config/SkinLayout.h"
#include "platform/Ini.h"
#include "platform/Messages.h"
#include "platform/linux/PosixFiles.h"
#include "support/Fakes.h"

namespace kor::skintest {

namespace fs = std::filesystem;

inline const fs::path OUT_DIR = KOR_OUT_DIR;
inline const fs::path SOURCE_DIR = KOR_SOURCE_DIR;
inline const fs::path SKINS_DIR = OUT_DIR / "skins";

// One application object for the whole test program (QImage's plugins, fonts). Another test
// file may have made one already.
inline void ensureQtApp() {
    if (QCoreApplication::instance() != nullptr) return;
    static int argc = 1;
    static char name[] = "test_data";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

inline QImage loadPicture(const fs::path& file) {
    ensureQtApp();
    return QImage(QString::fromStdString(file.string()));
}

using test::RecordingMessages;
using RecordingProgramEnd = test::RecordingEnd;

// The tables of one language loaded as the program loads them, with what the reader said.
struct LoadedLayouts {
    SkinLayouts layouts;
    std::vector<std::string> messages;
    bool programEnded = false;
};

inline LoadedLayouts loadLayouts(const fs::path& skinsFolder, int language) {
    PosixIniFiles ini;
    RecordingMessages messages;
    RecordingProgramEnd end;
    SkinEntryReader reader(ini, messages, end);
    LoadedLayouts out;
    LoadSkinLayouts(reader, skinsFolder, language, out.layouts);
    out.messages = messages.messages;
    out.programEnded = end.hasBegun();
    return out;
}

inline QRect rectOf(const SkinItem& item) {
    return QRect(item.x, item.y, item.width, item.height);
}

inline QRect rectOf(const SkinRect& r) {
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// The program's cut rule: a pixel whose red, green and blue all exceed 100 is outside.
inline bool maskInside(const QImage& mask, int x, int y) {
    const QRgb px = mask.pixel(x, y);
    return !(qRed(px) > 100 && qGreen(px) > 100 && qBlue(px) > 100);
}

// A fresh folder under the temporary folder, removed at the end of the test.
class TempDir {
  public:
    TempDir() {
        static std::atomic<int> counter{0};
        path_ = fs::temp_directory_path() /
                ("kor_skin_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

}  // namespace kor::skintest
