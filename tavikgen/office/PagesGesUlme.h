// The base of the four record pages of the office-management window
// (affair, clients, parcels, centroids), as the window uses them: each page
// shows an affair (UpdateDialog), saves it (UpdateDatabase) and says
// whether it may be left (ModifEnCoursOk); the base keeps the last affair
// asked and whether it was shown. The control ids the window and the map
// commands reach (the parcels page's circle fields) are here. The window's
// advanced search dialog is CGesUlmeRecherche.h.
// Threads: the user-interface thread.
#pragma once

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

    CDialGesUlme* m_pDialGesUlme = nullptr;
    int m_nCurItem = -1;  // the page's current row
    // What was asked: the last affair shown and whether visible, the count
    // of initialisations.
    CString m_AffaireVue;
    int m_Visible = -1;
    int m_Initialisations = 0;
    std::string_view typeName() const override { return "CPageGesUlme"; }
};

// The parcels page and the search dialog have files of their own.
#include "tavikgen/office/CGesUlmeRecherche.h"
#include "tavikgen/parcelles/CDialParcelles.h"
