// The program object and the main window of the text window.
#include "tools/tavikpad/tavikpad.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fundal/console/Tavipad.h"
#include "fundal/console/console.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/system/DOS.h"
#include "platform/sys/bus.h"
#include "platform/sys/encoding.h"
#include "platform/sys/env.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/paths.h"
#include "platform/sys/process.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DropFiles.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Printers.h"
#include "tools/tavikpad/Dialogues.h"
#include "tools/tavikpad/Pad.h"
#include "tools/tavikpad/Reglages.h"
#include "widgal/dbwidgets/CDialEditBox.h"
#include "widgal/mfc/CFileDialog.h"

// The text-entry dialog compiled into the program takes its template.
ui::DialogTemplate modeleEditBox()
{
    return tavikpad::modele(tavikpad::IDD_EDITBOX);
}

namespace tavikpad {

namespace {

constexpr const char* kFrameClass = "TavikPadFrame";
constexpr const char* kClientClass = "MDIClient";
constexpr const char* kChildClass = "TavikPadChild";
constexpr const char* kProgramTitle = "TavikPad";
constexpr const char* kFiltre = "Fichiers textes (*.txt)|*.txt|Tous|*.*||";
constexpr unsigned kLingerTimer = 1;
constexpr unsigned kLingerMs = 500;
constexpr unsigned WM_MENUSELECT = 0x011F, WM_SETMESSAGESTRING = 0x0362;

// Set by the constructor of CTheApp and cleared by its destructor only while it still points at
// that object. The window procedures reach the program through it.
CTheApp* g_app = nullptr;

// Cuts the text to size - 1 bytes and ends it with a zero: ten characters into a field of eight
// keep seven. The size must be at least 1, since size - 1 would wrap around at 0.
void copyField(char* to, std::size_t size, std::string_view from)
{
    const std::size_t n = std::min(from.size(), size - 1);
    std::memcpy(to, from.data(), n);
    to[n] = 0;
}

bool startsNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && sys::equalsNoCase(text.substr(0, prefix.size()), prefix);
}

// True when the console's window is this very main frame, which identify() arranges when the first
// number of "ID=" is -1.
bool globale()
{
    return g_pSpadG && g_app && g_pSpadG->m_hWnd == g_app->m_Main.hwnd();
}

}  // namespace

// Valid only while a CTheApp exists, because the pointer is followed unchecked. Code that may run
// earlier or later takes theAppIf() and tests for null.
CTheApp& theApp()
{
    return *g_app;
}

CTheApp* theAppIf()
{
    return g_app;
}

// ------------------------------------------------------------ CMDIClient

ui::LResult CMDIClient::windowProc(unsigned message, ui::WParam wParam, ui::LParam lParam)
{
    // The handle in wParam is looked up among the open frames. One that matches none changes
    // nothing, and the message is answered here without reaching the base class.
    if (message == sys::WM_MDIACTIVATE) {
        theApp().NoteClient();
        for (CPadFrame* f : theApp().m_Main.Frames())
            if (f->hwnd() == static_cast<ui::Hwnd>(wParam)) theApp().m_Main.Active(f);
        return 0;
    }
    return Window::windowProc(message, wParam, lParam);
}

// ------------------------------------------------------------ CMainFrame

bool CMainFrame::Create()
{
    // The frame comes first because its handle is the parent of the bars and the client. The
    // rectangles given here are provisional: Disposition() replaces the children's at the end.
    if (!create(kFrameClass, kProgramTitle, ui::WS_OVERLAPPEDWINDOW, ui::Rect{0, 0, 1024, 768}, 0, 0,
                ui::WS_EX_ACCEPTFILES))
        return false;
    if (!m_wndToolBar.Create(hwnd(), barreOutils())) return false;
    if (!m_wndStatusBar.Create(hwnd(), volets(), {ui::dluToPixelsX(60), 40, 40, 40})) return false;
    if (!m_wndClient.create(kClientClass, "", ui::WS_CHILD | ui::WS_VISIBLE, ui::Rect{0, 24, 1024, 700}, hwnd()))
        return false;
    m_Menu1 = menuSansDocument();
    m_Menu2 = menuDocument();
    m_strCaption = kProgramTitle;
    Message(0);
    Disposition();
    return true;
}

// Shares out the client area: the toolbar on top, the status bar at the bottom and the document
// area between them. A hidden bar gives up its strip, so this must run again after a bar is shown
// or hidden.
void CMainFrame::Disposition() const
{
    const ui::Rect c = clientRect();
    int haut = 0, bas = c.bottom;
    if (m_wndToolBar.isVisible()) {
        m_wndToolBar.move(ui::Rect{0, 0, c.right, m_wndToolBar.Hauteur()});
        haut = m_wndToolBar.Hauteur();
    }
    if (m_wndStatusBar.isVisible()) {
        bas = c.bottom - m_wndStatusBar.Hauteur();
        m_wndStatusBar.move(ui::Rect{0, bas, c.right, c.bottom});
        m_wndStatusBar.Disposition();
    }
    // The lower edge never rises above the upper one. With a toolbar of 28, a status bar of 20 and
    // a window 40 high, bas is 20 and haut 28, so the client gets 28 to 28, an empty strip and not
    // a negative height.
    m_wndClient.move(ui::Rect{0, haut, c.right, std::max(bas, haut)});
    const ui::Rect client = m_wndClient.clientRect();
    // Maximized frames are fitted to the client area by hand. Either sign of being maximized is
    // enough, the window's state or its style bit.
    for (CPadFrame* f : Frames())
        if (sys::isZoomed(f->hwnd()) || (f->style() & sys::WS_MAXIMIZE)) f->move(client);
}

// Built from the window tree at each call and not stored, so a destroyed frame drops out by
// itself. The parent test keeps direct children of the client only, and the cast leaves out
// windows that are not document frames.
std::vector<CPadFrame*> CMainFrame::Frames() const
{
    std::vector<CPadFrame*> v;
    if (!m_wndClient.isWindow()) return v;
    for (ui::Hwnd h : sys::enumChildWindows(m_wndClient.hwnd()))
        if (sys::getParent(h) == m_wndClient.hwnd())
            if (auto* f = dynamic_cast<CPadFrame*>(ui::Window::fromHandle(h))) v.push_back(f);
    return v;
}

CPadFrame* CMainFrame::Active() const
{
    return m_pActive;
}

CPadView* CMainFrame::ActiveView() const
{
    return m_pActive ? m_pActive->GetView() : nullptr;
}

// Makes a frame the target of commands and gives its view the focus, unless the view has it
// already. Null is accepted: the focus stays where it is and only the caption is refreshed.
void CMainFrame::Active(CPadFrame* frame)
{
    m_pActive = frame;
    if (frame && frame->isWindow()) {
        if (CPadView* v = frame->GetView(); v && v->isWindow() && sys::getFocus() != v->hwnd()) v->setFocus();
    }
    RefreshCaption();
}

void CMainFrame::RefreshCaption()
{
    if (!isWindow()) return;
    // A caption of two characters or more stands as it is, such as the "TavikPad" set by Create()
    // or the text of "fen=". A shorter one, for instance an empty text received through
    // wm_TavikMem, gives way to "TavikPad - " and the active document's title.
    std::string t = m_strCaption;
    if (t.size() < 2) {
        t = kProgramTitle;
        if (const CPadFrame* f = Active(); f && f->GetDocument()) t += " - " + f->GetDocument()->m_strTitle;
    }
    setText(t);
}

const ui::Menu& CMainFrame::Menu() const
{
    return Frames().empty() ? m_Menu1 : m_Menu2;
}

// Called for each popup about to open, and by itself for nested ones. The active view decides
// which entries are enabled and checked. Without a view those states stay as they were, except for
// the two bars' check marks.
void CMainFrame::MajMenu(ui::Menu& m) const
{
    const CPadView* v = ActiveView();
    for (int i = 0; i < m.itemCount(); ++i) {
        const ui::Menu::Item* it = m.itemAt(i);
        if (!it || (it->flags & ui::MF_SEPARATOR)) continue;
        if (it->popup) {
            MajMenu(*it->popup);
            continue;
        }
        if (v) {
            m.enableItem(it->id, v->Actif(it->id));
            // A negative answer means that the command has no check mark to maintain; 1 checks the
            // entry and any other value from 0 up unchecks it.
            if (const int c = v->Coche(it->id); c >= 0) m.checkItem(it->id, c == 1);
        }
        if (it->id == ID_VIEW_TOOLBAR) m.checkItem(it->id, m_wndToolBar.isVisible());
        if (it->id == ID_VIEW_STATUS_BAR) m.checkItem(it->id, m_wndStatusBar.isVisible());
    }
    // The recent files in place of "Recent File".
    for (int i = 0; i < m.itemCount(); ++i) {
        const ui::Menu::Item* it = m.itemAt(i);
        if (!it || it->id < ID_FILE_MRU_FILE1 || it->id > ID_FILE_MRU_LAST) continue;
        // The position does not advance while removing, as each removal moves the next entry into
        // it. Only the first run of recent entries is rebuilt: with the run at position 5 and
        // three files, the new entries take positions 5 to 7 with ids 57616 to 57618.
        int fin = i;
        while (fin < m.itemCount() && m.itemAt(fin)->id >= ID_FILE_MRU_FILE1 && m.itemAt(fin)->id <= ID_FILE_MRU_LAST)
            m.removeItem(fin, ui::MF_BYPOSITION);
        const auto& r = reglages().recents;
        // The grayed entry also marks the place. Its id lies in the recent range, so the next
        // update finds where to insert the files.
        if (r.empty()) {
            m.insertItem(i, ui::MF_STRING | ui::MF_GRAYED, ID_FILE_MRU_FILE1, "Recent File");
        } else {
            for (std::size_t k = 0; k < r.size(); ++k)
                m.insertItem(i + static_cast<int>(k), ui::MF_STRING, ID_FILE_MRU_FILE1 + static_cast<int>(k),
                             "&" + std::to_string(k + 1) + " " + r[k]);
        }
        break;
    }
}

// Id 0, or a command without a status text, shows "Prêt" in the first pane.
void CMainFrame::Message(int id) const
{
    const char* t = id ? texteStatut(id) : nullptr;
    m_wndStatusBar.SetPaneText(0, t ? t : "Prêt");
}

bool CMainFrame::Commande(int id)
{
    // A command goes to the active view first, then to its document, then to the frame and last to
    // the program. True means that someone took it, and the search stops there.
    if (CPadView* v = ActiveView(); v && v->isWindow()) {
        if (v->OnCmdMsg(id)) return true;
        CPadDoc* d = v->GetDocument();
        switch (id) {
        case ID_FILE_SAVE: d->DoSave(d->m_strPathName); return true;
        case ID_FILE_SAVE_AS: d->DoSave(""); return true;
        case ID_FILE_CLOSE:
            // Closing is sent to the frame as WM_CLOSE and not done by destroying it here, so the
            // frame's own handling of that message decides.
            if (d->m_pFrame) d->m_pFrame->send(sys::WM_CLOSE);
            return true;
        default: break;
        }
    }
    switch (id) {
    case ID_VIEW_TOOLBAR:
        m_wndToolBar.show(m_wndToolBar.isVisible() ? sys::SW_HIDE : sys::SW_SHOW);
        Disposition();
        return true;
    case ID_VIEW_STATUS_BAR:
        m_wndStatusBar.show(m_wndStatusBar.isVisible() ? sys::SW_HIDE : sys::SW_SHOW);
        Disposition();
        return true;
    case ID_WINDOW_CASCADE:
    case ID_WINDOW_TILE_HORZ:
    case ID_WINDOW_ARRANGE: {
        const std::vector<CPadFrame*> f = Frames();
        const ui::Rect c = m_wndClient.clientRect();
        const int n = static_cast<int>(f.size());
        // Arranging icons is accepted but moves no frame, since the loop's condition excludes it.
        for (int i = 0; i < n && id != ID_WINDOW_ARRANGE; ++i) {
            // The maximized bit has to go before the move, otherwise the next Disposition() would
            // stretch the frame over the whole client again.
            f[i]->setStyle(f[i]->style() & ~sys::WS_MAXIMIZE);
            // Cascaded frames step by 20 pixels and take three quarters of the client. Tiled ones
            // share their edges, so rounding leaves no gap: three frames in a height of 100 get 0
            // to 33, 33 to 66 and 66 to 100.
            const ui::Rect r = id == ID_WINDOW_CASCADE
                                   ? ui::Rect{i * 20, i * 20, i * 20 + c.right * 3 / 4, i * 20 + c.bottom * 3 / 4}
                                   : ui::Rect{0, c.bottom * i / n, c.right, c.bottom * (i + 1) / n};
            f[i]->move(r);
        }
        return true;
    }
    case ID_NEXT_PANE:
    case ID_PREV_PANE:
        return true;
    default:
        return theApp().Commande(id);
    }
}

// Turns a key press into a command before it reaches the focused window. The modifiers must match
// exactly, so Ctrl+Shift with a key does not trigger the entry for Ctrl alone. A matching key is
// consumed even when nobody takes its command.
bool CMainFrame::preTranslateMessage(sys::Msg& msg)
{
    if (msg.message != ui::WM_KEYDOWN && msg.message != ui::WM_SYSKEYDOWN) return false;
    unsigned modifs = 0;
    if (ui::getKeyState(ui::VK_CONTROL) & 0x8000) modifs |= ui::kCtrl;
    if (ui::getKeyState(ui::VK_SHIFT) & 0x8000) modifs |= ui::kShift;
    if (ui::getKeyState(ui::VK_MENU) & 0x8000) modifs |= ui::kAlt;
    for (const Raccourci& r : raccourcis())
        if (r.touche == msg.wParam && r.modifs == modifs) {
            Commande(r.commande);
            return true;
        }
    return false;
}

ui::LResult CMainFrame::windowProc(unsigned message, ui::WParam wParam, ui::LParam lParam)
{
    CTheApp& app = theApp();
    if (message == wm_Tavik) {
        app.NoteClient();
        // The sender receives the handle of the text screen, which is created if needed, or 0 on
        // failure.
        if (wParam == 1) return app.TextScreen();
        // Empties the text screen if it still exists. The answer is 1 in either case, and no
        // screen is created just to be emptied.
        if (wParam == 2) {
            if (app.m_hTextScreen && sys::isWindow(app.m_hTextScreen))
                if (auto* v = dynamic_cast<CPadView*>(ui::Window::fromHandle(app.m_hTextScreen)))
                    if (v->GetDocument()) v->GetDocument()->DeleteContents();
            return 1;
        }
        return 0;
    }
    if (message == wm_TavikMem) {
        app.NoteClient();
        const auto* bloc = reinterpret_cast<const TavikMemBloc*>(lParam);
        if (!bloc) return 0;
        const char* data = reinterpret_cast<const char*>(bloc->address);
        if (bloc->kind == 1 && data) {
            // A negative length counts as 0; converted to an unsigned size it would become
            // enormous.
            m_strCaption.assign(data, static_cast<std::size_t>(std::max(bloc->length, 0)));
            RefreshCaption();
        } else if (bloc->kind == 2 && data && bloc->length == static_cast<int>(sizeof(CMyParse))) {
            CMyParse rec;
            // The length test requires both sides to use the same layout of CMyParse. The record
            // is copied first so that its texts can be terminated here, whatever the sender left
            // in their last byte.
            std::memcpy(&rec, data, sizeof rec);
            rec.file[sizeof rec.file - 1] = rec.title[sizeof rec.title - 1] = 0;
            rec.windowName[sizeof rec.windowName - 1] = 0;
            app.OpenAs(rec);
        }
        return 0;
    }
    if (message == ui::findReplaceMessage()) {
        ui::FindReplaceDialog* d = ui::FindReplaceDialog::fromNotify(lParam);
        if (!d) return 0;
        if (d->isTerminating()) {
            // Forgetting the dialog as it closes keeps WM_DESTROY from destroying it a second
            // time.
            if (m_pFindReplace == d) m_pFindReplace = nullptr;
            return 0;
        }
        m_strFind = d->findString();
        m_strReplace = d->replaceString();
        // Only the search options are remembered. The bits that tell which button was pressed are
        // masked out, as they belong to this one notification.
        m_nFindFlags = d->data().flags & (ui::FR_DOWN | ui::FR_MATCHCASE | ui::FR_WHOLEWORD);
        CPadView* v = ActiveView();
        if (!v) return 0;
        if (d->findNext()) v->FindText(m_strFind, d->searchDown(), d->matchCase(), d->matchWholeWord());
        else if (d->replaceCurrent()) v->OnReplaceSel(*d);
        else if (d->replaceAll()) v->OnReplaceAll(m_strFind, m_strReplace, d->matchCase(), d->matchWholeWord());
        return 0;
    }
    switch (message) {
    case ui::WM_COMMAND:
        if (lParam && ui::hiWord(wParam) != 0) break;  // a child's notification
        if (Commande(static_cast<int>(ui::loWord(wParam)))) return 0;
        break;
    case ui::WM_INITMENUPOPUP:
        if (wParam) MajMenu(*reinterpret_cast<ui::Menu*>(wParam));
        return 0;
    case WM_MENUSELECT:
    case WM_SETMESSAGESTRING:
        Message(static_cast<int>(ui::loWord(wParam)));
        return 0;
    case ui::WM_SIZE: {
        // The base class handles the new size first; the layout then follows from the updated
        // client area.
        const ui::LResult r = Window::windowProc(message, wParam, lParam);
        Disposition();
        return r;
    }
    case ui::WM_DROPFILES: {
        // The names are read before dragFinish(), which releases the drop handle they come from.
        const std::vector<std::string> files = ui::droppedFiles(wParam);
        ui::dragFinish(wParam);
        MyForegroundWindow(hwnd());
        for (const std::string& f : files) app.OpenDocumentFile(f, true);
        return 0;
    }
    case ui::WM_ACTIVATE:
        // The activation coupling: a caller's text window brings the caller
        // forward behind it.
        if (m_bReentree) {
            // Consumes the one activation that this window caused itself a few lines below.
            // Without it, that activation would raise the caller again, and the two windows would
            // keep changing places.
            m_bReentree = false;
            return 0;
        }
        if (!globale() && g_pSpadG && g_pSpadG->m_hWnd && sys::isWindow(static_cast<sys::Hwnd>(g_pSpadG->m_hWnd)) &&
            ui::loWord(wParam) != sys::WA_INACTIVE && app.m_hCaller && sys::isWindow(app.m_hCaller)) {
            MyForegroundWindow(app.m_hCaller);
            // Set between the two calls on purpose: the first one takes the focus away, which
            // arrives as WA_INACTIVE and fails the test above, while the second brings the
            // activation to be ignored.
            m_bReentree = true;
            MyForegroundWindow(hwnd());
        }
        break;
    case ui::WM_TIMER:
        // Runs every 500 ms in a copy started for programs. Dead processes leave the list, and the
        // window goes when the last one has gone or when the root directory no longer exists.
        // destroy() skips the WM_CLOSE branch, so neither its saving of the placement nor
        // CloseAll() runs.
        if (wParam == kLingerTimer) {
            std::erase_if(app.m_Clients, [](int pid) { return !sys::processAlive(pid); });
            const bool rootGone = !sys::isDirectory(sys::windowsPath(sys::rootHostPath()));
            if ((app.m_bForClients && app.m_Clients.empty()) || rootGone) destroy();
            return 0;
        }
        break;
    case ui::WM_CLOSE: {
        sys::Rect r;
        sys::getWindowRect(hwnd(), r);
        CReglages::Placement p;
        p.flags = sys::isZoomed(hwnd()) ? 2 : 0;
        p.showCmd = sys::isZoomed(hwnd()) ? sys::SW_MAXIMIZE : (sys::isIconic(hwnd()) ? sys::SW_SHOWMINIMIZED : sys::SW_SHOWNORMAL);
        p.minX = p.minY = p.maxX = p.maxY = -1;
        p.left = r.left;
        p.top = r.top;
        p.right = r.right;
        p.bottom = r.bottom;
        // Stored before the documents are asked about, so the placement is kept even when the
        // closing is then called off.
        CReglages::EcritPlacement(p);
        // False means that a document refused to close; the window and all documents then stay
        // open.
        if (!app.CloseAll()) return 0;
        destroy();
        return 0;
    }
    case ui::WM_DESTROY:
        sys::killTimer(hwnd(), kLingerTimer);
        if (m_pFindReplace) m_pFindReplace->destroy();
        // Ends the message loop, and so lets Run() return.
        sys::postQuitMessage(0);
        return 0;
    default:
        break;
    }
    return Window::windowProc(message, wParam, lParam);
}

// ------------------------------------------------------------ CTheApp

CTheApp::CTheApp()
{
    g_app = this;
    g_Version = 2007;
}

CTheApp::~CTheApp()
{
    // The window has to go while g_app is still set, because its procedure calls theApp() for
    // every message, including those sent during destruction.
    if (m_Main.isWindow()) m_Main.destroy();
    if (m_bLog) m_Log.close();
    if (g_app == this) g_app = nullptr;
}

// Writes the text as UTF-8 to the log if one is open, otherwise to the output stream, flushed at
// once. With neither, the text is dropped.
void CTheApp::Mirror(std::string_view text)
{
    const std::string utf8 = sys::toUtf8(text);
    if (m_bLog) {
        m_Log.write(utf8.data(), utf8.size());
    } else if (m_pOut) {
        m_pOut->write(utf8.data(), static_cast<std::streamsize>(utf8.size()));
        m_pOut->flush();
    }
}

// A process that wrote to a window keeps a copy started for programs alive.
void CTheApp::NoteClient()
{
    // The program's own messages do not count, and each process is listed once. The linger timer
    // later removes those that have ended.
    const int pid = sys::sendingProcessId();
    if (pid > 0 && pid != sys::getCurrentProcessId() &&
        std::find(m_Clients.begin(), m_Clients.end(), pid) == m_Clients.end())
        m_Clients.push_back(pid);
}

// Creates a document with its frame and makes it active. The frame takes ownership of the
// document, so the returned pointer is borrowed and must not be deleted or used after the frame is
// gone.
CPadDoc* CTheApp::NewDocument()
{
    auto doc = std::make_unique<CPadDoc>();
    CPadDoc* d = doc.get();
    auto* f = new CPadFrame(std::move(doc));
    const std::string titre = "Sans titre" + std::to_string(++m_nUntitled);
    // On failure the frame is disposed of according to how far it got: through destroy() once its
    // window exists, by delete before that.
    if (!f->Create(m_Main.m_wndClient.hwnd(), titre, reglages().showCmd)) {
        if (f->isWindow()) f->destroy();
        else delete f;
        return nullptr;
    }
    d->SetTitle(titre);
    m_Main.Active(f);
    m_Main.Disposition();
    return d;
}

CPadDoc* CTheApp::OpenDocumentFile(const std::string& path, bool addRecent)
{
    const std::string full = sys::fullPath(path);
    CPadDoc* d = NewDocument();
    if (!d) return nullptr;
    // Gives back the number that NewDocument() used for "Sans titre", as this document is named
    // after its file. Otherwise opening two files and then a new document would show "Sans titre3"
    // and not "Sans titre1".
    --m_nUntitled;
    if (!d->OnOpenDocument(full)) {
        // The document goes with its frame, so d is not used again. A file that fails to load does
        // not enter the recent list.
        d->m_pFrame->destroy();
        return nullptr;
    }
    if (addRecent) reglages().AjouteRecent(full);
    return d;
}

// Opens as the record says: 0 when the program has nothing left to do.
int CTheApp::OpenAs(const CMyParse& rec)
{
    if (rec.global) {
        if (g_pSpadG && g_pSpadG->Text(1)) g_pSpadG->TShow(1);
        return 0;
    }
    CPadDoc* d = nullptr;
    if (rec.file[0]) {
        // The name may be a pattern, of which the first match that is not a directory is opened.
        // The match has no folder, so it is joined to the pattern's: C:\TXT\*.txt with a.txt found
        // first opens C:\TXT\a.txt.
        const std::vector<sys::DirEntry> found = sys::findFiles(rec.file);
        const auto it = std::find_if(found.begin(), found.end(), [](const sys::DirEntry& e) { return !e.isDirectory; });
        if (it != found.end()) {
            std::string full = sys::fullPath(rec.file);
            full = full.substr(0, full.find_last_of('\\') + 1) + it->name;
            d = OpenDocumentFile(full, false);
        }
    }
    // A missing or unreadable file still leads to a window, with an empty document.
    if (!d) d = NewDocument();
    if (!d) return 0;
    if (rec.startWindow) d->m_hReturn = rec.startWindow;
    if (rec.title[0]) {
        d->m_strSuffix = rec.title;
        d->SetTitle(d->m_strTitle);
    }
    if (rec.stopProcess) d->m_nStopProcess = rec.stopProcess;
    if (rec.readOnly && d->m_pView) d->m_pView->send(sys::EM_SETREADONLY, 1, 0);
    if (d->m_pView) d->m_pView->update();
    if (rec.toFront) MyForegroundWindow(m_Main.hwnd());
    return 1;
}

// The text screen: the edit window of console output, made on demand.
ui::Hwnd CTheApp::TextScreen()
{
    // The handle is tested at each call because the window can be closed in the meantime; a new
    // screen is then made.
    if (m_hTextScreen && sys::isWindow(m_hTextScreen)) return m_hTextScreen;
    m_hTextScreen = 0;
    CPadDoc* d = NewDocument();
    if (!d || !d->m_pView) return 0;
    d->m_strSuffix = std::string("Ecran Texte ") + (globale() ? "( *Général* )" : "");
    d->SetTitle(d->m_strTitle);
    d->m_nAskSave = 0;
    m_hTextScreen = d->m_pView->hwnd();
    d->m_pView->send(sys::EM_SETREADONLY, 1, 0);
    return m_hTextScreen;
}

bool CTheApp::CloseAll()
{
    // Two passes: every document is asked first, and none is destroyed until all have agreed. A
    // refusal at the third one leaves the first two open as well.
    for (CPadFrame* f : m_Main.Frames()) {
        if (f->GetDocument() && !f->GetDocument()->SaveModified()) return false;
    }
    for (CPadFrame* f : m_Main.Frames()) f->destroy();
    return true;
}

bool CTheApp::Commande(int id)
{
    if (id >= ID_FILE_MRU_FILE1 && id <= ID_FILE_MRU_LAST) {
        const auto& r = reglages().recents;
        const std::size_t i = static_cast<std::size_t>(id - ID_FILE_MRU_FILE1);
        if (i < r.size()) {
            // The path is copied, since opening the file can change the recent list that r[i]
            // refers to. A path that no longer opens is taken off the list.
            const std::string chemin = r[i];
            if (!OpenDocumentFile(chemin, true)) {
                auto& l = reglages().recents;
                std::erase(l, chemin);
            }
        }
        return true;
    }
    switch (id) {
    case ID_FILE_NEW: NewDocument(); return true;
    case ID_FILE_OPEN: OnFileOpen(); return true;
    case ID_FILE_PRINT_SETUP: OnPrintSetup(); return true;
    case ID_PAGE_SETUP: OnPageSetup(); return true;
    // Posted, not executed here, so that the command finishes first and the exit passes through
    // the WM_CLOSE branch with its questions about unsaved texts.
    case ID_APP_EXIT: m_Main.post(ui::WM_CLOSE); return true;
    case ID_APP_ABOUT: OnAppAbout(); return true;
    case ID_ECRAN_GENERAL:
        if (g_pSpadG && g_pSpadG->Text(1)) g_pSpadG->TShow(1);
        return true;
    case ID_AIDE: OnAide(); return true;
    case ID_DEBUG: OnDebug(); return true;
    default: return false;
    }
}

void CTheApp::OnFileOpen()
{
    CFileDialog d(1, ".txt", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kFiltre, &m_Main);
    if (d.DoModal() != ui::IDOK) return;
    for (const std::string& p : d.GetPathNames()) OpenDocumentFile(p, true);
}

void CTheApp::OnPrintSetup()
{
    ui::PrintDialogData data;
    data.printer = ui::applicationPrinter().name;
    if (!ui::printDialog(data, m_Main.hwnd())) return;
    ui::Printer p;
    // A chosen printer that cannot be found leaves the previous one in force.
    if (ui::findPrinter(data.printer, p)) {
        p.copies = data.copies;
        p.collate = data.collate;
        ui::setApplicationPrinter(p);
    }
}

void CTheApp::OnPageSetup()
{
    CReglages& r = reglages();
    CPageSetupDlg d(m_Main.hwnd());
    // The dialog works on copies; the settings change only after OK.
    d.m_strHeader = r.header;
    d.m_strFooter = r.footer;
    d.m_nHeaderTime = r.headerTime;
    d.m_nFooterTime = r.footerTime;
    if (d.doModal() != ui::IDOK) return;
    r.header = d.m_strHeader;
    r.footer = d.m_strFooter;
    r.headerTime = d.m_nHeaderTime;
    r.footerTime = d.m_nFooterTime;
}

void CTheApp::OnAppAbout()
{
    CAboutBox d(m_Main.hwnd());
    d.doModal();
}

void CTheApp::OnAide()
{
    char chemin[261] = "";
    if (DOS::Localise_fichier(chemin, "HELPSPAD.txt", nullptr, 0)) OpenDocumentFile(chemin, true);
}

void CTheApp::OnDebug()
{
    // The flags are shown as one decimal sum: 5 stands for options +1 and +4.
    CString texte = std::to_string(pvg ? pvg->DebugFlags : 0);
    const int n = EditStringBox(texte, 0, "Option de débugage désirées (0)=Rien,Autre = valide", 0,
                                "+1 >> Infos Driver Stéréo\n+2 >> Infos Tablette3D\n+4 >> Infos QUORZ.ARX\n"
                                "+8 >> Infos Momentanée de recherche d'erreure\n",
                                nullptr, &m_Main);
    // Stored only when the dialog was accepted with a non-empty text. Text that is not a number
    // reads as 0 and switches everything off.
    if (n > 0 && !texte.empty() && pvg) pvg->DebugFlags = std::atoi(texte.c_str());
    if (pvg && pvg->DebugFlags > 0 && g_pSpadG && g_pSpadG->Text(1)) g_pSpadG->TShow(1);
}

// --------------------------------------------------------- command line

namespace {

// The hand-over with the starting process ("ID=p,a,w").
void identify(CTheApp& app, std::string_view value)
{
    // Each %*c skips one separator, so "1234,5678,99" gives p = 1234, adresse = 5678 and fenetre =
    // 99. The third number may be missing and then stays 0; with fewer than two numbers the option
    // is ignored.
    int p = 0, adresse = 0, fenetre = 0;
    if (std::sscanf(std::string(value).c_str(), "%d %*c %d %*c %d ", &p, &adresse, &fenetre) < 2) return;
    if (p == 0 || adresse == 0) return;
    app.m_bForClients = true;
    // With -1 no message is sent back: this window becomes the console's own, and the parent
    // process is the client whose end closes it.
    if (p == -1) {
        if (g_pSpadG) g_pSpadG->m_hWnd = app.m_Main.hwnd();
        app.m_Clients.push_back(sys::parentProcessId(sys::getCurrentProcessId()));
        return;
    }
    app.m_Clients.push_back(p);
    // Tells the starting process the handle of this main window. Its own window is remembered as
    // the caller only when that message could be sent.
    if (sys::sendProcessMessage(p, wm_Tavik, static_cast<std::uint32_t>(adresse), app.m_Main.hwnd()))
        app.m_hCaller = static_cast<sys::Hwnd>(fenetre);
}

// The top-level window whose caption begins with the name (exact case),
// other than this copy's.
sys::Hwnd runningCopy(const std::string& name, sys::Hwnd self)
{
    for (sys::Hwnd h : sys::enumWindows()) {
        if (h == self) continue;
        std::string title = sys::getWindowText(h);
        if (title.size() > 200) title.resize(200);
        if (title.compare(0, name.size(), name) == 0) return h;
    }
    return 0;
}

CMyParse parse(CTheApp& app, const std::vector<std::string>& args)
{
    CMyParse rec{};
    rec.toFront = 1;
    // Taken before InitInstance() shows the main window, so it is the window that was in front
    // when the program started.
    rec.startWindow = sys::getForegroundWindow();
    bool haveFile = false;
    for (const std::string& arg : args) {
        if (arg.empty()) continue;
        if (arg[0] != '/' && arg[0] != '-') {
            // Only the first argument that is not an option names a file; later ones are ignored.
            if (haveFile) continue;
            haveFile = true;
            std::string file = arg;
            // Halves doubled backslashes, so C:\\TXT\\a.txt becomes C:\TXT\a.txt. The search
            // resumes one place further on, which keeps the remaining backslash from pairing with
            // itself.
            for (std::size_t at = file.find("\\\\"); at != std::string::npos; at = file.find("\\\\", at + 1))
                file.erase(at, 1);
            copyField(rec.file, sizeof rec.file, file);
            continue;
        }
        const std::string_view opt = std::string_view(arg).substr(1);
        if (startsNoCase(opt, "id=")) {
            identify(app, opt.substr(3));
        } else if (startsNoCase(opt, "fen=")) {
            copyField(rec.windowName, sizeof rec.windowName, opt.substr(4));
            app.m_Main.m_strCaption = rec.windowName;
            rec.running = runningCopy(rec.windowName, app.m_Main.hwnd());
        } else if (startsNoCase(opt, "titre=")) {
            copyField(rec.title, sizeof rec.title, opt.substr(6));
        } else if (startsNoCase(opt, "ro=")) {
            // Only the first character after "=" counts: "ro=0" gives 0, while "ro=1" and a bare
            // "ro=" give 1. "on=" works the same way.
            rec.readOnly = opt.size() > 3 && opt[3] == '0' ? 0 : 1;
        } else if (startsNoCase(opt, "on=")) {
            rec.toFront = opt.size() > 3 && opt[3] == '0' ? 0 : 1;
        } else if (opt.substr(0, 5) == "Stop=") {
            rec.stopProcess = std::atoi(std::string(opt.substr(5)).c_str());
        } else if (opt == "G") {
            rec.global = 1;
        } else if (startsNoCase(opt, "log=")) {
            // Appends to an existing log. If the file cannot be opened, m_bLog stays false and
            // Mirror() keeps to the output stream.
            app.m_bLog = app.m_Log.open(opt.substr(4), sys::File::Write | sys::File::Create | sys::File::Append);
        } else if (sys::equalsNoCase(opt, "Embedding") || sys::equalsNoCase(opt, "Automation")) {
            app.m_bEmbedding = true;  // the framework's parser: only its embedding flag counts
        }
    }
    return rec;
}

bool registerClasses()
{
    // Registered once per process: the static keeps the first result, so later calls do not
    // register the same names again.
    static const bool ok = sys::registerClass(kFrameClass, sys::defWindowProc) &&
                           sys::registerClass(kClientClass, sys::defWindowProc) &&
                           sys::registerClass(kChildClass, sys::defWindowProc);
    return ok;
}

}  // namespace

bool CTheApp::InitInstance(const std::vector<std::string>& args)
{
    // The exit code stays 1 until the start has succeeded, so an early return reports failure.
    m_nCode = 1;
    reglages().LitShowCmd();
    if (!registerClasses() || !m_Main.Create()) return false;
    i_mode("1000000");
    CMyParse rec = parse(*this, args);
    m_Main.RefreshCaption();
    // The saved placement, its show command kept unless one is asked.
    const int montre = m_bEmbedding ? sys::SW_HIDE : sys::SW_SHOWNORMAL;
    CReglages::Placement p;
    if (CReglages::LitPlacement(p)) {
        // An embedded start stays hidden whatever the saved placement says.
        if (montre != sys::SW_SHOWNORMAL) p.showCmd = static_cast<unsigned>(montre);
        CReglages::EcritPlacement(p);
        // An empty or inverted saved rectangle is not applied; the window then keeps the one from
        // Create().
        if (p.right > p.left && p.bottom > p.top) m_Main.move(ui::Rect{p.left, p.top, p.right, p.bottom});
        m_Main.show(static_cast<int>(p.showCmd));
    } else {
        m_Main.show(montre);
    }
    m_Main.update();
    reglages().LitRecents();
    reglages().LitVue();
    reglages().LitPage();
    m_Event.open("hWyn2000", true, false);
    // From here on, a return of false is a normal end with code 0: either another copy took over
    // the work or OpenAs() had nothing left to do.
    m_nCode = 0;
    if (rec.running) {
        TavikMemBloc bloc{};
        bloc.kind = 2;
        bloc.address = reinterpret_cast<std::uintptr_t>(&rec);
        bloc.length = sizeof rec;
        if (rec.toFront) MyForegroundWindow(rec.running);
        // The message is sent, not posted, so the call returns only after the other copy has dealt
        // with it. That matters because rec and bloc are locals of this function.
        sys::sendMessage(rec.running, wm_TavikMem, static_cast<sys::WParam>(sys::getCurrentProcessId()),
                         reinterpret_cast<sys::LParam>(&bloc));
        return false;
    }
    if (!OpenAs(rec)) return false;
    m_Main.RefreshCaption();
    // Only a copy started for programs watches its clients; one started by hand runs until it is
    // closed.
    if (m_bForClients) sys::setTimer(m_Main.hwnd(), kLingerTimer, kLingerMs);
    return true;
}

int CTheApp::Run()
{
    const int r = ui::runMessageLoop();
    return r < 0 ? 1 : r;
}

int CTheApp::ExitInstance()
{
    // Also reached when InitInstance() returned false, so the settings are written then too. In
    // that case the main window may still exist and is destroyed here.
    reglages().Ecrit();
    reglages().EcritRecents();
    if (m_Main.isWindow()) m_Main.destroy();
    if (m_bLog) {
        m_Log.close();
        // Cleared so that the destructor does not close the log again and Mirror() no longer
        // writes to it.
        m_bLog = false;
    }
    return m_nCode;
}

int run(const std::vector<std::string>& args, std::ostream& out)
{
    CTheApp app;
    // Set before InitInstance(), so that text mirrored during the start already has a destination.
    // The stream is borrowed and must outlive the call.
    app.m_pOut = &out;
    if (app.InitInstance(args)) app.m_nCode = app.Run();
    return app.ExitInstance();
}

}  // namespace tavikpad
