// The documents, child frames and edit views of the text window.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "fundal/console/Tavipad.h"
#include "fundal/console/console.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/system/DOS.h"
#include "platform/sys/bus.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/process.h"
#include "platform/ui/Controls.h"
#include "platform/ui/FindReplace.h"
#include "platform/ui/Print.h"
#include "platform/ui/Printers.h"
#include "tools/tavikpad/Coordonnees.h"
#include "tools/tavikpad/Dialogues.h"
#include "tools/tavikpad/MotsRemplace.h"
#include "tools/tavikpad/Pad.h"
#include "tools/tavikpad/Reglages.h"
#include "widgal/mfc/CFileDialog.h"

namespace tavikpad {

namespace {

// A file of exactly 4194304 bytes loads without a question; OnOpenDocument asks from one byte
// more.
constexpr std::uint64_t kQuatreMo = 4194304;
// The two horizontal scroll styles are left out on purpose: a multi-line edit control wraps its
// lines when they are absent, so Create and OnWordWrap add them when wrapping is off. ES_NOHIDESEL
// keeps a found word highlighted while a dialog has the focus.
constexpr std::uint32_t kStyleVue = ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_VSCROLL | ui::ES_AUTOVSCROLL |
                                    ui::ES_MULTILINE | ui::ES_NOHIDESEL;
constexpr int kIdVue = 0xE900;
constexpr const char* kFiltre = "Fichiers textes (*.txt)|*.txt|Tous|*.*||";

// Waits on the dialog layer's clock while answering what is sent.
void attendEnServant(unsigned ms)
{
    const std::uint32_t debut = ui::getTickCount();
    // The unsigned subtraction stays right when the tick counter wraps round to zero during the
    // wait.
    while (ui::getTickCount() - debut < ms) {
        sys::Msg m;
        // The peek is made for its side effect of letting sent messages through. The narrow range
        // and PM_NOREMOVE leave ordinary posted messages in the queue for the main loop.
        sys::peekMessage(m, 0, 0xFFFFFFF0u, 0xFFFFFFF1u, sys::PM_NOREMOVE);
        // Sleeping at most 5 ms keeps the answers prompt. If the time runs out between the loop
        // test and this line, the difference wraps to a huge value and the minimum still gives 5.
        ui::sleep(std::min(5u, ms - (ui::getTickCount() - debut)));
    }
}

const std::array<unsigned char, 256>& majuscules()
{
    // Filled once, on the first call, so that comparing long texts costs one table lookup per byte
    // instead of a conversion call.
    static const std::array<unsigned char, 256> t = [] {
        std::array<unsigned char, 256> a{};
        for (int c = 0; c < 256; ++c) a[c] = sys::upperCp1252(static_cast<unsigned char>(c));
        return a;
    }();
    return t;
}

// Case folding maps one byte to one byte, so texts of different lengths can be refused before
// looking at their content. The casts to unsigned char matter: an accented letter may be a
// negative char and would index before the table.
bool egal(std::string_view a, std::string_view b, bool casse)
{
    if (a.size() != b.size()) return false;
    if (casse) return a == b;
    const auto& m = majuscules();
    for (std::size_t i = 0; i < a.size(); ++i)
        if (m[static_cast<unsigned char>(a[i])] != m[static_cast<unsigned char>(b[i])]) return false;
    return true;
}

// The last place of mot in texte within [debut, fin), npos when none.
std::size_t cherche(std::string_view texte, std::string_view mot, std::size_t debut, std::size_t fin, bool bas,
                    bool casse)
{
    // An empty word finds nothing, and a range shorter than the word is refused here because the
    // subtraction in the upward loop would otherwise wrap below zero.
    if (mot.empty() || fin > texte.size() || fin < debut || fin - debut < mot.size()) return std::string::npos;
    // Downwards the lowest matching position is returned, upwards the highest. In both directions
    // the whole word must lie inside the range, not just its first letter.
    if (bas) {
        for (std::size_t i = debut; i + mot.size() <= fin; ++i)
            if (egal(texte.substr(i, mot.size()), mot, casse)) return i;
    } else {
        // The decrement takes place inside the test, so an unsigned index can reach debut without
        // looping past zero. With debut 0, fin 10 and a word of 3, i starts at 8, the first
        // position tried is 7 and the last is 0.
        for (std::size_t i = fin - mot.size() + 1; i-- > debut;)
            if (egal(texte.substr(i, mot.size()), mot, casse)) return i;
    }
    return std::string::npos;
}

std::string nomDeFichier(const std::string& chemin)
{
    // Without a backslash the search gives npos, and npos + 1 is 0, so the whole string is
    // returned.
    return chemin.substr(chemin.find_last_of('\\') + 1);
}

}  // namespace

// ------------------------------------------------------------ CPadDoc

bool CPadDoc::IsModified() const
{
    // The document keeps no flag of its own: the edit control holds it. A document whose view is
    // gone therefore counts as unmodified.
    return m_pView && m_pView->isWindow() && m_pView->send(sys::EM_GETMODIFY) != 0;
}

void CPadDoc::SetModifiedFlag(bool on) const
{
    if (m_pView && m_pView->isWindow()) m_pView->send(sys::EM_SETMODIFY, on ? 1 : 0);
}

void CPadDoc::SetTitle(const std::string& base)
{
    // Once a suffix is set, base is ignored: suffix "Plan" and path "C:\a.txt" give "Plan
    // (C:\a.txt)". The path must be up to date before this call.
    m_strTitle = m_strSuffix.empty() ? base : m_strSuffix + " (" + m_strPathName + ")";
    if (m_pFrame && m_pFrame->isWindow()) m_pFrame->setText(m_strTitle);
    theApp().m_Main.RefreshCaption();
}

// The checks, the question and the reading all come before the view is touched, so a refusal or a
// failure leaves the former text, path and title in place.
bool CPadDoc::OnOpenDocument(const std::string& path)
{
    sys::FileInfo info;
    if (!sys::fileInfo(path, info) || info.isDirectory) {
        sys::messageBox(theApp().m_Main.hwnd(), "Impossible d'ouvrir le document " + path + ".", "TavikPad",
                        sys::MB_OK | sys::MB_ICONERROR);
        return false;
    }
    if (info.size > kQuatreMo) {
        char q[200];
        // The integer division rounds down: 5767168 bytes, which is 5.5 MB, is announced as 5. The
        // second button is the default, so a hasty Enter does not load the file.
        std::snprintf(q, sizeof q, "Fichier de %d Mega Octets Le CHARGER !!!", static_cast<int>(info.size / 1048576));
        if (sys::messageBox(theApp().m_Main.hwnd(), q, "TavikPad", sys::MB_YESNO | sys::MB_DEFBUTTON2) != sys::IDYES)
            return false;
    }
    std::string octets;
    if (!sys::readFile(path, octets)) {
        sys::messageBox(theApp().m_Main.hwnd(), "Fin de fichier inattendue lors de la lecture de " + path + ".",
                        "TavikPad", sys::MB_OK | sys::MB_ICONERROR);
        return false;
    }
    if (m_pView) m_pView->SetTexte(std::move(octets));
    // Stored before SetTitle, which reads the path when a suffix is set.
    m_strPathName = path;
    // Cleared after the text has gone in, so that a freshly read document does not ask to be
    // saved.
    SetModifiedFlag(false);
    SetTitle(nomDeFichier(path));
    return true;
}

// Writes the text to path but does not adopt that path as the document's own; DoSave does that.
// The modified flag is cleared only after a successful write, so a failed save can be tried again.
bool CPadDoc::OnSaveDocument(const std::string& path)
{
    if (!m_pView) return false;
    if (!sys::replaceFile(path, m_pView->Texte())) {
        sys::messageBox(theApp().m_Main.hwnd(), "Impossible d'enregistrer " + path + " : le fichier reste tel qu'il était.",
                        "TavikPad", sys::MB_OK | sys::MB_ICONERROR);
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

bool CPadDoc::DoSave(const std::string& path)
{
    std::string cible = path;
    // An empty path means that the user must choose one. Cancelling the dialog returns false, just
    // as a failed write does, and callers must then treat the text as unsaved.
    if (cible.empty()) {
        const std::string nom = m_strPathName.empty() ? std::string("Sans titre.txt") : m_strPathName;
        CFileDialog d(0, ".txt", nom.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kFiltre,
                      &theApp().m_Main);
        if (d.DoModal() != ui::IDOK) return false;
        cible = d.GetPathName();
    }
    if (!OnSaveDocument(cible)) return false;
    // The path, the title and the recent list change only after the write has succeeded, and only
    // when the target is a different path.
    if (cible != m_strPathName) {
        m_strPathName = cible;
        SetTitle(nomDeFichier(cible));
        reglages().AjouteRecent(cible);
    }
    return true;
}

// Returns true when the caller may go on and drop the text, false when it must stop.
bool CPadDoc::SaveModified()
{
    if (!IsModified()) return true;
    // With m_nAskSave at zero no question is put and nothing is written: the changes are given up
    // and the result is true.
    if (m_nAskSave) {
        const std::string nom = m_strPathName.empty() ? m_strTitle : m_strPathName;
        const int r = sys::messageBox(theApp().m_Main.hwnd(), "Enregistrer les modifications apportées à " + nom + " ?",
                                      "TavikPad", sys::MB_YESNOCANCEL | sys::MB_ICONWARNING);
        if (r == sys::IDCANCEL) return false;
        // Cancelling the file dialog or failing to write after a Yes also stops the closing, so
        // the text is not lost.
        if (r == sys::IDYES && !DoSave(m_strPathName)) return false;
    }
    // After a No this step is essential: OnValide, run when the view is destroyed, saves a
    // document that is still marked modified and would write the very changes the user refused.
    SetModifiedFlag(false);
    return true;
}

void CPadDoc::DeleteContents()
{
    if (m_pView && m_pView->isWindow()) m_pView->SetTexte(std::string());
}

// ------------------------------------------------------------ CPadFrame

bool CPadFrame::Create(ui::Hwnd client, const std::string& titre, int showCmd)
{
    const ui::Rect c = ui::clientRect(client);
    // The frame count staggers new windows by 20 pixels and starts again after ten. With 3 frames
    // and a client area of 800 by 600 the rectangle is 60, 60, 660, 510; with 10 frames the offset
    // is back to 0.
    const int n = static_cast<int>(theApp().m_Main.Frames().size());
    const ui::Rect r = showCmd == sys::SW_MAXIMIZE ? c
                                                   : ui::Rect{n * 20 % 200, n * 20 % 200,
                                                              n * 20 % 200 + c.right * 3 / 4, n * 20 % 200 + c.bottom * 3 / 4};
    std::uint32_t style = ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_CAPTION | ui::WS_THICKFRAME | ui::WS_SYSMENU;
    if (showCmd == sys::SW_MAXIMIZE) style |= sys::WS_MAXIMIZE;
    if (!create("TavikPadChild", titre, style, r, client)) return false;
    // The links from the document to its frame and view are set before the edit control is
    // created, because messages reaching the view go through m_pDoc and m_pFrame.
    m_pDoc->m_pFrame = this;
    m_pVue = std::make_unique<CPadView>(m_pDoc.get());
    m_pDoc->m_pView = m_pVue.get();
    return m_pVue->Create(hwnd(), reglages().wordWrap == 1);
}

void CPadFrame::Disposition() const
{
    // The frame can receive WM_SIZE while it is being created, before there is a view to move,
    // hence both tests.
    if (CPadView* v = GetView(); v && v->isWindow()) v->move(clientRect());
}

ui::LResult CPadFrame::windowProc(unsigned message, ui::WParam wParam, ui::LParam lParam)
{
    switch (message) {
    // The whole title; the window table keeps its first 511 characters.
    case sys::WM_GETTEXTLENGTH:
        return m_pDoc ? static_cast<ui::LResult>(m_pDoc->m_strTitle.size()) : 0;
    case sys::WM_GETTEXT: {
        char* buf = reinterpret_cast<char*>(lParam);
        if (!buf || wParam == 0 || !m_pDoc) return 0;
        // One place is kept for the closing zero, which is not counted in the result: a
        // 10-character title read into a buffer of 5 gives 4 characters and returns 4.
        const std::size_t n = std::min<std::size_t>(m_pDoc->m_strTitle.size(), wParam - 1);
        std::memcpy(buf, m_pDoc->m_strTitle.data(), n);
        buf[n] = 0;
        return static_cast<ui::LResult>(n);
    }
    case sys::WM_SIZE: {
        // The base class handles the new size first, and the view is then fitted to the resulting
        // client area.
        const ui::LResult r = Window::windowProc(message, wParam, lParam);
        Disposition();
        // A visible child restored: "ShowCmd" 1; maximised: 3.
        if (isVisible() && wParam == sys::SIZE_RESTORED) reglages().showCmd = 1;
        if (isVisible() && wParam == sys::SIZE_MAXIMIZED) reglages().showCmd = 3;
        return r;
    }
    case sys::WM_CLOSE:
        // Returning 0 without calling destroy is what keeps the window open when the user cancels.
        if (m_pDoc && !m_pDoc->SaveModified()) return 0;
        destroy();
        return 0;
    case sys::WM_DESTROY:
        // The main window must let go of this frame before it disappears.
        if (theApp().m_Main.Active() == this) theApp().m_Main.Active(nullptr);
        break;
    default:
        break;
    }
    return Window::windowProc(message, wParam, lParam);
}

// The frame owns itself and must have been allocated with new. After the delete no member may be
// touched, so the main window is reached through the local reference m.
void CPadFrame::postNcDestroy()
{
    CMainFrame& m = theApp().m_Main;
    if (m.Active() == this) m.Active(nullptr);
    delete this;
    // When the whole program is closing the main window may already be gone, and there is then no
    // successor to activate and no caption to refresh.
    if (m.isWindow()) {
        const std::vector<CPadFrame*> reste = m.Frames();
        if (!m.Active() && !reste.empty()) m.Active(reste.back());
        m.RefreshCaption();
    }
}

// ------------------------------------------------------------ CPadView

bool CPadView::Create(ui::Hwnd frame, bool wrap)
{
    m_bWrap = wrap;
    std::uint32_t style = kStyleVue;
    if (!wrap) style |= ui::WS_HSCROLL | ui::ES_AUTOHSCROLL;
    const ui::Hwnd h = ui::createWindow(ui::kEditClass, "", style, ui::clientRect(frame), frame, kIdVue,
                                        ui::WS_EX_CLIENTEDGE);
    if (!h || !subclass(h)) return false;
    // A limit of 0 asks the edit control for its largest capacity instead of its small default.
    send(sys::EM_SETLIMITTEXT, 0, 0);
    m_nTabStops = reglages().tabStops;
    // A single value sets the same interval for all tab stops. It is in dialog units, four to an
    // average character, so 32 means 8 characters.
    send(ui::EM_SETTABSTOPS, 1, reinterpret_cast<ui::LParam>(&m_nTabStops));
    m_Font = reglages().font;
    AppliqueFont();
    // A printer font chosen in one view is not carried to the next.
    m_PrintFont = ui::LogFont{};
    reglages().printFont = ui::LogFont{};
    return true;
}

void CPadView::AppliqueFont()
{
    // A height of 0 marks that no font was chosen; the control then gets a null font and uses its
    // default.
    setFont(m_Font.height != 0 ? ui::fontOf(m_Font) : 0);
    redraw();
}

// Gives a reference to the control's own buffer, without a copy, or to a static empty string when
// there is none. Code that wants to alter the text must copy it first, as OnReplaceAll and
// RemplaceMots do, and must not rely on the reference after an edit.
const std::string& CPadView::Texte() const
{
    static const std::string vide;
    const std::string* t = sys::editBuffer(hwnd());
    return t ? *t : vide;
}

// Takes over the caller's string. Loading and mass replacing set the modified flag themselves
// after this call.
void CPadView::SetTexte(std::string&& texte)
{
    sys::setEditBuffer(hwnd(), std::move(texte));
    invalidate();
}

bool CPadView::ReadOnly() const
{
    // The window style is the only record of this state, which is why OnWordWrap has to carry the
    // bit over to the new control.
    return (style() & ui::ES_READONLY) != 0;
}

int CPadView::LongueurTexte() const
{
    return static_cast<int>(Texte().size());
}

void CPadView::GetSel(int& debut, int& fin) const
{
    std::uint32_t a = 0, b = 0;
    // The positions are fetched through pointers because the message's return value has room for
    // only 16 bits of each.
    send(sys::EM_GETSEL, reinterpret_cast<ui::WParam>(&a), reinterpret_cast<ui::LParam>(&b));
    debut = static_cast<int>(a);
    fin = static_cast<int>(b);
}

void CPadView::SetSel(int debut, int fin) const
{
    send(sys::EM_SETSEL, static_cast<ui::WParam>(debut), fin);
    // EM_SETSEL alone does not bring the new position into view.
    send(sys::EM_SCROLLCARET);
}

int CPadView::LigneDuCaractere(int pos) const
{
    // A position of -1 asks for the line holding the start of the selection. The cast through
    // intptr_t extends the sign so that -1 arrives as all ones in the wider WParam.
    return static_cast<int>(send(sys::EM_LINEFROMCHAR, static_cast<ui::WParam>(static_cast<std::intptr_t>(pos)), 0));
}

int CPadView::DebutLigne(int ligne) const
{
    // Here -1 stands for the line with the caret, and it needs the same sign extension.
    return static_cast<int>(send(sys::EM_LINEINDEX, static_cast<ui::WParam>(static_cast<std::intptr_t>(ligne)), 0));
}

std::string CPadView::Ligne(int n) const
{
    if (n == -1) n = LigneDuCaractere(-1);
    char b[1500];
    // EM_GETLINE expects the buffer's capacity in its first 16 bits, here 1499. Longer lines are
    // cut to that length.
    const std::uint16_t taille = sizeof b - 1;
    std::memcpy(b, &taille, sizeof taille);
    const auto lus = static_cast<std::size_t>(send(sys::EM_GETLINE, static_cast<ui::WParam>(n), reinterpret_cast<ui::LParam>(b)));
    // The control adds no closing zero, so the length must come from the returned count.
    return std::string(b, std::min(lus, sizeof b - 1));
}

void CPadView::MajLigneColonne() const
{
    int debut = 0, fin = 0;
    GetSel(debut, fin);
    const int ligne = LigneDuCaractere(debut);
    char t[64];
    // The line is counted from 1 and the column from 0: a selection starting at 25 on the third
    // line, which begins at 20, shows "3/5".
    std::snprintf(t, sizeof t, "%d/%d", ligne + 1, debut - DebutLigne(ligne));
    theApp().m_Main.m_wndStatusBar.SetPaneText(1, t);
}

bool CPadView::Actif(int id) const
{
    int a = 0, b = 0;
    GetSel(a, b);
    switch (id) {
    case ID_EDIT_UNDO: return send(sys::EM_CANUNDO) != 0;
    case ID_EDIT_CUT:
    case ID_EDIT_CLEAR: return a != b && !ReadOnly();
    case ID_EDIT_COPY: return a != b;
    case ID_EDIT_PASTE: return !ReadOnly();
    case ID_EDIT_REPEAT: return !theApp().m_Main.m_strFind.empty();
    // An id without a condition of its own is reported as enabled.
    default: return true;
    }
}

int CPadView::Coche(int id) const
{
    switch (id) {
    case ID_WORD_WRAP: return m_bWrap ? 1 : 0;
    case ID_CHOOSE_PRINT_FONT: return m_PrintFont.height != 0 ? 1 : 0;
    case ID_MIRROR_DISPLAY_FONT: return m_PrintFont.height == 0 ? 1 : 0;
    // -1 means that the command has no check mark at all, as opposed to 0 for an unchecked one.
    // The two print font entries above exclude each other, so exactly one of them is checked.
    default: return -1;
    }
}

// The result tells whether the id is known here, not whether the command changed anything.
bool CPadView::OnCmdMsg(int id)
{
    switch (id) {
    case ID_EDIT_UNDO: send(sys::EM_UNDO); break;
    case ID_EDIT_CUT: send(ui::WM_CUT); break;
    case ID_EDIT_COPY: send(ui::WM_COPY); break;
    case ID_EDIT_PASTE: send(ui::WM_PASTE); break;
    case ID_EDIT_CLEAR: send(ui::WM_CLEAR); break;
    // Sent directly instead of through SetSel, so no scroll to the caret is requested.
    case ID_EDIT_SELECT_ALL: send(sys::EM_SETSEL, 0, -1); break;
    case ID_EDIT_FIND: OnFindReplace(true); break;
    case ID_EDIT_REPLACE: OnFindReplace(false); break;
    case ID_EDIT_REPEAT: OnFindNext(); break;
    case ID_REMPLACE_MOTS: OnRemplaceMots(); break;
    case ID_GOTO: OnGoto(); break;
    case ID_WORD_WRAP: OnWordWrap(); break;
    case ID_OPTIONS: OnOptions(); break;
    case ID_CHOOSE_FONT: OnChooseFont(); break;
    case ID_CHOOSE_PRINT_FONT: OnChoosePrintFont(); break;
    case ID_MIRROR_DISPLAY_FONT: OnMirrorDisplayFont(); break;
    case ID_EFFACE_ECRAN: {
        // The flag tells windowProc that this WM_SETTEXT is the view's own and must not go to
        // Mirror. It can be lowered right after, because send returns once the message has been
        // handled.
        m_bInterne = true;
        send(ui::WM_SETTEXT, 0, reinterpret_cast<ui::LParam>(""));
        m_bInterne = false;
        break;
    }
    case ID_LECTURE_ECRITURE:
        send(sys::EM_SETREADONLY, ReadOnly() ? 0 : 1);
        redraw();
        break;
    case ID_LIGNE_COLONNE: MajLigneColonne(); break;
    case ID_VALIDE: OnValide(); break;
    case ID_ZOOM_ACAD: OnZoomAcad(); break;
    case ID_ENVOI_ACAD: OnEnvoiAcad(); break;
    case ID_FILE_PRINT: OnFilePrint(); break;
    case ID_FILE_PRINT_PREVIEW: OnFilePrintPreview(); break;
    default: return false;
    }
    return true;
}

ui::LResult CPadView::windowProc(unsigned message, ui::WParam wParam, ui::LParam lParam)
{
    CTheApp& app = theApp();
    if (message == wm_Tavik) {
        app.NoteClient();
        return wParam == 1 ? reglages().ligneMax : 0;
    }
    if (message == wm_TavikMem) {
        app.NoteClient();
        const auto* bloc = reinterpret_cast<const TavikMemBloc*>(lParam);
        if (bloc && m_pDoc && bloc->kind == 1) {
            const char* texte = reinterpret_cast<const char*>(bloc->address);
            m_pDoc->m_strSuffix.assign(texte ? texte : "", texte ? static_cast<std::size_t>(std::clamp(bloc->length, 0, 999)) : 0);
            m_pDoc->SetTitle(m_pDoc->m_strTitle);
        }
        return 0;
    }
    switch (message) {
    case sys::EM_REPLACESEL:
    case sys::WM_SETTEXT:
        // The text is passed to Mirror first; the break then lets the control carry out the change
        // as usual.
        if (lParam && !m_bInterne && sys::sendingProcessId() != 0) {
            app.NoteClient();
            app.Mirror(reinterpret_cast<const char*>(lParam));
        }
        break;
    case ui::WM_KEYDOWN:
    case ui::WM_KEYUP:
    case ui::WM_LBUTTONDOWN: {
        // The control acts first, so that the status bar shows the position after the key or
        // click. The window is tested again because handling the message may have destroyed it.
        const ui::LResult r = Window::windowProc(message, wParam, lParam);
        if (isWindow()) MajLigneColonne();
        return r;
    }
    case ui::WM_RBUTTONDOWN:
        // The press activates the frame but is not passed on to the control, so caret and
        // selection stay where they are.
        if (m_pDoc && m_pDoc->m_pFrame) app.m_Main.Active(m_pDoc->m_pFrame);
        return 0;
    case ui::WM_SETFOCUS:
        // The comparison keeps a focus change within the active frame from activating it again.
        if (m_pDoc && m_pDoc->m_pFrame && app.m_Main.Active() != m_pDoc->m_pFrame) app.m_Main.Active(m_pDoc->m_pFrame);
        break;
    case ui::WM_DESTROY:
        // Validation runs now because the control still exists and its text can still be saved.
        // The flag is raised first so that this path is taken once.
        if (!m_bValide) {
            m_bValide = true;
            OnValide();
        }
        if (app.m_hTextScreen == hwnd()) app.m_hTextScreen = 0;
        break;
    default:
        break;
    }
    return Window::windowProc(message, wParam, lParam);
}

// Empty on purpose: the view belongs to the frame's m_pVue, so it must not delete itself as the
// frame does.
void CPadView::postNcDestroy() {}

// ------------------------------------------------------------ validation

void CPadView::OnValide()
{
    // Reached by the command and again when the view is destroyed. Each request is cleared as it
    // is taken up, so a second pass finds nothing left to do.
    CPadDoc* d = m_pDoc;
    if (!d) return;
    // The text is saved without a question only when a process or a window is waiting for it, the
    // document has a path, and the path check returns 0.
    if (d->IsModified() && (d->m_nStopProcess || d->m_hReturn) && !d->m_strPathName.empty() &&
        DOS::Controle_chemin(d->m_strPathName.c_str(), nullptr, nullptr, nullptr, nullptr, 1) == 0) {
        // An unsaved text must not pass for validated: nothing more then.
        if (!d->OnSaveDocument(d->m_strPathName)) return;
    }
    if (d->m_nStopProcess) {
        const int pid = d->m_nStopProcess;
        // Cleared before the wait below, which answers sent messages and could lead back into this
        // method.
        d->m_nStopProcess = 0;
        // A process outside the suite is refused, and so is this program itself, which would
        // otherwise close its own windows and wait for its own end.
        if (!sys::suiteProcess(pid) || pid == sys::getCurrentProcessId()) {
            std::fprintf(stderr, "tavikpad: processus %d hors de la suite, non arrêté\n", pid);
        } else {
            for (sys::Hwnd w : sys::enumWindows()) {
                int p = 0;
                sys::getWindowThreadProcessId(w, &p);
                if (p == pid) sys::postMessage(w, sys::WM_CLOSE, 0, 0);
            }
            // The process has five seconds to close by itself. The steady clock is unaffected by a
            // change of the system time, and the peek keeps this window answering meanwhile.
            const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (sys::processAlive(pid) && std::chrono::steady_clock::now() < fin) {
                sys::Msg m;
                sys::peekMessage(m, 0, 0xFFFFFFF0u, 0xFFFFFFF1u, sys::PM_NOREMOVE);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            // The last resort, for a process that did not react to WM_CLOSE in time.
            if (sys::processAlive(pid)) sys::terminateProcess(pid, 0);
        }
    }
    if (d->m_hReturn) {
        const ui::Hwnd w = d->m_hReturn;
        d->m_hReturn = 0;
        // The window may have been closed since it was recorded.
        if (sys::isWindow(w)) MyForegroundWindow(w);
    }
}

// ------------------------------------------------------------ the CAD host

void CPadView::OnZoomAcad()
{
    const ui::Hwnd saisie = fenetre_saisie(theApp().m_Main.text());
    if (!saisie) return;
    const ui::Hwnd parent = sys::getParent(saisie);
    MyForegroundWindow(parent ? parent : saisie);
    int debut = 0, fin = 0;
    GetSel(debut, fin);
    int colonne = debut - DebutLigne(-1);
    const std::string c = lit_coordonnees(Ligne(-1), colonne, colonne);
    // Three characters or fewer count as no coordinates, and nothing is typed. In the command, the
    // apostrophe lets it run inside another one, and the underscore selects the English name
    // whatever the host's language.
    if (c.size() > 3) tape_texte(saisie, "'_zoom\nc\n" + c + "\n\n");
}

void CPadView::OnEnvoiAcad()
{
    int debut = 0, fin = 0;
    GetSel(debut, fin);
    const int premiere = LigneDuCaractere(debut);
    // Using fin - 1 leaves out a line that the selection merely touches. In "ab\r\ncd" a selection
    // from 0 to 4 ends where the second line starts, but position 3 is still on the first, so one
    // line is sent.
    const int derniere = fin - debut > 1 ? LigneDuCaractere(fin - 1) : premiere;
    const ui::Hwnd saisie = fenetre_saisie(theApp().m_Main.text());
    if (!saisie) return;
    MyForegroundWindow(saisie);
    const int caret = debut - DebutLigne(premiere);
    // Declared outside the loop, so the same variable is handed to lit_coordonnees for every line
    // instead of starting again at -1.
    int colonne = -1;
    for (int l = premiere; l <= derniere; ++l) {
        const std::string c = lit_coordonnees(Ligne(l), colonne, caret);
        if (c.size() <= 3) continue;
        tape_texte(saisie, c + "\n");
        // Leaves the host time to take each line, while messages sent to this program are still
        // answered. Skipped lines cost no wait.
        attendEnServant(100);
    }
}

// ------------------------------------------------------------ display

void CPadView::OnWordWrap()
{
    // An edit control fixes its wrapping when it is created, so switching means building a second
    // control, moving the whole state across and destroying the first.
    const bool wrap = !m_bWrap;
    const ui::Hwnd ancien = hwnd();
    const ui::Hwnd parent = sys::getParent(ancien);
    const bool focus = sys::getFocus() == ancien;
    // The new control starts hidden, so it is not seen half filled, and inherits the read-only
    // bit.
    std::uint32_t style = (kStyleVue & ~ui::WS_VISIBLE) | (this->style() & ui::ES_READONLY);
    if (!wrap) style |= ui::WS_HSCROLL | ui::ES_AUTOHSCROLL;
    const ui::Rect r = windowRect();
    const ui::Hwnd nouveau = ui::createWindow(ui::kEditClass, "", style, r, parent, kIdVue, ui::WS_EX_CLIENTEDGE);
    // Nothing has been changed yet, so a failure leaves the old control in service.
    if (!nouveau) return;
    int a = 0, b = 0;
    GetSel(a, b);
    const bool modifie = send(sys::EM_GETMODIFY) != 0;
    std::string texte = Texte();
    sys::sendMessage(nouveau, sys::EM_SETLIMITTEXT, 0, 0);
    sys::setEditBuffer(nouveau, std::move(texte));
    sys::sendMessage(nouveau, ui::EM_SETTABSTOPS, 1, reinterpret_cast<ui::LParam>(&m_nTabStops));
    ui::setFont(nouveau, font());
    // Selection and modified flag follow the text, since they apply to the content already in the
    // control.
    sys::sendMessage(nouveau, sys::EM_SETSEL, static_cast<ui::WParam>(a), b);
    sys::sendMessage(nouveau, sys::EM_SETMODIFY, modifie ? 1 : 0, 0);
    // The old control: another id, its own procedure back; the view on the new one.
    unsubclass();
    sys::setWindowStyle(ancien, sys::getWindowStyle(ancien));
    subclass(nouveau);
    sys::showWindow(nouveau, sys::SW_SHOW);
    // The view now stands for the new control, so this call gives it its real place in the frame.
    if (m_pDoc && m_pDoc->m_pFrame) m_pDoc->m_pFrame->Disposition();
    sys::showWindow(ancien, sys::SW_HIDE);
    // Destroyed only after its subclassing has been removed; otherwise its WM_DESTROY would reach
    // windowProc and run OnValide as if the document were closing.
    ui::destroyWindow(ancien);
    if (focus) setFocus();
    m_bWrap = wrap;
    reglages().wordWrap = wrap ? 1 : 0;
}

void CPadView::OnGoto()
{
    const std::string& t = Texte();
    // Collects the start of each line as separated by CR LF, independent of wrapping on screen:
    // "ab\r\ncd" gives 0 and 4.
    std::vector<int> debuts{0};
    for (std::size_t at = t.find("\r\n"); at != std::string::npos; at = t.find("\r\n", at + 2))
        debuts.push_back(static_cast<int>(at + 2));
    int a = 0, b = 0;
    GetSel(a, b);
    CGoto d(std::move(debuts), LongueurTexte(), a, theApp().m_Main.hwnd());
    if (d.doModal() != ui::IDOK) return;
    // The caret moves only when the dialog reports a change, so confirming it untouched keeps the
    // selection.
    if (d.m_nChange) SetSel(d.m_nPos, d.m_nPos);
    MajLigneColonne();
}

void CPadView::OnOptions()
{
    Options d(theApp().m_Main.hwnd());
    // The dialog works in characters and the control in dialog units: 32 is shown as 8 and goes
    // back as 32.
    d.m_nTabStops = m_nTabStops / 4;
    d.m_nLignes = reglages().ligneMax;
    if (d.doModal() != ui::IDOK) return;
    m_nTabStops = d.m_nTabStops * 4;
    send(ui::EM_SETTABSTOPS, 1, reinterpret_cast<ui::LParam>(&m_nTabStops));
    redraw();
    reglages().tabStops = m_nTabStops;
    // Stored before EcritLigneMax is called. The same value answers a wm_Tavik message whose
    // wParam is 1.
    reglages().ligneMax = d.m_nLignes;
    reglages().EcritLigneMax();
}

void CPadView::OnChooseFont()
{
    ui::ChooseFontData d;
    d.flags = ui::CF_SCREENFONTS | ui::CF_INITTOLOGFONTSTRUCT;
    d.font = m_Font;
    // The starting font is put in the dialog data alone, so cancelling leaves m_Font marked as not
    // chosen.
    if (d.font.height == 0) {
        d.font.faceName = "System";
        d.font.height = -16;
    }
    if (!ui::chooseFont(d, theApp().m_Main.hwnd())) return;
    m_Font = d.font;
    AppliqueFont();
    reglages().font = m_Font;
}

void CPadView::OnChoosePrintFont()
{
    const ui::Printer p = ui::applicationPrinter();
    ui::Printer trouve;
    if (p.name.empty() || !ui::findPrinter(p.name, trouve)) {
        sys::messageBox(theApp().m_Main.hwnd(), chaine(IDS_PAS_IMPRIMANTE), "TavikPad", sys::MB_OK);
        return;
    }
    const int dpi = ui::printerResolution(trouve.name);
    if (dpi <= 0) {
        sys::messageBox(theApp().m_Main.hwnd(), chaine(IDS_PAS_CONTEXTE), "TavikPad", sys::MB_OK);
        return;
    }
    ui::ChooseFontData d;
    d.flags = ui::CF_PRINTERFONTS;
    if (m_PrintFont.height != 0) {
        d.flags |= ui::CF_INITTOLOGFONTSTRUCT;
        d.font = m_PrintFont;
        // The printer font is kept in printer dots, while the dialog works at 96 per inch. At 600
        // dpi a height of -100 is shown as -16, and -16 is turned back into -100 below.
        d.font.height = m_PrintFont.height * 96 / dpi;
        d.font.width = m_PrintFont.width * 96 / dpi;
    }
    if (!ui::chooseFont(d, theApp().m_Main.hwnd())) return;
    d.font.height = d.font.height * dpi / 96;
    d.font.width = d.font.width * dpi / 96;
    m_PrintFont = d.font;
    // Kept with the font, because PolicePapier needs the same resolution to convert the height
    // back.
    m_nPrintDpi = dpi;
    reglages().printFont = m_PrintFont;
}

void CPadView::OnMirrorDisplayFont()
{
    if (m_PrintFont.height == 0) return;
    // An empty font means that printing follows the display font; see PolicePapier.
    m_PrintFont = ui::LogFont{};
    reglages().printFont = ui::LogFont{};
}

// ------------------------------------------------------------ word list

int CPadView::RemplaceMots(const std::string& fichier, char separateur, bool casse, bool videPermis)
{
    SetSel(0, 0);
    // The work is done on a copy, so a negative result, meaning that the text would grow too
    // large, leaves the control as it was.
    std::string texte = Texte();
    const int n = remplace_serie(texte, fichier, separateur, casse, videPermis);
    if (n < 0) {
        char m[160];
        std::snprintf(m, sizeof m, "Le texte dépasserait %d Mo : aucun mot n'est remplacé.",
                      static_cast<int>(kTexteMax >> 20));
        sys::messageBox(theApp().m_Main.hwnd(), m, "TavikPad", sys::MB_OK | sys::MB_ICONERROR);
        return n;
    }
    // With no replacement the buffer and the modified flag are left alone, and the document does
    // not ask to be saved.
    if (n > 0) {
        // Noted before the buffer is replaced, so that a read-only view is put back in that state.
        const bool ro = ReadOnly();
        SetTexte(std::move(texte));
        send(sys::EM_SETMODIFY, 1);
        if (ro) send(sys::EM_SETREADONLY, 1);
    }
    return n;
}

void CPadView::OnRemplaceMots()
{
    CFileDialog f(1, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, "Tous (*.*)|*.*||", &theApp().m_Main);
    f.m_ofn.lpstrTitle = "Nom du fichier contenant les mots (mot_actuel;mot_de_remplacement)";
    if (f.DoModal() != ui::IDOK) return;
    std::FILE* fichier = sys::openFile(f.GetPathName(), "r+b");
    if (!fichier) return;
    DialReplace d(theApp().m_Main.hwnd());
    if (d.doModal() == ui::IDOK) {
        std::string contenu;
        char b[65536];
        // The file is read in blocks of 64 KB until nothing more comes, and in binary mode, so
        // line ends arrive unchanged.
        for (std::size_t n; (n = std::fread(b, 1, sizeof b, fichier)) > 0;) contenu.append(b, n);
        // Only the first character of the field counts, and an exclamation mark is used when the
        // field is empty.
        const char sep = d.m_strSeparateur.empty() ? '!' : d.m_strSeparateur[0];
        RemplaceMots(contenu, sep, d.m_bCasse != 0, d.m_bVide != 0);
    }
    std::fclose(fichier);
}

// ------------------------------------------------------------ find and replace

void CPadView::OnFindReplace(bool findOnly)
{
    CMainFrame& m = theApp().m_Main;
    // One find or replace window exists at a time. Asking for the same kind brings it to the
    // front; asking for the other kind closes it and builds a new one.
    if (m.m_pFindReplace) {
        if (m.m_pFindReplace->findOnly() == findOnly) {
            m.m_pFindReplace->setFocus();
            return;
        }
        m.m_pFindReplace->onCancel();
    }
    int a = 0, b = 0;
    GetSel(a, b);
    const std::string& t = Texte();
    std::string quoi = m.m_strFind;
    // The selection becomes the search text only if it stays on one line. A missing line break
    // gives npos, which is larger than any end and so passes the test; otherwise the last search
    // text is kept.
    if (a != b && t.find("\r\n", static_cast<std::size_t>(a)) >= static_cast<std::size_t>(b))
        quoi = t.substr(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a));
    auto* d = new ui::FindReplaceDialog;
    // The dialog frees itself once it is running, so the explicit delete below serves only the
    // case where its window could not be created.
    d->autoDelete = true;
    if (!d->create(findOnly, quoi, m.m_strReplace, m.m_nFindFlags | ui::FR_HIDEWHOLEWORD, m.hwnd())) {
        delete d;
        return;
    }
    m.m_pFindReplace = d;
}

bool CPadView::FindText(const std::string& quoi, bool bas, bool casse, bool)
{
    const std::string& t = Texte();
    int a = 0, b = 0;
    GetSel(a, b);
    std::size_t at;
    if (bas) {
        // Starting at the end of the selection keeps the current match from being found again
        // straight away.
        at = cherche(t, quoi, static_cast<std::size_t>(b), t.size(), true, casse);
        // Wraps round to the top. The range goes one word length beyond the selection end so that
        // a match across that point is seen: with b at 10 and a word of 3 it ends at 13, and the
        // last start tried is 10.
        if (at == std::string::npos) at = cherche(t, quoi, 0, std::min(t.size(), static_cast<std::size_t>(b) + quoi.size()), true, casse);
    } else {
        at = cherche(t, quoi, 0, static_cast<std::size_t>(a), false, casse);
        if (at == std::string::npos) at = cherche(t, quoi, static_cast<std::size_t>(a), t.size(), false, casse);
    }
    // Without a match the selection is not touched.
    if (at == std::string::npos) return false;
    SetSel(static_cast<int>(at), static_cast<int>(at + quoi.size()));
    return true;
}

void CPadView::OnFindNext()
{
    const CMainFrame& m = theApp().m_Main;
    if (m.m_strFind.empty()) return;
    FindText(m.m_strFind, (m.m_nFindFlags & ui::FR_DOWN) != 0, (m.m_nFindFlags & ui::FR_MATCHCASE) != 0, false);
}

void CPadView::OnReplaceSel(const ui::FindReplaceDialog& d)
{
    int a = 0, b = 0;
    GetSel(a, b);
    const std::string& t = Texte();
    // The selection is replaced only if it is the searched text. A first click with something else
    // selected therefore just moves to the next match.
    if (a != b && egal(std::string_view(t).substr(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a)),
                       d.findString(), d.matchCase())) {
        const std::string par = d.replaceString();
        m_bInterne = true;
        // The 1 makes the replacement undoable. The caret ends up behind the inserted text, so the
        // search below does not look inside what was just put in.
        send(sys::EM_REPLACESEL, 1, reinterpret_cast<ui::LParam>(par.c_str()));
        m_bInterne = false;
    }
    FindText(d.findString(), true, d.matchCase(), false);
}

void CPadView::OnReplaceAll(const std::string& quoi, const std::string& par, bool casse, bool)
{
    std::string texte = Texte();
    // No match means no new buffer and no modified flag.
    if (remplace_tout(texte, quoi, par, casse) == 0) return;
    const bool ro = ReadOnly();
    SetTexte(std::move(texte));
    send(sys::EM_SETMODIFY, 1);
    if (ro) send(sys::EM_SETREADONLY, 1);
}

// ------------------------------------------------------------ printing

ui::Font CPadView::PolicePapier() const
{
    if (m_PrintFont.height != 0) {
        ui::LogFont f = m_PrintFont;
        // Converts printer dots to 96 per inch: -100 at 600 dpi becomes -16. The minimum of 1
        // avoids a division by zero when no resolution was recorded.
        f.height = m_PrintFont.height * 96 / std::max(1, m_nPrintDpi);
        return ui::fontOf(f);
    }
    return m_Font.height != 0 ? ui::fontOf(m_Font) : 0;
}

CPadView::Travail CPadView::Commence() const
{
    Travail t;
    const CReglages& r = reglages();
    const std::time_t maintenant = std::time(nullptr);
    // The current time remains in use if the file's date cannot be read or its path contains no
    // dot.
    std::time_t fichier = maintenant;
    const std::string chemin = m_pDoc ? m_pDoc->m_strPathName : std::string();
    const bool point = chemin.find('.') != std::string::npos;
    sys::FileInfo info;
    if (point && sys::fileInfo(chemin, info)) fichier = static_cast<std::time_t>(info.modified);
    // Header and footer choose separately between the current time and the file's. Both are fixed
    // here once, so all pages and copies of a job carry the same time.
    t.tete = r.headerTime == 1 || !point ? maintenant : fichier;
    t.pied = r.footerTime == 1 || !point ? maintenant : fichier;
    // Page 1 serves as the model for splitting the text. The split needs to know only whether a
    // header and a footer are present; Mise is called again with the real number as each page is
    // drawn.
    const MiseEnPage m = Mise(t, 1);
    t.pages = pagine(Texte(), m, !m.tete.empty(), !m.pied.empty());
    return t;
}

MiseEnPage CPadView::Mise(const Travail& t, int page) const
{
    MiseEnPage m;
    m.zone = zone_imprimable();
    m.police = PolicePapier();
    // Dialog units become characters, with at least one: 32 gives 8, while 2 would give 0 and is
    // raised to 1.
    m.tabulation = std::max(1, m_nTabStops / 4);
    const std::string chemin = m_pDoc ? m_pDoc->m_strPathName : std::string();
    const std::string titre = m_pDoc ? m_pDoc->m_strTitle : std::string();
    const CReglages& r = reglages();
    if (!r.header.empty()) m.tete = texte_marge(r.header, page, chemin, titre, t.tete);
    if (!r.footer.empty()) m.pied = texte_marge(r.footer, page, chemin, titre, t.pied);
    return m;
}

std::string CPadView::OnFilePrint(bool dialogue)
{
    ui::PrintDialogData data;
    data.printer = ui::applicationPrinter().name;
    // Without the dialog the default printer and the preset number of copies are used. Cancelling
    // returns an empty string before any page is built.
    if (dialogue && !ui::printDialog(data, theApp().m_Main.hwnd())) return {};
    const Travail t = Commence();
    ui::PdfDocument pdf(m_pDoc && !m_pDoc->m_strTitle.empty() ? m_pDoc->m_strTitle : "TavikPad");
    for (int copie = 0; copie < std::max(1, data.copies); ++copie)
        for (std::size_t i = 0; i < t.pages.size(); ++i) {
            ui::Canvas& c = pdf.addPage();
            // Page numbers start at 1, while the list of page starts is indexed from 0.
            dessine_page(c, Texte(), t.pages, i, Mise(t, static_cast<int>(i) + 1));
        }
    return pdf.print();
}

void CPadView::OnFilePrintPreview()
{
    const Travail t = Commence();
    // The caret as the control reports it: the low 16 bits of its selection.
    const auto caret = static_cast<std::size_t>(send(sys::EM_GETSEL) & 0xFFFF);
    int premiere = 1;
    // Keeps the last page that starts at or before the caret: with starts at 0, 3000 and 6000, a
    // caret at 4000 opens page 2.
    for (std::size_t i = 0; i < t.pages.size(); ++i)
        if (t.pages[i] <= caret) premiere = static_cast<int>(i) + 1;
    m_nPreviewPage = premiere;
    // The drawing function holds a reference to t, which is sound because doModal returns before t
    // goes out of scope.
    CApercu d(static_cast<int>(t.pages.size()), premiere,
              [this, &t](ui::Canvas& c, int page) {
                  dessine_page(c, Texte(), t.pages, static_cast<std::size_t>(page - 1), Mise(t, page));
              },
              theApp().m_Main.hwnd());
    d.doModal();
    // The caret goes to the top of the page on which the preview was left, but stays put if that
    // is the page it opened on.
    if (d.m_nPage != m_nPreviewPage) {
        const int pos = static_cast<int>(t.pages[static_cast<std::size_t>(d.m_nPage - 1)]);
        SetSel(pos, pos);
        MajLigneColonne();
    }
    if (d.m_bImprime) OnFilePrint();
}

}  // namespace tavikpad
