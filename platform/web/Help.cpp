#include "platform/web/Help.h"

#include <algorithm>
#include <string>

#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/process.h"
#include "platform/sys/screen.h"
#include "platform/ui/Window.h"
#include "platform/ui/messages.h"
#include "platform/ui/metrics.h"

namespace web {

namespace {

constexpr unsigned kTopic = 0x00, kContents = 0x01, kIndex = 0x02, kSearch = 0x03, kKeyword = 0x0D,
                   kTextPopup = 0x0E;
constexpr const char* kPopupClass = "TavikAidePopup";

thread_local sys::Hwnd t_popup = 0;

// A page of a help folder; a topic written with '/'.
std::string page(const std::string& help, const char* topic)
{
    std::string p = topic ? topic : "";
    for (char& c : p)
        if (c == '/') c = '\\';
    const std::size_t start = p.find_first_not_of('\\');
    return help + "\\" + (start == std::string::npos ? std::string() : p.substr(start));
}

std::string firstPage(const std::string& help)
{
    for (const char* name : {"index.htm", "index.html"})
        if (sys::fileExists(help + "\\" + name)) return help + "\\" + name;
    return {};
}

std::string helpFolder(std::string file)
{
    const std::size_t n = file.size();
    if (n > 4 && sys::equalsNoCase(std::string_view(file).substr(n - 4), ".chm") && sys::isDirectory(file.substr(0, n - 4)))
        file.resize(n - 4);
    return file;
}

int open(const std::string& document)
{
    return !document.empty() && sys::openDocument(document) ? 1 : 0;
}

int popup(const char* text)
{
    static bool registered = false;
    if (!registered) {
        registered = true;
        sys::registerClass(kPopupClass, [](sys::Hwnd h, unsigned m, sys::WParam w, sys::LParam l) {
            if (m == sys::WM_LBUTTONDOWN || m == sys::WM_KEYDOWN) {
                sys::destroyWindow(h);
                return sys::LResult(0);
            }
            return sys::defWindowProc(h, m, w, l);
        });
    }
    closeHelpPopup();
    const std::string t = text ? text : "";
    int lines = 1, width = 0, line = 0;
    for (char c : t) {
        if (c == '\n') {
            ++lines;
            line = 0;
        } else if (c != '\r') {
            width = std::max(width, ++line);
        }
    }
    const ui::Point mouse = ui::getCursorPos();
    const int w = width * ui::kCharWidth + 16, h = lines * ui::kLineHeight + 12;
    int y = mouse.y - 40;
    if (mouse.y < 20 || y < 0) y = 0;
    const int x = mouse.x < 0 ? -1 : mouse.x - w / 2;
    t_popup = sys::createWindow(kPopupClass, t, sys::WS_POPUP | sys::WS_BORDER | sys::WS_VISIBLE,
                                sys::Rect{x, mouse.y < 0 ? -1 : y, x + w, (mouse.y < 0 ? -1 : y) + h});
    return t_popup ? 1 : 0;
}

}  // namespace

std::uint32_t helpPopup()
{
    return sys::isWindow(t_popup) ? t_popup : 0;
}

void closeHelpPopup()
{
    if (t_popup && sys::isWindow(t_popup)) sys::destroyWindow(t_popup);
    t_popup = 0;
}

int htmlHelp(const char* file, unsigned command, const char* data)
{
    if (command == kTextPopup) return popup(data);
    if (!file) return 0;
    const std::string help = helpFolder(file);
    if (!sys::isDirectory(help)) return 0;
    const bool topic = data && *data;
    switch (command) {
    case kTopic:
        return topic ? open(page(help, data)) : 0;
    case kContents:
    case kSearch:
        if (topic && sys::fileExists(page(help, data))) return open(page(help, data));
        return open(firstPage(help));
    case kIndex:
        return 1;
    case kKeyword: {
        const std::string word = page(help, data) + ".htm";
        return open(topic && sys::fileExists(word) ? word : firstPage(help));
    }
    default:
        return 0;
    }
}

}  // namespace web
