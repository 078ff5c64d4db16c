#include "platform/web/Cache.h"

#include <map>
#include <mutex>

#include "platform/sys/files.h"
#include "platform/sys/paths.h"

namespace web {

namespace {

struct Table {
    std::mutex lock;
    std::map<std::string, std::string, std::less<>> files;  // address -> host path
    unsigned next = 0;
};

Table& table()
{
    static Table* t = new Table;  // outlives the pages that write into it
    return *t;
}

std::string_view withoutFragment(std::string_view address) { return address.substr(0, address.find('#')); }

const char* extensionOf(std::string_view type)
{
    if (type.find("png") != std::string_view::npos) return ".png";
    if (type.find("jpeg") != std::string_view::npos || type.find("jpg") != std::string_view::npos) return ".jpg";
    if (type.find("tif") != std::string_view::npos) return ".tif";
    if (type.find("gif") != std::string_view::npos) return ".gif";
    return ".bin";
}

}  // namespace

bool cachedFile(std::string_view address, std::string& file)
{
    Table& t = table();
    std::lock_guard<std::mutex> g(t.lock);
    const auto it = t.files.find(withoutFragment(address));
    if (it == t.files.end() || !sys::fileExists(it->second)) return false;
    file = sys::windowsPath(it->second);
    return true;
}

bool cacheKeep(std::string_view address, std::string_view contentType, std::string_view bytes)
{
    Table& t = table();
    std::lock_guard<std::mutex> g(t.lock);
    const std::string folder = sys::rootHostPath() + "/cache/web";
    if (!sys::createDirectories(folder)) return false;
    const std::string key(withoutFragment(address));
    auto it = t.files.find(key);
    const std::string path =
        it != t.files.end() ? it->second : folder + "/" + std::to_string(++t.next) + extensionOf(contentType);
    if (!sys::replaceFile(path, bytes)) return false;
    t.files[key] = path;
    return true;
}

void cacheClear()
{
    Table& t = table();
    std::lock_guard<std::mutex> g(t.lock);
    for (const auto& [address, path] : t.files) sys::deleteFile(path);
    t.files.clear();
}

}  // namespace web
