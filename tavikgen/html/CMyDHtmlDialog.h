// CMyDHtmlDialog: the DHTML dialog that holds a conversation with its page:
// script text run in the page, page functions called by name, waits until
// the page reaches a state (the user interface kept alive), script files
// of the code folder, and the hidden input "_CMDE_" through which the page
// sends commands (its value) and reads the host's answers (its title).
// The same operations work on a page shown in an external browser window
// (CNavigateurExterne, m_pExterne), which then takes the place of the
// dialog's own page.
//   Script retries: a failing script is run again every 100 ms of the
//   dialog layer's clock (a ui::Driver's while one is installed) until it
//   succeeds or more than 2,000 ms have passed.
//   Traces: the general variables' DebugFlags (any bit: documents; 0x2
//   page events; 0x4 the messages of WaitFor).
// Threads: the dialog's thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/com/Variant.h"
#include "tavikgen/api.h"
#include "widgal/mfc/CDHtmlDialog.h"

class CNavigateurExterne;

class TAVIKGEN_API CMyDHtmlDialog : public CDHtmlDialog {
public:
    CMyDHtmlDialog(unsigned templateId = 0, unsigned htmlResId = 0, ui::Hwnd parent = 0);
    ~CMyDHtmlDialog() override;

    ui::Hwnd GetHWnd() const { return hwnd(); }

    // -1 when the file cannot be read (under its name, else in m_DirCode),
    // else ExecScript of its text (0 on success).
    virtual int LoadJsFile(const char* fichier);
    // The value of "_CMDE_" ("&quot;" back to '"'); flags 0x1 adds the
    // element and retCmde when missing. "" without the element.
    virtual CString GetCMDEValue(int flags);
    // Runs script text (see the head); 0 without a text or a window, -1 for
    // a text empty once its tags are cut, else the last result.
    virtual HRESULT ExecScript(const char* script, web::Page* fenetre = nullptr);
    // m_Etat after obtaining the page (bit 0x1 when usable).
    virtual int InitIHTML(int force);
    virtual CString GetElementHtml(std::string_view id);
    virtual HRESULT SetElementHtml(std::string_view id, std::string_view html);
    virtual int SetBaseHtml(int);
    virtual HRESULT GetElement(std::string_view id, IHTMLElement* out);
    // The page function's text, "timeout" or "closed" (see the .cpp).
    virtual CString WaitFor(const char* fonction, const char* attendu, int timeoutMs, const char* partieUrl, int vk);
    virtual com::Variant Invoke(const char* fonction, int flags, int nArgs, com::Variant* args);
    virtual com::Variant InvokeStr(const char* fonction, int flags, const char* arg);
    // The head of a page drawing call (carte::teteDessin); 1.
    static int SetTitre(CString& out, const char* fonction, const char* titre, const char* tip, long taille);

    bool OnInitDialog() override;
    void OnDocumentComplete(const CString& url) override;
    bool DHtmlEventHook(HRESULT* phr, DISPID dispId, IHTMLElement* element) override;
    ui::LResult windowProc(unsigned message, ui::WParam wParam, ui::LParam lParam) override;
    // Each tick of the page-ready timer (kTimerPagePrete); nothing here.
    virtual void OnTimerPagePrete() {}

    static constexpr unsigned kTimerPagePrete = 0x7A01;

    CString m_UrlCourante;
    CString m_UrlDepart;
    CString m_DirCode;
    std::uintptr_t m_hIcone = 0;
    bool m_pCmde = false;  // "_CMDE_" found
    CNavigateurExterne* m_pExterne = nullptr;
    web::Page* m_pFenetre = nullptr;
    std::uint32_t m_Etat = 0;
    std::uint32_t m_Phase = 0;
    web::Page* m_pDocument3 = nullptr;
    // The external browser's top-level window (0: none).
    ui::Hwnd m_hWndExterne = 0;

protected:
    // The page the conversation goes to: the external one when it holds a
    // document, else the dialog's own.
    web::Page* PageConversation();
    void DemarreTimerPagePrete(unsigned ms);
};

// The general variables' trace flags (0 when they cannot be reached).
int tavikgenTraceFlags();
// Waits ms on the dialog layer's clock: the driver's queued input and
// waits while one is installed, else real time.
void pauseHorloge(unsigned ms);
