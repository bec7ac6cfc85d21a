#include "platform/IniText.h"

#include "platform/Utf.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>

namespace kor {

namespace {

constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";
constexpr std::string_view UTF16LE_BOM = "\xFF\xFE";
// New files are Windows-born text: CRLF line ends.
constexpr std::string_view DEFAULT_EOL = "\r\n";

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

bool isLineBreak(char c) {
    return c == '\n' || c == '\r';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string decodeUtf16Le(std::string_view bytes) {
    std::u16string units(bytes.size() / 2, u'\0');  // an odd last byte is dropped
    for (std::size_t k = 0; k < units.size(); ++k) {
        units[k] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * k]) |
                                         (static_cast<unsigned char>(bytes[2 * k + 1]) << 8));
    }
    return utf16ToUtf8(units);
}

std::string encodeUtf16LeWithBom(std::string_view utf8) {
    const std::u16string units = utf8ToUtf16(utf8);
    std::string out(UTF16LE_BOM);
    out.reserve(out.size() + 2 * units.size());
    for (const char16_t u : units) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    }
    return out;
}

bool isValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = utf8SequenceLength(text, i);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

// The line end at text[i] (a line break character): CR LF, LF or CR.
std::size_t lineEndLength(std::string_view text, std::size_t i) {
    return (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
}

// The value a batch leaves in one key line. Rewriting a key keeps everything up to its value's
// first non-blank, so the leading blanks of each value written before the last one stay in
// front of it, just as when the writes are made one file rewrite at a time.
struct PendingValue {
    std::string lead;
    std::string_view value;
    bool assigned = false;

    void assign(std::string_view v) {
        if (assigned) {
            std::size_t n = 0;
            while (n < value.size() && isBlank(value[n])) ++n;
            lead.append(value.substr(0, n));
        }
        value = v;
        assigned = true;
    }
    void appendTo(std::string& out) const { out.append(lead).append(value); }
};

struct NewKey {
    std::string_view name;  // as first written
    PendingValue value;
};

// The keys a batch adds to one section, in the order of their first write.
struct AddedKeys {
    std::vector<NewKey> keys;
    std::unordered_map<std::string, std::size_t> index;  // lower-case name -> keys[i]

    PendingValue& slot(std::string_view name) {
        const auto [it, added] = index.try_emplace(lowerAscii(name), keys.size());
        if (added) keys.push_back(NewKey{name, {}});
        return keys[it->second].value;
    }
};

}  // namespace

IniText::IniText(std::string bytes) {
    if (std::string_view(bytes).starts_with(UTF16LE_BOM)) {
        text_ = decodeUtf16Le(std::string_view(bytes).substr(UTF16LE_BOM.size()));
        encoding_ = Encoding::Utf16LeBom;
    } else if (std::string_view(bytes).starts_with(UTF8_BOM)) {
        text_ = bytes.substr(UTF8_BOM.size());
        encoding_ = Encoding::Utf8Bom;
    } else {
        text_ = std::move(bytes);
    }
    const std::string_view t = text_;
    const std::size_t firstBreak = std::find_if(t.begin(), t.end(), isLineBreak) - t.begin();
    eol_ = firstBreak < t.size() ? t.substr(firstBreak, lineEndLength(t, firstBreak)) : DEFAULT_EOL;

    Section* current = nullptr;  // key lines before any section belong to none
    // The next LF and the next CR at or after pos; each is searched for again only once passed,
    // so every byte is looked at a bounded number of times whichever line ends the file uses.
    const auto findFrom = [&t](char c, std::size_t from) {
        const std::size_t at = t.find(c, from);
        return at == std::string_view::npos ? t.size() : at;
    };
    std::size_t nextLf = findFrom('\n', 0);
    std::size_t nextCr = findFrom('\r', 0);
    std::size_t pos = 0;
    while (pos < t.size()) {
        if (nextLf < pos) nextLf = findFrom('\n', pos);
        if (nextCr < pos) nextCr = findFrom('\r', pos);
        const std::size_t lineEnd = std::min(nextLf, nextCr);
        const bool terminated = lineEnd < t.size();
        const std::size_t next = terminated ? lineEnd + lineEndLength(t, lineEnd) : lineEnd;
        const std::string_view rawLine = t.substr(pos, lineEnd - pos);
        const std::string_view line = trim(rawLine);

        if (!line.empty() && line.front() == '[') {
            std::string_view name = line.substr(1);
            name = trim(name.substr(0, name.find(']')));
            std::string lower = lowerAscii(name);
            if (sectionIndex_.contains(lower)) {
                current = nullptr;  // a repeated section is never read nor written
            } else {
                sections_.push_back(Section{{}, next, !terminated});
                sectionIndex_.emplace(std::move(lower), sections_.size() - 1);
                current = &sections_.back();
            }
        } else if (current && !line.empty() && line.front() != ';') {
            const std::size_t eqInLine = rawLine.find('=');
            if (eqInLine != std::string_view::npos) {
                const std::size_t eq = pos + eqInLine;
                const std::string_view name = trim(rawLine.substr(0, eqInLine));
                std::size_t vb = eq + 1;
                while (vb < lineEnd && isBlank(t[vb])) ++vb;
                std::size_t ve = lineEnd;
                while (ve > vb && isBlank(t[ve - 1])) --ve;
                if (!name.empty())
                    current->keys.try_emplace(lowerAscii(name), KeyEntry{vb, ve, lineEnd});
                current->insertAt = next;
                current->insertAfterUnterminatedLine = !terminated;
            }
        }
        pos = next;
    }
}

std::string_view IniText::asStored(std::string_view name, std::string& storage) const {
    if (encoding_ != Encoding::Utf16LeBom || isValidUtf8(name)) return name;
    storage = utf16ToUtf8(utf8ToUtf16(name));
    return storage;
}

std::optional<std::string_view> IniText::value(std::string_view section,
                                               std::string_view key) const {
    if (encoding_ == Encoding::Utf16LeBom && !(isValidUtf8(section) && isValidUtf8(key))) {
        std::string sectionStorage;
        std::string keyStorage;
        return value(asStored(section, sectionStorage), asStored(key, keyStorage));
    }
    const std::string_view keyName = trim(key);
    if (keyName.empty()) return std::nullopt;
    const auto sec = sectionIndex_.find(lowerAscii(trim(section)));
    if (sec == sectionIndex_.end()) return std::nullopt;
    const Section& s = sections_[sec->second];
    const auto k = s.keys.find(lowerAscii(keyName));
    if (k == s.keys.end()) return std::nullopt;
    std::string_view v = std::string_view(text_).substr(k->second.valueBegin,
                                                        k->second.valueEnd - k->second.valueBegin);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        v = v.substr(1, v.size() - 2);
    }
    return v;
}

std::string IniText::rewritten(std::span<const IniWrite> writes) const {
    if (encoding_ == Encoding::Utf16LeBom) return encodeUtf16LeWithBom(body(writes));
    if (encoding_ == Encoding::Utf8Bom) return std::string(UTF8_BOM).append(body(writes));
    return body(writes);
}

// The text after writes, without BOM. Keys and sections are looked up as they would be after
// each earlier write.
std::string IniText::body(std::span<const IniWrite> writes) const {
    const std::string& t = text_;
    std::unordered_map<const KeyEntry*, PendingValue> replaced;
    std::unordered_map<std::size_t, AddedKeys> addedToExisting;  // by index in sections_
    struct NewSection {
        std::string_view name;  // as first written
        AddedKeys added;
    };
    std::vector<NewSection> newSections;
    std::unordered_map<std::string, std::size_t> newSectionIndex;
    // Names as the file stores them; never resized, so views into it stay valid.
    std::vector<std::string> storedNames(2 * writes.size());

    for (std::size_t i = 0; i < writes.size(); ++i) {
        const IniWrite& w = writes[i];
        const std::string_view sectionName = asStored(trim(w.section), storedNames[2 * i]);
        const std::string_view keyName = asStored(trim(w.key), storedNames[2 * i + 1]);
        std::string lowerSection = lowerAscii(sectionName);
        if (const auto sec = sectionIndex_.find(lowerSection); sec != sectionIndex_.end()) {
            const Section& s = sections_[sec->second];
            if (const auto k = s.keys.find(lowerAscii(keyName)); k != s.keys.end()) {
                replaced[&k->second].assign(w.value);
            } else {
                addedToExisting[sec->second].slot(keyName).assign(w.value);
            }
        } else {
            const auto [it, added] =
                newSectionIndex.try_emplace(std::move(lowerSection), newSections.size());
            if (added) newSections.push_back(NewSection{sectionName, {}});
            newSections[it->second].added.slot(keyName).assign(w.value);
        }
    }

    // Edits of the existing text in file order; at one position a value replacement (of the
    // file's last line) comes before the keys added after that line.
    struct Edit {
        std::size_t at;
        const PendingValue* replacement;  // or else keys added to a section
        std::size_t end;                  // of the replaced value
        const AddedKeys* added;
        bool afterUnterminatedLine;
    };
    std::vector<Edit> edits;
    edits.reserve(replaced.size() + addedToExisting.size());
    for (const auto& [entry, value] : replaced) {
        edits.push_back(Edit{entry->valueBegin, &value, entry->lineEnd, nullptr, false});
    }
    for (const auto& [index, added] : addedToExisting) {
        const Section& s = sections_[index];
        edits.push_back(
            Edit{s.insertAt, nullptr, s.insertAt, &added, s.insertAfterUnterminatedLine});
    }
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) {
        return a.at != b.at ? a.at < b.at : (a.replacement != nullptr) > (b.replacement != nullptr);
    });

    std::string out;
    out.reserve(t.size());
    const auto appendKeys = [&](const AddedKeys& added, std::string_view eol) {
        for (const NewKey& k : added.keys) {
            out.append(k.name).append("=");
            k.value.appendTo(out);
            out.append(eol);
        }
    };
    std::size_t pos = 0;
    for (const Edit& e : edits) {
        out.append(t, pos, e.at - pos);
        if (e.replacement) {
            e.replacement->appendTo(out);
        } else {
            if (e.afterUnterminatedLine) out += eol_;
            // A lone CR right before an LF of the text would join it into one line end: the
            // added lines then end in CR LF.
            const bool beforeLf = eol_ == "\r" && e.at < t.size() && t[e.at] == '\n';
            appendKeys(*e.added, beforeLf ? std::string_view("\r\n") : std::string_view(eol_));
        }
        pos = e.end;
    }
    out.append(t, pos);
    for (const NewSection& s : newSections) {
        if (!out.empty() && !isLineBreak(out.back())) out += eol_;
        out.append("[").append(s.name).append("]").append(eol_);
        appendKeys(s.added, eol_);
    }
    return out;
}

bool acceptsWrite(const IniWrite& w) {
    const auto hasLineBreak = [](std::string_view s) {
        return std::any_of(s.begin(), s.end(), isLineBreak);
    };
    const std::string_view sectionName = trim(w.section);
    const std::string_view keyName = trim(w.key);
    return !sectionName.empty() && sectionName.find(']') == std::string_view::npos &&
           !hasLineBreak(sectionName) && !keyName.empty() &&
           keyName.find('=') == std::string_view::npos && keyName.front() != '[' &&
           keyName.front() != ';' && !hasLineBreak(keyName) && !hasLineBreak(w.value);
}

std::string fitToBuffer(std::string_view text, std::size_t bufferChars) {
    std::string out;
    if (bufferChars == 0) return out;
    const std::size_t maxUnits = bufferChars - 1;
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t len = utf8SequenceLength(text, i);
        const std::size_t need = len == 4 ? 2 : 1;
        if (units + need > maxUnits) break;
        units += need;
        if (len == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(text.substr(i, len));
            i += len;
        }
    }
    return out;
}

int toInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::int64_t magnitude = 0;
    const std::int64_t limit = negative ? -std::int64_t(INT_MIN) : std::int64_t(INT_MAX);
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = std::min(limit, magnitude * 10 + (text[i] - '0'));
    }
    return static_cast<int>(negative ? -magnitude : magnitude);
}

}  // namespace kor
