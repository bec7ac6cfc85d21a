/*
 * Fills a SkinLayouts from the layout files of one language. LoadSkinLayouts walks
 * LAYOUT_LOAD_ORDER, resolves each file with layoutFileOf and hands it to a loader that reads
 * entries through the SkinEntryReader by section and key. Button rows become SkinItems through
 * skinItemOf, and control rectangles become SkinRects through skinRectOf. The tables of each
 * layout visited are overwritten in place.
 */
#include "config/SkinLayout.h"

#include "config/FileSets.h"

namespace kor {

namespace {

// Entry i of BUTTONPOS fills items[i], so the array size N alone fixes which keys are read: 0 ...
// N-1.
template <std::size_t N>
void loadItems(SkinEntryReader& reader, const std::filesystem::path& file,
               std::array<SkinItem, N>& items) {
    for (std::size_t i = 0; i < N; ++i) {
        items[i] = skinItemOf(reader.readSkinEntry(file, SECTION_BUTTONPOS, static_cast<int>(i)));
    }
}

void loadMain(SkinEntryReader& reader, const std::filesystem::path& file, SkinLayouts& layouts) {
    loadItems(reader, file, layouts.mainItems);
    // Names are indexed by function code; code 0 has none, whatever the file holds.
    layouts.functionNames[0].clear();
    // Keys start at 1 because index k holds the name of function code k. Only field 0 of each
    // FUN_STRING entry is kept.
    for (int k = 1; k < FUNCTION_NAME_COUNT; ++k) {
        layouts.functionNames[static_cast<std::size_t>(k)] =
            std::move(reader.readSkinEntry(file, SECTION_FUN_STRING, k)[0]);
    }
}

void loadAdvanced(SkinEntryReader& reader, const std::filesystem::path& file,
                  SkinLayouts& layouts) {
    loadItems(reader, file, layouts.advancedItems);
    using namespace advanceditem;
    layouts.repeatCountEditRect =
        skinRectOf(reader.readSkinEntry(file, SECTION_EDIT, REPEAT_COUNT_EDIT_KEY));
    layouts.macroNameEditRect =
        skinRectOf(reader.readSkinEntry(file, SECTION_EDIT, MACRO_NAME_EDIT_KEY));
    layouts.macroListRect =
        skinRectOf(reader.readSkinEntry(file, SECTION_MACRODISPLAY, MACRO_LIST_KEY));
    layouts.eventListRect =
        skinRectOf(reader.readSkinEntry(file, SECTION_MACRODISPLAY, EVENT_LIST_KEY));
}

}  // namespace

// Field 0 of the entry is skipped. Indices 1 to 4 go through toInt, and index 5 is copied as the
// label.
SkinItem skinItemOf(const SkinEntryFields& fields) {
    return SkinItem{toInt(fields[1]), toInt(fields[2]), toInt(fields[3]), toInt(fields[4]),
                    fields[5]};
}

SkinRect skinRectOf(const SkinEntryFields& fields) {
    return SkinRect{toInt(fields[1]), toInt(fields[2]), toInt(fields[3]), toInt(fields[4])};
}

void LoadSkinLayouts(SkinEntryReader& reader, const std::filesystem::path& skinsFolder,
                     int language, SkinLayouts& layouts) {
    for (const Layout layout : LAYOUT_LOAD_ORDER) {
        const auto file = layoutFileOf(skinsFolder, language, layout);
        // There is no default case, so a Layout value without a case has its file path computed
        // but nothing read.
        switch (layout) {
            case Layout::Main:
                loadMain(reader, file, layouts);
                break;
            case Layout::Colour:
                loadItems(reader, file, layouts.colourItems);
                break;
            case Layout::Advanced:
                loadAdvanced(reader, file, layouts);
                break;
            case Layout::Warning:
                loadItems(reader, file, layouts.warningItems);
                break;
        }
    }
}

}  // namespace kor
