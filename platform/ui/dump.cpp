/*
 * Describes a window tree as indented text or as one merged canvas. Both walks recurse from parent
 * to direct children, so a parent's output precedes that of its descendants. The text keeps hidden
 * windows and marks them, while the canvas drops a hidden child with its whole subtree.
 */
#include "platform/ui/dump.h"

#include "platform/sys/encoding.h"
#include "platform/ui/internal.h"

namespace ui {

using namespace detail;

namespace {

void dumpWindow(Hwnd h, const std::string& indent, std::string& out)
{
    const Record* r = record(h);
    std::string line = indent + sys::getClassName(h);
    if (r && r->object) line += "/" + std::string(r->object->typeName());
    if (sys::getWindowStyle(h) & WS_CHILD) line += " #" + std::to_string(sys::getDlgCtrlID(h));
    line += " \"" + sys::getWindowText(h) + "\"";
    Rect wr;
    sys::getWindowRect(h, wr);
    line += " " + std::to_string(wr.left) + "," + std::to_string(wr.top) + "-" + std::to_string(wr.right) + "," +
            std::to_string(wr.bottom);
    if (!(sys::getWindowStyle(h) & WS_VISIBLE)) line += " caché";
    if (!sys::isWindowEnabled(h)) line += " inactif";
    if (sys::getFocus() == h) line += " focus";
    if (r && r->icons[1]) line += " icône " + std::to_string(iconSize(r->icons[1]));
    if (sys::getWindowStyle(h) & WS_CHILD) {
        // The colours the parent gives the control, when they are its own.
        Canvas essai;
        // Asking sets colours on the canvas it is given, so a scratch one leaves the window's
        // recorded painting untouched.
        const ControlColors c = askControlColors(h, essai);
        if (c.answered) line += " couleurs " + colorText(c.text) + " sur " + colorText(c.fill);
    }
    out += line + "\n";
    if (r && r->state) r->state->dump(h, out, indent + "  ");
    // The parent test gives each window one line, under its own parent, even if the enumeration
    // also lists deeper descendants.
    for (Hwnd c : sys::enumChildWindows(h))
        if (sys::getParent(c) == h) dumpWindow(c, indent + "  ", out);
}

void addCanvases(Hwnd top, Hwnd h, Canvas& out)
{
    for (Hwnd c : sys::enumChildWindows(h)) {
        if (sys::getParent(c) != h || !(sys::getWindowStyle(c) & WS_VISIBLE)) continue;
        const Point a = clientToScreen(c, Point{0, 0});
        const Point o = clientToScreen(top, Point{0, 0});
        // Both origins are client corners in screen coordinates: 130,90 against 100,50 places the
        // child's drawing at 30,40.
        out.append(canvasOf(c), Point{a.x - o.x, a.y - o.y});
        addCanvases(top, c, out);
    }
}

}  // namespace

std::string dump(Hwnd h)
{
    std::string out;
    if (sys::isWindow(h)) dumpWindow(h, "", out);
    return out;
}

Canvas snapshot(Hwnd h)
{
    // Must precede the canvas reads, or invalid windows would contribute their previous painting.
    paintPending();
    const Rect rc = clientRect(h);
    Canvas out(rc.right, rc.bottom);
    out.append(canvasOf(h), Point{0, 0});
    addCanvases(h, h, out);
    return out;
}

}  // namespace ui
