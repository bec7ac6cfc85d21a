#include "config/SkinEntry.h"

#include <string>

namespace kor {

SkinEntrySplit splitSkinEntry(std::string_view value) {
    SkinEntrySplit result;
    std::size_t field = 0;
    std::size_t start = 0;
    // Fields 1 ... 6 end at a comma; whatever follows the sixth comma is field 7, whole.
    while (field < result.fields.size() - 1) {
        const std::size_t comma = value.find(',', start);
        if (comma == std::string_view::npos) break;
        result.fields[field++] = std::string(value.substr(start, comma - start));
        start = comma + 1;
    }
    result.fields[field] = std::string(value.substr(start));
    if (field == result.fields.size() - 1) {
        result.tooManyCommas = result.fields[field].find(',') != std::string::npos;
    }
    return result;
}

SkinEntryFields SkinEntryReader::readSkinEntry(const std::filesystem::path& file,
                                               std::string_view section, int index) {
    if (programEnd_.hasBegun()) return {};
    const std::string value =
        ini_.get(file, section, std::to_string(index), "", SKIN_ENTRY_BUFFER_CHARS);
    // A missing file reads as empty, so only an empty value needs the existence test: a load
    // of some 250 entries saves as many file-system look-ups.
    if (value.empty() && !ini_.exists(file)) {
        messages_.showMessage(MSG_FILE_NOT_FOUND);
        programEnd_.exitDriver();
        return {};
    }
    SkinEntrySplit split = splitSkinEntry(value);
    if (split.tooManyCommas) messages_.showMessage(MSG_INI_ERROR);
    return std::move(split.fields);
}

}  // namespace kor
