/*
 * Reads and edits INI files as raw bytes, so that lines a write does not touch keep their text and
 * line ends. Each call loads the file afresh and parses it into classified lines, which are views
 * into the loaded bytes. Readers search those lines for a value or a list of names. A write takes
 * a lock, builds the new contents from the old lines and replaces the whole file when something
 * changed.
 */
#include "platform/sys/ini.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/internal.h"
#include "platform/sys/paths.h"

namespace sys {

namespace {

constexpr size_t npos = std::string_view::npos;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Control bytes other than the tab mark a name that is not text.
bool hasControl(std::string_view s)
{
    for (const char c : s)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t') return true;
    return false;
}

// One line of the file, still tied to the bytes it was parsed from: those bytes must outlive it.
// text followed by end gives back the original exactly, which is what edited relies on to copy
// lines through.
struct Line {
    enum Kind { Blank, Comment, Section, Key, Other };
    Kind kind = Other;
    std::string_view text;   // without its line end
    std::string_view end;    // "\r\n", "\n", "\r", or "" on a last line without one
    std::string_view name;   // section or key name, trimmed
    std::string_view value;  // trimmed, quotes still on
    bool hasValue = false;
};

// Blank and comment lines are settled first, so a ';' counts as a comment even after leading
// blanks. A '[' line without a ']' stays Other, and anything after the first ']' is ignored. A
// line without '=' is still a Key, with hasValue false.
Line classify(std::string_view text, std::string_view end)
{
    Line l;
    l.text = text;
    l.end = end;
    const std::string_view t = trim(text);
    if (t.empty()) {
        l.kind = Line::Blank;
    } else if (t.front() == ';') {
        l.kind = Line::Comment;
    } else if (t.front() == '[' ? hasControl(t) : hasControl(t.substr(0, t.find('=')))) {
        // A value may hold separator bytes (0x01 ...); a name may not.
        l.kind = Line::Other;
    } else if (t.front() == '[') {
        const size_t close = t.find(']');
        if (close != npos) {
            l.kind = Line::Section;
            l.name = trim(t.substr(1, close - 1));
        }
    } else {
        l.kind = Line::Key;
        const size_t eq = t.find('=');
        l.name = trim(t.substr(0, eq));
        if (eq != npos) {
            l.hasValue = true;
            l.value = trim(t.substr(eq + 1));
        }
    }
    return l;
}

// The lines of a file's bytes; the views point into bytes.
std::vector<Line> parse(std::string_view bytes)
{
    std::vector<Line> lines;
    size_t i = 0;
    while (i < bytes.size()) {
        const size_t j = bytes.find_first_of("\r\n", i);
        if (j == npos) {
            lines.push_back(classify(bytes.substr(i), {}));
            break;
        }
        size_t k = j + 1;
        // A "\r\n" pair is one line end; a lone '\r' or '\n' also ends a line.
        if (bytes[j] == '\r' && k < bytes.size() && bytes[k] == '\n') ++k;
        lines.push_back(classify(bytes.substr(i, j - i), bytes.substr(j, k - j)));
        i = k;
    }
    return lines;
}

// When a section name occurs twice, the first one wins: lookups, key lists and key edits all start
// from here and do not see the later ones.
size_t firstSection(const std::vector<Line>& lines, std::string_view name)
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].kind == Line::Section && equalsNoCase(lines[i].name, name)) return i;
    return npos;
}

// Index of the line that ends the section whose header is at head.
size_t sectionEnd(const std::vector<Line>& lines, size_t head)
{
    size_t i = head + 1;
    while (i < lines.size() && lines[i].kind != Line::Section) ++i;
    return i;
}

// The value of the first matching key in the first matching section. The result points into the
// file's bytes, not into lines, so it stays valid after the vector is gone.
std::optional<std::string_view> valueOf(const std::vector<Line>& lines, std::string_view section,
                                        std::string_view key)
{
    const size_t head = firstSection(lines, trim(section));
    if (head == npos) return std::nullopt;
    key = trim(key);
    for (size_t i = head + 1, end = sectionEnd(lines, head); i < end; ++i) {
        const Line& l = lines[i];
        if (l.kind != Line::Key || !equalsNoCase(l.name, key)) continue;
        // A bare key without '=' ends the search as absent, even if a later duplicate has a value.
        // "key=" differs: it yields an empty value.
        if (!l.hasValue) return std::nullopt;
        std::string_view v = l.value;
        // One matching pair of quotes is removed, and blanks inside it survive because trimming
        // came before. The length test keeps a lone quote from pairing with itself.
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        return v;
    }
    return std::nullopt;
}

// Keeps the spelling and position of the first occurrence: "Color" then "COLOR" lists "Color"
// once.
void addName(std::vector<std::string_view>& names, std::string_view name)
{
    for (const auto& n : names)
        if (equalsNoCase(n, name)) return;
    names.push_back(name);
}

std::vector<std::string_view> sectionNames(const std::vector<Line>& lines)
{
    std::vector<std::string_view> names;
    for (const Line& l : lines)
        if (l.kind == Line::Section) addName(names, l.name);
    return names;
}

std::vector<std::string_view> keyNames(const std::vector<Line>& lines, std::string_view section)
{
    std::vector<std::string_view> names;
    const size_t head = firstSection(lines, trim(section));
    if (head == npos) return names;
    for (size_t i = head + 1, end = sectionEnd(lines, head); i < end; ++i)
        if (lines[i].kind == Line::Key) addName(names, lines[i].name);
    return names;
}

// The file's bytes, or empty when it cannot be read (a missing file reads
// as an empty one).
std::string readQuiet(std::string_view file)
{
    std::string bytes;
    const std::string host = hostPath(file);
    // A failed read must not leave partial bytes to be parsed, hence the clear.
    if (host.empty() || !detail::readAllHost(host, bytes)) bytes.clear();
    return bytes;
}

// Copies what fits and always ends it with a zero; the count returned leaves that zero out. size
// must be at least 1, or size - 1 would wrap around.
unsigned putValue(std::string_view v, char* buffer, unsigned size)
{
    const size_t n = v.size() < size - 1 ? v.size() : size - 1;
    std::memcpy(buffer, v.data(), n);
    buffer[n] = 0;
    return static_cast<unsigned>(n);
}

// Writes the names one after another, each ended by a zero, with one more zero closing the list.
// "ab" and "cd" need 7 bytes and return 6. With a size of 6 the list is cut to "ab", zero, "c",
// then two zeros, and 4 is returned.
unsigned putList(const std::vector<std::string_view>& names, char* buffer, unsigned size)
{
    size_t total = 1;
    for (const auto& n : names) total += n.size() + 1;
    if (total <= size) {
        char* p = buffer;
        for (const auto& n : names) {
            std::memcpy(p, n.data(), n.size());
            p += n.size();
            *p++ = 0;
        }
        *p = 0;
        return static_cast<unsigned>(total - 1);
    }
    // A one-byte buffer has no room for the two closing zeros, and size - 2 would wrap around.
    if (size < 2) {
        buffer[0] = 0;
        return 0;
    }
    // Cut: as many bytes of the list as leave room for the two zeros.
    size_t room = size - 2, at = 0;
    for (const auto& n : names) {
        if (at == room) break;
        const size_t k = n.size() < room - at ? n.size() : room - at;
        std::memcpy(buffer + at, n.data(), k);
        at += k;
        if (at < room) buffer[at++] = 0;
    }
    buffer[size - 2] = 0;
    buffer[size - 1] = 0;
    return size - 2;
}

// The file's new bytes after one write (key and value null for removals).
std::string edited(std::string_view old, std::string_view section, const char* key,
                   const char* value)
{
    // The lines are marked first and written out in one pass below, so their indexes stay valid
    // while the edit is being decided.
    const std::vector<Line> lines = parse(old);
    std::vector<bool> drop(lines.size(), false);
    size_t replaceAt = npos, insertAfter = npos;
    bool append = false;
    const std::string_view k = key ? trim(key) : std::string_view{};
    const size_t head = firstSection(lines, section);
    if (!key) {
        // Every section of the name goes, so that none shows through.
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].kind != Line::Section || !equalsNoCase(lines[i].name, section)) continue;
            const size_t end = sectionEnd(lines, i);
            for (size_t j = i; j < end; ++j) drop[j] = true;
            // The loop's increment then lands on the next header, which may carry the same name
            // again.
            i = end - 1;
        }
    } else if (head == npos) {
        // Removing a key from a section that does not exist changes nothing; setting one adds the
        // section at the end.
        append = value != nullptr;
    } else {
        const size_t end = sectionEnd(lines, head);
        for (size_t i = head + 1; i < end; ++i) {
            if (lines[i].kind != Line::Key || !equalsNoCase(lines[i].name, k)) continue;
            if (!value) {
                // Removal drops every duplicate, otherwise the next one would become the value
                // read. Setting changes just the first, the one valueOf finds.
                drop[i] = true;
            } else if (replaceAt == npos) {
                replaceAt = i;
            }
        }
        if (value && replaceAt == npos) {
            // A new key goes after the section's last line that is not blank, so the gap before
            // the next header stays. With "[A]", "x=1", an empty line and "[B]", it follows "x=1";
            // in an empty section it follows the header.
            insertAfter = end - 1;
            while (insertAfter > head && lines[insertAfter].kind == Line::Blank) --insertAfter;
        }
    }

    std::string out;
    out.reserve(old.size() + (value ? std::strlen(value) : 0) + section.size() + k.size() + 8);
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        if (drop[i]) continue;
        if (i == replaceAt) {
            // The key keeps the spelling it has in the file, but its indentation and the blanks
            // around '=' go. The value is written as given, without trimming or quoting.
            out.append(l.name).append("=").append(value).append(l.end);
            continue;
        }
        out.append(l.text).append(l.end);
        if (i == insertAfter) {
            // The last line of a file may lack a line end, and the new key would otherwise be
            // glued to it.
            if (l.end.empty()) out += "\r\n";
            out.append(k).append("=").append(value).append("\r\n");
        }
    }
    if (append) {
        if (!out.empty() && out.back() != '\n' && out.back() != '\r') out += "\r\n";
        out.append("[").append(section).append("]\r\n");
        out.append(k).append("=").append(value).append("\r\n");
    }
    return out;
}

}  // namespace

unsigned getProfileString(const char* section, const char* key, const char* def, char* buffer,
                          unsigned size, std::string_view file)
{
    if (!buffer || size == 0) return 0;
    const std::string bytes = readQuiet(file);
    const std::vector<Line> lines = parse(bytes);
    // A null section asks for the section names, whatever key is; a null key asks for the keys of
    // the section. An empty list falls through to the default, as a missing value does.
    if (!section || !key) {
        const auto names = section ? keyNames(lines, section) : sectionNames(lines);
        if (!names.empty()) return putList(names, buffer, size);
    } else if (const auto v = valueOf(lines, section, key)) {
        return putValue(*v, buffer, size);
    }
    return putValue(def ? def : "", buffer, size);
}

bool writeProfileString(const char* section, const char* key, const char* value,
                        std::string_view file)
{
    if (!section) {
        if (!key && !value) return true;  // the platform's "flush": nothing is cached
        errno = EINVAL;
        return false;
    }
    const std::string host = hostPath(file);
    if (host.empty()) {
        errno = ENOENT;
        return false;
    }
    // Read, edit and replace under one lock, so that a concurrent writer's
    // change is never overwritten by a stale copy.
    detail::FileLock lock(host);
    if (!lock.locked()) return false;
    // The rename would replace a read-only file; the platform refuses it.
    struct stat st;
    // A rename needs write permission on the folder, not on the file, so the owner's write bit has
    // to be tested here.
    if (::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR)) {
        errno = EACCES;
        return false;
    }
    std::string old;
    const bool existed = detail::readAllHost(host, old);
    if (!existed) {
        // Only a missing file counts as empty. Going on after another read error would replace the
        // existing contents with just the new entry.
        if (errno != ENOENT) return false;
        old.clear();
    }
    const std::string out = edited(old, trim(section), key, value);
    // An edit that changes nothing leaves the file alone, and a removal from a missing file does
    // not create it.
    if (existed ? out == old : out.empty()) return true;
    return replaceFile(file, out);
}

std::optional<std::string> profileValue(std::string_view file, std::string_view section,
                                        std::string_view key)
{
    const std::string bytes = readQuiet(file);
    const auto v = valueOf(parse(bytes), section, key);
    if (!v) return std::nullopt;
    // Copied into a string because the view would dangle once bytes is destroyed.
    return std::string(*v);
}

std::vector<std::string> profileSections(std::string_view file)
{
    const std::string bytes = readQuiet(file);
    const auto names = sectionNames(parse(bytes));
    return {names.begin(), names.end()};
}

std::vector<std::string> profileKeys(std::string_view file, std::string_view section)
{
    const std::string bytes = readQuiet(file);
    const auto names = keyNames(parse(bytes), section);
    return {names.begin(), names.end()};
}

}  // namespace sys
