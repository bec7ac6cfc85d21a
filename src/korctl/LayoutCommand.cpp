/*
 * Checks the skin layout files and pictures under the program folder the way the program reads
 * them, printing one line per problem and then a summary. LayoutChecker::run first reads the sizes
 * of the main and warning masks, then for each language walks LAYOUT_LOAD_ORDER, reading every
 * entry through a fresh SkinEntryReader whose messages go to a CollectingSink and whose end
 * requests go to a RecordedEnd. Entries are checked for presence, blank values, truncation, excess
 * commas, numeric fields and rectangles that must be non-empty and inside the mask. Each window's
 * pictures are then checked for existence, a readable JPEG size and a size equal to the mask's.
 * Every report adds to one count, which decides between EXIT_OK and EXIT_FAILED.
 */
#include <cctype>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "config/FileSets.h"
#include "config/JpegInfo.h"
#include "config/SkinEntry.h"
#include "config/SkinLayout.h"
#include "config/SkinPictures.h"
#include "korctl/Korctl.h"
#include "platform/Ini.h"
#include "platform/linux/PosixFiles.h"

namespace kor::korctl {

namespace {

constexpr int ENGLISH = 1;
constexpr int CHINESE = 0;
// English files are checked and reported before the Chinese ones.
constexpr int LANGUAGES[] = {ENGLISH, CHINESE};

// Every skin picture, grouped by the window it paints: the looks must have the mask's size.
struct PictureGroup {
    std::string_view mask;
    std::vector<std::string_view> looks;
};

// One pass over SKIN_PICTURES: pictures marked mask become the group's mask, every other picture
// of the window becomes a look.
PictureGroup pictureGroup(SkinWindow window) {
    PictureGroup group;
    for (const SkinPicture& picture : SKIN_PICTURES) {
        if (picture.window != window) continue;
        if (picture.mask) {
            group.mask = picture.file;
        } else {
            group.looks.push_back(picture.file);
        }
    }
    return group;
}

// Sets the order in which the picture groups are checked and reported.
constexpr SkinWindow SKIN_WINDOWS[] = {SkinWindow::Main, SkinWindow::Menu, SkinWindow::SubMenu,
                                       SkinWindow::Warning};

constexpr std::string_view EMPTY_NAME = "empty function name";
constexpr std::string_view ITEM_FIELDS[] = {"x", "y", "width", "height"};
constexpr std::string_view RECT_FIELDS[] = {"left", "top", "right", "bottom"};

// Collects the reader's messages instead of showing them.
class CollectingSink : public MessageSink {
  public:
    void showMessage(std::string_view text) override { messages.emplace_back(text); }
    std::vector<std::string> messages;
};

// The reader's orderly end only stops further reads of this check.
class RecordedEnd : public ProgramEnd {
  public:
    // Only records the request; hasBegun lets the reader see it and stop its further reads.
    void exitDriver() override { begun = true; }
    bool hasBegun() const override { return begun; }
    bool begun = false;
};

std::string sizeText(const JpegSize& size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// A whole decimal number as the layout means it: blanks around it, then what parseNumber
// takes, within 32 bits. toInt() would accept more ("9q", "", "+-5" as 0), silently.
bool isNumberField(std::string_view text) {
    // The cast to unsigned char keeps isspace defined for bytes above 0x7F.
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    // Example: " 42 " trims to "42" and passes; "2147483648" is a valid long on a 64-bit long but
    // exceeds the int32 maximum, so it fails.
    long value = 0;
    return parseNumber(text, value) && value >= std::numeric_limits<std::int32_t>::min() &&
           value <= std::numeric_limits<std::int32_t>::max();
}

// An empty string counts as blank, so an empty value and an all-space value are treated alike.
bool isBlank(std::string_view text) {
    for (char c : text) {
        if (!std::isspace(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// Whether the rectangle left, top, right, bottom (64-bit: the numbers are the file's) lies
// inside a picture of the given size.
bool insidePicture(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
                   const JpegSize& size) {
    // The far edges may equal the picture's size: x 0 with width 640 in a 640-wide picture lies
    // inside.
    return left >= 0 && top >= 0 && right <= size.width && bottom <= size.height;
}

class LayoutChecker {
  public:
    explicit LayoutChecker(Context& ctx) : ctx_(ctx) {}

    int run() {
        // A missing or unreadable mask leaves the size empty; the rectangle bounds checks are then
        // skipped, and the picture check reports the mask itself.
        mainSize_ = readJpegSizeOfFile(absolute(skinsRelative() / picture::MAIN_MASK));
        warningSize_ = readJpegSizeOfFile(absolute(skinsRelative() / picture::WARNING_MASK));
        for (const int language : LANGUAGES) {
            for (const Layout layout : LAYOUT_LOAD_ORDER) checkLayoutFile(language, layout);
        }
        for (const SkinWindow window : SKIN_WINDOWS) checkPictures(pictureGroup(window));

        if (problems_ == 0) {
            ctx_.out << "layout check: no problems (" << layoutFiles_ << " layout files, "
                     << pictures_ << " pictures)\n";
            return EXIT_OK;
        }
        ctx_.out << "layout check: " << problems_ << (problems_ == 1 ? " problem" : " problems")
                 << ", " << missingLayoutFiles_ << " missing layout "
                 << (missingLayoutFiles_ == 1 ? "file" : "files") << "\n";
        return EXIT_FAILED;
    }

  private:
    // The skins path relative to an empty folder, so that report names stay relative while
    // absolute() adds the program folder.
    static std::filesystem::path skinsRelative() { return skinsFolderOf({}); }
    std::filesystem::path absolute(const std::filesystem::path& relative) const {
        return ctx_.programFolder / relative;
    }

    // Problems go to out, not err; every call adds one to the count that decides the exit status.
    void report(const std::string& where, std::string_view problem) {
        ctx_.out << where << ": " << problem << "\n";
        ++problems_;
    }

    // ---- layout files ----

    struct Entry {
        bool present = false;
        std::string fullValue;
        SkinEntryFields fields;
    };

    void checkLayoutFile(int language, Layout layout) {
        // Missing files count here too, so the summary's total is always the number of files
        // looked for.
        ++layoutFiles_;
        file_ = layoutFileOf(skinsRelative(), language, layout);
        fileName_ = file_.generic_string();
        if (!ini_.exists(absolute(file_))) {
            report(fileName_, "missing layout file");
            ++missingLayoutFiles_;
            return;
        }
        // A fresh reader per file, so that a file vanishing under one read stops only its own.
        sink_.messages.clear();
        // Clears the flag so that a vanished file stops reads only in its own check.
        end_ = RecordedEnd{};
        SkinEntryReader reader(ini_, sink_, end_);
        // reader_ points at this local reader; it is reset to null below before the reader goes
        // out of scope, so readEntry may only run in between.
        reader_ = &reader;
        switch (layout) {
            case Layout::Main:
                // Only the main layout passes an unusedFirst, so empty items from
                // mainitem::UNUSED_FIRST on are accepted there alone.
                checkItems(MAIN_ITEM_COUNT, mainSize_, picture::MAIN_MASK, mainitem::UNUSED_FIRST);
                checkFunctionNames();
                break;
            case Layout::Colour:
                checkItems(COLOUR_ITEM_COUNT, mainSize_, picture::MAIN_MASK);
                break;
            case Layout::Advanced:
                checkItems(ADVANCED_ITEM_COUNT, mainSize_, picture::MAIN_MASK);
                checkRect(SECTION_EDIT, advanceditem::REPEAT_COUNT_EDIT_KEY);
                checkRect(SECTION_EDIT, advanceditem::MACRO_NAME_EDIT_KEY);
                checkRect(SECTION_MACRODISPLAY, advanceditem::MACRO_LIST_KEY);
                checkRect(SECTION_MACRODISPLAY, advanceditem::EVENT_LIST_KEY);
                break;
            case Layout::Warning:
                checkItems(WARNING_ITEM_COUNT, warningSize_, picture::WARNING_MASK);
                break;
        }
        reader_ = nullptr;
        // A vanished file is counted both as a problem and among the missing layout files.
        if (end_.begun) {
            report(fileName_, "layout file vanished while it was read");
            ++missingLayoutFiles_;
        }
    }

    std::string where(std::string_view section, int key) const {
        return fileName_ + ": [" + std::string(section) + "] " + std::to_string(key);
    }

    // Reads one entry as the program does, and reports what the program would not notice or
    // would complain about. Returns nothing when the entry is missing or empty (emptyProblem).
    std::optional<Entry> readEntry(std::string_view section, int key,
                                   std::string_view emptyProblem = "empty value") {
        const std::string keyText = std::to_string(key);
        const auto file = absolute(file_);
        // Asks for the value uncut, so it can be compared below with the read cut to the program's
        // buffer.
        constexpr std::size_t WHOLE = std::numeric_limits<std::size_t>::max();
        // A key is missing when two different defaults both come back.
        Entry entry;
        entry.fullValue = ini_.get(file, section, keyText, "0", WHOLE);
        // A key holding "0" returns "0" first but then also "0", not "1", so it is present; only a
        // missing key returns each default.
        entry.present =
            entry.fullValue != "0" || ini_.get(file, section, keyText, "1", WHOLE) != "1";
        if (!entry.present) {
            report(where(section, key), "missing");
            return std::nullopt;
        }
        if (isBlank(entry.fullValue)) {
            report(where(section, key), emptyProblem);
            return std::nullopt;
        }
        const std::size_t before = sink_.messages.size();
        entry.fields = reader_->readSkinEntry(file, section, key);
        // A reread at the program's buffer size differs from the whole value only when the value
        // was cut, which the report puts at SKIN_ENTRY_BUFFER_CHARS - 1 characters.
        if (ini_.get(file, section, keyText, "", SKIN_ENTRY_BUFFER_CHARS) != entry.fullValue) {
            report(where(section, key), "value longer than " +
                                            std::to_string(SKIN_ENTRY_BUFFER_CHARS - 1) +
                                            " characters is cut");
        }
        // Only messages raised since `before` belong to this entry, and each MSG_INI_ERROR among
        // them is reported once.
        for (std::size_t i = before; i < sink_.messages.size(); ++i) {
            if (sink_.messages[i] == MSG_INI_ERROR) {
                report(where(section, key), "more than six commas");
            }
        }
        return entry;
    }

    // Fields 2 ... 5 must be numbers.
    bool checkNumbers(std::string_view section, int key, const SkinEntryFields& fields,
                      const std::string_view (&names)[4]) {
        bool ok = true;
        for (std::size_t i = 0; i < 4; ++i) {
            // fields[0] is not checked; fields 1 ... 4 are named 2 ... 5 in reports, counting from
            // one.
            const std::string& text = fields[i + 1];
            if (!isNumberField(text)) {
                report(where(section, key), "field " + std::to_string(i + 2) + " (" +
                                                std::string(names[i]) + ") is not a number: '" +
                                                text + "'");
                ok = false;
            }
        }
        return ok;
    }

    // Items from unusedFirst on are never drawn nor hit, so they may be empty.
    void checkItems(int count, const std::optional<JpegSize>& window, std::string_view mask,
                    int unusedFirst = std::numeric_limits<int>::max()) {
        for (int key = 0; key < count; ++key) {
            const auto entry = readEntry(SECTION_BUTTONPOS, key);
            if (!entry) continue;
            // A bad number is reported, but the rectangle is still checked with what skinItemOf
            // makes of the fields.
            checkNumbers(SECTION_BUTTONPOS, key, entry->fields, ITEM_FIELDS);
            const SkinItem item = skinItemOf(entry->fields);
            const std::string rect = std::to_string(item.x) + "," + std::to_string(item.y) + " " +
                                     std::to_string(item.width) + "x" + std::to_string(item.height);
            // Example: width 0 or height -5 gives an empty rectangle, accepted only for keys from
            // unusedFirst on.
            if (item.width <= 0 || item.height <= 0) {
                if (key >= unusedFirst) continue;
                report(where(SECTION_BUTTONPOS, key), "empty rectangle " + rect);
            } else if (window && !insidePicture(item.x, item.y, std::int64_t{item.x} + item.width,
                                                std::int64_t{item.y} + item.height, *window)) {
                report(where(SECTION_BUTTONPOS, key), "rectangle " + rect + " lies outside " +
                                                          std::string(mask) + " (" +
                                                          sizeText(*window) + ")");
            }
        }
    }

    void checkRect(std::string_view section, int key) {
        const auto entry = readEntry(section, key);
        if (!entry) return;
        checkNumbers(section, key, entry->fields, RECT_FIELDS);
        const SkinRect r = skinRectOf(entry->fields);
        const std::string rect = "(" + std::to_string(r.left) + "," + std::to_string(r.top) +
                                 ")-(" + std::to_string(r.right) + "," + std::to_string(r.bottom) +
                                 ")";
        // Example: (10,10)-(10,20) has right equal to left and is empty.
        if (r.right <= r.left || r.bottom <= r.top) {
            report(where(section, key), "empty rectangle " + rect);
        } else if (mainSize_ && !insidePicture(r.left, r.top, r.right, r.bottom, *mainSize_)) {
            report(where(section, key), "rectangle " + rect + " lies outside " +
                                            std::string(picture::MAIN_MASK) + " (" +
                                            sizeText(*mainSize_) + ")");
        }
    }

    void checkFunctionNames() {
        // Key 0 is not checked; keys run from 1 to FUNCTION_NAME_COUNT - 1.
        for (int key = 1; key < FUNCTION_NAME_COUNT; ++key) {
            // Passing EMPTY_NAME makes a blank value and a blank first field produce the same
            // report text.
            const auto entry = readEntry(SECTION_FUN_STRING, key, EMPTY_NAME);
            if (entry && isBlank(entry->fields[0])) {
                report(where(SECTION_FUN_STRING, key), EMPTY_NAME);
            } else if (entry && entry->fields[0] != entry->fullValue) {
                // Only the text before the first comma becomes the name.
                report(where(SECTION_FUN_STRING, key),
                       "name holds a comma; only \"" + entry->fields[0] + "\" is shown");
            }
        }
    }

    // ---- pictures ----

    std::optional<JpegSize> checkPicture(std::string_view name) {
        // Counted before the file is looked at, so missing pictures are included in the summary's
        // total.
        ++pictures_;
        const auto relative = skinsRelative() / name;
        const auto file = absolute(relative);
        std::error_code ec;
        // The error_code form keeps a filesystem error from throwing; it is then reported as a
        // missing picture.
        if (!std::filesystem::is_regular_file(file, ec)) {
            report(relative.generic_string(), "missing picture");
            return std::nullopt;
        }
        auto size = readJpegSizeOfFile(file);
        if (!size) report(relative.generic_string(), "not a JPEG whose size can be read");
        return size;
    }

    void checkPictures(const PictureGroup& group) {
        const auto maskSize = checkPicture(group.mask);
        for (const std::string_view look : group.looks) {
            const auto size = checkPicture(look);
            // Sizes are compared only when both the look and its mask could be read, so a missing
            // mask is reported once, not once per look.
            if (size && maskSize && *size != *maskSize) {
                report((skinsRelative() / look).generic_string(),
                       "size " + sizeText(*size) + " differs from " + std::string(group.mask) +
                           " (" + sizeText(*maskSize) + ")");
            }
        }
    }

    Context& ctx_;
    PosixIniFiles ini_;
    CollectingSink sink_;
    RecordedEnd end_;
    SkinEntryReader* reader_ = nullptr;
    std::filesystem::path file_;
    std::string fileName_;
    std::optional<JpegSize> mainSize_;
    std::optional<JpegSize> warningSize_;
    // Every report adds here; missingLayoutFiles_ counts the subset for missing or vanished files.
    int problems_ = 0;
    int missingLayoutFiles_ = 0;
    int layoutFiles_ = 0;
    int pictures_ = 0;
};

}  // namespace

// layout check: the layout files of both languages and the skin pictures under <folder>/skins.
// One line per problem, then a summary; 1 when a layout file is missing or any problem is found.
int layoutCommand(Context& ctx) {
    if (ctx.args.size() != 1 || ctx.args[0] != "check") {
        // Exactly one word, "check", is accepted. The index is 1 when the first word is "check",
        // naming the extra word ("layout check foo" gives 'foo'), and 0 otherwise ("layout test"
        // gives 'test').
        ctx.err << "korctl layout: "
                << (ctx.args.empty() ? std::string("missing 'check'")
                                     : "unknown word '" + ctx.args[ctx.args[0] == "check"] + "'")
                << " (usage: korctl layout check)\n";
        return EXIT_ERROR;
    }
    // A new checker for every call, so counts and sizes never carry over between runs.
    return LayoutChecker(ctx).run();
}

}  // namespace kor::korctl
