#include "ui/PictureCache.h"

#include <QString>

namespace kor {

PictureCache::PictureCache(std::filesystem::path skinsFolder) : folder_(std::move(skinsFolder)) {}

const QImage& PictureCache::picture(std::string_view name) {
    if (const auto found = pictures_.find(name); found != pictures_.end()) return found->second;
    QImage image(QString::fromStdString((folder_ / std::string(name)).string()));
    // One pixel format for every picture: copies between them are plain memory copies.
    if (!image.isNull() && image.format() != QImage::Format_RGB32) {
        image = image.convertToFormat(QImage::Format_RGB32);
    }
    return pictures_.emplace(std::string(name), std::move(image)).first->second;
}

}  // namespace kor
