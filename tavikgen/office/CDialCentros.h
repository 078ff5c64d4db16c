// CDialCentros: the centroids page of the office-management window
// (template 153, "Centroides"): the GCHTMinMax rows of the current affair
// (one per chantier, with its box in the office projection and its
// contours, Contours.h), edited in place by CAdoListCentros; boxes and
// contours captured in the CAD host or in the web maps; the page layouts
// of a chantier turned into contours; the portal contour (the affair's
// "GEOFONCIER" row); zoom, drawing, attaching a chantier, links.
//   Showing (UpdateDialog): "$NEW$" or no number empties the list; flags
//   bit 0 forces the load while the page is hidden. Affair numbers and
//   chantier names are bound values.
//   Editing the chantier file (1122): the text editor of the settings
//   ("TAVIK" [GENERAL] EDITOR, "EDIT" by default) started with the file's
//   path as one argument (an argument vector: no shell reads the path).
//   Combo 1048: the line types "SG_TOPO", "SG_AURBA", "SG_ARURAL",
//   "SG_AUTRE" given to new contours.
// Threads: the office window's thread.
#pragma once

#include <string>
#include <vector>

#include "tavikgen/api.h"
#include "tavikgen/office/PagesGesUlme.h"
#include "widgal/dbwidgets/CAdoListCtrl.h"
#include "widgal/dbwidgets/CRecordButton.h"

class Cchantier;
class CDialCentros;

constexpr int IDC_CEN_LISTE = 1139, IDC_CEN_RECORD = 1149, IDC_CEN_CHT = 1108, IDC_CEN_RA = 1116,
              IDC_CEN_CA = 1002, IDC_CEN_GA = 1126, IDC_CEN_RG = 1123, IDC_CEN_CG = 1124, IDC_CEN_GG = 1125,
              IDC_CEN_ZOOM = 1114, IDC_CEN_DESSIN = 1117, IDC_CEN_LIEN = 1118, IDC_CEN_DELIEN = 1119,
              IDC_CEN_INFOLIEN = 1120, IDC_CEN_EDIT = 1122, IDC_CEN_TYPELIGNE = 1048;

class TAVIKGEN_API CAdoListCentros : public CAdoListCtrl {
public:
    CDialCentros* m_pDial = nullptr;
    void onSubItemChanged(int prevItem, int prevColumn) override;
    int UpdateEdit(int mode) override;
    int OnRClickMenu(CMenu& menu, int parts, NMITEMACTIVATE* item, const char* text, int command) override;
    int OnRecordsetAddNew() override;
    std::string_view typeName() const override { return "CAdoListCentros"; }
};

class TAVIKGEN_API CDialCentros : public CPageGesUlme {
public:
    CDialCentros();
    ~CDialCentros() override;
    CDialCentros(const CDialCentros&) = delete;
    CDialCentros& operator=(const CDialCentros&) = delete;

    int UpdateDialog(const char* affaire, int flags) override;
    int UpdateDatabase() override;
    int ModifEnCoursOk() override;
    // The box of the current row (two corners, office projection); its
    // contours are dropped.
    virtual int SetBox(double* coin1, double* coin2);
    // The current row's contours drawn in the map.
    virtual int DrawContours();
    // Stores a contour text for the current row (the portal row while a
    // portal contour is captured): mode 0 append, 1 replace, 2 replace or
    // append after a question. 1 stored, 0 not.
    virtual int StoreContour(const char* contour, int mode);
    // Contours from the CAD host (the first with mode, the others appended).
    int CaptureObjects(int mode);
    // Menu command 7: the chantier's page layouts as contours.
    void AjouteMiseEnPages();
    // 1108, 1114, 1122: attach a chantier, zoom, edit the chantier file.
    void OnAttache();
    void OnZoom();
    void OnEdite();

    bool onInitDialog() override;
    void onOK() override {}
    void onCancel() override {}
    void doDataExchange(ui::DataExchange& dx) override;
    LRESULT windowProc(unsigned message, WPARAM wParam, LPARAM lParam) override;
    std::string_view typeName() const override { return "CDialCentros"; }

    // Test seams: the process start of the editor (sys::startProcess when
    // null), the chantier chooser (CDchantier::Dial_cht when null), the
    // layout list's text box (EditStringBox when null; true on OK).
    static int (*s_Lance)(const std::vector<std::string>& args);
    static int (*s_ChoixChantier)(Cchantier& chantier);
    static bool (*s_EditeListe)(const std::string& titre, std::string& texte);

    // ---- members, in declaration order
    CString m_NoCourant;
    CAdoListCentros m_Liste;
    int m_IndexCourant = -1;
    int m_Capture = 0;  // bit 0: a portal contour is being captured
    CRecordButton m_RecordButton;
    ui::Button m_BoutonInutile;
    // The last requests from the window's map commands, as they came (the
    // box's corners, the contour text and mode) and the drawings asked.
    double m_Box[4] = {0, 0, 0, 0};
    CString m_Contour;
    int m_ModeContour = 0;
    int m_Dessins = 0;

private:
    // The path of a row's chantier (affair name of the number and NOM_CHT).
    std::string CheminChantier(const CString& nomCht) const;
    bool LigneCourante(int& index, CString* nomCht = nullptr);
    std::string AideSurvol(int id) override;
    // Writes the row being edited in rs and shows the affair again with
    // it current; 0 when the write fails.
    int Enregistre(MyRecordsetPtr& rs);
    void CaptureCarte(int id);
    void BoiteAcad();
    MyRecordsetPtr m_Rs;
};
