// Internal: the support text files the host compiles (hatch patterns,
// shape files): their lines and fields, and their compiled form kept
// while the file does not change.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cad/Editor.h"
#include "platform/cad/Object.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"

namespace cad {

struct TextLine {
    int number;             // from 1
    std::string_view text;  // without what follows ';' (a comment)
};

inline std::vector<TextLine> commentedLines(std::string_view text)
{
    std::vector<TextLine> out;
    int number = 0;
    for (size_t from = 0; from < text.size();) {
        size_t to = text.find('\n', from);
        if (to == std::string_view::npos) to = text.size();
        std::string_view line = text.substr(from, to - from);
        from = to + 1;
        ++number;
        if (const size_t semi = line.find(';'); semi != std::string_view::npos) line = line.substr(0, semi);
        out.push_back({number, line});
    }
    return out;
}

// The comma-separated fields of a line, as written.
inline std::vector<std::string_view> commaFields(std::string_view line)
{
    std::vector<std::string_view> out;
    for (size_t p = 0; p <= line.size();) {
        size_t q = line.find(',', p);
        if (q == std::string_view::npos) q = line.size();
        out.push_back(line.substr(p, q - p));
        p = q + 1;
    }
    return out;
}

// The compiled form of a file (compile(bytes, out, why) gives eOk), kept
// while its time and size stay; null when it cannot be read or compiled,
// the file and why then printed on the command line. One cache a call site.
template <class T, class Compile>
const T* compiledFile(const std::string& path, Compile&& compile)
{
    struct Entry {
        int64_t modified = 0;
        uint64_t size = 0;
        T value;
    };
    static std::map<std::string, Entry> cache;
    sys::FileInfo info;
    if (!sys::fileInfo(path, info) || info.isDirectory) return nullptr;
    auto it = cache.find(path);
    if (it != cache.end() && it->second.modified == info.modified && it->second.size == info.size)
        return &it->second.value;
    Entry e;
    e.modified = info.modified;
    e.size = info.size;
    std::string bytes, why = "fichier illisible";
    if (!sys::readFile(path, bytes) || compile(bytes, e.value, &why) != eOk) {
        printText(u"\n" + sys::toUtf16(path) + u" : " + sys::toUtf16(why) + u"\n");
        cache.erase(path);
        return nullptr;
    }
    return &(cache[path] = std::move(e)).value;
}

}  // namespace cad
