#pragma once

#include <QImage>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace kor {

// The skin pictures, each decoded once and kept until the skin changes (a language switch),
// so a paint never decodes. A missing or undecodable file gives a null image (also kept).
class PictureCache {
  public:
    explicit PictureCache(std::filesystem::path skinsFolder);

    const QImage& picture(std::string_view name);
    void clear() { pictures_.clear(); }

    // A getter for the popups and dialogs that draw from the same pictures.
    std::function<QImage(std::string_view)> getter() {
        return [this](std::string_view name) { return picture(name); };
    }

  private:
    std::filesystem::path folder_;
    std::map<std::string, QImage, std::less<>> pictures_;
};

}  // namespace kor
