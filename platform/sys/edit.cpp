/*
 * Implements the edit control as a window procedure over an EditState, which is created at
 * WM_CREATE, hangs on the window's classData and is freed with it. Messages and keys move the
 * selection, and most changes of text go through replaceSelection, which applies the limit and
 * records one step for undoChange to reverse. Lines are not stored: they are worked out from the
 * CR LF pairs whenever a message asks. Positions are byte offsets into the text. setEditBuffer and
 * editBuffer reach the same text directly, without a message.
 */
#include "platform/sys/edit.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/sys/bus.h"
#include "platform/sys/winstate.h"

namespace sys {

namespace {

constexpr std::size_t kDefaultLimit = 30000;
constexpr std::size_t kLargestLimit = 0x7FFFFFFE;

// The change undo puts back: the text at pos of length inserted becomes
// removed again.
struct Undo {
    bool any = false;
    bool typing = false;  // made by typing: the next character typed joins it
    std::size_t pos = 0;
    std::size_t inserted = 0;
    std::string removed;
};

// Both selection ends stay within the text, and an empty selection is the caret; code that
// replaces the text must reset them.
struct EditState {
    std::string text;
    std::size_t selStart = 0;  // ordered: selStart <= selEnd
    std::size_t selEnd = 0;
    std::size_t limit = kDefaultLimit;
    bool modified = false;
    Undo undo;
};

void freeState(void* p)
{
    delete static_cast<EditState*>(p);
}

// The lock covers the lookup alone. The pointer is used without it, so it may be kept only while
// the window lives, and h must be an edit window, since classData is cast unchecked.
EditState* stateOf(Hwnd h)
{
    std::lock_guard<std::mutex> g(detail::localMutex());
    detail::LocalWindow* w = detail::localWindowLocked(h);
    return w ? static_cast<EditState*>(w->classData) : nullptr;
}

bool multiline(Hwnd h)
{
    return (getWindowStyle(h) & ES_MULTILINE) != 0;
}

// Start of each line: 0, then behind each CR LF.
std::vector<std::size_t> lineStarts(const std::string& text, bool multi)
{
    // Never empty, which lineOf relies on. "ab\r\ncd" gives 0 and 4; a text ending in CR LF has an
    // empty last line.
    std::vector<std::size_t> starts{0};
    if (!multi) return starts;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
        starts.push_back(at + 2);
    return starts;
}

std::size_t lineOf(const std::vector<std::size_t>& starts, std::size_t pos)
{
    return static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), pos) - starts.begin()) - 1;
}

std::size_t lineLength(const std::string& text, const std::vector<std::size_t>& starts, std::size_t line)
{
    const std::size_t end = line + 1 < starts.size() ? starts[line + 1] - 2 : text.size();
    return end - starts[line];
}

// No leaves the undo record alone, Change starts a new one, and Typed may extend the last one.
enum class Kept { No, Change, Typed };

// Replaces the selection, cutting what exceeds the limit; the change is
// kept for undo as asked.
void replaceSelection(EditState& e, std::string_view with, Kept kept = Kept::No)
{
    // What remains once the selection is gone counts against the limit: with limit 10, 9
    // characters and 2 selected, 7 remain and 3 fit. Over the limit nothing fits, but the
    // selection is still removed.
    const std::size_t left = e.text.size() - (e.selEnd - e.selStart);
    const std::size_t room = e.limit > left ? e.limit - left : 0;
    if (with.size() > room) with = with.substr(0, room);
    if (kept != Kept::No && (e.selEnd > e.selStart || !with.empty())) {
        Undo& u = e.undo;
        // Typing joins when the caret stands right behind what was typed last: "a" at 5 gives pos
        // 5 and inserted 1, so "b" at 6 makes inserted 2. removed is kept, so one undo also
        // restores a selection typed over.
        const bool joins = kept == Kept::Typed && u.any && u.typing && e.selEnd == e.selStart &&
                           e.selStart == u.pos + u.inserted;
        if (joins) {
            u.inserted += with.size();
        } else {
            u.any = true;
            u.typing = kept == Kept::Typed;
            u.pos = e.selStart;
            u.inserted = with.size();
            // Must be copied before the replacement below overwrites it.
            u.removed = e.text.substr(e.selStart, e.selEnd - e.selStart);
        }
    }
    e.text.replace(e.selStart, e.selEnd - e.selStart, with);
    e.selStart = e.selEnd = e.selStart + with.size();
    e.modified = true;
}

// Puts the kept change back and keeps its reverse.
bool undoChange(EditState& e)
{
    Undo& u = e.undo;
    // Changes made with Kept::No are not recorded and may have shortened the text, so the position
    // and the length are checked against it.
    if (!u.any || u.pos > e.text.size()) return false;
    const std::size_t n = std::min(u.inserted, e.text.size() - u.pos);
    std::string back = e.text.substr(u.pos, n);
    e.text.replace(u.pos, n, u.removed);
    // The record now describes the reverse, so a second undo redoes: "abXYcd" with "Q" removed at
    // 2 becomes "abQcd", keeping inserted 1 and removed "XY".
    u.inserted = u.removed.size();
    u.removed = std::move(back);
    // The next character typed starts a record of its own instead of growing this reversed one.
    u.typing = false;
    e.selStart = u.pos;
    e.selEnd = u.pos + u.inserted;
    e.modified = true;
    return true;
}

// Signed view of a wParam or lParam holding an int (-1 included).
long long asInt(std::uintptr_t v)
{
    // Only the low 32 bits count, so 0xFFFFFFFF and a 64-bit -1 both give -1.
    return static_cast<long long>(static_cast<int>(static_cast<std::uint32_t>(v)));
}

// The characters from the caret to the previous (or next) character,
// taking a CR LF as one.
std::size_t stepBack(const EditState& e, std::size_t pos)
{
    if (pos == 0) return 0;
    // In "a\r\n", position 3 goes to 1. A position between CR and LF moves by one.
    return pos >= 2 && e.text.compare(pos - 2, 2, "\r\n") == 0 ? pos - 2 : pos - 1;
}

std::size_t stepForward(const EditState& e, std::size_t pos)
{
    if (pos >= e.text.size()) return e.text.size();
    return e.text.compare(pos, 2, "\r\n") == 0 ? pos + 2 : pos + 1;
}

LResult editWindowProc(Hwnd h, unsigned message, WParam wParam, LParam lParam)
{
    if (message == WM_CREATE) {
        auto* e = new EditState;
        const auto* cs = reinterpret_cast<const CreateStruct*>(lParam);
        if (cs && cs->title) e->text = cs->title;
        std::lock_guard<std::mutex> g(detail::localMutex());
        detail::LocalWindow* w = detail::localWindowLocked(h);
        if (!w) {
            delete e;
            return -1;
        }
        // From here the window owns the state and releases it through freeState.
        w->classData = e;
        w->freeClassData = freeState;
        return 0;
    }
    EditState* e = stateOf(h);
    // No state exists before WM_CREATE has succeeded, so earlier messages get the default
    // handling.
    if (!e) return defWindowProc(h, message, wParam, lParam);
    const bool readOnly = (getWindowStyle(h) & ES_READONLY) != 0;
    switch (message) {
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(lParam);
        e->text = text ? text : "";
        e->selStart = e->selEnd = 0;
        e->modified = false;
        // The old record's offsets refer to the text just replaced.
        e->undo = Undo{};
        return 1;
    }
    case WM_GETTEXT: {
        char* buf = reinterpret_cast<char*>(lParam);
        if (!buf || wParam == 0) return 0;
        // wParam is the buffer size with the terminator: size 4 and "hello" give "hel" and the
        // result 3. Zero was refused above because wParam - 1 would wrap.
        const std::size_t n = std::min<std::size_t>(e->text.size(), wParam - 1);
        std::memcpy(buf, e->text.data(), n);
        buf[n] = 0;
        return static_cast<LResult>(n);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LResult>(e->text.size());
    case EM_GETSEL:
        if (wParam) *reinterpret_cast<std::uint32_t*>(wParam) = static_cast<std::uint32_t>(e->selStart);
        if (lParam) *reinterpret_cast<std::uint32_t*>(lParam) = static_cast<std::uint32_t>(e->selEnd);
        // Start in the low word and end in the high one, 3 and 5 giving 0x50003. Each is capped at
        // 0xFFFF; larger offsets come whole through the pointers.
        return static_cast<LResult>(std::min<std::size_t>(e->selStart, 0xFFFF) |
                                    (std::min<std::size_t>(e->selEnd, 0xFFFF) << 16));
    case EM_SETSEL: {
        const long long size = static_cast<long long>(e->text.size());
        const long long start = asInt(wParam);
        long long end = asInt(static_cast<std::uintptr_t>(lParam));
        // A start of -1 drops the selection and leaves the caret at its end.
        if (start == -1) {
            e->selStart = e->selEnd;
            return 0;
        }
        // A negative end means the end of the text, so 0 and -1 select everything. Ends given in
        // reverse are swapped below: 5 and 2 select 2 to 5.
        if (end < 0 || end > size) end = size;
        const long long s = std::clamp<long long>(start, 0, size);
        e->selStart = static_cast<std::size_t>(std::min(s, end));
        e->selEnd = static_cast<std::size_t>(std::max(s, end));
        return 0;
    }
    case EM_REPLACESEL: {
        const char* text = reinterpret_cast<const char*>(lParam);
        // The read-only style is not consulted here, unlike for typed characters, Delete and
        // WM_CLEAR.
        replaceSelection(*e, text ? text : "", wParam ? Kept::Change : Kept::No);
        return 0;
    }
    case EM_CANUNDO:
        return e->undo.any ? 1 : 0;
    case EM_UNDO:
    case WM_UNDO:
        return undoChange(*e) ? 1 : 0;
    case EM_EMPTYUNDOBUFFER:
        e->undo = Undo{};
        return 0;
    case EM_SCROLLCARET:
        return 1;
    case EM_GETLINECOUNT:
        return static_cast<LResult>(lineStarts(e->text, multiline(h)).size());
    case EM_LINEINDEX: {
        const auto starts = lineStarts(e->text, multiline(h));
        const long long line = asInt(wParam);
        // A negative number asks for the line where the selection starts. A line past the last
        // gives -1.
        const std::size_t n = line < 0 ? lineOf(starts, e->selStart) : static_cast<std::size_t>(line);
        return n < starts.size() ? static_cast<LResult>(starts[n]) : -1;
    }
    case EM_LINELENGTH:
    case EM_LINEFROMCHAR: {
        const auto starts = lineStarts(e->text, multiline(h));
        const long long at = asInt(wParam);
        // wParam is a character position for both messages, not a line number; one past the end
        // counts as the end.
        const std::size_t pos = at < 0 ? e->selStart : std::min<std::size_t>(at, e->text.size());
        const std::size_t line = lineOf(starts, pos);
        return static_cast<LResult>(message == EM_LINEFROMCHAR ? line : lineLength(e->text, starts, line));
    }
    case EM_GETLINE: {
        char* buf = reinterpret_cast<char*>(lParam);
        if (!buf) return 0;
        std::uint16_t size;
        // The buffer's first 16 bits carry its capacity and are overwritten by the line, so they
        // are read first. The line is copied without a terminator, and the result is its length.
        std::memcpy(&size, buf, sizeof size);
        const auto starts = lineStarts(e->text, multiline(h));
        if (wParam >= starts.size()) return 0;
        const std::size_t n = std::min<std::size_t>(size, lineLength(e->text, starts, wParam));
        std::memcpy(buf, e->text.data() + starts[wParam], n);
        return static_cast<LResult>(n);
    }
    case EM_SETREADONLY: {
        const std::uint32_t style = getWindowStyle(h);
        // The style bit is the only record of the state; it is read again at each message.
        setWindowStyle(h, wParam ? (style | ES_READONLY) : (style & ~ES_READONLY));
        return 1;
    }
    case EM_SETLIMITTEXT:
        // Applies to later insertions; a text already longer is not cut.
        e->limit = wParam == 0 ? kLargestLimit : static_cast<std::size_t>(wParam);
        return 0;
    case EM_GETLIMITTEXT:
        return static_cast<LResult>(e->limit);
    case EM_GETMODIFY:
        return e->modified ? 1 : 0;
    case EM_SETMODIFY:
        e->modified = wParam != 0;
        return 0;
    case WM_CLEAR:
        if (!readOnly && e->selEnd > e->selStart) replaceSelection(*e, "", Kept::Change);
        return 0;
    case WM_CHAR: {
        if (readOnly) return 0;
        const unsigned char c = static_cast<unsigned char>(wParam);
        if (c == VK_BACK) {
            // Without a selection, Backspace first selects the character before the caret, so a CR
            // LF goes as one.
            if (e->selEnd == e->selStart) e->selStart = stepBack(*e, e->selStart);
            replaceSelection(*e, "", Kept::Change);
        } else if (c == VK_RETURN) {
            replaceSelection(*e, multiline(h) ? "\r\n" : "", Kept::Typed);
        } else if (c >= 0x20 || c == '\t') {
            const char one = static_cast<char>(c);
            replaceSelection(*e, std::string_view(&one, 1), Kept::Typed);
        }
        return 0;
    }
    case WM_KEYDOWN:
        switch (wParam) {
        case VK_DELETE:
            if (readOnly) break;
            if (e->selEnd == e->selStart) e->selEnd = stepForward(*e, e->selEnd);
            replaceSelection(*e, "", Kept::Change);
            break;
        case VK_LEFT:
            // With a selection, Left and Right only collapse it to that side: 2 to 5 becomes 2 or
            // 5.
            e->selStart = e->selEnd = e->selEnd == e->selStart ? stepBack(*e, e->selStart) : e->selStart;
            break;
        case VK_RIGHT:
            e->selStart = e->selEnd = e->selEnd == e->selStart ? stepForward(*e, e->selEnd) : e->selEnd;
            break;
        case VK_HOME:
        case VK_END: {
            const auto starts = lineStarts(e->text, multiline(h));
            // The line is that of the selection's end. In "ab\r\ncd" with the caret at 1, Home
            // gives 0 and End gives 2, before the CR LF.
            const std::size_t line = lineOf(starts, e->selEnd);
            e->selStart = e->selEnd =
                starts[line] + (wParam == VK_END ? lineLength(e->text, starts, line) : 0);
            break;
        }
        default:
            break;
        }
        return 0;
    default:
        return defWindowProc(h, message, wParam, lParam);
    }
}

}  // namespace

// Takes the text over by moving it and resets the rest as WM_SETTEXT does. The limit is not
// applied; false means the window has no state.
bool setEditBuffer(Hwnd edit, std::string&& text)
{
    EditState* e = stateOf(edit);
    if (!e) return false;
    e->text = std::move(text);
    e->selStart = e->selEnd = 0;
    e->modified = false;
    e->undo = Undo{};
    return true;
}

// Points into the live state: the text changes with later edits, and the pointer ends with the
// window.
const std::string* editBuffer(Hwnd edit)
{
    const EditState* e = stateOf(edit);
    return e ? &e->text : nullptr;
}

namespace detail {

void registerBuiltInClasses()
{
    registerClass(EDIT_CLASS, editWindowProc);
}

WindowProc editProc()
{
    return editWindowProc;
}

}  // namespace detail

}  // namespace sys
