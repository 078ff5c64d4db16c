/*
 * Turns the [SCREEN] settings into monitor rectangles, reading the ini file again on each call and
 * keeping no state between calls. monitors() settles the count first, then parses the numbered
 * entries one by one, dropping what does not parse rather than failing. virtualScreen() folds the
 * resulting bounds into one rectangle and relies on the list holding at least one entry.
 */
#include "platform/sys/screen.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

#include "platform/sys/ini.h"
#include "platform/sys/paths.h"

namespace sys {

namespace {

constexpr int kMaxMonitors = 64;

// "left, top, width, height" as a rectangle; nothing when the text is not
// four whole numbers or the size is below one pixel.
std::optional<Rect> parseRect(std::string_view text)
{
    int v[4];
    const char* p = text.data();
    const char* end = p + text.size();
    for (int i = 0; i < 4; ++i) {
        while (p < end && *p == ' ') ++p;
        // from_chars skips no blanks, takes a minus but no plus sign, and reports a number too
        // large for an int as an error, so such text is refused here.
        const auto [next, ec] = std::from_chars(p, end, v[i]);
        if (ec != std::errc()) return std::nullopt;
        p = next;
        while (p < end && *p == ' ') ++p;
        if (i < 3) {
            if (p == end || *p != ',') return std::nullopt;
            ++p;
        }
    }
    if (p != end || v[2] < 1 || v[3] < 1) return std::nullopt;
    // Keep right and bottom within an int.
    if (v[0] > 1 << 24 || v[0] < -(1 << 24) || v[1] > 1 << 24 || v[1] < -(1 << 24) ||
        v[2] > 1 << 24 || v[3] > 1 << 24)
        return std::nullopt;
    // Right and bottom are exclusive: "100,50,800,600" gives {100, 50, 900, 650}.
    return Rect{v[0], v[1], v[0] + v[2], v[1] + v[3]};
}

int monitorCount(const std::string& ini)
{
    const auto text = profileValue(ini, "SCREEN", "Monitors");
    if (!text) return 1;
    int n = 0;
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), n);
    if (ec != std::errc() || end != text->data() + text->size()) return 1;
    // A count of -3 becomes 0, which leads monitors() to its default monitor; 500 becomes 64.
    return std::clamp(n, 0, kMaxMonitors);
}

}  // namespace

std::vector<Monitor> monitors()
{
    std::vector<Monitor> list;
    const std::string ini = platformIni();
    const int n = ini.empty() ? 0 : monitorCount(ini);
    for (int i = 1; i <= n; ++i) {
        const std::string index = std::to_string(i);
        const auto bounds = profileValue(ini, "SCREEN", "Monitor" + index);
        const auto rect = bounds ? parseRect(*bounds) : std::nullopt;
        // Skipping leaves no gap: when Monitor1 is malformed, Monitor2 becomes the first element
        // of the list.
        if (!rect) continue;
        Monitor m{*rect, *rect};
        if (const auto work = profileValue(ini, "SCREEN", "WorkArea" + index))
            if (const auto w = parseRect(*work)) m.work = *w;
        list.push_back(m);
    }
    if (list.empty()) list.push_back(Monitor{{0, 0, 1920, 1080}, {0, 0, 1920, 1080}});
    return list;
}

Rect virtualScreen()
{
    const std::vector<Monitor> list = monitors();
    // Starts from a real monitor, not from a zero Rect, which would pull 0,0 into the result even
    // when no monitor covers it.
    Rect r = list.front().bounds;
    for (const Monitor& m : list) {
        r.left = std::min(r.left, m.bounds.left);
        r.top = std::min(r.top, m.bounds.top);
        r.right = std::max(r.right, m.bounds.right);
        r.bottom = std::max(r.bottom, m.bounds.bottom);
    }
    return r;
}

std::string platformIni()
{
    return windowsPath(rootHostPath() + "/platform.ini");
}

}  // namespace sys
