// The web map dialogs: the national geoportal (CGeoPortailDlg) and the
// land surveyors' portal (CGeoFoncierDlg), modeless windows beside the CAD
// program, over CGeolocDlg which holds what both share: the page's command
// channel ("_CMDE_" clicked), the drawing calls gathered in a buffer and
// run as one script, the conversion of office coordinates to the web-map
// plane.
//   Registration: each portal dialog made while vfVar's field of its portal
//   is empty registers itself there (with the lower-case path of the
//   library in the text after it) and becomes the current map dialog; its
//   destructor clears only its own field.
//   Drawing titles reach the page escaped (CarteTexte.h); the library's
//   pages set them as text, never as HTML.
//   Login: the portal's login is one https POST made by the portal
//   connection (g_GeofConnexion); the login name and password never pass
//   through a page, a script, an address or a trace of these dialogs, and
//   the external window's login form is filled only on an https page of the
//   portal's host.
//   Keyboard: the surveyors' portal dialog installs a low-level keyboard
//   hook: Enter in that dialog (or its external window) runs the page's
//   VkEnter() and never reaches the page.
// Threads: the user-interface thread; the timer and the hook call back on it.
#pragma once

#include <string>

#include "tavikgen/html/CMyDHtmlDialog.h"

// What the portal connection lends the map dialogs (null members: none, the
// login then fails). login: one https POST of the login to the address, its
// reply in reponse; identifiants: the user's login name and password, held
// in memory only.
struct GeofConnexionHooks {
    bool (*login)(const char* adresse, std::string& reponse) = nullptr;
    bool (*identifiants)(std::string& nom, std::string& motDePasse) = nullptr;
};
extern TAVIKGEN_API GeofConnexionHooks g_GeofConnexion;

// Office projection <-> web-map plane, in place (z 0). 0 for a null point or
// without the office default projection, else the first step's result.
TAVIKGEN_API int XYToCarte(double* point);
TAVIKGEN_API int CarteToXY(double* point);
// A list of web-map coordinates to "x,y;" office ones; the point count.
TAVIKGEN_API int PolyCarteToXY(CString& texte);

class TAVIKGEN_API CGeolocDlg : public CMyDHtmlDialog {
public:
    CGeolocDlg();
    ~CGeolocDlg() override;

    // Centre and drawing calls; 0 (nothing done) while hidden, else 1.
    int ZoomC(double* point, int flags);
    int InitDraw();
    int DrawCentro(double* centre, double rayon, const char* titre, const char* tip);
    int DrawBox(double* coin, double* oppose, const char* titre, const char* tip);
    int DrawObj(const char* objets, const char* suffixe, const char* tip, long* inutilise);
    int DrawBuffer(const char* script);
    int GetForme(const char* forme, const char* titre, int sorte);
    CString TypeOf(const char* expression);

    HRESULT OnNewCommand(IHTMLElement* element);
    virtual CString CGeolocCmde(const char* commande, const char* argument);

    const DHtmlEventMapEntry* GetDHtmlEventMap() const override;
    void OnCancel() override;
    void OnOK() override;
    ui::LResult windowProc(unsigned message, ui::WParam wParam, ui::LParam lParam) override;
    std::string_view typeName() const override { return "CGeolocDlg"; }

    // The map dialog the keyboard hook serves (null: none).
    static CGeolocDlg* Courante();

    static int m_TypeForme;
    static int m_Chargement;  // the last loading percentage a page gave
    int m_Sorte = 0;
    CString m_DirCartes;
    CString m_Reponse;
    CString m_Dessin;
    std::uint32_t m_Debut = 0;

protected:
    // A setting of "GESULME" (L then R), used when longer than 5 characters.
    static bool LitReglage(const char* section, const char* cle, CString& out);
    void Enregistre();  // into vfVar when its field is empty
    static CGeolocDlg* s_pCourante;
};

class TAVIKGEN_API CGeoPortailDlg : public CGeolocDlg {
public:
    CGeoPortailDlg();
    ~CGeoPortailDlg() override;
    bool OnInitDialog() override;
    int SetBaseHtml(int) override;
};

class TAVIKGEN_API CGeoFoncierDlg : public CGeolocDlg {
public:
    CGeoFoncierDlg();
    ~CGeoFoncierDlg() override;
    virtual int LogHttp();
    // Diagnostic: opens the portal's print service for the configured
    // document in a window opened from the page.
    void Wyn();
    bool OnInitDialog() override;
    void OnDocumentComplete(const CString& url) override;
    int SetBaseHtml(int) override;
    void OnTimerPagePrete() override;

    CString m_Serveur;
    CString m_Login;
    CString m_PageLogin;
    CString m_ScriptVue;

    // The built-in addresses (settings override them).
    static const char* const kServeurDefaut;
};
