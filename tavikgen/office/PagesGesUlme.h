// The base of the four record pages of the office-management window
// (affair, clients, parcels, centroids), as the window uses them: each page
// shows an affair (UpdateDialog), saves it (UpdateDatabase) and says
// whether it may be left (ModifEnCoursOk); the base keeps the last affair
// asked and whether it was shown, and holds what the pages' window
// procedures share: the set-up, the reload when shown, the hover help and
// the colour answers. The control ids the window and the map commands
// reach (the parcels page's circle fields) are here. The window's advanced
// search dialog is CGesUlmeRecherche.h.
// Threads: the user-interface thread.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "tavikgen/api.h"
#include "widgal/widgets/uitypes.h"

class CDialGesUlme;

constexpr int IDD_PAGE_AFFAIRE = 146, IDD_PAGE_CLIENTS = 147, IDD_PAGE_PARCELLES = 152, IDD_PAGE_CENTROS = 153;
// The affair page's folder field.
constexpr int IDC_AFF_DOSSIER = 1053;
// The parcels page's circle: projection combo, x, y, radius.
constexpr int IDC_PAR_PROJECTION = 1125, IDC_PAR_X = 1126, IDC_PAR_Y = 1127, IDC_PAR_RAYON = 1128;

// What the office window's dialogs read of their messages.
// The control of dialog under the cursor of a WM_SETCURSOR (wParam); 0 for
// the dialog itself or a window outside it.
ui::Hwnd ControleSousCurseur(ui::Hwnd dialog, WPARAM wParam);
// The id a hover help names for a control: its parent's when the parent
// is a control of dialog with a positive id (the edit inside a combo),
// else its own.
int IdSurvole(ui::Hwnd dialog, ui::Hwnd control);
// The id of the control a colour message (lParam) asks for: that of the
// outermost window below dialog, so that the parts of a combo take its
// colours; 0 for none.
int IdCouleur(ui::Hwnd dialog, LPARAM lParam);

class TAVIKGEN_API CPageGesUlme : public CDialog {
public:
    CPageGesUlme(int templateId, const char* title, std::vector<ui::ControlSpec> controls);

    // Shows an affair ("$NEW$": one being entered); visible: this page is
    // the selected tab.
    virtual int UpdateDialog(const char* affaire, int visible);
    // 1 when the page's changes are written (or there are none).
    virtual int UpdateDatabase();
    // 1 when the current record may be left.
    virtual int ModifEnCoursOk();
    // The page's own initialisation again (after a database change).
    virtual int Initialise();
    // The dialog's set-up, then the page's initialisation (not counted as
    // a re-initialisation).
    bool onInitDialog() override;

    CDialGesUlme* m_pDialGesUlme = nullptr;
    int m_nCurItem = -1;  // the page's current row
    // What was asked: the last affair shown and whether visible, the count
    // of initialisations.
    CString m_AffaireVue;
    int m_Visible = -1;
    int m_Initialisations = 0;
    std::string_view typeName() const override { return "CPageGesUlme"; }

protected:
    // Whether the office database is open for writing.
    static bool Ecrivable();
    // Shows an affair again, visible. A copy: UpdateDialog rewrites the
    // page's own number.
    void Recharge(CString affaire);
    // WM_SHOWWINDOW of the page being shown: the dialog's answer, then the
    // affair shown again.
    LRESULT Reaffiche(WPARAM wParam, LPARAM lParam, CString affaire);
    // Hover help on WM_SETCURSOR: over another control of the page than the
    // last one, the office window's caption gets AideSurvol of its id
    // (IdSurvole), nothing without an office window. true when the cursor
    // is over a control of the page (the message answered).
    bool SurvolAide(WPARAM wParam);
    // The help text of a control (empty here).
    virtual std::string AideSurvol(int id);
    // The answer to a colour message (WM_CTLCOLOR..., wParam the canvas):
    // the controls of jaunes on the highlight brush (g_pBrushGesUlme, or
    // its colour before the first opening), those of bleus in blue; 0, the
    // default colours, for the others.
    LRESULT Couleurs(WPARAM wParam, LPARAM lParam, std::initializer_list<int> jaunes,
                     std::initializer_list<int> bleus) const;

    ui::Hwnd m_DernierSurvol = 0;  // the control hovered last
};

// The parcels page and the search dialog have files of their own.
#include "tavikgen/office/CGesUlmeRecherche.h"
#include "tavikgen/parcelles/CDialParcelles.h"
