// The text window's classes: the program object, its main window, the
// child frames, the edit views and their documents (tavikpad.h tells
// what the program does).
//   Windows: the main window (class "TavikPadFrame") holds the toolbar,
//   the MDI client ("MDIClient") and the status bar; each document has a
//   child frame ("TavikPadChild", whose text is the document's title) and
//   in it its view, an edit control ("edit", id 0xE900).
//   Commands go to the active view, then its document, then the main
//   window, then the program, as the framework routes them.
// Threads: one user-interface thread.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/sys/files.h"
#include "platform/sys/ipc.h"
#include "platform/ui/FindReplace.h"
#include "platform/ui/FontDialog.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Window.h"
#include "tools/tavikpad/Cadre.h"
#include "tools/tavikpad/Impression.h"

namespace tavikpad {

// The command-line record, also handed to a running copy (WM_TAVIKMEM
// kind 2): its size is what the receiver checks.
#pragma pack(push, 1)
struct CMyParse {
    std::uint32_t running;      // main window of a running copy
    char file[260];
    char title[200];
    char windowName[100];
    int readOnly;
    int toFront;
    int stopProcess;
    int global;
    std::uint32_t startWindow;  // the foreground window at the start
};
#pragma pack(pop)

class CPadDoc;
class CPadFrame;
class CMainFrame;
class CTheApp;

// The edit view: an edit control of the dialog layer, subclassed.
class CPadView : public ui::Window {
public:
    explicit CPadView(CPadDoc* doc) : m_pDoc(doc) {}
    bool Create(ui::Hwnd frame, bool wrap);

    CPadDoc* GetDocument() const { return m_pDoc; }
    ui::Hwnd Edit() const { return hwnd(); }
    // The text without a copy (the control's buffer).
    const std::string& Texte() const;
    // Replaces the whole text (the control takes it as its buffer).
    void SetTexte(std::string&& texte);
    bool ReadOnly() const;
    // The caret's line from 1 and column from 0 in the line/column pane.
    void MajLigneColonne() const;
    // A line's text (at most 1,499 characters), the caret's for -1.
    std::string Ligne(int n) const;
    int LigneDuCaractere(int pos) const;  // -1: the caret's
    int DebutLigne(int ligne) const;      // -1: the caret's
    int LongueurTexte() const;
    void GetSel(int& debut, int& fin) const;
    void SetSel(int debut, int fin) const;

    // Commands of the view; true when it took the command.
    bool OnCmdMsg(int id);
    // Whether a command applies (greyed otherwise), and its check mark.
    bool Actif(int id) const;
    int Coche(int id) const;

    // Validation of the caller's document (command 32786; also when the
    // view goes). At most once each: save, stop the process, give the
    // return window the foreground.
    void OnValide();
    // The text's coordinates sent to the CAD host.
    void OnZoomAcad();
    void OnEnvoiAcad();
    // Word wrap by a new control; the state becomes the setting.
    void OnWordWrap();
    void OnGoto();
    void OnOptions();
    void OnChooseFont();
    void OnChoosePrintFont();
    void OnMirrorDisplayFont();
    void OnRemplaceMots();
    // The word-list of a file applied to the text (after the dialog).
    int RemplaceMots(const std::string& fichier, char separateur, bool casse, bool videPermis);
    // Find and replace (the framework's dialogs).
    void OnFindReplace(bool findOnly);
    void OnFindNext();
    bool FindText(const std::string& quoi, bool bas, bool casse, bool motEntier);
    void OnReplaceSel(const ui::FindReplaceDialog& d);
    void OnReplaceAll(const std::string& quoi, const std::string& par, bool casse, bool motEntier);

    // Printing: the layout of the print job and its pages.
    struct Travail {
        std::time_t tete = 0, pied = 0;
        std::vector<std::size_t> pages;
    };
    Travail Commence() const;
    MiseEnPage Mise(const Travail& t, int page) const;
    // Prints to the printer chosen in the print dialog; the PDF's path,
    // empty when nothing was printed.
    std::string OnFilePrint(bool dialogue = true);
    void OnFilePrintPreview();
    ui::Font PolicePapier() const;

    ui::LResult windowProc(unsigned message, ui::WParam wParam, ui::LParam lParam) override;
    void postNcDestroy() override;
    std::string_view typeName() const override { return "CPadView"; }

    int m_nTabStops = 32;
    ui::LogFont m_Font;       // height 0: the control's own
    ui::LogFont m_PrintFont;  // height 0: prints with the display font (printer units)
    int m_nPrintDpi = 300;
    int m_nPreviewPage = 0;   // the page at which the preview started (from 1)
    bool m_bWrap = true;

private:
    void AppliqueFont();
    CPadDoc* m_pDoc;
    bool m_bInterne = false;  // the view changes its own text: no mirror
    bool m_bValide = false;   // validated as the view goes
};

class CPadDoc {
public:
    CPadView* m_pView = nullptr;
    CPadFrame* m_pFrame = nullptr;
    std::string m_strPathName;
    std::string m_strTitle;   // as shown
    std::string m_strSuffix;  // the title suffix (empty: none)
    int m_nAskSave = 1;
    int m_nStopProcess = 0;
    ui::Hwnd m_hReturn = 0;

    bool IsModified() const;
    void SetModifiedFlag(bool on) const;
    // The title: with a suffix "%s (%s)" of the suffix and the path, else
    // the one given.
    void SetTitle(const std::string& base);
    // The file read into the view: false (nothing changed) when refused or
    // unreadable.
    bool OnOpenDocument(const std::string& path);
    // The text written atomically; false (a message said why) on failure.
    bool OnSaveDocument(const std::string& path);
    // Save as (empty path: asks); false when not saved.
    bool DoSave(const std::string& path);
    // Before closing: true when the document may go (asks to save when
    // its flag says so); the modified flag is cleared.
    bool SaveModified();
    void DeleteContents();
};

class CPadFrame : public ui::Window {
public:
    explicit CPadFrame(std::unique_ptr<CPadDoc> doc) : m_pDoc(std::move(doc)) {}
    // The frame and its view (wrapping as "WordWrap" says).
    bool Create(ui::Hwnd client, const std::string& titre, int showCmd);
    CPadDoc* GetDocument() const { return m_pDoc.get(); }
    CPadView* GetView() const { return m_pDoc ? m_pDoc->m_pView : nullptr; }
    ui::LResult windowProc(unsigned message, ui::WParam wParam, ui::LParam lParam) override;
    void postNcDestroy() override;
    std::string_view typeName() const override { return "CPadFrame"; }
    void Disposition() const;

private:
    std::unique_ptr<CPadDoc> m_pDoc;
    std::unique_ptr<CPadView> m_pVue;
};

// The MDI client: WM_MDIACTIVATE (wParam a child frame) activates it.
class CMDIClient : public ui::Window {
public:
    ui::LResult windowProc(unsigned message, ui::WParam wParam, ui::LParam lParam) override;
    std::string_view typeName() const override { return "CMDIClient"; }
};

class CMainFrame : public ui::Window {
public:
    bool Create();
    ui::LResult windowProc(unsigned message, ui::WParam wParam, ui::LParam lParam) override;
    bool preTranslateMessage(sys::Msg& msg) override;
    std::string_view typeName() const override { return "CMainFrame"; }

    // The caption: a text of fewer than 2 characters gives the program's
    // title and the active document's.
    void RefreshCaption();
    void Disposition() const;
    // The active child frame and its view (null: none).
    CPadFrame* Active() const;
    CPadView* ActiveView() const;
    void Active(CPadFrame* frame);
    std::vector<CPadFrame*> Frames() const;
    // A command, routed as the framework routes it.
    bool Commande(int id);
    // The menu shown: 2 with a document open, else 1.
    const ui::Menu& Menu() const;
    void MajMenu(ui::Menu& m) const;
    // The status line's text of a command (the idle text for 0).
    void Message(int id) const;

    CMDIClient m_wndClient;
    CToolBar m_wndToolBar;
    CStatusBar m_wndStatusBar;
    std::string m_strCaption = "TavikPad";
    ui::Menu m_Menu1, m_Menu2;
    ui::FindReplaceDialog* m_pFindReplace = nullptr;
    std::string m_strFind, m_strReplace;
    unsigned m_nFindFlags = ui::FR_DOWN;
    bool m_bReentree = false;  // the activation coupling's re-entry flag

private:
    CPadFrame* m_pActive = nullptr;
};

class CTheApp {
public:
    CTheApp();
    ~CTheApp();

    // The start (steps 1 to 11); false when the program has nothing more
    // to do (then m_nCode is its exit code).
    bool InitInstance(const std::vector<std::string>& args);
    int ExitInstance();
    int Run();

    // Opens as a command-line record says: 0 when nothing is left to do.
    int OpenAs(const CMyParse& rec);
    // A document: a file's (addRecent: into the recent list) or a new
    // one; null when the file was refused or unreadable.
    CPadDoc* OpenDocumentFile(const std::string& path, bool addRecent);
    CPadDoc* NewDocument();
    // The text screen's edit control, made when missing.
    ui::Hwnd TextScreen();
    bool Commande(int id);
    void OnFileOpen();
    void OnAppAbout();
    void OnDebug();
    void OnAide();
    void OnPageSetup();
    void OnPrintSetup();
    // Closes every document; false when one refused.
    bool CloseAll();

    void Mirror(std::string_view text);
    void NoteClient();

    CMainFrame m_Main;
    std::ostream* m_pOut = nullptr;
    sys::File m_Log;
    bool m_bLog = false;
    ui::Hwnd m_hTextScreen = 0;
    int m_nUntitled = 0;
    ui::Hwnd m_hCaller = 0;     // the caller window of the identification
    bool m_bForClients = false;  // started for programs: ends with them
    std::vector<int> m_Clients;
    sys::NamedEvent m_Event;     // "hWyn2000"
    int m_nCode = 0;
    bool m_bEmbedding = false;
};

CTheApp& theApp();
// The program object while one exists (tests), else null.
CTheApp* theAppIf();

}  // namespace tavikpad
