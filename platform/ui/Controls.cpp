/*
 * Window procedures for the standard controls turn messages into state changes, notifications to
 * the parent and drawing on a Canvas; thin wrapper classes at the end give callers typed access.
 * Apart from static texts and edits, a procedure creates its state object on WM_CREATE, stores it
 * in the window's Record and finds it again with stateOf. User input changes that state, marks the
 * window for repainting and tells the parent, and WM_PAINT later draws from the state. Edits
 * differ: editProc sits on top of the class's own procedure, which keeps the text and selection.
 * Wrappers mostly send messages, but those of spins, sliders and page panes read and write the
 * state directly.
 */
#include "platform/ui/Controls.h"

#include <algorithm>
#include <cstring>

#include "platform/sys/clipboard.h"
#include "platform/sys/encoding.h"
#include "platform/sys/attributes.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/ui/internal.h"

namespace ui {

using namespace detail;

namespace {

// Keeps the low 32 bits and reads them as signed, so a -1 that was widened to a message parameter
// comes back as -1.
int asInt(std::uintptr_t v)
{
    return static_cast<int>(static_cast<std::uint32_t>(v));
}

std::string quoted(std::string_view s)
{
    return "\"" + std::string(s) + "\"";
}

// ------------------------------------------------------- lists of texts

struct TextItem {
    std::string text;
    // A value belonging to the caller, set and read by the item data messages. New items start
    // with 0, and the code here never interprets it.
    std::uintptr_t data = 0;
    bool selected = false;  // list boxes of several selections
};

// Returns the place the item took, or -1 when index lies beyond the end. A negative index appends,
// and an index equal to the size is valid and appends too. With sorted set the index given is
// ignored.
int insertItem(std::vector<TextItem>& items, int index, std::string_view text, bool sorted)
{
    if (sorted) {
        // Walks past the items that sort before or equal to the text, so an equal text goes after
        // those already there: "b" added to a, b, c lands at 2. The place is right only if the
        // list is already in order.
        index = 0;
        while (index < static_cast<int>(items.size()) &&
               collate(items[static_cast<std::size_t>(index)].text, text) <= 0)
            ++index;
    } else if (index < 0 || index > static_cast<int>(items.size())) {
        if (index >= 0) return -1;
        index = static_cast<int>(items.size());
    }
    items.insert(items.begin() + index, TextItem{std::string(text), 0, false});
    return index;
}

bool startsNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && sys::equalsNoCase(text.substr(0, prefix.size()), prefix);
}

// The platform's search: from the item after start to the end, then from
// the first; -1 starts at the first.
int findItem(const std::vector<TextItem>& items, int start, std::string_view text, bool exact)
{
    const int n = static_cast<int>(items.size());
    if (n == 0) return -1;
    // The start item itself is tried last. With 5 items and start 3 the order is 4, 0, 1, 2, 3; a
    // start on the last item gives first equal to n, which the modulo brings back to 0.
    const int first = (start < 0 || start >= n) ? 0 : start + 1;
    for (int k = 0; k < n; ++k) {
        const int i = (first + k) % n;
        const std::string& t = items[static_cast<std::size_t>(i)].text;
        if (exact ? sys::equalsNoCase(t, text) : startsNoCase(t, text)) return i;
    }
    return -1;
}

// The names CB_DIR and LB_DIR add, by the attribute word of each entry
// (sys::getFileAttributes): a file whose read-only or hidden bit is not asked
// for, or a hidden folder, is left out; with DDL_EXCLUSIVE only the entries of an attribute
// asked for are listed. Folders come as "[name]" with DDL_DIRECTORY, the
// drives of the root as "[-x-]" with DDL_DRIVES.
std::vector<std::string> dirNames(unsigned attributes, std::string_view pattern)
{
    std::string folder(pattern);
    // The found names carry no folder, so the part of the pattern up to its last separator is kept
    // to build the path whose attributes are asked. "C:\tmp\*.txt" leaves "C:\tmp\"; a pattern
    // without a separator leaves nothing to add.
    const std::size_t cut = folder.find_last_of("\\/:");
    folder = cut == std::string::npos ? std::string() : folder.substr(0, cut + 1);
    const unsigned propres = sys::FILE_ATTRIBUTE_READONLY | sys::FILE_ATTRIBUTE_HIDDEN;
    std::vector<std::string> names;
    for (const sys::DirEntry& e : sys::findFiles(pattern)) {
        const std::uint32_t a = sys::getFileAttributes(folder + e.name);
        // An entry whose attributes cannot be read, for instance because it has gone since the
        // listing, is skipped.
        if (a == sys::INVALID_FILE_ATTRIBUTES) continue;
        // A folder is left out only when hidden.
        if ((a & (e.isDirectory ? sys::FILE_ATTRIBUTE_HIDDEN : propres)) & ~attributes) continue;
        if (e.isDirectory) {
            if (attributes & DDL_DIRECTORY) names.push_back("[" + e.name + "]");
            continue;
        }
        // The exclusive test concerns files only, as folders were dealt with above. A file stays
        // if it has at least one of the read-only, hidden or archive bits that the caller also
        // asked for.
        if ((attributes & DDL_EXCLUSIVE) &&
            !(a & attributes & (propres | sys::FILE_ATTRIBUTE_ARCHIVE)))
            continue;
        names.push_back(e.name);
    }
    // Drives are the one-letter folders below "drives" under the root. They are added after the
    // files and folders, whatever the pattern was.
    if (attributes & DDL_DRIVES)
        for (const sys::DirEntry& d : sys::findFiles(sys::windowsPath(sys::rootHostPath() + "/drives") + "\\*"))
            if (d.isDirectory && d.name.size() == 1) names.push_back("[-" + d.name + "-]");
    return names;
}

// ------------------------------------------------------------- buttons

struct ButtonState : ControlState {
    // The check mark, held for each button type but changed by messages only for check boxes and
    // radio buttons. pushed below is the passing state while the mouse or the space bar holds the
    // button down.
    int check = BST_UNCHECKED;
    bool pushed = false;
    // The check mark is written only for types that can show one; push buttons, owner-drawn
    // buttons and group boxes get a line only while pressed.
    void dump(Hwnd h, std::string& out, const std::string& indent) const override
    {
        const std::uint32_t type = sys::getWindowStyle(h) & BS_TYPEMASK;
        if (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON && type != BS_OWNERDRAW &&
            type != BS_GROUPBOX)
            out += indent + (check == BST_CHECKED ? "coché" : check == BST_INDETERMINATE ? "indéterminé" : "non coché") + "\n";
        if (pushed) out += indent + "enfoncé\n";
    }
};

std::uint32_t buttonType(Hwnd h)
{
    return sys::getWindowStyle(h) & BS_TYPEMASK;
}

bool isRadio(std::uint32_t type)
{
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

bool isCheck(std::uint32_t type)
{
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}

// The siblings of a control's group: from the WS_GROUP control at or
// before it up to the next WS_GROUP control.
std::vector<Hwnd> groupOf(Hwnd h)
{
    const Hwnd parent = sys::getParent(h);
    std::vector<Hwnd> siblings;
    // The enumeration may also return windows deeper down, so only direct children of the same
    // parent are kept, in their enumeration order.
    for (Hwnd c : sys::enumChildWindows(parent))
        if (sys::getParent(c) == parent) siblings.push_back(c);
    const auto at = std::find(siblings.begin(), siblings.end(), h);
    // A control not found among its parent's children forms a group of its own.
    if (at == siblings.end()) return {h};
    auto first = at;
    while (first != siblings.begin() && !(sys::getWindowStyle(*first) & WS_GROUP)) --first;
    // The search for the end starts after the control itself, since its own WS_GROUP bit opens the
    // group and must not end it. Among A (WS_GROUP), B, C, D (WS_GROUP), asking for C or for A
    // gives A, B, C.
    auto last = at + 1;
    while (last != siblings.end() && !(sys::getWindowStyle(*last) & WS_GROUP)) ++last;
    return std::vector<Hwnd>(first, last);
}

// Carries out a click from the mouse, the space bar or BM_CLICK. The automatic types change their
// own mark first, and BN_CLICKED goes out last, so a parent that asks for the check state on that
// message sees the new one. Other types leave their mark for the parent to change.
void clickButton(Hwnd h)
{
    auto* s = stateOf<ButtonState>(h);
    if (!s) return;
    switch (buttonType(h)) {
    case BS_AUTOCHECKBOX:
        // An undetermined mark on a two-state box becomes checked, since only a checked one is
        // cleared.
        s->check = s->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
        invalidate(h);
        break;
    case BS_AUTO3STATE:
        // Goes round the three values: 0, 1, 2 and back to 0.
        s->check = (s->check + 1) % 3;
        invalidate(h);
        break;
    case BS_AUTORADIOBUTTON:
        for (Hwnd other : groupOf(h)) {
            // Only automatic radio buttons of the group are cleared; check boxes or plain radio
            // buttons standing between them keep their mark.
            if (other == h || buttonType(other) != BS_AUTORADIOBUTTON) continue;
            if (auto* o = stateOf<ButtonState>(other); o && o->check) {
                o->check = BST_UNCHECKED;
                invalidate(other);
            }
        }
        s->check = BST_CHECKED;
        invalidate(h);
        break;
    default:
        break;
    }
    notifyCommand(h, BN_CLICKED);
}

// Paints by type: an owner-drawn button is left to the parent, the others share the colours asked
// from the parent and then draw a group box, a push button, or a box with a label.
void paintButton(Hwnd h, ButtonState& s)
{
    Canvas& c = beginPaint(h);
    const Rect rc = clientRect(h);
    const std::uint32_t style = sys::getWindowStyle(h);
    const std::uint32_t type = style & BS_TYPEMASK;
    const bool enabled = sys::isWindowEnabled(h);
    // The mnemonic marks are taken out here, which is why the drawText calls below pass
    // DT_NOPREFIX. Without that flag a real '&' in the label would be taken for a mark a second
    // time.
    const std::string text = withoutMnemonic(windowTextOf(h));
    c.setBkMode(TRANSPARENT);
    if (type == BS_OWNERDRAW) {
        c.setTextColor(enabled ? getSysColor(COLOR_BTNTEXT) : getSysColor(COLOR_GRAYTEXT));
        DrawItemStruct d;
        d.ctlType = ODT_BUTTON;
        d.ctlId = static_cast<unsigned>(sys::getDlgCtrlID(h));
        d.itemAction = ODA_DRAWENTIRE;
        d.itemState = (s.pushed ? ODS_SELECTED : 0) | (sys::getFocus() == h ? ODS_FOCUS : 0) |
                      (enabled ? 0 : ODS_DISABLED);
        d.hwndItem = h;
        d.dc = &c;
        d.rcItem = rc;
        // The parent draws straight into this button's canvas through d.dc. The structure lives on
        // this stack frame, which is enough because sendMessage returns only after the parent has
        // handled it, but the parent must not keep the pointer.
        sys::sendMessage(sys::getParent(h), WM_DRAWITEM, d.ctlId, reinterpret_cast<LParam>(&d));
        return;
    }
    const ControlColors couleurs = askControlColors(h, c);
    // Set after the parent was asked, so a disabled button is grey whatever text colour the parent
    // chose.
    if (!enabled) c.setTextColor(getSysColor(COLOR_GRAYTEXT));
    c.fillRect(rc, couleurs.fill);
    if (type == BS_GROUPBOX) {
        // The frame starts half a line down so that it runs through the middle of the caption. The
        // caption is then written with an opaque background, which hides the stretch of frame
        // behind it.
        c.frameRect(Rect{rc.left, rc.top + kLineHeight / 2, rc.right, rc.bottom}, getSysColor(COLOR_3DSHADOW));
        c.setBkMode(OPAQUE);
        c.setBkColor(couleurs.back);
        c.textOut(8, 0, text);
        return;
    }
    const bool pushLike = (style & BS_PUSHLIKE) && (isCheck(type) || isRadio(type));
    if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || pushLike) {
        unsigned state = DFCS_BUTTONPUSH;
        // A push-like check box or radio button has no mark to show; it stays drawn as pressed for
        // as long as it is checked.
        if (s.pushed || (pushLike && s.check == BST_CHECKED)) state |= DFCS_PUSHED;
        if (!enabled) state |= DFCS_INACTIVE;
        c.drawFrameControl(rc, DFC_BUTTON, state);
        if (type == BS_DEFPUSHBUTTON) c.frameRect(rc, rgb(0, 0, 0));
        c.drawText(text, rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        return;
    }
    const int box = 13;
    // The 13-pixel box is centred vertically: in a control 21 high it runs from 4 to 17. The label
    // starts 4 pixels to its right.
    const Rect square{0, (rc.bottom - box) / 2, box, (rc.bottom - box) / 2 + box};
    unsigned state = isRadio(type) ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
    if (s.check != BST_UNCHECKED) state |= DFCS_CHECKED;
    if (!enabled) state |= DFCS_INACTIVE;
    c.drawFrameControl(square, DFC_BUTTON, state);
    c.drawText(text, Rect{box + 4, 0, rc.right, rc.bottom}, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

}  // namespace

namespace detail {

// prologue sees each message first and ends the handling when it returns true, with its answer in
// result. What it leaves is treated here or passed to defWindowProc.
LResult buttonProc(Hwnd h, unsigned message, WParam wParam, LParam lParam)
{
    LResult result = 0;
    if (prologue(h, message, wParam, lParam, &result, buttonProc)) return result;
    if (message == WM_CREATE) {
        if (Record* r = record(h)) r->state = std::make_unique<ButtonState>();
        return 0;
    }
    auto* s = stateOf<ButtonState>(h);
    // No state exists before WM_CREATE has stored one, so messages arriving that early get the
    // default treatment.
    if (!s) return sys::defWindowProc(h, message, wParam, lParam);
    const std::uint32_t type = buttonType(h);
    switch (message) {
    case WM_GETDLGCODE:
        if (type == BS_GROUPBOX) return DLGC_STATIC;
        if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (type == BS_PUSHBUTTON || type == BS_OWNERDRAW) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        if (isRadio(type)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
        return DLGC_BUTTON;
    case BM_GETCHECK:
        return s->check;
    case BM_SETCHECK:
        if (isCheck(type) || isRadio(type)) {
            // Values outside the three known marks are brought into 0 to 2. No notification goes
            // to the parent, unlike after a click, and the other radio buttons of the group are
            // not cleared.
            s->check = std::clamp(asInt(wParam), 0, 2);
            invalidate(h);
        }
        return 0;
    case BM_GETSTATE:
        // The mark sits in the lowest bits and the pressed and focus bits are added to it, so one
        // number answers all three questions.
        return s->check | (s->pushed ? BST_PUSHED : 0) | (sys::getFocus() == h ? BST_FOCUS : 0);
    case BM_SETSTATE:
        s->pushed = wParam != 0;
        invalidate(h);
        return 0;
    case BM_SETSTYLE:
        // The low 16 bits hold the button's own style and are replaced; the high 16 bits hold the
        // general window style, such as visible or disabled, and are kept.
        sys::setWindowStyle(h, (sys::getWindowStyle(h) & 0xFFFF0000u) | (wParam & 0xFFFF));
        if (lParam) invalidate(h);
        return 0;
    case BM_CLICK:
        clickButton(h);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (type == BS_GROUPBOX) return 0;
        sys::setFocus(h);
        s->pushed = true;
        // With the mouse captured, the release reaches this button even when it happens outside,
        // which lets WM_LBUTTONUP undo the pressed look.
        setCapture(h);
        invalidate(h);
        return 0;
    case WM_LBUTTONUP: {
        // A release without a press on this button means nothing, for example after the focus was
        // lost in between.
        if (!s->pushed) return 0;
        s->pushed = false;
        releaseCapture();
        invalidate(h);
        const Point p = pointOf(lParam);
        const Rect rc = clientRect(h);
        // Releasing outside the button cancels the click. The pressed state and the capture are
        // given up before the parent hears of the click, so its handler, which may open another
        // window, does not run with the mouse held here.
        if (p.x >= 0 && p.y >= 0 && p.x < rc.right && p.y < rc.bottom) clickButton(h);
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == VK_SPACE) {
            s->pushed = true;
            invalidate(h);
        }
        return 0;
    case WM_KEYUP:
        // The click comes on releasing the space bar, and only if the press is still pending.
        // WM_KILLFOCUS clears pushed, so moving the focus away while holding the key gives no
        // click.
        if (wParam == VK_SPACE && s->pushed) {
            s->pushed = false;
            invalidate(h);
            clickButton(h);
        }
        return 0;
    case WM_SETFOCUS:
        invalidate(h);
        return 0;
    case WM_KILLFOCUS:
        s->pushed = false;
        invalidate(h);
        return 0;
    case WM_PAINT:
        paintButton(h, *s);
        return 0;
    default:
        return sys::defWindowProc(h, message, wParam, lParam);
    }
}

// -------------------------------------------------------------- statics

LResult staticProc(Hwnd h, unsigned message, WParam wParam, LParam lParam)
{
    LResult result = 0;
    if (prologue(h, message, wParam, lParam, &result, staticProc)) return result;
    const std::uint32_t style = sys::getWindowStyle(h);
    switch (message) {
    case WM_CREATE:
        return 0;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_LBUTTONDOWN:
        if (style & SS_NOTIFY) notifyCommand(h, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (style & SS_NOTIFY) notifyCommand(h, STN_DBLCLK);
        return 0;
    case WM_PAINT: {
        Canvas& c = beginPaint(h);
        const Rect rc = clientRect(h);
        const ControlColors couleurs = askControlColors(h, c);
        c.fillRect(rc, couleurs.fill);
        const std::uint32_t type = style & SS_TYPEMASK;
        if (type == SS_ICON) {
            c.frameRect(Rect{0, 0, kIconSize, kIconSize}, getSysColor(COLOR_3DSHADOW));
            return 0;
        }
        if (style & SS_SUNKEN) c.frameRect(rc, getSysColor(COLOR_3DSHADOW));
        c.setBkMode(TRANSPARENT);
        if (!sys::isWindowEnabled(h)) c.setTextColor(getSysColor(COLOR_GRAYTEXT));
        // Text wraps at spaces to the control's width. Unless SS_NOPREFIX is set, '&' is treated
        // as a mnemonic mark by drawText.
        unsigned fmt = DT_WORDBREAK | ((style & SS_NOPREFIX) ? DT_NOPREFIX : 0);
        if (type == SS_CENTER) fmt |= DT_CENTER;
        else if (type == SS_RIGHT) fmt |= DT_RIGHT;
        c.drawText(windowTextOf(h), rc, fmt);
        return 0;
    }
    default:
        return sys::defWindowProc(h, message, wParam, lParam);
    }
}

// ---------------------------------------------------------------- edits

namespace {

// Holds no data of its own: the selection belongs to the class's procedure underneath and is asked
// for when dumping. Its presence in the Record gives the edit its entry in a dump.
struct EditUiState : ControlState {
    void dump(Hwnd h, std::string& out, const std::string& indent) const override
    {
        std::uint32_t start = 0, end = 0;
        sys::sendMessage(h, sys::EM_GETSEL, reinterpret_cast<WParam>(&start), reinterpret_cast<LParam>(&end));
        out += indent + "sélection " + std::to_string(start) + "-" + std::to_string(end) + "\n";
    }
};

// Both the control id and the parent's class must fit, so an ordinary edit that happens to use the
// same id in a dialog is not mistaken for a combo's edit.
bool isComboEdit(Hwnd h)
{
    const Hwnd parent = sys::getParent(h);
    return parent && sys::getDlgCtrlID(h) == kComboEditId &&
           sys::equalsNoCase(sys::getClassName(parent), kComboBoxClass);
}

// Runs a change of the text and tells the parent when the text changed.
template <class Fn>
LResult changing(Hwnd h, Fn&& fn, bool typed)
{
    // The text is compared before and after, so the parent hears of a change only when there was
    // one. Replacing "abc" by "abc" stays silent. The comparison does not care who asked, so text
    // set by the program notifies as well.
    const std::string before = sys::getWindowText(h);
    const LResult r = fn();
    const std::string after = sys::getWindowText(h);
    if (after != before) {
        invalidate(h);
        // EN_UPDATE goes out before EN_CHANGE, and both after the text has changed, so the parent
        // can read the new text from either.
        notifyCommand(h, EN_UPDATE);
        notifyCommand(h, EN_CHANGE);
    } else if (typed) {
        const auto limit = static_cast<std::size_t>(sys::sendMessage(h, sys::EM_GETLIMITTEXT, 0, 0));
        // A typed character that changed nothing while the text is at its limit was refused for
        // lack of room. Pasting and programmed changes pass typed as false and do not report this.
        if (after.size() >= limit) notifyCommand(h, EN_MAXTEXT);
    }
    return r;
}

std::string selectedText(Hwnd h)
{
    std::uint32_t start = 0, end = 0;
    sys::sendMessage(h, sys::EM_GETSEL, reinterpret_cast<WParam>(&start), reinterpret_cast<LParam>(&end));
    const std::string text = sys::getWindowText(h);
    if (start > text.size()) return {};
    // The end is held within the text, and a start beyond it gives an empty string, because substr
    // would throw there.
    return text.substr(start, std::min<std::size_t>(end, text.size()) - start);
}

// Returns true only when the selection reached the clipboard. The cut commands rely on this and
// delete nothing after a false.
bool copySelection(Hwnd h)
{
    const std::string sel = selectedText(h);
    // This test comes before the clipboard is emptied, so copying an empty selection keeps what
    // was there. A password field never gives out its text.
    if (sel.empty() || (sys::getWindowStyle(h) & ES_PASSWORD)) return false;
    if (!sys::openClipboard(h)) return false;
    sys::emptyClipboard();
    // Text on the clipboard ends with a zero byte. WM_PASTE below cuts at the first one.
    sys::setClipboardData(sys::CF_TEXT, sel + std::string(1, '\0'));
    sys::closeClipboard();
    return true;
}

void paintEdit(Hwnd h)
{
    Canvas& c = beginPaint(h);
    const Rect rc = clientRect(h);
    const std::uint32_t style = sys::getWindowStyle(h);
    const bool readOnly = (style & ES_READONLY) != 0;
    const bool enabled = sys::isWindowEnabled(h);
    (void)readOnly;
    const ControlColors couleurs = askControlColors(h, c);
    c.fillRect(rc, couleurs.fill);
    if ((style & WS_BORDER) || (getExStyle(h) & WS_EX_CLIENTEDGE)) c.frameRect(rc, getSysColor(COLOR_3DSHADOW));
    std::string text = sys::getWindowText(h);
    // One star for each character keeps the length, so a click still falls on the right position.
    if (style & ES_PASSWORD) text.assign(text.size(), '*');
    c.setBkMode(TRANSPARENT);
    if (!enabled) c.setTextColor(getSysColor(COLOR_GRAYTEXT));
    // The left margin of 2 pixels is also used by WM_LBUTTONDOWN in editProc to find the character
    // under the mouse; both must change together.
    const Rect inner{rc.left + 2, rc.top + 1, rc.right - 2, rc.bottom - 1};
    if (style & sys::ES_MULTILINE) {
        std::string lines;
        for (std::size_t i = 0; i < text.size(); ++i)
            if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lines += text[i];
        c.drawText(lines, inner, DT_LEFT | DT_NOPREFIX | DT_EXPANDTABS);
        return;
    }
    unsigned fmt = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
    if ((style & 0x3) == ES_CENTER) fmt |= DT_CENTER;
    else if ((style & 0x3) == ES_RIGHT) fmt |= DT_RIGHT;
    c.drawText(text, inner, fmt);
}

}  // namespace

// Gives the message by which a control of this class asks its parent for colours, together with
// the default text and fill colours. Either pointer may be null. A class not listed gives 0 with
// the ordinary window colours.
unsigned ctlColorMessage(Hwnd h, Color* text, Color* fill)
{
    const std::string cls = sys::getClassName(h);
    const std::uint32_t style = sys::getWindowStyle(h);
    Color t = getSysColor(COLOR_WINDOWTEXT), f = getSysColor(COLOR_WINDOW);
    unsigned m = 0;
    if (sys::equalsNoCase(cls, kStaticClass)) {
        m = WM_CTLCOLORSTATIC;
        f = getSysColor(COLOR_3DFACE);
    } else if (sys::equalsNoCase(cls, kEditClass)) {
        // A read-only or disabled edit is coloured as a static text.
        const bool fixe = (style & ES_READONLY) || !sys::isWindowEnabled(h);
        m = fixe ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
        if (fixe) f = getSysColor(COLOR_3DFACE);
    } else if (sys::equalsNoCase(cls, kButtonClass)) {
        const std::uint32_t type = style & BS_TYPEMASK;
        // Leaves before the two results are written, so for an owner-drawn button the caller's
        // variables keep their values.
        if (type == BS_OWNERDRAW) return 0;
        const bool poussoir = type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
        m = poussoir ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC;
        t = getSysColor(COLOR_BTNTEXT);
        f = getSysColor(COLOR_3DFACE);
    } else if (sys::equalsNoCase(cls, kComboBoxClass)) {
        m = WM_CTLCOLORLISTBOX;
    } else if (sys::equalsNoCase(cls, kListBoxClass)) {
        m = WM_CTLCOLORLISTBOX;
    }
    if (text) *text = t;
    if (fill) *fill = f;
    return m;
}

// Lets the parent choose the colours as on the platform: the canvas plays the device context, the
// parent may set text and background colours on it, and it may return the address of a Brush for
// the filling. On return the canvas still carries the chosen colours, so text drawn next uses
// them.
ControlColors askControlColors(Hwnd h, Canvas& c)
{
    ControlColors r;
    const unsigned m = ctlColorMessage(h, &r.text, &r.fill);
    r.back = r.fill;
    // The defaults must be on the canvas before the parent is asked, because afterwards a colour
    // that differs from them is the sign that the parent set it.
    c.setTextColor(r.text);
    c.setBkColor(r.back);
    const Hwnd parent = sys::getParent(h);
    // A window without a parent or without WS_CHILD has nobody to ask and keeps the defaults.
    if (!m || !parent || !(sys::getWindowStyle(h) & WS_CHILD)) return r;
    const LResult brosse = sys::sendMessage(parent, m, reinterpret_cast<WParam>(&c), static_cast<LParam>(h));
    const Color text = c.textColor(), back = c.bkColor();
    r.answered = brosse != 0 || text != r.text || back != r.back;
    r.text = text;
    r.back = back;
    if (brosse) {
        const auto* b = reinterpret_cast<const Brush*>(brosse);
        // A null brush fills nothing and so names no colour; the default filling stays. A parent
        // that only changes the background colour likewise leaves the filling as it was.
        if (!b->null) r.fill = b->color;
    }
    return r;
}

void adoptEdit(Hwnd h)
{
    Record* r = makeRecord(h, sys::getWindowProc(h));
    // Once an edit is adopted its procedure is editProc. Installing it again would make editProc
    // its own base, and passing a message on would never end.
    if (!r || sys::getWindowProc(h) == editProc) return;
    r->classProc = sys::setWindowProc(h, editProc);
    r->state = std::make_unique<EditUiState>();
}

LResult editProc(Hwnd h, unsigned message, WParam wParam, LParam lParam)
{
    Record* r = record(h);
    const sys::WindowProc base = r ? r->classProc : nullptr;
    // Without a base there is nothing to pass the message to, so the default procedure answers.
    if (!base) return sys::defWindowProc(h, message, wParam, lParam);
    // Passes on the message exactly as it came. Branches that change a parameter or use another
    // message call the base procedure themselves.
    const auto next = [&] { return sys::callWindowProc(base, h, message, wParam, lParam); };
    const std::uint32_t style = sys::getWindowStyle(h);
    switch (message) {
    case WM_NCDESTROY: {
        // The base procedure must finish its own cleaning up before the record is dropped; after
        // that neither r nor the state may be used.
        const LResult res = next();
        dropRecord(h);
        return res;
    }
    case WM_SETFONT:
        r->font = static_cast<Font>(wParam);
        if (lParam) invalidate(h);
        return 0;
    case WM_GETFONT:
        return static_cast<LResult>(r->font);
    case WM_GETDLGCODE: {
        unsigned code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        // Only a multi-line edit with ES_WANTRETURN claims all keys, so that Enter makes a new
        // line in it instead of pressing the dialog's default button.
        if ((style & sys::ES_MULTILINE) && (style & ES_WANTRETURN)) code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_SETFOCUS: {
        // The base handles the focus change before the parent is told, so a parent that asks for
        // the selection on EN_SETFOCUS gets the settled one.
        const LResult res = next();
        invalidate(h);
        notifyCommand(h, EN_SETFOCUS);
        return res;
    }
    case WM_KILLFOCUS: {
        const LResult res = next();
        invalidate(h);
        notifyCommand(h, EN_KILLFOCUS);
        return res;
    }
    case WM_CHAR: {
        unsigned char c = static_cast<unsigned char>(wParam);
        // Ctrl+C, Ctrl+X and Ctrl+V arrive as the characters 3, 24 and 22. They act on the
        // clipboard and never enter the text.
        if (c == 3) return copySelection(h), 0;
        if (c == 24) {
            // The cut removes text only when the copy succeeded, so nothing is lost if the
            // clipboard is held elsewhere. WM_CLEAR goes to the base directly, wrapped in
            // changing, so the parent is notified once.
            if (!(style & ES_READONLY) && copySelection(h))
                return changing(h, [&] { return sys::callWindowProc(base, h, WM_CLEAR, 0, 0); }, false);
            return 0;
        }
        if (c == 22) return sys::sendMessage(h, WM_PASTE, 0, 0);
        if (c == VK_RETURN && !(style & sys::ES_MULTILINE)) return 0;
        if (c == VK_TAB && !(style & sys::ES_MULTILINE)) return 0;
        // The remaining control characters are swallowed. Backspace passes in any edit, while
        // Return and Tab get this far only in a multi-line one.
        if (c < 0x20 && c != VK_BACK && c != VK_RETURN && c != VK_TAB) return 0;
        // The test on 0x20 lets control characters such as backspace through, so a number field
        // can still be corrected.
        if ((style & ES_NUMBER) && c >= 0x20 && (c < '0' || c > '9')) return 0;
        // The case change works on code page 1252, so accented letters are converted as well as a
        // to z.
        if (style & ES_UPPERCASE) c = sys::upperCp1252(c);
        if (style & ES_LOWERCASE) c = sys::lowerCp1252(c);
        return changing(h, [&] { return sys::callWindowProc(base, h, WM_CHAR, c, lParam); }, true);
    }
    case WM_KEYDOWN:
        // The edit inside a combo box hands the keys that move through or open the list to the
        // combo. Left, Right, Home and End stay here and move within the text.
        if (isComboEdit(h) && (wParam == VK_UP || wParam == VK_DOWN || wParam == VK_F4 ||
                               wParam == VK_PRIOR || wParam == VK_NEXT))
            return sys::sendMessage(sys::getParent(h), message, wParam, lParam);
        // Delete is the one key in this message sent through changing, so the parent hears of it;
        // the others may move the selection, which only needs repainting.
        if (wParam == VK_DELETE) return changing(h, next, false);
        invalidate(h);
        return next();
    case WM_SETTEXT:
    case sys::EM_REPLACESEL:
    case WM_CLEAR:
        return changing(h, next, false);
    case WM_COPY:
        copySelection(h);
        return 0;
    case WM_CUT:
        if (!(style & ES_READONLY) && copySelection(h))
            changing(h, [&] { return sys::callWindowProc(base, h, WM_CLEAR, 0, 0); }, false);
        return 0;
    case WM_PASTE: {
        if (style & ES_READONLY) return 0;
        std::string data;
        if (!sys::openClipboard(h)) return 0;
        const bool got = sys::getClipboardData(sys::CF_TEXT, data);
        // The clipboard is closed before the text goes in, since the change notifies the parent,
        // whose handler may want to open the clipboard itself.
        sys::closeClipboard();
        if (!got) return 0;
        data = data.substr(0, data.find('\0'));
        // The inserted text replaces the selection, or goes in at the caret. data stays alive for
        // the whole call because the lambda runs inside changing.
        return changing(h, [&] {
            return sys::callWindowProc(base, h, sys::EM_REPLACESEL, 1, reinterpret_cast<LParam>(data.c_str()));
        }, false);
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (sys::getFocus() != h) sys::setFocus(h);
        if (!(style & sys::ES_MULTILINE)) {
            const Point p = pointOf(lParam);
            const int len = static_cast<int>(sys::getWindowText(h).size());
            // Rounds to the nearest gap between characters. If kCharWidth were 6, x 12 would give
            // (10 + 3) / 6 = 2 and x 10 would give 1. Clicks left of the text or past its end go
            // to 0 or len.
            const int pos = std::clamp((p.x - 2 + kCharWidth / 2) / kCharWidth, 0, len);
            // A double click selects the whole text, not a word.
            if (message == WM_LBUTTONDBLCLK)
                sys::callWindowProc(base, h, sys::EM_SETSEL, 0, -1);
            else
                sys::callWindowProc(base, h, sys::EM_SETSEL, static_cast<WParam>(pos), pos);
        }
        invalidate(h);
        return 0;
    }
    case sys::EM_SETSEL:
    case sys::EM_SETREADONLY:
    case WM_SIZE:
    case WM_ENABLE:
        invalidate(h);
        return next();
    case WM_SHOWWINDOW:
        // Repaints on showing only; a window being hidden has nothing to draw.
        if (wParam) invalidate(h);
        return next();
    case WM_PAINT:
        paintEdit(h);
        return 0;
    default:
        return next();
    }
}

}  // namespace detail

// ----------------------------------------------------------- combo boxes

namespace {

// Height of the closed box. Painting, the size of the inner edit, the test whether a click hits
// the list, and the rectangle of the dropped list all use it.
constexpr int kComboBoxHeight = 21;
constexpr int kItemHeight = kLineHeight;

struct ComboState : ControlState {
    std::vector<TextItem> items;
    // Index of the chosen item, or -1 for none. Code that inserts or removes items one by one has
    // to shift it, because it is a position and not a link to the item.
    int cur = -1;
    bool dropped = false;
    // Width asked for the dropped list. The box's own width is used when that is larger, so 0
    // means no wish.
    int droppedWidth = 0;
    // The inner edit, or 0 for a combo that only offers its list. Whether it exists decides where
    // the combo's text comes from and who holds the focus.
    Hwnd edit = 0;
    bool showing = false;  // the box writes its edit: no CBN_EDITCHANGE
    void dump(Hwnd h, std::string& out, const std::string& indent) const override
    {
        (void)h;
        out += indent + "sélection " + std::to_string(cur) + (dropped ? " (déroulée)" : "") + "\n";
        for (std::size_t i = 0; i < items.size(); ++i)
            out += indent + (static_cast<int>(i) == cur ? "> " : "  ") + quoted(items[i].text) + "\n";
    }
};

// The two lowest style bits tell the kind: simple, drop-down with an edit, or list only.
std::uint32_t comboKind(Hwnd h)
{
    return sys::getWindowStyle(h) & 0x3;
}

// Brings the edit and the picture in line with cur, and empties the edit when nothing is selected.
// Callers set cur first.
void comboShowSelection(Hwnd h, ComboState& s)
{
    const std::string text = s.cur >= 0 ? s.items[static_cast<std::size_t>(s.cur)].text : std::string();
    if (s.edit) {
        // Writing the edit makes it send EN_UPDATE and EN_CHANGE to the combo at once. The flag
        // makes WM_COMMAND ignore them; otherwise the parent would be told that the user had
        // typed.
        s.showing = true;
        sys::setWindowText(s.edit, text);
        s.showing = false;
        sys::sendMessage(s.edit, sys::EM_SETSEL, 0, -1);
    }
    invalidate(h);
}

void comboOpen(Hwnd h, ComboState& s)
{
    if (s.dropped) return;
    // The parent is told before the list counts as open, which gives it the chance to fill the
    // list at the last moment.
    notifyCommand(h, CBN_DROPDOWN);
    s.dropped = true;
    invalidate(h);
}

void comboClose(Hwnd h, ComboState& s, bool accepted)
{
    if (!s.dropped) return;
    // The flag falls before the notifications, so a close asked again from one of their handlers
    // returns at once. accepted decides only which notification comes first; cur is not put back
    // on a cancel.
    s.dropped = false;
    invalidate(h);
    notifyCommand(h, accepted ? CBN_SELENDOK : CBN_SELENDCANCEL);
    notifyCommand(h, CBN_CLOSEUP);
}

// A user's pick of an item.
void comboPick(Hwnd h, ComboState& s, int index)
{
    if (index < 0 || index >= static_cast<int>(s.items.size())) return;
    // A closed combo is opened first, so the parent sees the same sequence however the pick was
    // made: CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP. CBN_SELCHANGE is sent even
    // when the same item is picked again.
    comboOpen(h, s);
    if (s.cur != index) {
        s.cur = index;
        comboShowSelection(h, s);
    }
    notifyCommand(h, CBN_SELCHANGE);
    comboClose(h, s, true);
}

// Moves the selection from the keyboard, with to held within the list. With 5 items, Page Down
// from 3 asks for 11 and gets 4, and with nothing selected both arrows lead to 0. Staying on the
// same item sends nothing.
void comboStep(Hwnd h, ComboState& s, int to)
{
    if (s.items.empty()) return;
    to = std::clamp(to, 0, static_cast<int>(s.items.size()) - 1);
    if (to == s.cur) return;
    s.cur = to;
    comboShowSelection(h, s);
    notifyCommand(h, CBN_SELCHANGE);
}

std::string comboText(Hwnd h, const ComboState& s)
{
    // With an edit, its content is the combo's text even when it matches no item.
    if (s.edit) return sys::getWindowText(s.edit);
    return s.cur >= 0 ? s.items[static_cast<std::size_t>(s.cur)].text : std::string();
    (void)h;
}

void paintCombo(Hwnd h, const ComboState& s)
{
    Canvas& c = beginPaint(h);
    const Rect rc = clientRect(h);
    const Rect box{0, 0, rc.right, std::min(rc.bottom, kComboBoxHeight)};
    const ControlColors couleurs = askControlColors(h, c);
    c.fillRect(box, couleurs.fill);
    c.frameRect(box, getSysColor(COLOR_3DSHADOW));
    // The arrow takes the last 17 pixels inside the frame. The figure of 18 used for the text
    // here, the edit's width and the click test keeps the rest clear of it.
    c.drawFrameControl(Rect{box.right - 17, box.top + 2, box.right - 2, box.bottom - 2}, DFC_SCROLL,
                       DFCS_SCROLLCOMBOBOX | (s.dropped ? DFCS_PUSHED : 0u));
    if (!s.edit) {
        // Without an edit the box itself has the focus and shows it by the highlight; otherwise
        // the edit paints its own text.
        const bool focused = sys::getFocus() == h;
        if (focused) c.fillRect(Rect{2, 2, box.right - 18, box.bottom - 2}, getSysColor(COLOR_HIGHLIGHT));
        c.setBkMode(TRANSPARENT);
        if (focused) c.setTextColor(getSysColor(COLOR_HIGHLIGHTTEXT));
        c.drawText(comboText(h, s), Rect{4, 0, box.right - 18, box.bottom}, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
}

}  // namespace

namespace detail {

LResult comboProc(Hwnd h, unsigned message, WParam wParam, LParam lParam)
{
    // The inner edit's colours are the combo's parent's to give.
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC)
        return sys::sendMessage(sys::getParent(h), message, wParam, lParam);
    auto* s = stateOf<ComboState>(h);
    // The text messages are answered ahead of prologue, because a combo's text is that of its edit
    // or its selected item.
    if (s) {
        switch (message) {
        case WM_SETTEXT:
            if (s->edit) return sys::setWindowText(s->edit, lParam ? reinterpret_cast<const char*>(lParam) : "");
            // Without an edit the text can only follow the selection, so setting it is refused.
            return CB_ERR;
        case WM_GETTEXT: {
            char* buf = reinterpret_cast<char*>(lParam);
            if (!buf || wParam == 0) return 0;
            const std::string t = comboText(h, *s);
            // wParam counts the closing zero, so one byte less is copied: "Bonjour" into a buffer
            // of 5 gives "Bonj" and returns 4.
            const std::size_t n = std::min<std::size_t>(t.size(), wParam - 1);
            std::memcpy(buf, t.data(), n);
            buf[n] = 0;
            return static_cast<LResult>(n);
        }
        case WM_GETTEXTLENGTH:
            return static_cast<LResult>(comboText(h, *s).size());
        default:
            break;
        }
    }
    LResult result = 0;
    if (prologue(h, message, wParam, lParam, &result, comboProc)) return result;
    if (message == WM_CREATE) {
        Record* r = record(h);
        if (!r) return -1;
        auto st = std::make_unique<ComboState>();
        const std::uint32_t kind = comboKind(h);
        // Only the two kinds with an edit get one. Its first text is the title the combo was
        // created with.
        if (kind == CBS_SIMPLE || kind == CBS_DROPDOWN) {
            const Rect rc = clientRect(h);
            std::uint32_t es = WS_CHILD | WS_VISIBLE;
            if (sys::getWindowStyle(h) & CBS_AUTOHSCROLL) es |= ES_AUTOHSCROLL;
            const auto* cs = reinterpret_cast<const sys::CreateStruct*>(lParam);
            st->edit = ui::createWindow(kEditClass, cs && cs->title ? cs->title : "", es,
                                    Rect{2, 2, std::max(3, rc.right - 18), std::min(rc.bottom, kComboBoxHeight) - 2},
                                    h, kComboEditId);
        }
        // The state is stored after the edit has been made. A notification the edit sends while
        // being created finds no state yet and is not treated as typing.
        r->state = std::move(st);
        return 0;
    }
    if (!s) return sys::defWindowProc(h, message, wParam, lParam);
    const bool sorted = (sys::getWindowStyle(h) & CBS_SORT) != 0;
    // The number of items on entry; valid keeps that number, so it has to be used before the list
    // is changed.
    const int n = static_cast<int>(s->items.size());
    const auto valid = [n](int i) { return i >= 0 && i < n; };
    switch (message) {
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
        const char* text = reinterpret_cast<const char*>(lParam);
        // Only CB_ADDSTRING respects the sort style; CB_INSERTSTRING puts the text where it is
        // told.
        const int at = insertItem(s->items, message == CB_ADDSTRING ? -1 : asInt(wParam), text ? text : "",
                                  sorted && message == CB_ADDSTRING);
        // An item inserted at or before the selected one pushes it down, so cur goes with it: with
        // cur 2, inserting at 1 makes it 3. With no selection cur is -1 and stays so.
        if (at >= 0 && s->cur >= at) ++s->cur;
        invalidate(h);
        return at < 0 ? CB_ERR : at;
    }
    case CB_DELETESTRING: {
        const int i = asInt(wParam);
        if (!valid(i)) return CB_ERR;
        s->items.erase(s->items.begin() + i);
        // Deleting the selected item leaves no selection; deleting one above it moves the index up
        // by one. The answer is the number of items left.
        if (s->cur == i) s->cur = -1;
        else if (s->cur > i) --s->cur;
        invalidate(h);
        return static_cast<LResult>(s->items.size());
    }
    case CB_RESETCONTENT:
        s->items.clear();
        s->cur = -1;
        comboShowSelection(h, *s);
        return 0;
    case CB_GETCOUNT:
        return n;
    case CB_GETCURSEL:
        return s->cur;
    case CB_SETCURSEL: {
        const int i = asInt(wParam);
        // An invalid index, usually -1, clears the selection and answers CB_ERR. The parent gets
        // no CBN_SELCHANGE, which is kept for what the user does.
        s->cur = valid(i) ? i : -1;
        comboShowSelection(h, *s);
        return valid(i) ? i : CB_ERR;
    }
    case CB_GETLBTEXT: {
        const int i = asInt(wParam);
        char* buf = reinterpret_cast<char*>(lParam);
        if (!valid(i) || !buf) return CB_ERR;
        const std::string& t = s->items[static_cast<std::size_t>(i)].text;
        // The copy includes the closing zero and knows nothing of the buffer's size. The caller
        // needs room for the length from CB_GETLBTEXTLEN plus one.
        std::memcpy(buf, t.c_str(), t.size() + 1);
        return static_cast<LResult>(t.size());
    }
    case CB_GETLBTEXTLEN: {
        const int i = asInt(wParam);
        return valid(i) ? static_cast<LResult>(s->items[static_cast<std::size_t>(i)].text.size()) : CB_ERR;
    }
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
    case CB_SELECTSTRING: {
        const char* text = reinterpret_cast<const char*>(lParam);
        // wParam names the item after which the search begins, so repeating it with the last
        // answer finds the next match. Only CB_FINDSTRINGEXACT compares whole texts; the other two
        // compare beginnings, and all ignore case.
        const int i = findItem(s->items, asInt(wParam), text ? text : "", message == CB_FINDSTRINGEXACT);
        if (i < 0) return CB_ERR;
        if (message == CB_SELECTSTRING) {
            s->cur = i;
            comboShowSelection(h, *s);
        }
        return i;
    }
    case CB_GETITEMDATA: {
        const int i = asInt(wParam);
        return valid(i) ? static_cast<LResult>(s->items[static_cast<std::size_t>(i)].data) : CB_ERR;
    }
    case CB_SETITEMDATA: {
        const int i = asInt(wParam);
        if (!valid(i)) return CB_ERR;
        s->items[static_cast<std::size_t>(i)].data = static_cast<std::uintptr_t>(lParam);
        return 1;
    }
    case CB_SHOWDROPDOWN:
        if (wParam) comboOpen(h, *s);
        else comboClose(h, *s, false);
        return 1;
    case CB_GETDROPPEDSTATE:
        return s->dropped ? 1 : 0;
    case CB_GETDROPPEDWIDTH: {
        const Rect rc = clientRect(h);
        return std::max(s->droppedWidth, rc.right);
    }
    case CB_SETDROPPEDWIDTH:
        s->droppedWidth = asInt(wParam);
        return std::max(s->droppedWidth, clientRect(h).right);
    case CB_GETDROPPEDCONTROLRECT: {
        auto* out = reinterpret_cast<Rect*>(lParam);
        if (!out) return CB_ERR;
        const Rect rc = clientRect(h);
        const Point p = clientToScreen(h, Point{0, 0});
        // The list is measured for 1 to 30 rows: an empty one still takes a row, and 50 items take
        // 30. The result is in screen coordinates and includes the closed box on top.
        const int rows = std::clamp(n, 1, 30);
        *out = Rect{p.x, p.y, p.x + std::max(s->droppedWidth, rc.right),
                    p.y + kComboBoxHeight + rows * kItemHeight + 2};
        return 1;
    }
    case CB_DIR: {
        const char* pattern = reinterpret_cast<const char*>(lParam);
        if (!pattern) return CB_ERR;
        // Answers the index of the last name added, or CB_ERR when nothing matched.
        int last = CB_ERR;
        for (const std::string& name : dirNames(static_cast<unsigned>(wParam), pattern))
            last = insertItem(s->items, -1, name, sorted);
        invalidate(h);
        return last;
    }
    case CB_LIMITTEXT:
        if (!s->edit) return 0;
        sys::sendMessage(s->edit, sys::EM_SETLIMITTEXT, wParam, 0);
        return 1;
    case CB_GETEDITSEL: {
        if (!s->edit) return CB_ERR;
        std::uint32_t a = 0, b = 0;
        sys::sendMessage(s->edit, sys::EM_GETSEL, reinterpret_cast<WParam>(&a), reinterpret_cast<LParam>(&b));
        // The full values go through the two pointers, each of which may be null. The returned
        // number packs both ends into 16 bits each, so it is exact only for short texts.
        if (wParam) *reinterpret_cast<std::uint32_t*>(wParam) = a;
        if (lParam) *reinterpret_cast<std::uint32_t*>(lParam) = b;
        return static_cast<LResult>(makeLParam(static_cast<int>(a), static_cast<int>(b)));
    }
    case CB_SETEDITSEL: {
        if (!s->edit) return CB_ERR;
        // Each half is read as a signed 16-bit number, so 0xFFFF means -1. An lParam of 0xFFFF0000
        // gives start 0 and end -1, which selects the whole text.
        const int a = static_cast<std::int16_t>(lParam & 0xFFFF);
        const int b = static_cast<std::int16_t>((lParam >> 16) & 0xFFFF);
        sys::sendMessage(s->edit, sys::EM_SETSEL, static_cast<WParam>(static_cast<std::intptr_t>(a)), b);
        return 1;
    }
    case WM_COMMAND:
        // Listens only to the inner edit, and not while the combo itself is writing there. The
        // edit's notifications are translated into the combo's own for the parent.
        if (static_cast<Hwnd>(lParam) == s->edit && s->edit && !s->showing) {
            switch (hiWord(wParam)) {
            case EN_CHANGE:
                // Once the typed text differs from the selected item, that item is no longer the
                // selection.
                if (s->cur >= 0 && sys::getWindowText(s->edit) != s->items[static_cast<std::size_t>(s->cur)].text)
                    s->cur = -1;
                notifyCommand(h, CBN_EDITCHANGE);
                break;
            case EN_UPDATE:
                notifyCommand(h, CBN_EDITUPDATE);
                break;
            case EN_SETFOCUS:
                notifyCommand(h, CBN_SETFOCUS);
                break;
            case EN_KILLFOCUS:
                // The edit losing the focus means the user has left the combo, so an open list
                // closes as cancelled.
                comboClose(h, *s, false);
                notifyCommand(h, CBN_KILLFOCUS);
                break;
            default:
                break;
            }
        }
        return 0;
    case WM_SETFOCUS:
        // The focus is passed on to the edit. The parent then gets CBN_SETFOCUS by way of the
        // edit's EN_SETFOCUS, so it is not sent here.
        if (s->edit) {
            sys::setFocus(s->edit);
            sys::sendMessage(s->edit, sys::EM_SETSEL, 0, -1);
        } else {
            invalidate(h);
            notifyCommand(h, CBN_SETFOCUS);
        }
        return 0;
    case WM_KILLFOCUS:
        // With an edit, the combo loses the focus merely because it handed it over; treating that
        // as leaving would close the list and report a loss that did not happen.
        if (!s->edit) {
            comboClose(h, *s, false);
            invalidate(h);
            notifyCommand(h, CBN_KILLFOCUS);
        }
        return 0;
    case WM_GETDLGCODE:
        // While the list is open all keys are claimed, so Enter and Escape close the list and not
        // the dialog around it.
        return DLGC_WANTARROWS | DLGC_WANTCHARS | (s->dropped ? DLGC_WANTALLKEYS : 0u);
    case WM_KEYDOWN:
        switch (wParam) {
        case VK_F4:
            if (s->dropped) comboClose(h, *s, true);
            else comboOpen(h, *s);
            return 0;
        case VK_DOWN:
            // Alt+Down opens a closed list; a negative key state means the key is held.
            if (getKeyState(VK_MENU) < 0 && !s->dropped) comboOpen(h, *s);
            else comboStep(h, *s, s->cur + 1);
            return 0;
        case VK_UP:
            comboStep(h, *s, s->cur - 1);
            return 0;
        case VK_NEXT:
            comboStep(h, *s, s->cur + 8);
            return 0;
        case VK_PRIOR:
            comboStep(h, *s, s->cur - 8);
            return 0;
        case VK_HOME:
            // With an edit, Home and End are left to move within its text.
            if (!s->edit) comboStep(h, *s, 0);
            return 0;
        case VK_END:
            if (!s->edit) comboStep(h, *s, n - 1);
            return 0;
        case VK_RETURN:
            comboClose(h, *s, true);
            return 0;
        case VK_ESCAPE:
            comboClose(h, *s, false);
            return 0;
        default:
            return 0;
        }
    case WM_CHAR: {
        if (s->edit) return 0;
        const char c[2] = {static_cast<char>(wParam), 0};
        // A typed letter looks for the next item beginning with it after the selected one, so
        // pressing it repeatedly goes round all such items. When the only match is the selected
        // item, comboStep does nothing.
        const int i = findItem(s->items, s->cur, c, false);
        if (i >= 0) comboStep(h, *s, i);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (!focusWithin(h)) sys::setFocus(h);
        const Point p = pointOf(lParam);
        if (s->dropped && p.y >= kComboBoxHeight) {
            // Rows start right below the closed box. comboPick ignores a row past the last item,
            // and the list then stays open.
            comboPick(h, *s, (p.y - kComboBoxHeight) / kItemHeight);
            return 0;
        }
        if (s->dropped) comboClose(h, *s, false);
        else if (!s->edit || p.x >= clientRect(h).right - 18) comboOpen(h, *s);
        return 0;
    }
    // Picks an item as a user would, with the full set of notifications. An index out of range
    // changes nothing, and the answer is the selection after the call.
    case UIM_SELECT:
        comboPick(h, *s, asInt(wParam));
        return s->cur;
    case UIM_DROPDOWN:
        if (wParam) comboOpen(h, *s);
        else comboClose(h, *s, false);
        return 0;
    case WM_PAINT:
        paintCombo(h, *s);
        return 0;
    default:
        return sys::defWindowProc(h, message, wParam, lParam);
    }
}

}  // namespace detail

// ------------------------------------------------------------ list boxes

namespace {

struct ListBoxState : ControlState {
    std::vector<TextItem> items;
    int cur = -1;     // single selection, or the caret of a multiple one
    // The fixed end of a range in an extended list; Shift selects from here to the item clicked.
    // -1 until a first click or key sets it.
    int anchor = -1;
    // Index of the first row shown. A mouse position is turned into an item by adding its row to
    // this.
    int top = 0;
    bool multiple(Hwnd h) const { return (sys::getWindowStyle(h) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
    void dump(Hwnd h, std::string& out, const std::string& indent) const override
    {
        for (std::size_t i = 0; i < items.size(); ++i) {
            const bool on = multiple(h) ? items[i].selected : static_cast<int>(i) == cur;
            out += indent + (on ? "> " : "  ") + quoted(items[i].text) + "\n";
        }
    }
};

// The one path for user selection by mouse, keyboard or UIM_SELECT. It applies the rules of the
// list's kind, moves the caret, scrolls the item into view and notifies if asked. An index out of
// range goes to the nearest item.
void listBoxSelect(Hwnd h, ListBoxState& s, int index, bool notify)
{
    const int n = static_cast<int>(s.items.size());
    if (n == 0) return;
    index = std::clamp(index, 0, n - 1);
    const std::uint32_t style = sys::getWindowStyle(h);
    bool changed = false;
    if (style & LBS_MULTIPLESEL) {
        s.items[static_cast<std::size_t>(index)].selected = !s.items[static_cast<std::size_t>(index)].selected;
        changed = true;
    } else if (style & LBS_EXTENDEDSEL) {
        if (ctrlDown()) {
            // Ctrl switches this item alone, leaves the others and makes it the new anchor.
            s.items[static_cast<std::size_t>(index)].selected = !s.items[static_cast<std::size_t>(index)].selected;
            s.anchor = index;
        } else if (shiftDown() && s.anchor >= 0) {
            // Shift selects exactly the range between anchor and item and clears the rest. The
            // anchor stays: with anchor 2, item 5 gives 2 to 5, and item 0 after that gives 0 to
            // 2.
            const int a = std::min(s.anchor, index), b = std::max(s.anchor, index);
            for (int i = 0; i < n; ++i) s.items[static_cast<std::size_t>(i)].selected = i >= a && i <= b;
        } else {
            for (int i = 0; i < n; ++i) s.items[static_cast<std::size_t>(i)].selected = i == index;
            s.anchor = index;
        }
        changed = true;
    } else {
        // In a single-selection list, choosing the selected item again is no change and sends
        // nothing.
        changed = s.cur != index;
    }
    s.cur = index;
    const int page = std::max(1, clientRect(h).bottom / kItemHeight);
    if (index < s.top) s.top = index;
    // Scrolls just far enough for the item to become the last full row: index 12 with 10 rows
    // shown gives top 3. page is at least 1, so a very low list still scrolls sensibly.
    if (index >= s.top + page) s.top = index - page + 1;
    invalidate(h);
    if (changed && notify && (style & LBS_NOTIFY)) notifyCommand(h, LBN_SELCHANGE);
}

}  // namespace

namespace detail {

LResult listBoxProc(Hwnd h, unsigned message, WParam wParam, LParam lParam)
{
    LResult result = 0;
    if (prologue(h, message, wParam, lParam, &result, listBoxProc)) return result;
    if (message == WM_CREATE) {
        if (Record* r = record(h)) r->state = std::make_unique<ListBoxState>();
        return 0;
    }
    auto* s = stateOf<ListBoxState>(h);
    if (!s) return sys::defWindowProc(h, message, wParam, lParam);
    const std::uint32_t style = sys::getWindowStyle(h);
    const int n = static_cast<int>(s->items.size());
    const auto valid = [n](int i) { return i >= 0 && i < n; };
    switch (message) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
        const char* text = reinterpret_cast<const char*>(lParam);
        const int at = insertItem(s->items, message == LB_ADDSTRING ? -1 : asInt(wParam), text ? text : "",
                                  (style & LBS_SORT) && message == LB_ADDSTRING);
        if (at >= 0 && s->cur >= at) ++s->cur;
        invalidate(h);
        return at < 0 ? LB_ERR : at;
    }
    case LB_DELETESTRING: {
        const int i = asInt(wParam);
        if (!valid(i)) return LB_ERR;
        s->items.erase(s->items.begin() + i);
        if (s->cur == i) s->cur = -1;
        else if (s->cur > i) --s->cur;
        invalidate(h);
        return static_cast<LResult>(s->items.size());
    }
    case LB_RESETCONTENT:
        s->items.clear();
        s->cur = s->anchor = -1;
        s->top = 0;
        invalidate(h);
        return 0;
    case LB_GETCOUNT:
        return n;
    case LB_GETCURSEL:
        return s->multiple(h) ? s->cur : s->cur;
    case LB_SETCURSEL: {
        const int i = asInt(wParam);
        // A list with several selections has no single one to set; LB_SETSEL serves it instead.
        if (s->multiple(h)) return LB_ERR;
        s->cur = valid(i) ? i : -1;
        invalidate(h);
        return valid(i) ? i : LB_ERR;
    }
    case LB_GETSEL: {
        const int i = asInt(wParam);
        if (!valid(i)) return LB_ERR;
        return s->multiple(h) ? (s->items[static_cast<std::size_t>(i)].selected ? 1 : 0) : (i == s->cur ? 1 : 0);
    }
    case LB_SETSEL: {
        if (!s->multiple(h)) return LB_ERR;
        const int i = static_cast<int>(lParam);
        // An index of -1 addresses all items, so one message can select or clear the whole list.
        if (i == -1) {
            for (TextItem& t : s->items) t.selected = wParam != 0;
        } else if (valid(i)) {
            s->items[static_cast<std::size_t>(i)].selected = wParam != 0;
        } else {
            return LB_ERR;
        }
        invalidate(h);
        return 0;
    }
    case LB_GETSELCOUNT: {
        if (!s->multiple(h)) return LB_ERR;
        return std::count_if(s->items.begin(), s->items.end(), [](const TextItem& t) { return t.selected; });
    }
    case LB_GETTEXT: {
        const int i = asInt(wParam);
        char* buf = reinterpret_cast<char*>(lParam);
        if (!valid(i) || !buf) return LB_ERR;
        const std::string& t = s->items[static_cast<std::size_t>(i)].text;
        // Copies the closing zero too; the buffer must hold LB_GETTEXTLEN plus one bytes.
        std::memcpy(buf, t.c_str(), t.size() + 1);
        return static_cast<LResult>(t.size());
    }
    case LB_GETTEXTLEN: {
        const int i = asInt(wParam);
        return valid(i) ? static_cast<LResult>(s->items[static_cast<std::size_t>(i)].text.size()) : LB_ERR;
    }
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
    case LB_SELECTSTRING: {
        const char* text = reinterpret_cast<const char*>(lParam);
        const int i = findItem(s->items, asInt(wParam), text ? text : "", message == LB_FINDSTRINGEXACT);
        if (i < 0) return LB_ERR;
        if (message == LB_SELECTSTRING && !s->multiple(h)) {
            s->cur = i;
            invalidate(h);
        }
        return i;
    }
    case LB_GETITEMDATA: {
        const int i = asInt(wParam);
        return valid(i) ? static_cast<LResult>(s->items[static_cast<std::size_t>(i)].data) : LB_ERR;
    }
    case LB_SETITEMDATA: {
        const int i = asInt(wParam);
        if (!valid(i)) return LB_ERR;
        s->items[static_cast<std::size_t>(i)].data = static_cast<std::uintptr_t>(lParam);
        return 1;
    }
    case LB_GETTOPINDEX:
        return s->top;
    case LB_DIR: {
        const char* pattern = reinterpret_cast<const char*>(lParam);
        if (!pattern) return LB_ERR;
        int last = LB_ERR;
        for (const std::string& name : dirNames(static_cast<unsigned>(wParam), pattern))
            last = insertItem(s->items, -1, name, (style & LBS_SORT) != 0);
        invalidate(h);
        return last;
    }
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        invalidate(h);
        if (style & LBS_NOTIFY) notifyCommand(h, message == WM_SETFOCUS ? LBN_SETFOCUS : LBN_KILLFOCUS);
        return 0;
    case WM_KEYDOWN: {
        const int page = std::max(1, clientRect(h).bottom / kItemHeight);
        switch (wParam) {
        // With nothing selected cur is -1, and listBoxSelect turns the -2 asked for here into the
        // first item. The keys need no range check of their own for that reason.
        case VK_UP: listBoxSelect(h, *s, s->cur - 1, true); break;
        case VK_DOWN: listBoxSelect(h, *s, s->cur + 1, true); break;
        case VK_PRIOR: listBoxSelect(h, *s, s->cur - page, true); break;
        case VK_NEXT: listBoxSelect(h, *s, s->cur + page, true); break;
        case VK_HOME: listBoxSelect(h, *s, 0, true); break;
        case VK_END: listBoxSelect(h, *s, n - 1, true); break;
        case VK_SPACE:
            // The space bar switches the item at the caret, in lists of the LBS_MULTIPLESEL kind
            // only.
            if (style & LBS_MULTIPLESEL) listBoxSelect(h, *s, s->cur, true);
            break;
        default: break;
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        sys::setFocus(h);
        // The row under the mouse is counted from the first one shown: with top 3, a click in the
        // second row means item 4. Clicks below the last item are ignored, though they still give
        // the list the focus.
        const int i = s->top + pointOf(lParam).y / kItemHeight;
        if (!valid(i)) return 0;
        // A double click only notifies, because the first press of the pair has already made the
        // selection.
        if (message == WM_LBUTTONDOWN) listBoxSelect(h, *s, i, true);
        else if (style & LBS_NOTIFY) notifyCommand(h, LBN_DBLCLK);
        return 0;
    }
    case UIM_SELECT:
        if (!valid(asInt(wParam))) return LB_ERR;
        listBoxSelect(h, *s, asInt(wParam), true);
        return s->cur;
    case WM_PAINT: {
        Canvas& c = beginPaint(h);
        paintFrame(c, h);
        const Rect rc = clientRect(h);
        // Painting starts at the first visible item and stops at the lower edge, so the cost
        // depends on the height and not on the length of the list. A last row that fits only
        // partly is still drawn.
        for (int i = s->top, y = 0; i < n && y < rc.bottom; ++i, y += kItemHeight) {
            const TextItem& t = s->items[static_cast<std::size_t>(i)];
            const bool on = s->multiple(h) ? t.selected : i == s->cur;
            const Rect line{1, y, rc.right - 1, y + kItemHeight};
            if (on) c.fillRect(line, getSysColor(COLOR_HIGHLIGHT));
            c.setBkMode(TRANSPARENT);
            c.setTextColor(on ? getSysColor(COLOR_HIGHLIGHTTEXT) : getSysColor(COLOR_WINDOWTEXT));
            c.drawText(t.text, Rect{line.left + 2, line.top, line.right, line.bottom},
                       DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        }
        return 0;
    }
    default:
        return sys::defWindowProc(h, message, wParam, lParam);
    }
}

}  // namespace detail

// --------------------------------------------- progress, spin, slider

namespace {

struct ProgressState : ControlState {
    int low = 0, high = 100, pos = 0, step = 10;
    void dump(Hwnd, std::string& out, const std::string& indent) const override
    {
        out += indent + "position " + std::to_string(pos) + " sur " + std::to_string(low) + ".." +
               std::to_string(high) + "\n";
    }
};

// Returns the position before the change, as the position messages have to answer. min and max
// make the clamp work for a range given upside down, where std::clamp would otherwise be
// undefined.
int setProgress(Hwnd h, ProgressState& s, int pos)
{
    const int old = s.pos;
    s.pos = std::clamp(pos, std::min(s.low, s.high), std::max(s.low, s.high));
    invalidate(h);
    return old;
}

struct SpinState : ControlState {
    // The lower bound starts out larger than the upper one, so until a range is set a step up
    // makes the number smaller.
    int low = 100, high = 0, pos = 0;
    // The window that shows the number, or 0. It is written to only when the style has
    // UDS_SETBUDDYINT.
    Hwnd buddy = 0;
    void dump(Hwnd, std::string& out, const std::string& indent) const override
    {
        out += indent + "position " + std::to_string(pos) + " sur " + std::to_string(low) + ".." +
               std::to_string(high) + "\n";
    }
};

void spinBuddyText(Hwnd h, const SpinState& s)
{
    if (s.buddy && (sys::getWindowStyle(h) & UDS_SETBUDDYINT)) sys::setWindowText(s.buddy, std::to_string(s.pos));
}

// A user's step of delta towards the upper bound.
void spinStep(Hwnd h, SpinState& s, int delta)
{
    const int lo = std::min(s.low, s.high), hi = std::max(s.low, s.high);
    // Up always means towards the upper bound, which may be the smaller number: with 100 to 0 at
    // 50, a step of 1 leads to 49.
    const int towards = s.high >= s.low ? delta : -delta;
    int next = s.pos + towards;
    if (next < lo || next > hi) {
        // With UDS_WRAP a step past one end lands on the other: in 0 to 10, stepping up from 10
        // gives 0. Otherwise the position stops at the end.
        if (sys::getWindowStyle(h) & UDS_WRAP) next = next < lo ? hi : lo;
        else next = std::clamp(next, lo, hi);
    }
    NmUpDown nm;
    nm.iPos = s.pos;
    nm.iDelta = towards;
    // The parent is asked before anything changes and forbids the step by a non-zero answer. It is
    // asked even at the end of the range, where the position then stays.
    if (notifyParent(h, UDN_DELTAPOS, nm.hdr)) return;
    if (next == s.pos) return;
    s.pos = next;
    spinBuddyText(h, s);
    invalidate(h);
    const unsigned scroll = (sys::getWindowStyle(h) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
    // The new position is sent as a scroll message, followed by one that ends the scrolling. It
    // travels in the high word of wParam, so 16 bits of it arrive; pos gives the whole number.
    sys::sendMessage(sys::getParent(h), scroll, makeWParam(SB_THUMBPOSITION, static_cast<unsigned>(s.pos)),
                     static_cast<LParam>(h));
    sys::sendMessage(sys::getParent(h), scroll, makeWParam(SB_ENDSCROLL, static_cast<unsigned>(s.pos)),
                     static_cast<LParam>(h));
}

struct SliderState : ControlState {
    int low = 0, high = 100, pos = 0, line = 1, page = 20, tic = 1;
    void dump(Hwnd, std::string& out, const std::string& indent) const override
    {
        out += indent + "position " + std::to_string(pos) + " sur " + std::to_string(low) + ".." +
               std::to_string(high) + "\n";
    }
};

void sliderMove(Hwnd h, SliderState& s, int pos, unsigned code)
{
    // The upper limit is taken as at least low, because std::clamp needs ordered bounds. A range
    // given upside down therefore holds the position at low.
    pos = std::clamp(pos, s.low, std::max(s.low, s.high));
    const unsigned scroll = (sys::getWindowStyle(h) & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    const bool changed = pos != s.pos;
    s.pos = pos;
    if (changed) invalidate(h);
    // The parent is told even when the position did not move, as at the end of the track. code
    // says what caused the move, and TB_ENDTRACK closes the sequence.
    sys::sendMessage(sys::getParent(h), scroll, makeWParam(code, static_cast<unsigned>(pos)), static_cast<LParam>(h));
    sys::sendMessage(sys::getParent(h), scroll, makeWParam(TB_ENDTRACK, 0), static_cast<LParam>(h));
}

struct PaneState : ControlState {
    std::string address, content;
    // The pane only borrows the view and does not delete it, so the owner must keep it alive until
    // another view or null is set.
    PageView* view = nullptr;
    void dump(Hwnd, std::string& out, const std::string& indent) const override
    {
        if (view) {
            out += indent + "page " + quoted(view->address()) + " titre " + quoted(view->title()) + " état " +
                   std::to_string(view->readyState()) + "\n";
            return;
        }
        out += indent + "page " + quoted(address) + " (" + std::to_string(content.size()) + " octets)\n";
    }
};

// Gives a control a fresh state of type S with its default values. It answers 0, so creation goes
// on even when there is no record to hold the state; later messages then get the default
// treatment.
template <class S>
LResult simpleCreate(Hwnd h)
{
    if (Record* r = record(h)) r->state = std::make_unique<S>();
    return 0;
}

}  // namespace

namespace detail {

LResult progressProc(Hwnd h, unsigned message, WParam wParam, LParam lParam)
{
    LResult result = 0;
    if (prologue(h, message, wParam, lParam, &result, progressProc)) return result;
    if (message == WM_CREATE) return simpleCreate<ProgressState>(h);
    auto* s = stateOf<ProgressState>(h);
    if (!s) return sys::defWindowProc(h, message, wParam, lParam);
    switch (message) {
    case PBM_SETRANGE: {
        // The old range is returned in two 16-bit halves, so bounds beyond that size come back
        // shortened.
        const LResult old = makeLParam(s->low, s->high);
        s->low = static_cast<int>(loWord(static_cast<std::uintptr_t>(lParam)));
        s->high = static_cast<int>(hiWord(static_cast<std::uintptr_t>(lParam)));
        // Setting the position to itself brings it into the new range and repaints.
        setProgress(h, *s, s->pos);
        return old;
    }
    case PBM_SETRANGE32: {
        const LResult old = makeLParam(s->low, s->high);
        s->low = asInt(wParam);
        s->high = static_cast<int>(lParam);
        setProgress(h, *s, s->pos);
        return old;
    }
    case PBM_SETPOS:
        return setProgress(h, *s, asInt(wParam));
    case PBM_DELTAPOS:
        return setProgress(h, *s, s->pos + asInt(wParam));
    case PBM_SETSTEP:
        return std::exchange(s->step, asInt(wParam));
    case PBM_STEPIT: {
        int next = s->pos + s->step;
        // A step past the end starts again from the beginning with the remainder: in 0 to 100 at
        // 95 a step of 10 gives 5. A negative step below the range is stopped at its end by
        // setProgress.
        if (next > std::max(s->low, s->high)) next = std::min(s->low, s->high) + (next - std::max(s->low, s->high));
        return setProgress(h, *s, next);
    }
    case PBM_GETPOS:
        return s->pos;
    case WM_PAINT: {
        Canvas& c = beginPaint(h);
        const Rect rc = clientRect(h);
        c.fillRect(rc, getSysColor(COLOR_3DFACE));
        c.frameRect(rc, getSysColor(COLOR_3DSHADOW));
        const int span = s->high - s->low;
        // Multiplies before dividing so that small positions are not rounded away: 100 pixels
        // inside the frame and position 25 of 0 to 100 give 25. An empty or reversed range draws
        // no bar.
        const int w = span > 0 ? (rc.right - 2) * (s->pos - s->low) / span : 0;
        if (w > 0) c.fillRect(Rect{1, 1, 1 + w, rc.bottom - 1}, getSysColor(COLOR_HIGHLIGHT));
        return 0;
    }
    default:
        return sys::defWindowProc(h, message, wParam, lParam);
    }
}

LResult spinProc(Hwnd h, unsigned message, WParam wParam, LParam lParam)
{
    LResult result = 0;
    if (prologue(h, message, wParam, lParam, &result, spinProc)) return result;
    if (message == WM_CREATE) {
        simpleCreate<SpinState>(h);
        if (sys::getWindowStyle(h) & UDS_AUTOBUDDY) {
            const Hwnd parent = sys::getParent(h);
            // With UDS_AUTOBUDDY the buddy is the last direct sibling listed before the spin, so
            // it must be created first. It stays 0 if there is none.
            Hwnd before = 0;
            for (Hwnd c : sys::enumChildWindows(parent)) {
                if (c == h) break;
                if (sys::getParent(c) == parent) before = c;
            }
            if (auto* s = stateOf<SpinState>(h)) s->buddy = before;
        }
        return 0;
    }
    auto* s = stateOf<SpinState>(h);
    if (!s) return sys::defWindowProc(h, message, wParam, lParam);
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        const Point p = pointOf(lParam);
        const Rect rc = clientRect(h);
        // In a horizontal spin the right half steps up, in a vertical one the upper half.
        const bool up = (sys::getWindowStyle(h) & UDS_HORZ) ? p.x >= rc.right / 2 : p.y < rc.bottom / 2;
        spinStep(h, *s, up ? 1 : -1);
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == VK_UP || wParam == VK_RIGHT) spinStep(h, *s, 1);
        else if (wParam == VK_DOWN || wParam == VK_LEFT) spinStep(h, *s, -1);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case UIM_SELECT:
        // Steps by the signed amount in wParam as if the user had done it, including the question
        // to the parent, and answers the position reached.
        spinStep(h, *s, asInt(wParam));
        return s->pos;
    case WM_PAINT: {
        Canvas& c = beginPaint(h);
        const Rect rc = clientRect(h);
        c.drawFrameControl(Rect{0, 0, rc.right, rc.bottom / 2}, DFC_BUTTON, DFCS_BUTTONPUSH);
        c.drawFrameControl(Rect{0, rc.bottom / 2, rc.right, rc.bottom}, DFC_BUTTON, DFCS_BUTTONPUSH);
        return 0;
    }
    default:
        return sys::defWindowProc(h, message, wParam, lParam);
    }
}

LResult sliderProc(Hwnd h, unsigned message, WParam wParam, LParam lParam)
{
    LResult result = 0;
    if (prologue(h, message, wParam, lParam, &result, sliderProc)) return result;
    if (message == WM_CREATE) return simpleCreate<SliderState>(h);
    auto* s = stateOf<SliderState>(h);
    if (!s) return sys::defWindowProc(h, message, wParam, lParam);
    const Rect rc = clientRect(h);
    const int margin = 8;
    // Track and span are at least 1, which avoids a division by zero for an equal range or a very
    // narrow control. The mouse and the painting below compute the thumb from the same values.
    const int track = std::max(1, rc.right - 2 * margin);
    const int span = std::max(1, s->high - s->low);
    switch (message) {
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_KEYDOWN:
        switch (wParam) {
        case VK_RIGHT: case VK_DOWN: sliderMove(h, *s, s->pos + s->line, TB_LINEDOWN); break;
        case VK_LEFT: case VK_UP: sliderMove(h, *s, s->pos - s->line, TB_LINEUP); break;
        case VK_NEXT: sliderMove(h, *s, s->pos + s->page, TB_PAGEDOWN); break;
        case VK_PRIOR: sliderMove(h, *s, s->pos - s->page, TB_PAGEUP); break;
        case VK_HOME: sliderMove(h, *s, s->low, TB_TOP); break;
        case VK_END: sliderMove(h, *s, s->high, TB_BOTTOM); break;
        default: break;
        }
        return 0;
    case WM_LBUTTONDOWN: {
        sys::setFocus(h);
        // With a control 116 wide the track is 100, and position 50 of 0 to 100 puts the thumb at
        // 8 + 50 = 58. A click right of that point moves a page forward, any other a page back.
        const int thumb = margin + (s->pos - s->low) * track / span;
        if (pointOf(lParam).x > thumb) sliderMove(h, *s, s->pos + s->page, TB_PAGEDOWN);
        else sliderMove(h, *s, s->pos - s->page, TB_PAGEUP);
        return 0;
    }
    case UIM_SELECT:
        sliderMove(h, *s, asInt(wParam), TB_THUMBPOSITION);
        return s->pos;
    case WM_PAINT: {
        Canvas& c = beginPaint(h);
        c.fillRect(rc, getSysColor(COLOR_3DFACE));
        const int mid = rc.bottom / 2;
        c.frameRect(Rect{margin, mid - 2, margin + track, mid + 2}, getSysColor(COLOR_3DSHADOW));
        const int thumb = margin + (s->pos - s->low) * track / span;
        // The thumb is 11 pixels wide around the computed point; the margin of 8 keeps it inside
        // the control at both ends.
        c.drawFrameControl(Rect{thumb - 5, mid - 9, thumb + 6, mid + 9}, DFC_BUTTON, DFCS_BUTTONPUSH);
        return 0;
    }
    default:
        return sys::defWindowProc(h, message, wParam, lParam);
    }
}

LResult pagePaneProc(Hwnd h, unsigned message, WParam wParam, LParam lParam)
{
    LResult result = 0;
    if (prologue(h, message, wParam, lParam, &result, pagePaneProc)) return result;
    if (message == WM_CREATE) return simpleCreate<PaneState>(h);
    if (message == WM_PAINT) {
        Canvas& c = beginPaint(h);
        paintFrame(c, h);
        if (auto* s = stateOf<PaneState>(h)) {
            // No picture of a page still loading: each one is a round trip to
            // the browser that the load would have to wait behind.
            if (s->view && s->view->loading()) c.fillRect(clientRect(h), getSysColor(COLOR_WINDOW));
            else if (s->view) c.drawImage(clientRect(h), s->view->picture());
            else c.drawText(s->address, clientRect(h), DT_SINGLELINE | DT_NOPREFIX);
        }
        return 0;
    }
    if (message == WM_SIZE) {
        // The view follows the pane's size so that its picture fits the client area. The message
        // still goes on to the default procedure.
        if (auto* s = stateOf<PaneState>(h); s && s->view) {
            const Rect r = clientRect(h);
            s->view->resize(r.right - r.left, r.bottom - r.top);
        }
    }
    return sys::defWindowProc(h, message, wParam, lParam);
}

}  // namespace detail

// -------------------------------------------------------------- objects

int Button::check() const
{
    return static_cast<int>(send(BM_GETCHECK));
}

// The button's procedure limits the value and ignores it for types without a mark. Unlike click,
// this tells the parent nothing.
void Button::setCheck(int state) const
{
    send(BM_SETCHECK, static_cast<WParam>(state));
}

unsigned Button::state() const
{
    return static_cast<unsigned>(send(BM_GETSTATE));
}

void Button::setState(bool pushed) const
{
    send(BM_SETSTATE, pushed ? 1 : 0);
}

std::uint32_t Button::buttonStyle() const
{
    return style() & 0xFFFF;
}

void Button::setButtonStyle(std::uint32_t style, bool redraw) const
{
    send(BM_SETSTYLE, style, redraw ? 1 : 0);
}

// Runs the same code as a user's click, so automatic types change their mark and the parent gets
// BN_CLICKED before this returns.
void Button::click() const
{
    send(BM_CLICK);
}

void Edit::getSel(int& start, int& end) const
{
    // EM_GETSEL writes 32-bit values through the two pointers, so variables of exactly that size
    // are passed and converted afterwards.
    std::uint32_t a = 0, b = 0;
    send(sys::EM_GETSEL, reinterpret_cast<WParam>(&a), reinterpret_cast<LParam>(&b));
    start = static_cast<int>(a);
    end = static_cast<int>(b);
}

void Edit::setSel(int start, int end, bool) const
{
    // Negative values are passed on as such, so 0 and -1 select the whole text. The unnamed third
    // argument has no effect.
    send(sys::EM_SETSEL, static_cast<WParam>(static_cast<std::intptr_t>(start)), end);
}

void Edit::replaceSel(std::string_view text) const
{
    // A string_view need not end with a zero, which the message expects; the copy adds one and
    // lives until send has returned. The 1 allows the replacement to be undone.
    const std::string copy(text);
    send(sys::EM_REPLACESEL, 1, reinterpret_cast<LParam>(copy.c_str()));
}

void Edit::limitText(int chars) const
{
    send(sys::EM_SETLIMITTEXT, static_cast<WParam>(std::max(0, chars)));
}

int Edit::limit() const
{
    return static_cast<int>(send(sys::EM_GETLIMITTEXT));
}

bool Edit::setReadOnly(bool on) const
{
    return send(sys::EM_SETREADONLY, on ? 1 : 0) != 0;
}

int Edit::lineCount() const
{
    return static_cast<int>(send(sys::EM_GETLINECOUNT));
}

std::string Edit::line(int index) const
{
    // Works in three steps: the line's first character, its length, then its text. A negative
    // start means there is no such line, and the result is empty.
    const int start = static_cast<int>(send(sys::EM_LINEINDEX, static_cast<WParam>(index)));
    if (start < 0) return {};
    // EM_LINELENGTH takes a character position, not a line number, hence start and not index.
    const int len = static_cast<int>(send(sys::EM_LINELENGTH, static_cast<WParam>(start)));
    // EM_GETLINE reads the buffer's size from its first 16-bit word, so even an empty line needs
    // two bytes here. The size is held to 0xFFFF to fit that word.
    std::string buf(static_cast<std::size_t>(std::max(len, 2)), '\0');
    const std::uint16_t size = static_cast<std::uint16_t>(std::min(len, 0xFFFF));
    std::memcpy(buf.data(), &size, sizeof size);
    const int got = static_cast<int>(send(sys::EM_GETLINE, static_cast<WParam>(index), reinterpret_cast<LParam>(buf.data())));
    // The message adds no closing zero; its answer is the number of characters copied and sets the
    // final length.
    buf.resize(static_cast<std::size_t>(std::clamp(got, 0, len)));
    return buf;
}

bool Edit::modified() const
{
    return send(sys::EM_GETMODIFY) != 0;
}

void Edit::setModified(bool on) const
{
    send(sys::EM_SETMODIFY, on ? 1 : 0);
}

namespace {

// Shared by combo and list boxes: asks for the length, then fetches the text into a buffer one
// byte longer for the closing zero, which is cut off afterwards. An invalid index gives a negative
// length and so an empty string.
std::string itemText(const Window& w, unsigned lenMessage, unsigned textMessage, int index)
{
    const LResult len = w.send(lenMessage, static_cast<WParam>(index));
    if (len < 0) return {};
    std::string buf(static_cast<std::size_t>(len) + 1, '\0');
    w.send(textMessage, static_cast<WParam>(index), reinterpret_cast<LParam>(buf.data()));
    buf.resize(static_cast<std::size_t>(len));
    return buf;
}

// The copy supplies the closing zero and has to live until the message is handled; the receiver
// makes its own copy of what it keeps.
LResult sendText(const Window& w, unsigned message, WParam wParam, std::string_view text)
{
    const std::string copy(text);
    return w.send(message, wParam, reinterpret_cast<LParam>(copy.c_str()));
}

// Widens with the sign kept, so -1 for "none" or "from the first" is read back as -1 by asInt on
// the other side.
WParam index(int i)
{
    return static_cast<WParam>(static_cast<std::intptr_t>(i));
}

}  // namespace

int ComboBox::addString(std::string_view text) const { return static_cast<int>(sendText(*this, CB_ADDSTRING, 0, text)); }
// Ignores the sort style; a negative i appends, and one beyond the end returns CB_ERR.
int ComboBox::insertString(int i, std::string_view text) const { return static_cast<int>(sendText(*this, CB_INSERTSTRING, index(i), text)); }
int ComboBox::deleteString(int i) const { return static_cast<int>(send(CB_DELETESTRING, index(i))); }
void ComboBox::resetContent() const { send(CB_RESETCONTENT); }
int ComboBox::count() const { return static_cast<int>(send(CB_GETCOUNT)); }
int ComboBox::curSel() const { return static_cast<int>(send(CB_GETCURSEL)); }
// Changes the selection and the edit's text without CBN_SELCHANGE, so a caller that relies on its
// handler must run that code itself.
int ComboBox::setCurSel(int i) const { return static_cast<int>(send(CB_SETCURSEL, index(i))); }
std::string ComboBox::lbText(int i) const { return itemText(*this, CB_GETLBTEXTLEN, CB_GETLBTEXT, i); }
int ComboBox::lbTextLen(int i) const { return static_cast<int>(send(CB_GETLBTEXTLEN, index(i))); }
int ComboBox::findString(int start, std::string_view prefix) const { return static_cast<int>(sendText(*this, CB_FINDSTRING, index(start), prefix)); }
int ComboBox::findStringExact(int start, std::string_view text) const { return static_cast<int>(sendText(*this, CB_FINDSTRINGEXACT, index(start), text)); }
// Selects the first item after start that begins with prefix and returns its index; without a
// match the selection stays and CB_ERR comes back.
int ComboBox::selectString(int start, std::string_view prefix) const { return static_cast<int>(sendText(*this, CB_SELECTSTRING, index(start), prefix)); }
// For an invalid index this is CB_ERR turned into an unsigned number, which cannot be told apart
// from stored data of the same value.
std::uintptr_t ComboBox::itemData(int i) const { return static_cast<std::uintptr_t>(send(CB_GETITEMDATA, index(i))); }
int ComboBox::setItemData(int i, std::uintptr_t data) const { return static_cast<int>(send(CB_SETITEMDATA, index(i), static_cast<LParam>(data))); }
bool ComboBox::showDropDown(bool show) const { return send(CB_SHOWDROPDOWN, show ? 1 : 0) != 0; }
bool ComboBox::droppedState() const { return send(CB_GETDROPPEDSTATE) != 0; }
int ComboBox::droppedWidth() const { return static_cast<int>(send(CB_GETDROPPEDWIDTH)); }
int ComboBox::setDroppedWidth(int width) const { return static_cast<int>(send(CB_SETDROPPEDWIDTH, index(width))); }
Rect ComboBox::droppedControlRect() const
{
    Rect r;
    send(CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LParam>(&r));
    return r;
}
int ComboBox::dir(unsigned attributes, std::string_view pattern) const { return static_cast<int>(sendText(*this, CB_DIR, attributes, pattern)); }
// Has an effect only on a combo with an edit; a list-only one returns 0.
int ComboBox::limitText(int chars) const { return static_cast<int>(send(CB_LIMITTEXT, index(chars))); }
void ComboBox::getEditSel(int& start, int& end) const
{
    std::uint32_t a = 0, b = 0;
    // A combo without an edit answers CB_ERR, and both ends are then reported as 0. A selection
    // whose ends pack to the same number would be treated alike.
    if (send(CB_GETEDITSEL, reinterpret_cast<WParam>(&a), reinterpret_cast<LParam>(&b)) == CB_ERR) a = b = 0;
    start = static_cast<int>(a);
    end = static_cast<int>(b);
}
// Both ends travel in one lParam of two 16-bit halves, so they must fit a signed 16-bit number.
bool ComboBox::setEditSel(int start, int end) const { return send(CB_SETEDITSEL, 0, makeLParam(start, end)) == 1; }

int ListBox::addString(std::string_view text) const { return static_cast<int>(sendText(*this, LB_ADDSTRING, 0, text)); }
int ListBox::insertString(int i, std::string_view text) const { return static_cast<int>(sendText(*this, LB_INSERTSTRING, index(i), text)); }
int ListBox::deleteString(int i) const { return static_cast<int>(send(LB_DELETESTRING, index(i))); }
void ListBox::resetContent() const { send(LB_RESETCONTENT); }
int ListBox::count() const { return static_cast<int>(send(LB_GETCOUNT)); }
int ListBox::curSel() const { return static_cast<int>(send(LB_GETCURSEL)); }
int ListBox::setCurSel(int i) const { return static_cast<int>(send(LB_SETCURSEL, index(i))); }
// LB_ERR is negative, so an invalid index reads as not selected.
bool ListBox::selected(int i) const { return send(LB_GETSEL, index(i)) > 0; }
// Works only for lists of several selections; an index of -1 sets or clears them all.
int ListBox::setSel(int i, bool on) const { return static_cast<int>(send(LB_SETSEL, on ? 1 : 0, i)); }
int ListBox::selCount() const { return static_cast<int>(send(LB_GETSELCOUNT)); }
// Asks about each item in turn, so the indexes come out in ascending order. In a single-selection
// list this gives one index or none.
std::vector<int> ListBox::selItems() const
{
    std::vector<int> out;
    const int n = count();
    for (int i = 0; i < n; ++i)
        if (selected(i)) out.push_back(i);
    return out;
}
std::string ListBox::text(int i) const { return itemText(*this, LB_GETTEXTLEN, LB_GETTEXT, i); }
int ListBox::findString(int start, std::string_view prefix) const { return static_cast<int>(sendText(*this, LB_FINDSTRING, index(start), prefix)); }
int ListBox::findStringExact(int start, std::string_view text) const { return static_cast<int>(sendText(*this, LB_FINDSTRINGEXACT, index(start), text)); }
int ListBox::selectString(int start, std::string_view prefix) const { return static_cast<int>(sendText(*this, LB_SELECTSTRING, index(start), prefix)); }
std::uintptr_t ListBox::itemData(int i) const { return static_cast<std::uintptr_t>(send(LB_GETITEMDATA, index(i))); }
int ListBox::setItemData(int i, std::uintptr_t data) const { return static_cast<int>(send(LB_SETITEMDATA, index(i), static_cast<LParam>(data))); }
int ListBox::topIndex() const { return static_cast<int>(send(LB_GETTOPINDEX)); }
int ListBox::dir(unsigned attributes, std::string_view pattern) const { return static_cast<int>(sendText(*this, LB_DIR, attributes, pattern)); }

// Uses the 32-bit message, so bounds beyond 16 bits and negative ones arrive unchanged.
void ProgressBar::setRange(int low, int high) const { send(PBM_SETRANGE32, index(low), high); }
void ProgressBar::getRange(int& low, int& high) const
{
    // Reads the state directly, since the messages handled above offer no way to ask for the
    // range. A window without a progress state gives 0 and 0.
    const auto* s = stateOf<ProgressState>(hwnd_);
    low = s ? s->low : 0;
    high = s ? s->high : 0;
}
int ProgressBar::setPos(int pos) const { return static_cast<int>(send(PBM_SETPOS, index(pos))); }
int ProgressBar::pos() const { return static_cast<int>(send(PBM_GETPOS)); }
int ProgressBar::offsetPos(int delta) const { return static_cast<int>(send(PBM_DELTAPOS, index(delta))); }
int ProgressBar::setStep(int step) const { return static_cast<int>(send(PBM_SETSTEP, index(step))); }
int ProgressBar::stepIt() const { return static_cast<int>(send(PBM_STEPIT)); }

// The position is brought into the new range at once, whichever bound is larger. Neither the
// parent nor the buddy is told.
void Spin::setRange(int low, int high) const
{
    if (auto* s = stateOf<SpinState>(hwnd_)) {
        s->low = low;
        s->high = high;
        s->pos = std::clamp(s->pos, std::min(low, high), std::max(low, high));
        invalidate();
    }
}
void Spin::getRange(int& low, int& high) const
{
    const auto* s = stateOf<SpinState>(hwnd_);
    low = s ? s->low : 0;
    high = s ? s->high : 0;
}
int Spin::setPos(int pos) const
{
    auto* s = stateOf<SpinState>(hwnd_);
    if (!s) return 0;
    const int old = s->pos;
    // A program's change goes straight to the state and the buddy's text. The parent gets neither
    // the question nor the scroll messages that a user's step sends.
    s->pos = std::clamp(pos, std::min(s->low, s->high), std::max(s->low, s->high));
    spinBuddyText(hwnd_, *s);
    invalidate();
    return old;
}
int Spin::pos() const
{
    const auto* s = stateOf<SpinState>(hwnd_);
    return s ? s->pos : 0;
}
// Returns the previous buddy. The number is written into the new one only at the next step or
// setPos.
Hwnd Spin::setBuddy(Hwnd buddy) const
{
    auto* s = stateOf<SpinState>(hwnd_);
    return s ? std::exchange(s->buddy, buddy) : 0;
}
Hwnd Spin::buddy() const
{
    const auto* s = stateOf<SpinState>(hwnd_);
    return s ? s->buddy : 0;
}

void Slider::setRange(int low, int high, bool redraw) const
{
    if (auto* s = stateOf<SliderState>(hwnd_)) {
        s->low = low;
        s->high = high;
        // Follows the rule of sliderMove: with high below low the position is held at low.
        s->pos = std::clamp(s->pos, low, std::max(low, high));
        if (redraw) invalidate();
    }
}
void Slider::getRange(int& low, int& high) const
{
    const auto* s = stateOf<SliderState>(hwnd_);
    low = s ? s->low : 0;
    high = s ? s->high : 0;
}
// Sends no scroll message, so a parent's scroll handler may call this without starting a loop.
void Slider::setPos(int pos) const
{
    if (auto* s = stateOf<SliderState>(hwnd_)) {
        s->pos = std::clamp(pos, s->low, std::max(s->low, s->high));
        invalidate();
    }
}
int Slider::pos() const
{
    const auto* s = stateOf<SliderState>(hwnd_);
    return s ? s->pos : 0;
}
// Returns the former step for the arrow keys, or 0 when the window has no slider state.
int Slider::setLineSize(int size) const
{
    auto* s = stateOf<SliderState>(hwnd_);
    return s ? std::exchange(s->line, size) : 0;
}
int Slider::setPageSize(int size) const
{
    auto* s = stateOf<SliderState>(hwnd_);
    return s ? std::exchange(s->page, size) : 0;
}
void Slider::setTicFreq(int freq) const
{
    if (auto* s = stateOf<SliderState>(hwnd_)) s->tic = freq;
}

// Attaches a view, or detaches it with null, after which the pane shows its address again. A new
// view gets the pane's size right away, because no WM_SIZE arrives until the pane itself changes.
void PagePane::setView(PageView* view) const
{
    if (auto* s = stateOf<PaneState>(hwnd_)) {
        s->view = view;
        if (view) {
            const Rect r = ui::clientRect(hwnd_);
            view->resize(r.right - r.left, r.bottom - r.top);
        }
        invalidate();
    }
}

PageView* PagePane::view() const
{
    const auto* s = stateOf<PaneState>(hwnd_);
    return s ? s->view : nullptr;
}

// Stored with the pane and shown only while no view is set; it does not make a view load anything.
void PagePane::setAddress(std::string_view address) const
{
    if (auto* s = stateOf<PaneState>(hwnd_)) {
        s->address.assign(address);
        invalidate();
    }
}
std::string PagePane::address() const
{
    const auto* s = stateOf<PaneState>(hwnd_);
    return s ? s->address : std::string();
}
void PagePane::setContent(std::string_view html) const
{
    if (auto* s = stateOf<PaneState>(hwnd_)) {
        s->content.assign(html);
        invalidate();
    }
}
std::string PagePane::content() const
{
    const auto* s = stateOf<PaneState>(hwnd_);
    return s ? s->content : std::string();
}

}  // namespace ui
