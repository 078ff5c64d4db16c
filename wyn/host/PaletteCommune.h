// The HTML palette's common part: what the plug-in's palettes and those
// of the palette host program share, without any call to the CAD host
// (the palette host compiles this source into itself).
//   The page event map: "CArxI" (mouse over, click), "CArx" to "CArx3"
//   (mouse over, click), "Select" (click, mouse over), "NomWau",
//   "Projets", "Applis" (mouse over, double click), "_CMDE_" (change).
//   "_CMDE_": its value (disp_propriete) split at the first "=": a text
//   without "=" or beginning with it is ignored; otherwise the page event
//   operation gets the element, the word and the value.
//   Enter and Escape pressed in the page do not end the palette; closing
//   it destroys the window, and the palette deletes itself with it.
//   A page shown from elsewhere than the suite's local pages
//   (web::isLocalAddress) sends nothing: PageLocale says so with a trace
//   line.
//   SauvePage: the page's file text up to and with "</head>" (else before
//   "<BODY" or "<body", else nothing; at most 99,990 bytes read), then the
//   body's outer HTML as the page shows it now, written atomically.
// Threads: the palette's thread.
#pragma once

#include <string>

#include "platform/sys/screen.h"
#include "widgal/mfc/CDHtmlDialog.h"

class CMenuPaletCommun : public CDHtmlDialog {
public:
    CMenuPaletCommun() = default;

    // The page event operation: non-zero when handled.
    virtual int OnPageEvent(const char* evenement, const char* valeur, IHTMLElement* source) = 0;
    // One trace line (the program's own console).
    virtual void Trace(const std::string& ligne) = 0;

    // The handlers the map binds; each program gives them their meaning.
    virtual HRESULT OnOverTitre(IHTMLElement*) { return com::S_FALSE; }
    virtual HRESULT OnClickCArx(IHTMLElement*) { return com::S_FALSE; }
    virtual HRESULT OnOverCArxI(IHTMLElement* e) { return OnOverTitre(e); }
    virtual HRESULT OnClickCArxI(IHTMLElement* e) { return OnClickCArx(e); }
    virtual HRESULT OnClickSelect(IHTMLElement*) { return com::S_FALSE; }
    virtual HRESULT OnDblClickProjets(IHTMLElement*) { return com::S_FALSE; }
    virtual HRESULT OnDblClickApplis(IHTMLElement*) { return com::S_FALSE; }
    virtual HRESULT OnDblClickNomWau(IHTMLElement*) { return com::S_FALSE; }
    // "_CMDE_" changed.
    HRESULT OnCmde(IHTMLElement* e);

    const DHtmlEventMapEntry* GetDHtmlEventMap() const override;
    void OnOK() override;
    void OnCancel() override;
    void postNcDestroy() override;
    ui::LResult windowProc(unsigned message, ui::WParam wParam, ui::LParam lParam) override;
    std::string_view typeName() const override { return "CMenuPaletCommun"; }

    // Whether the page shown may send anything; a trace line when not.
    bool PageLocale(const char* quoi);
    // Writes the page (source: the page's own file, when it is the one
    // shown) as described above; 1 done, 0 not.
    int SauvePage(const std::string& chemin, const std::string& source);
};

// The element's property as text ("&quot;" made a double quote); 0 (an
// empty text) when the element or the property is missing.
int disp_propriete(CDHtmlDialog* dialogue, const char* id, const char* propriete, std::string& texte);

// The frame's answer to WM_NCHITTEST at a screen point, for a window
// rectangle (screen), its frame width and its title height, as palettes
// and tablets give it: within the rectangle grown by the frame, left of
// the inner rectangle (shrunk by the larger of twice the frame and 6) the
// left codes (13, 10, 16 by the height), right of it the right ones (14,
// 11, 17), between them the caption (2) down to the inner top plus the
// title, the bottom border (15) below the inner bottom; 0 elsewhere (the
// default answer stands).
int cadre_zone(const sys::Rect& fenetre, sys::Point point, int cadre, int titre);
// Keeps a window rectangle on a monitor's work area (the monitor holding
// its centre when the index is out of range; the index used is written
// back): 0 nothing moved, 1 the rectangle, 2 only the second, 3 both; -1
// for a null rectangle.
int rect_place_moniteur(sys::Rect* rect, int* moniteur, sys::Rect* second = nullptr);
