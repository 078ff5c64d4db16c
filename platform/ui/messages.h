// The messages, styles, notification codes and structures of the dialog
// layer, with the platform's numbers. The structures are this layer's own:
// they travel only within a process (between a control and its parent),
// so they hold plain C++ values (texts as std::string) instead of buffers.
#pragma once

#include <cstdint>
#include <string>

#include "platform/sys/bus.h"
#include "platform/sys/edit.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/window.h"

namespace ui {

using sys::Hwnd;
using sys::LParam;
using sys::LResult;
using sys::Point;
using sys::Rect;
using sys::WParam;

// Colours as the platform writes them: 0x00BBGGRR.
using Color = std::uint32_t;
// Each channel is cut to its low 8 bits before it is placed, so 256 becomes 0 and -1 becomes 255
// rather than spilling into the next channel. The top byte stays 0. Example: rgb(0, 120, 215) is
// 0x00D77800, with red lowest and blue highest.
constexpr Color rgb(int r, int g, int b)
{
    return static_cast<Color>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
// The three readers undo rgb: from 0x00D77800 they take 0, 0x78 (120) and 0xD7 (215).
constexpr int redOf(Color c) { return static_cast<int>(c & 0xFF); }
constexpr int greenOf(Color c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int blueOf(Color c) { return static_cast<int>((c >> 16) & 0xFF); }

// Both halves come back unsigned and bits above the 32nd are dropped, so a signed half has to be
// narrowed to 16 bits by the caller before its sign can be seen.
constexpr unsigned loWord(std::uintptr_t v) { return static_cast<unsigned>(v & 0xFFFF); }
constexpr unsigned hiWord(std::uintptr_t v) { return static_cast<unsigned>((v >> 16) & 0xFFFF); }
// Packs two unsigned halves, such as the control id (low) and notification code (high) of
// WM_COMMAND. EN_CHANGE from control 1001 gives 0x030003E9, which loWord and hiWord split again
// into 0x3E9 and 0x300.
constexpr WParam makeWParam(unsigned lo, unsigned hi) { return (lo & 0xFFFF) | ((hi & 0xFFFF) << 16); }
constexpr LParam makeLParam(int lo, int hi)
{
    // The cast through uint32 keeps the upper bits clear where LParam is 64 bits wide:
    // makeLParam(-1, -1) is 0xFFFFFFFF, not -1. pointOf still reads (-1, -1) back from it.
    return static_cast<LParam>(static_cast<std::uint32_t>((lo & 0xFFFF) | ((hi & 0xFFFF) << 16)));
}
// A mouse message's point (signed 16-bit halves).
constexpr Point pointOf(LParam l)
{
    // Narrowing to int16 restores the sign: a low half of 0xFFF6 gives -10, where loWord would
    // give 65526. Negative values are ordinary here, for example on a monitor left of the primary
    // one. Coordinates outside -32768 to 32767 do not survive the packing.
    return Point{static_cast<std::int16_t>(l & 0xFFFF), static_cast<std::int16_t>((l >> 16) & 0xFFFF)};
}

// ---------------------------------------------------------------- messages
using sys::WM_ACTIVATE;
using sys::WM_CHAR;
using sys::WM_CLEAR;
using sys::WM_CLOSE;
using sys::WM_COMMAND;
using sys::WM_CREATE;
using sys::WM_DESTROY;
using sys::WM_ENABLE;
using sys::WM_GETTEXT;
using sys::WM_GETTEXTLENGTH;
using sys::WM_KEYDOWN;
using sys::WM_KEYUP;
using sys::WM_KILLFOCUS;
using sys::WM_LBUTTONDBLCLK;
using sys::WM_LBUTTONDOWN;
using sys::WM_LBUTTONUP;
using sys::WM_MOUSEMOVE;
using sys::WM_MOVE;
using sys::WM_NCDESTROY;
using sys::WM_RBUTTONDOWN;
using sys::WM_RBUTTONUP;
using sys::WM_SETFOCUS;
using sys::WM_SETTEXT;
using sys::WM_SHOWWINDOW;
using sys::WM_SIZE;
using sys::WM_SYSKEYDOWN;
using sys::WM_SYSKEYUP;
using sys::WM_TIMER;
using sys::WM_USER;
// A window's icons: WM_SETICON (ICON_SMALL or ICON_BIG, the icon) answers
// the former one; WM_GETICON answers it; WM_QUERYDRAGICON asks a window
// without a class icon for the one shown while it is dragged minimised.
constexpr unsigned WM_QUERYDRAGICON = 0x0037, WM_GETICON = 0x007F, WM_SETICON = 0x0080;
constexpr unsigned ICON_SMALL = 0, ICON_BIG = 1;
// The list is not strictly in numeric order, so search all of it before adding a message; two
// names with one value would clash as case labels in the same switch.
constexpr unsigned WM_PAINT = 0x000F, WM_ERASEBKGND = 0x0014, WM_SETCURSOR = 0x0020,
                   WM_NEXTDLGCTL = 0x0028, WM_DRAWITEM = 0x002B,
                   WM_MEASUREITEM = 0x002C, WM_SETFONT = 0x0030, WM_GETFONT = 0x0031,
                   WM_NOTIFY = 0x004E, WM_CONTEXTMENU = 0x007B, WM_STYLECHANGED = 0x007D,
                   WM_GETDLGCODE = 0x0087, WM_INITDIALOG = 0x0110, WM_SYSCOMMAND = 0x0112,
                   WM_HSCROLL = 0x0114, WM_VSCROLL = 0x0115, WM_INITMENUPOPUP = 0x0117,
                   WM_RBUTTONDBLCLK = 0x0206, WM_CUT = 0x0300, WM_COPY = 0x0301,
                   WM_PASTE = 0x0302, WM_MBUTTONDOWN = 0x0207, WM_MBUTTONUP = 0x0208,
                   WM_MOUSEWHEEL = 0x020A, WM_XBUTTONDOWN = 0x020B, WM_XBUTTONUP = 0x020C,
                   WM_NCHITTEST = 0x0084, WM_DROPFILES = 0x0233;
// A control about to paint asks its parent for its colours: wParam the
// Canvas* it paints on (text colour and background already set to the
// control's own), lParam the control. The parent may change the canvas's
// text and background colours and answer a const Brush* for the fill
// (0: the control's own background). A combo box passes its inner edit's
// question on to its own parent.
constexpr unsigned WM_CTLCOLORMSGBOX = 0x0132, WM_CTLCOLOREDIT = 0x0133, WM_CTLCOLORLISTBOX = 0x0134,
                   WM_CTLCOLORBTN = 0x0135, WM_CTLCOLORDLG = 0x0136, WM_CTLCOLORSCROLLBAR = 0x0137,
                   WM_CTLCOLORSTATIC = 0x0138;
// WM_ACTIVATE's wParam.
using sys::WA_ACTIVE;
using sys::WA_INACTIVE;
using sys::MinMaxInfo;
using sys::WindowPos;
using sys::WM_GETMINMAXINFO;
using sys::WM_WINDOWPOSCHANGED;
// WM_NCHITTEST's answers.
constexpr LResult HTNOWHERE = 0, HTCLIENT = 1, HTCAPTION = 2;
// Context help: F1 in a dialog sends WM_HELP (lParam a HelpInfo) to the
// dialog, about the dialog's child that holds the focus.
constexpr unsigned WM_HELP = 0x0053;
// Tells how HelpInfo's ctrlId is to be read: as a control's id or as a menu item's.
constexpr int HELPINFO_WINDOW = 1, HELPINFO_MENUITEM = 2;
struct HelpInfo {
    int contextType = HELPINFO_WINDOW;
    int ctrlId = 0;
    // The control (or menu) the question is about. The message itself goes to the dialog, so the
    // receiver needs this field to know which child is meant.
    Hwnd item = 0;
    std::uintptr_t contextId = 0;
    Point mousePos;  // screen
};
// Numbers from WM_USER up belong to the receiving window's class. DM_SETDEFID is the same number
// as PBM_SETRANGE further down, so these may be sent only to a window known to be a dialog.
constexpr unsigned DM_GETDEFID = WM_USER + 0, DM_SETDEFID = WM_USER + 1;
// Stands in the high word of DM_GETDEFID's answer when the dialog has a default button, whose id
// is the low word: 0x534B0001 means button 1. Test the high word first, since an answer of 0 means
// there is none.
constexpr unsigned DC_HASDEFID = 0x534B;

// Dialog codes (WM_GETDLGCODE).
constexpr unsigned DLGC_WANTARROWS = 0x1, DLGC_WANTTAB = 0x2, DLGC_WANTALLKEYS = 0x4,
                   DLGC_WANTMESSAGE = 0x4, DLGC_HASSETSEL = 0x8, DLGC_DEFPUSHBUTTON = 0x10,
                   DLGC_UNDEFPUSHBUTTON = 0x20, DLGC_RADIOBUTTON = 0x40, DLGC_WANTCHARS = 0x80,
                   DLGC_STATIC = 0x100, DLGC_BUTTON = 0x2000;

// Dialog results and command ids.
using sys::IDABORT;
using sys::IDCANCEL;
using sys::IDCONTINUE;
using sys::IDIGNORE;
using sys::IDNO;
using sys::IDOK;
using sys::IDRETRY;
using sys::IDTRYAGAIN;
using sys::IDYES;

// ------------------------------------------------------------------ keys
constexpr unsigned VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_CANCEL = 0x03, VK_BACK = 0x08,
                   VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11,
                   VK_MENU = 0x12, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21,
                   VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26,
                   VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_INSERT = 0x2D, VK_DELETE = 0x2E,
                   VK_F1 = 0x70, VK_F2 = 0x71, VK_F3 = 0x72, VK_F4 = 0x73, VK_F5 = 0x74;
// Bits for the buttons and keys held down during a mouse message, found in its wParam.
// WM_MOUSEWHEEL carries them in the low word alone, because the high word holds the wheel's turn.
constexpr unsigned MK_LBUTTON = 0x1, MK_RBUTTON = 0x2, MK_SHIFT = 0x4, MK_CONTROL = 0x8, MK_MBUTTON = 0x10,
                   MK_XBUTTON1 = 0x20, MK_XBUTTON2 = 0x40;
// One notch of the wheel. The turn is a signed high word: one notch towards the user is -120,
// stored as 0xFF88, which hiWord reports as 65416 until it is narrowed to 16 bits.
constexpr int WHEEL_DELTA = 120;

// ---------------------------------------------------------------- styles
using sys::WS_BORDER;
using sys::WS_CAPTION;
using sys::WS_CHILD;
using sys::WS_DISABLED;
using sys::WS_HSCROLL;
using sys::WS_OVERLAPPED;
using sys::WS_OVERLAPPEDWINDOW;
using sys::WS_POPUP;
using sys::WS_SYSMENU;
using sys::WS_THICKFRAME;
using sys::WS_VISIBLE;
using sys::WS_VSCROLL;
// Two pairs share their bits: WS_GROUP with WS_MINIMIZEBOX, and WS_TABSTOP with WS_MAXIMIZEBOX. On
// a control the bit steers keyboard movement, on a top-level window it adds a caption button, so
// check which kind of window it is before testing.
constexpr std::uint32_t WS_DLGFRAME = 0x00400000, WS_GROUP = 0x00020000, WS_TABSTOP = 0x00010000,
                        WS_MINIMIZEBOX = 0x00020000, WS_MAXIMIZEBOX = 0x00010000;
// These belong to the extended style, a separate word from the WS_ styles. The same bit means
// something else there, so the two sets must not be mixed in one value.
constexpr std::uint32_t WS_EX_DLGMODALFRAME = 0x1, WS_EX_TOPMOST = 0x8, WS_EX_ACCEPTFILES = 0x10,
                        WS_EX_CLIENTEDGE = 0x200, WS_EX_STATICEDGE = 0x20000;
// The low 16 bits of a style are defined by the window's class. DS_SETFONT is the same bit as
// CBS_AUTOHSCROLL, for instance, so a DS_ test makes sense only on a dialog.
constexpr std::uint32_t DS_SETFONT = 0x40, DS_MODALFRAME = 0x80, DS_SYSMODAL = 0x2,
                        DS_CENTER = 0x800, DS_CONTROL = 0x400;

// Buttons.
constexpr std::uint32_t BS_PUSHBUTTON = 0x0, BS_DEFPUSHBUTTON = 0x1, BS_CHECKBOX = 0x2,
                        BS_AUTOCHECKBOX = 0x3, BS_RADIOBUTTON = 0x4, BS_3STATE = 0x5,
                        BS_AUTO3STATE = 0x6, BS_GROUPBOX = 0x7, BS_AUTORADIOBUTTON = 0x9,
                        BS_OWNERDRAW = 0xB, BS_TYPEMASK = 0xF, BS_LEFT = 0x100,
                        BS_RIGHT = 0x200, BS_CENTER = 0x300, BS_PUSHLIKE = 0x1000,
                        BS_MULTILINE = 0x2000;
// BM_SETCHECK takes one of the BST_ check values in wParam and BM_GETCHECK answers one.
// BM_GETSTATE answers the check value together with the pushed and focus bits.
constexpr unsigned BM_GETCHECK = 0x00F0, BM_SETCHECK = 0x00F1, BM_GETSTATE = 0x00F2,
                   BM_SETSTATE = 0x00F3, BM_SETSTYLE = 0x00F4, BM_CLICK = 0x00F5;
// The first three are alternatives held in the low two bits, while BST_PUSHED and BST_FOCUS are
// flags added to them. A checked button with the focus has state 9 (1 + 8), so mask with 3 before
// comparing with BST_CHECKED.
constexpr int BST_UNCHECKED = 0, BST_CHECKED = 1, BST_INDETERMINATE = 2, BST_PUSHED = 4,
              BST_FOCUS = 8;
// BN_CLICKED is 0, which is also the code of a menu choice in WM_COMMAND. On the platform lParam
// tells them apart: the control's handle for a click, 0 for a menu.
constexpr unsigned BN_CLICKED = 0, BN_DOUBLECLICKED = 5, BN_SETFOCUS = 6, BN_KILLFOCUS = 7;

// Statics.
constexpr std::uint32_t SS_LEFT = 0x0, SS_CENTER = 0x1, SS_RIGHT = 0x2, SS_ICON = 0x3,
                        SS_TYPEMASK = 0x1F, SS_NOPREFIX = 0x80, SS_NOTIFY = 0x100,
                        SS_SUNKEN = 0x1000;
// On the platform a static sends these only if it has the SS_NOTIFY style. STN_CLICKED has the
// same value as BN_CLICKED.
constexpr unsigned STN_CLICKED = 0, STN_DBLCLK = 1;

// Edits (the control itself: platform/sys/edit.h).
using sys::ES_AUTOHSCROLL;
using sys::ES_AUTOVSCROLL;
using sys::ES_MULTILINE;
using sys::ES_READONLY;
// Alignment is a value in the low two bits, and ES_LEFT is 0, so left alignment shows as the
// absence of the other two and cannot be tested as a bit.
constexpr std::uint32_t ES_LEFT = 0x0, ES_CENTER = 0x1, ES_RIGHT = 0x2, ES_UPPERCASE = 0x8,
                        ES_LOWERCASE = 0x10, ES_PASSWORD = 0x20, ES_NOHIDESEL = 0x100,
                        ES_WANTRETURN = 0x1000, ES_NUMBER = 0x2000;
// EM_SETTABSTOPS: wParam the count, lParam the stops (dialog units; none:
// every 32, one: that interval). EM_GETTABSTOPS, the layer's own (the
// platform has none to read them back): wParam the room, lParam the
// stops out; answers the count kept.
constexpr unsigned EM_SETTABSTOPS = 0x00CB, EM_GETTABSTOPS = WM_USER + 0x3CB;
// Sent to the parent in the high word of WM_COMMAND's wParam. On the platform EN_UPDATE comes
// before the changed text is drawn and EN_CHANGE after it.
constexpr unsigned EN_SETFOCUS = 0x100, EN_KILLFOCUS = 0x200, EN_CHANGE = 0x300,
                   EN_UPDATE = 0x400, EN_MAXTEXT = 0x501;

// Combo boxes.
constexpr std::uint32_t CBS_SIMPLE = 0x1, CBS_DROPDOWN = 0x2, CBS_DROPDOWNLIST = 0x3,
                        CBS_OWNERDRAWFIXED = 0x10, CBS_AUTOHSCROLL = 0x40, CBS_SORT = 0x100,
                        CBS_HASSTRINGS = 0x200;
// The FINDSTRING and SELECTSTRING messages match the beginning of an item, CB_FINDSTRINGEXACT the
// whole of it. On the platform their wParam is the item before the first one searched, -1 for the
// whole list, and CB_SETCURSEL with -1 clears the selection without sending CBN_SELCHANGE.
constexpr unsigned CB_GETEDITSEL = 0x140, CB_LIMITTEXT = 0x141, CB_SETEDITSEL = 0x142,
                   CB_ADDSTRING = 0x143, CB_DELETESTRING = 0x144, CB_DIR = 0x145,
                   CB_GETCOUNT = 0x146, CB_GETCURSEL = 0x147, CB_GETLBTEXT = 0x148,
                   CB_GETLBTEXTLEN = 0x149, CB_INSERTSTRING = 0x14A, CB_RESETCONTENT = 0x14B,
                   CB_FINDSTRING = 0x14C, CB_SELECTSTRING = 0x14D, CB_SETCURSEL = 0x14E,
                   CB_SHOWDROPDOWN = 0x14F, CB_GETITEMDATA = 0x150, CB_SETITEMDATA = 0x151,
                   CB_GETDROPPEDCONTROLRECT = 0x152, CB_GETDROPPEDSTATE = 0x157,
                   CB_FINDSTRINGEXACT = 0x158, CB_GETDROPPEDWIDTH = 0x15F,
                   CB_SETDROPPEDWIDTH = 0x160;
// Negative answers, so keep a result signed before comparing it. CB_GETCURSEL also answers CB_ERR
// when nothing is selected, which is an ordinary state. Item data of -1 cannot be told from an
// error.
constexpr int CB_ERR = -1, CB_ERRSPACE = -2;
// The codes have meaning only together with the sender: 3 is CBN_SETFOCUS from a combo box but
// LBN_SELCANCEL from a list box. A handler must find out which control sent WM_COMMAND before it
// looks at the code.
constexpr unsigned CBN_SELCHANGE = 1, CBN_DBLCLK = 2, CBN_SETFOCUS = 3, CBN_KILLFOCUS = 4,
                   CBN_EDITCHANGE = 5, CBN_EDITUPDATE = 6, CBN_DROPDOWN = 7, CBN_CLOSEUP = 8,
                   CBN_SELENDOK = 9, CBN_SELENDCANCEL = 10;
// Child ids need to be unique only among the children of one parent, so a dialog may use 1001 for
// a control of its own.
constexpr int kComboEditId = 1001;  // the edit inside a simple or drop-down combo box

// List boxes.
constexpr std::uint32_t LBS_NOTIFY = 0x1, LBS_SORT = 0x2, LBS_MULTIPLESEL = 0x8,
                        LBS_OWNERDRAWFIXED = 0x10, LBS_HASSTRINGS = 0x40,
                        LBS_EXTENDEDSEL = 0x800;
// On the platform LB_GETCURSEL and LB_SETCURSEL serve single-selection lists, while LB_SETSEL and
// LB_GETSELCOUNT serve those with LBS_MULTIPLESEL or LBS_EXTENDEDSEL; the wrong kind is answered
// with LB_ERR or an unhelpful index.
constexpr unsigned LB_ADDSTRING = 0x180, LB_INSERTSTRING = 0x181, LB_DELETESTRING = 0x182,
                   LB_RESETCONTENT = 0x184, LB_SETSEL = 0x185, LB_SETCURSEL = 0x186,
                   LB_GETSEL = 0x187, LB_GETCURSEL = 0x188, LB_GETTEXT = 0x189,
                   LB_GETTEXTLEN = 0x18A, LB_GETCOUNT = 0x18B, LB_SELECTSTRING = 0x18C,
                   LB_DIR = 0x18D, LB_GETTOPINDEX = 0x18E, LB_FINDSTRING = 0x18F,
                   LB_GETSELCOUNT = 0x190, LB_GETITEMDATA = 0x199, LB_SETITEMDATA = 0x19A,
                   LB_FINDSTRINGEXACT = 0x1A2;
constexpr int LB_ERR = -1;
// On the platform a list box without LBS_NOTIFY does not report selection changes or double clicks
// to its parent.
constexpr unsigned LBN_SELCHANGE = 1, LBN_DBLCLK = 2, LBN_SELCANCEL = 3, LBN_SETFOCUS = 4,
                   LBN_KILLFOCUS = 5;
// File attributes of CB_DIR and LB_DIR.
constexpr unsigned DDL_READWRITE = 0x0, DDL_READONLY = 0x1, DDL_HIDDEN = 0x2, DDL_SYSTEM = 0x4,
                   DDL_DIRECTORY = 0x10, DDL_ARCHIVE = 0x20, DDL_DRIVES = 0x4000,
                   DDL_EXCLUSIVE = 0x8000;

// ------------------------------------------------------ common controls
struct NmHdr {
    // The common head of the notification structures below. Each holds it as its first member, so
    // the receiver of WM_NOTIFY can read lParam as an NmHdr, look at code, and then take the same
    // address as the full structure. hdr must stay first for this to work.
    Hwnd hwndFrom = 0;
    std::uintptr_t idFrom = 0;
    // Decides, together with the sender, which structure lParam really points to: NM_CLICK from a
    // list view comes with an NmItemActivate. Reading the wrong one runs past the end of the
    // object.
    unsigned code = 0;
};

// The platform numbers these codes downwards from 0, and code is unsigned, so NM_CLICK is
// 0xFFFFFFFE. Compare with the constants, or cast in the same way; a wider signed -2 would not
// match.
constexpr unsigned NM_CLICK = static_cast<unsigned>(-2), NM_DBLCLK = static_cast<unsigned>(-3),
                   NM_RETURN = static_cast<unsigned>(-4), NM_RCLICK = static_cast<unsigned>(-5),
                   NM_RDBLCLK = static_cast<unsigned>(-6), NM_SETFOCUS = static_cast<unsigned>(-7),
                   NM_KILLFOCUS = static_cast<unsigned>(-8),
                   NM_CUSTOMDRAW = static_cast<unsigned>(-12);

// Custom drawing (NM_CUSTOMDRAW).
constexpr unsigned CDDS_PREPAINT = 0x1, CDDS_POSTPAINT = 0x2, CDDS_ITEM = 0x10000,
                   CDDS_ITEMPREPAINT = 0x10001, CDDS_SUBITEM = 0x20000;
// The parent's answers to NM_CUSTOMDRAW, which steer what it is asked next. Answering
// CDRF_NOTIFYITEMDRAW at CDDS_PREPAINT brings a call for each item. The same bit, 0x20, answered
// at CDDS_ITEMPREPAINT asks for the subitems, whose stage is 0x30001 (CDDS_ITEMPREPAINT with
// CDDS_SUBITEM).
constexpr LResult CDRF_DODEFAULT = 0x0, CDRF_NEWFONT = 0x2, CDRF_SKIPDEFAULT = 0x4,
                  CDRF_NOTIFYPOSTPAINT = 0x10, CDRF_NOTIFYITEMDRAW = 0x20,
                  CDRF_NOTIFYSUBITEMDRAW = 0x20;

// Declared but not defined: the structures below hold it by pointer, so this header need not
// include the drawing code.
class Canvas;

// Owner drawing (WM_DRAWITEM).
constexpr unsigned ODT_MENU = 1, ODT_LISTBOX = 2, ODT_COMBOBOX = 3, ODT_BUTTON = 4,
                   ODT_STATIC = 5, ODT_HEADER = 100, ODT_TAB = 101, ODT_LISTVIEW = 102;
// Says why the drawing is asked for. A handler may redraw just the selection or focus for the last
// two, but has to paint the whole item for ODA_DRAWENTIRE.
constexpr unsigned ODA_DRAWENTIRE = 0x1, ODA_SELECT = 0x2, ODA_FOCUS = 0x4;
// Flags that combine: a selected item with the focus has state 0x11. Test single bits rather than
// comparing the whole state.
constexpr unsigned ODS_SELECTED = 0x1, ODS_GRAYED = 0x2, ODS_DISABLED = 0x4, ODS_CHECKED = 0x8,
                   ODS_FOCUS = 0x10, ODS_DEFAULT = 0x20;
struct DrawItemStruct {
    unsigned ctlType = 0;
    unsigned ctlId = 0;
    // On the platform an empty list or combo box that needs its focus drawn sends -1, which reads
    // as 0xFFFFFFFF in this unsigned field. Check for it before using it as an index.
    unsigned itemId = 0;
    unsigned itemAction = ODA_DRAWENTIRE;
    unsigned itemState = 0;
    Hwnd hwndItem = 0;
    // Borrowed from the sender; the structure does not free it.
    Canvas* dc = nullptr;
    Rect rcItem;
    // The value attached to the item, as set with CB_SETITEMDATA or LB_SETITEMDATA.
    std::uintptr_t itemData = 0;
};

// List views.
constexpr std::uint32_t LVS_ICON = 0x0, LVS_REPORT = 0x1, LVS_SMALLICON = 0x2, LVS_LIST = 0x3,
                        LVS_TYPEMASK = 0x3, LVS_SINGLESEL = 0x4, LVS_SHOWSELALWAYS = 0x8,
                        LVS_SORTASCENDING = 0x10, LVS_SORTDESCENDING = 0x20,
                        LVS_SHAREIMAGELISTS = 0x40, LVS_NOLABELWRAP = 0x80,
                        LVS_AUTOARRANGE = 0x100, LVS_EDITLABELS = 0x200,
                        LVS_OWNERDRAWFIXED = 0x400, LVS_ALIGNLEFT = 0x800,
                        LVS_OWNERDATA = 0x1000, LVS_NOSCROLL = 0x2000,
                        LVS_NOCOLUMNHEADER = 0x4000, LVS_NOSORTHEADER = 0x8000;
// Kept apart from the LVS_ styles above, as a list view has its own extended style. The bits
// overlap: 0x2 is LVS_EX_SUBITEMIMAGES here but LVS_SMALLICON there.
constexpr std::uint32_t LVS_EX_GRIDLINES = 0x1, LVS_EX_SUBITEMIMAGES = 0x2,
                        LVS_EX_CHECKBOXES = 0x4, LVS_EX_TRACKSELECT = 0x8,
                        LVS_EX_HEADERDRAGDROP = 0x10, LVS_EX_FULLROWSELECT = 0x20,
                        LVS_EX_ONECLICKACTIVATE = 0x40, LVS_EX_FLATSB = 0x100,
                        LVS_EX_INFOTIP = 0x400, LVS_EX_LABELTIP = 0x4000,
                        LVS_EX_BORDERSELECT = 0x8000;
// The first four are flags, but bits 12 to 15, under LVIS_STATEIMAGEMASK, hold a number: the state
// image to show, with 0 for none.
constexpr unsigned LVIS_FOCUSED = 0x1, LVIS_SELECTED = 0x2, LVIS_CUT = 0x4,
                   LVIS_DROPHILITED = 0x8, LVIS_STATEIMAGEMASK = 0xF000;
// Moves a state image number into bits 12 to 15. With LVS_EX_CHECKBOXES image 1 is the empty box
// (0x1000) and image 2 the ticked one (0x2000). An index above 15 falls outside
// LVIS_STATEIMAGEMASK: 16 gives 0x10000.
constexpr unsigned indexToStateImageMask(unsigned i) { return i << 12; }
constexpr unsigned LVNI_ALL = 0x0, LVNI_FOCUSED = 0x1, LVNI_SELECTED = 0x2;
constexpr int LVIR_BOUNDS = 0, LVIR_ICON = 1, LVIR_LABEL = 2, LVIR_SELECTBOUNDS = 3;
// LVHT_ONITEM is the icon, label and state icon bits together (2 + 4 + 8). LVHT_ABOVE shares 0x8
// with the state icon, so the flags alone do not prove a hit; look at iItem too.
constexpr unsigned LVHT_NOWHERE = 0x1, LVHT_ONITEMICON = 0x2, LVHT_ONITEMLABEL = 0x4,
                   LVHT_ONITEMSTATEICON = 0x8, LVHT_ONITEM = 0xE, LVHT_ABOVE = 0x8,
                   LVHT_BELOW = 0x10, LVHT_TORIGHT = 0x20, LVHT_TOLEFT = 0x40;
constexpr int LVCFMT_LEFT = 0x0, LVCFMT_RIGHT = 0x1, LVCFMT_CENTER = 0x2,
              LVCFMT_JUSTIFYMASK = 0x3;
// On the platform a nonzero answer to LVN_ITEMCHANGING refuses the change, whereas LVN_ITEMCHANGED
// reports one already made.
constexpr unsigned LVN_ITEMCHANGING = static_cast<unsigned>(-100),
                   LVN_ITEMCHANGED = static_cast<unsigned>(-101),
                   LVN_INSERTITEM = static_cast<unsigned>(-102),
                   LVN_DELETEITEM = static_cast<unsigned>(-103),
                   LVN_DELETEALLITEMS = static_cast<unsigned>(-104),
                   LVN_COLUMNCLICK = static_cast<unsigned>(-108),
                   LVN_ITEMACTIVATE = static_cast<unsigned>(-114),
                   LVN_GETDISPINFO = static_cast<unsigned>(-150),
                   LVN_KEYDOWN = static_cast<unsigned>(-155),
                   LVN_GETINFOTIP = static_cast<unsigned>(-157),
                   LVN_ENDLABELEDIT = static_cast<unsigned>(-176);
// Ends the label edit of a list view, as cancelled.
constexpr unsigned LVM_CANCELEDITLABEL = 0x10B3;
// LVN_ITEMCHANGING, LVN_ITEMCHANGED, LVN_COLUMNCLICK, LVN_INSERTITEM ...
struct NmListView {
    NmHdr hdr;
    int iItem = -1;
    int iSubItem = 0;
    // Compare old and new to find what happened: a row has just been selected when uNewState has
    // LVIS_SELECTED and uOldState has not. Looking at uNewState alone would also react to a row
    // that merely gained the focus while selected.
    unsigned uNewState = 0, uOldState = 0, uChanged = 0;
    Point ptAction;
    LParam lParam = 0;
};
// NM_CLICK, NM_DBLCLK, NM_RCLICK of a list view.
struct NmItemActivate {
    // Repeats the fields of NmListView in the same order and adds the keys held. The two types are
    // not related in C++, so a change to one does not reach the other.
    NmHdr hdr;
    // Stays -1 when the click met no row; check it before using it as an index.
    int iItem = -1;
    int iSubItem = 0;
    unsigned uNewState = 0, uOldState = 0, uChanged = 0;
    Point ptAction;
    LParam lParam = 0;
    unsigned uKeyFlags = 0;  // LVKF_ALT 1, LVKF_CONTROL 2, LVKF_SHIFT 4
};
constexpr unsigned LVKF_ALT = 0x1, LVKF_CONTROL = 0x2, LVKF_SHIFT = 0x4;
struct LvHitTestInfo {
    // Filled in by the caller; the other fields are the result, and their defaults describe a
    // miss.
    Point pt;
    unsigned flags = 0;
    int iItem = -1;
    int iSubItem = 0;
};
// LVN_GETDISPINFO: an owner-data list asks its parent for a cell's text.
// LVN_ENDLABELEDIT: a label edit ended, with its text, or cancelled
// (Escape, or LVM_CANCELEDITLABEL).
struct NmLvDispInfo {
    NmHdr hdr;
    int iItem = -1;
    int iSubItem = 0;
    // Travels in both directions: the parent writes it for LVN_GETDISPINFO and reads it for
    // LVN_ENDLABELEDIT.
    std::string text;
    // A std::string cannot be null, as the platform's text pointer is after a cancelled edit, so
    // this flag carries that fact. Empty text with cancelled false means the user really cleared
    // the label.
    bool cancelled = false;
};
// LVN_GETINFOTIP: the tip of a row (LVS_EX_INFOTIP); text holds the
// row's text on entry, the tip on return.
struct NmLvGetInfoTip {
    NmHdr hdr;
    unsigned dwFlags = 0;
    std::string text;
    int iItem = -1;
    int iSubItem = 0;
    LParam lParam = 0;
};
struct NmLvKeyDown {
    NmHdr hdr;
    unsigned wVKey = 0;
    unsigned flags = 0;
};
// NM_CUSTOMDRAW of a list view.
struct NmLvCustomDraw {
    NmHdr hdr;
    // A CDDS_ value that decides which other fields count: at CDDS_PREPAINT the notification
    // concerns the whole control, so dwItemSpec names no row yet.
    unsigned dwDrawStage = 0;
    Canvas* dc = nullptr;
    Rect rc;
    std::uintptr_t dwItemSpec = 0;  // the row
    unsigned uItemState = 0;
    LParam lItemlParam = 0;
    // The two colours go both ways: the parent may overwrite them while an item or subitem is
    // prepared, and the list then draws its text with them.
    Color clrText = 0;
    Color clrTextBk = 0;
    // Means something only while dwDrawStage includes CDDS_SUBITEM.
    int iSubItem = 0;
};

// Header controls.
constexpr std::uint32_t HDS_HORZ = 0x0, HDS_BUTTONS = 0x2, HDS_HOTTRACK = 0x4, HDS_HIDDEN = 0x8,
                        HDS_DRAGDROP = 0x40, HDS_FULLDRAG = 0x80;
// Alignment is a value under HDF_JUSTIFYMASK, the rest are flags. When a column's sort arrow is
// turned round, clear the old arrow bit as well as setting the new one.
constexpr int HDF_LEFT = 0x0, HDF_RIGHT = 0x1, HDF_CENTER = 0x2, HDF_JUSTIFYMASK = 0x3,
              HDF_SORTDOWN = 0x200, HDF_SORTUP = 0x400, HDF_STRING = 0x4000,
              HDF_OWNERDRAW = 0x8000;
constexpr unsigned HDI_WIDTH = 0x1, HDI_TEXT = 0x2, HDI_FORMAT = 0x4, HDI_LPARAM = 0x8,
                   HDI_ORDER = 0x80;
constexpr unsigned HDM_GETITEMCOUNT = 0x1200, HDM_LAYOUT = 0x1205, HDM_HITTEST = 0x1206,
                   HDM_GETITEMRECT = 0x1207;
// Click and divider double click exist in two forms, 20 apart: HDN_ITEMCLICKA is -302 and
// HDN_ITEMCLICKW -322. A parent that must notice the event in either form has to test both.
constexpr unsigned HDN_ITEMCHANGINGW = static_cast<unsigned>(-320),
                   HDN_ITEMCHANGEDW = static_cast<unsigned>(-321),
                   HDN_ITEMCLICKA = static_cast<unsigned>(-302),
                   HDN_ITEMCLICKW = static_cast<unsigned>(-322),
                   HDN_ITEMDBLCLICKW = static_cast<unsigned>(-323),
                   HDN_DIVIDERDBLCLICKA = static_cast<unsigned>(-305),
                   HDN_DIVIDERDBLCLICKW = static_cast<unsigned>(-325),
                   HDN_BEGINTRACKW = static_cast<unsigned>(-326),
                   HDN_ENDTRACKW = static_cast<unsigned>(-327),
                   HDN_BEGINDRAG = static_cast<unsigned>(-310),
                   HDN_ENDDRAG = static_cast<unsigned>(-311);
constexpr unsigned HHT_NOWHERE = 0x1, HHT_ONHEADER = 0x2, HHT_ONDIVIDER = 0x4;
struct HdItem {
    // HDI_ bits naming the fields that carry a value. A field whose bit is missing must be
    // ignored, since its default (a width of 0, an empty text) looks like a real value.
    unsigned mask = 0;
    int cxy = 0;
    std::string text;
    int fmt = 0;
    LParam lParam = 0;
    int iOrder = 0;
};
struct NmHeader {
    NmHdr hdr;
    int iItem = -1;
    int iButton = 0;  // 0 left, 1 right
    // Null unless the sender attaches an item, so test it before reading. It is borrowed, not
    // owned.
    HdItem* pitem = nullptr;
};
// The first three switch something off: without them a call moves, sizes and restacks the window.
// SWP_NOSIZE with SWP_NOZORDER (0x5) just moves it.
constexpr unsigned SWP_NOSIZE = 0x1, SWP_NOMOVE = 0x2, SWP_NOZORDER = 0x4,
                   SWP_NOACTIVATE = 0x10, SWP_SHOWWINDOW = 0x40;
// HDM_LAYOUT: the header says where it goes in *prc and moves prc's top down.
struct HdLayout {
    // Points at the caller's rectangle, which is both input and output. With a header 17 pixels
    // high, a rectangle whose top was 0 comes back with top 17: the space left for the rows.
    Rect* prc = nullptr;
    WindowPos* pwpos = nullptr;
};

// Tab controls.
constexpr unsigned TCN_KEYDOWN = static_cast<unsigned>(-550),
                   TCN_SELCHANGE = static_cast<unsigned>(-551),
                   TCN_SELCHANGING = static_cast<unsigned>(-552);

// Trees.
constexpr std::uint32_t TVS_HASBUTTONS = 0x1, TVS_HASLINES = 0x2, TVS_LINESATROOT = 0x4,
                        TVS_SHOWSELALWAYS = 0x20, TVS_CHECKBOXES = 0x100;
using TreeItem = std::uintptr_t;
// Reserved values at the very top of the handle range, where no real item can lie. TVI_ROOT stands
// in for a parent, the other three for the place among its children. None of them may be followed
// as an item.
constexpr TreeItem TVI_ROOT = static_cast<TreeItem>(-0x10000),
                   TVI_FIRST = static_cast<TreeItem>(-0xFFFF),
                   TVI_LAST = static_cast<TreeItem>(-0xFFFE),
                   TVI_SORT = static_cast<TreeItem>(-0xFFFD);
// Alternatives, not flags: TVE_TOGGLE is 3, so testing it for the TVE_EXPAND bit would succeed by
// accident. Compare for equality.
constexpr unsigned TVE_COLLAPSE = 0x1, TVE_EXPAND = 0x2, TVE_TOGGLE = 0x3;
constexpr unsigned TVGN_ROOT = 0x0, TVGN_NEXT = 0x1, TVGN_PREVIOUS = 0x2, TVGN_PARENT = 0x3,
                   TVGN_CHILD = 0x4, TVGN_NEXTVISIBLE = 0x6, TVGN_CARET = 0x9;
constexpr unsigned TVC_UNKNOWN = 0x0, TVC_BYMOUSE = 0x1, TVC_BYKEYBOARD = 0x2;
// A nonzero answer to TVN_SELCHANGING or TVN_ITEMEXPANDING refuses the change on the platform; the
// past-tense codes come too late for that.
constexpr unsigned TVN_SELCHANGING = static_cast<unsigned>(-450),
                   TVN_SELCHANGED = static_cast<unsigned>(-451),
                   TVN_ITEMEXPANDING = static_cast<unsigned>(-454),
                   TVN_ITEMEXPANDED = static_cast<unsigned>(-455),
                   TVN_KEYDOWN = static_cast<unsigned>(-412);
constexpr unsigned TVHT_NOWHERE = 0x1, TVHT_ONITEMICON = 0x2, TVHT_ONITEMLABEL = 0x4,
                   TVHT_ONITEMINDENT = 0x8, TVHT_ONITEMBUTTON = 0x10,
                   TVHT_ONITEMRIGHT = 0x20, TVHT_ONITEMSTATEICON = 0x40;
struct NmTreeView {
    NmHdr hdr;
    // Read according to hdr.code: a TVC_ cause for selection changes, a TVE_ action for expanding
    // and collapsing.
    unsigned action = 0;
    TreeItem itemOld = 0;
    TreeItem itemNew = 0;
    Point ptDrag;
};

// Date and time.
struct SystemTime {
    // Numbered as on the platform: months from 1, days of the week from 0 for Sunday. The all-zero
    // default is therefore not a date, and must be filled before it is used as one.
    int year = 0, month = 0, dayOfWeek = 0, day = 0;
    int hour = 0, minute = 0, second = 0, milliseconds = 0;
};
// DTS_TIMEFORMAT is 0x9 and so contains the DTS_UPDOWN bit. To recognise a time picker compare the
// masked value with 0x9; a nonzero test would also accept a date picker with an up-down.
constexpr std::uint32_t DTS_SHORTDATEFORMAT = 0x0, DTS_UPDOWN = 0x1, DTS_SHOWNONE = 0x2,
                        DTS_LONGDATEFORMAT = 0x4, DTS_TIMEFORMAT = 0x9;
constexpr unsigned GDT_ERROR = static_cast<unsigned>(-1), GDT_VALID = 0, GDT_NONE = 1;
constexpr unsigned DTN_DATETIMECHANGE = static_cast<unsigned>(-759),
                   DTN_DROPDOWN = static_cast<unsigned>(-754),
                   DTN_CLOSEUP = static_cast<unsigned>(-753);
struct NmDateTimeChange {
    NmHdr hdr;
    // With GDT_NONE (the box of a DTS_SHOWNONE picker is cleared) st holds no date and must not be
    // read.
    unsigned flags = GDT_VALID;
    SystemTime st;
};
constexpr std::uint32_t MCS_DAYSTATE = 0x1, MCS_MULTISELECT = 0x2, MCS_WEEKNUMBERS = 0x4,
                        MCS_NOTODAYCIRCLE = 0x8, MCS_NOTODAY = 0x10;
// On the platform MCN_SELECT reports a deliberate choice by the user, while MCN_SELCHANGE may also
// come from paging through the months. Closing a window on the latter would be too early.
constexpr unsigned MCN_SELCHANGE = static_cast<unsigned>(-749),
                   MCN_SELECT = static_cast<unsigned>(-746);
// MCHT_CALENDARDATE contains the MCHT_CALENDAR bit, so compare the whole value when only a click
// on a day should count.
constexpr unsigned MCHT_NOWHERE = 0x0, MCHT_TITLE = 0x10000, MCHT_CALENDAR = 0x20000,
                   MCHT_CALENDARDATE = 0x20001;
struct NmSelChange {
    NmHdr hdr;
    // First and last day of the selection, both included.
    SystemTime stSelStart;
    SystemTime stSelEnd;
};

// Progress bars, spins and sliders.
constexpr unsigned PBM_SETRANGE = WM_USER + 1, PBM_SETPOS = WM_USER + 2,
                   PBM_DELTAPOS = WM_USER + 3, PBM_SETSTEP = WM_USER + 4,
                   PBM_STEPIT = WM_USER + 5, PBM_SETRANGE32 = WM_USER + 6,
                   PBM_GETPOS = WM_USER + 8;
constexpr std::uint32_t UDS_WRAP = 0x1, UDS_SETBUDDYINT = 0x2, UDS_ALIGNRIGHT = 0x4,
                        UDS_ALIGNLEFT = 0x8, UDS_AUTOBUDDY = 0x10, UDS_ARROWKEYS = 0x20,
                        UDS_HORZ = 0x40, UDS_NOTHOUSANDS = 0x80;
// Sent before the position moves; on the platform a nonzero answer stops the move.
constexpr unsigned UDN_DELTAPOS = static_cast<unsigned>(-722);
struct NmUpDown {
    NmHdr hdr;
    // The position still in force. The proposed one is iPos + iDelta: 5 with -1 would become 4.
    int iPos = 0;
    int iDelta = 0;
};
constexpr std::uint32_t TBS_AUTOTICKS = 0x1, TBS_VERT = 0x2, TBS_HORZ = 0x0;
// Arrive in the low word of WM_HSCROLL or WM_VSCROLL. The high word carries a position just for
// TB_THUMBPOSITION and TB_THUMBTRACK; for the others ask the slider. Codes 0 to 5 and 8 equal the
// SB_ codes below, so lParam must tell a slider from a scroll bar.
constexpr unsigned TB_LINEUP = 0, TB_LINEDOWN = 1, TB_PAGEUP = 2, TB_PAGEDOWN = 3,
                   TB_THUMBPOSITION = 4, TB_THUMBTRACK = 5, TB_TOP = 6, TB_BOTTOM = 7,
                   TB_ENDTRACK = 8;
constexpr unsigned SB_LINEUP = 0, SB_LINEDOWN = 1, SB_PAGEUP = 2, SB_PAGEDOWN = 3,
                   SB_THUMBPOSITION = 4, SB_THUMBTRACK = 5, SB_ENDSCROLL = 8;

// Menus.
constexpr unsigned MF_STRING = 0x0, MF_BYCOMMAND = 0x0, MF_GRAYED = 0x1, MF_DISABLED = 0x2,
                   MF_CHECKED = 0x8, MF_POPUP = 0x10, MF_BYPOSITION = 0x400,
                   MF_SEPARATOR = 0x800;
// With TPM_RETURNCMD the chosen id is the result of the call, 0 if the menu was dismissed.
constexpr unsigned TPM_LEFTALIGN = 0x0, TPM_RIGHTBUTTON = 0x2, TPM_NONOTIFY = 0x80,
                   TPM_RETURNCMD = 0x100;

// Window classes of the layer.
constexpr const char* kDialogClass = "#32770";
constexpr const char* kWindowClass = "TavikWindow";
constexpr const char* kButtonClass = "Button";
constexpr const char* kStaticClass = "Static";
// Lower case, unlike its neighbours, so a case-sensitive comparison with "Edit" would fail; use
// the constant.
constexpr const char* kEditClass = "edit";
constexpr const char* kComboBoxClass = "ComboBox";
constexpr const char* kListBoxClass = "ListBox";
constexpr const char* kListViewClass = "SysListView32";
constexpr const char* kHeaderClass = "SysHeader32";
constexpr const char* kTreeViewClass = "SysTreeView32";
constexpr const char* kTabControlClass = "SysTabControl32";
constexpr const char* kDatePickerClass = "SysDateTimePick32";
constexpr const char* kMonthCalendarClass = "SysMonthCal32";
constexpr const char* kProgressClass = "msctls_progress32";
constexpr const char* kSpinClass = "msctls_updown32";
constexpr const char* kSliderClass = "msctls_trackbar32";
constexpr const char* kPagePaneClass = "TavikPagePane";

}  // namespace ui
