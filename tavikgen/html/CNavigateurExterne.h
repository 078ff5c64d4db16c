// CNavigateurExterne: a map dialog's page shown in a browser window of its
// own (web::BrowserWindow) instead of the dialog's page pane. It starts the
// window when needed, navigates it, waits for its page, keeps the page it
// last saw and hands it, with the window's handle, to the dialog that owns
// it (CMyDHtmlDialog), whose page operations then go to that page.
//   The user may close the window at any time: the object then forgets it
//   (Actualise gives 0) and the next Navigue opens a new one.
// Threads: the owner's thread; Navigue and AttendPret block while they
// wait for the page (real time, at most their time-out).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/com/Types.h"
#include "platform/ui/Window.h"
#include "platform/web/BrowserWindow.h"
#include "tavikgen/api.h"
#include "widgal/mfc/afxtypes.h"

class CMyDHtmlDialog;

class TAVIKGEN_API CNavigateurExterne {
public:
    CNavigateurExterne() = default;
    ~CNavigateurExterne();
    CNavigateurExterne(const CNavigateurExterne&) = delete;
    CNavigateurExterne& operator=(const CNavigateurExterne&) = delete;

    void Attache(CMyDHtmlDialog* owner);
    // Closes the window when one is held.
    void Quitte();
    // 4 the window, 2 the document, 1 the browser window itself (closed).
    int Libere(int flags);
    int EtatPret();
    // Whether the page has an element of that id.
    bool ElementParId(const char* id);
    // 1 when the window is there and visible (the page refreshed, flags not
    // 0), 0 otherwise (everything forgotten).
    int Actualise(int flags);
    // 0 ready, -1 no window, failure or time-out.
    int AttendPret(int timeoutMs);
    // 0 shown, 1 not visible afterwards, -1 no window, -2 refused.
    int Navigue(const char* url);
    int UrlCourante(CString& out);
    // The COM result, or -1 without the element or the page.
    com::HResult SetValeur(const char* id, const char* valeur);
    com::HResult ExecScript(const char* script);
    // The process's first visible top-level window (else its last one),
    // 0 when it has none.
    static ui::Hwnd FenetreDuProcessus();

    web::Page* Document() const { return m_pDocument; }
    web::BrowserWindow* Navigateur() const { return m_pNavigateur.get(); }
    ui::Hwnd Handle() const { return m_hWnd; }

private:
    void Termine();  // the window ended under us
    std::unique_ptr<web::BrowserWindow> m_pNavigateur;
    web::Page* m_pDocument = nullptr;  // the page as last seen
    web::Page* m_pFenetre = nullptr;   // its window (script host)
    ui::Hwnd m_hWnd = 0;
    CMyDHtmlDialog* m_pOwner = nullptr;
};
