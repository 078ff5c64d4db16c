// CMyDhtml: the page window of a template (a DHTML dialog on template 202)
// and CCustomControlSite, the site that gives the suite's pages their
// scripting rights.
//   Two constructions: the template's hidden page (the page 109 first, no
//   parent, 10 x 10 pixels, never shown) and a shown page (an address, a
//   parent, 100 x 100 until set, shown by the caller's visible command).
//   Mode bits: 1 the window goes when the page is closed; 2 closing closes
//   the owner's database; 4 closing marks the owner cancelled; 16 set once
//   closed. Page buttons: "ButtonTest" updates the data, "ButtonOK"
//   confirms (IDOK), "ButtonCancel" cancels (2).
//   AttendPage: pumps the thread's messages in cycles (at most 5 ms each
//   waiting for one) until the page is complete, for at most 50,000
//   cycles, or 200 more once it has been interactive or uninitialised; 1
//   when complete, else 0. A cycle whose state cannot be read counts
//   toward the 50,000 only; 5 minutes without a state read end the wait.
// Threads: the thread that made the window.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "control/api.h"
#include "widgal/mfc/CDHtmlDialog.h"

class CModele;

// The platform's URL action answers of the security manager.
constexpr HRESULT URLPOLICY_ALLOW = 0;
constexpr HRESULT INET_E_DEFAULT_ACTION = static_cast<HRESULT>(0x800C0011u);

class CONTROL_API CCustomControlSite {
public:
    // "allow" for every action asked by a local page of the suite, the
    // default action (the caller's own zone settings) for any other.
    static HRESULT ProcessUrlAction(std::string_view adressePage);
    // The security manager for its own service id, nothing for others.
    CCustomControlSite* QueryService(std::string_view service);
};

class CONTROL_API CMyDhtml : public CDHtmlDialog {
public:
    explicit CMyDhtml(CModele* owner);  // the hidden page
    CMyDhtml(const char* adresse, ui::Hwnd parent, CModele* owner);
    ~CMyDhtml() override;

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    const DHtmlEventMapEntry* GetDHtmlEventMap() const override;
    std::string_view typeName() const override { return "CMyDhtml"; }

    HRESULT OnButtonTest(IHTMLElement*);
    HRESULT OnButtonOK(IHTMLElement*);
    HRESULT OnButtonCancel(IHTMLElement*);

    CCustomControlSite* GetControlSite();
    static int AttendPage(web::Page* page);
    int Attend() { return AttendPage(GetPage()); }

    CString m_strAdresse;
    std::uint32_t m_Mode = 0;
    CModele* m_pOwner = nullptr;
    int m_Visible = 0;
    int m_Hauteur = 0;
    int m_Largeur = 0;

private:
    std::unique_ptr<CCustomControlSite> m_pSite;
};
