// CDialParcelles: the parcels page of the office-management window
// (template 152, "Parcelles"): the affair's parcels (GPARCELLES) and its
// survey-document numbers (GDOC_ARP) in two lists, one parcel edited in the
// form of the parcel field table (ChampsFormulaire.h, rows 1-13).
//
//   Numbers: "12,15,18" saves 0012 into the current parcel and makes the
//   parcels 0015 and 0018; "12-15" (also "12à15", "12a15") a range; "12A"
//   reads as "12-", a range ending at 0 that saves nothing. A single
//   number is stored as typed.
//   Coordinates typed in another projection than the office's default are
//   converted on save unless the projection's name begins with '_'.
//   Completion on save: place name and cadastral surface from the
//   cadastral web service when its window is open (CDudi); a centroid,
//   when CENT_Y is not above 500000, from the surveyors' portal (the
//   bounding box of the parcel) else from the cadastre sheets
//   (Centroides).
//   SQL: the affair reference, the INSEE code and a typed street fragment
//   are bound values; a street fragment matches literally (LIKE with the
//   wild cards and the escape character of the text escaped).
//   Portal query: "/referentielsoge/bbox?insee=..." with every value
//   percent-encoded.
//   Menu of the parcel list: GEOF off/on, deletion (no question), and the
//   exports of the selected parcels to the affair's workbook and to a
//   land-consolidation file (CDudi.h), through the cadastral web service.
// Threads: the office window's thread.
#pragma once

#include "tavikgen/api.h"
#include "tavikgen/office/PagesGesUlme.h"
#include "widgal/db/MyRecordsetPtr.h"
#include "widgal/dbwidgets/CAdoComboBox.h"
#include "widgal/dbwidgets/CAdoListCtrl.h"
#include "widgal/mfc/CComboBox.h"

class CDialParcelles;

constexpr int IDC_PAR_LISTE = 1133, IDC_PAR_BCOMMUNE = 1112, IDC_PAR_INSEE = 1001, IDC_PAR_COMMUNE = 1115,
              IDC_PAR_SECTION = 1134, IDC_PAR_NUMERO = 1135, IDC_PAR_MERE = 1137, IDC_PAR_NORUE = 1136,
              IDC_PAR_VOIE = 1048, IDC_PAR_RUE = 1143, IDC_PAR_RIVOLI = 1140, IDC_PAR_GEOF = 1138,
              IDC_PAR_SURFACE = 1142, IDC_PAR_DARP = 1144, IDC_PAR_CAPTURE = 1129, IDC_PAR_GEOCAPTURE = 1132,
              IDC_PAR_ZOOM = 1113, IDC_PAR_DESSIN = 1130, IDC_PAR_FEUILLES = 1114, IDC_PAR_BGEOF = 1116,
              IDC_PAR_NOUVELLE = 1139, IDC_PAR_SUPPRIMER = 1141, IDC_PAR_VALIDER = 1005, IDC_PAR_DUDI = 1117;

// The parcel list's menu commands.
enum : int {
    ID_PAR_DEVALIDER = 1, ID_PAR_VALIDER = 2, ID_PAR_EFFACER = 3, ID_PAR_EXCEL = 16, ID_PAR_EXCEL_COMPLET = 17,
    ID_PAR_ACCESS = 18
};

class TAVIKGEN_API CAdoListParcelles : public CAdoListCtrl {
public:
    int onSubItemChange(int item, int col) override;
    void onSubItemChanged(int prevItem, int prevColumn) override;
    int OnRClickMenu(CMenu& menu, int parts, NMITEMACTIVATE* item, const char* text, int command) override;
    // The menu's command on the selected rows (0 without one).
    int Commande(int command);
    CDialParcelles* m_pPage = nullptr;
    std::string_view typeName() const override { return "CAdoListParcelles"; }
};

class TAVIKGEN_API CAdoListDArp : public CAdoListCtrl {
public:
    int OnRecordsetAddNew() override;
    CDialParcelles* m_pPage = nullptr;
    std::string_view typeName() const override { return "CAdoListDArp"; }
};

class TAVIKGEN_API CDialParcelles : public CPageGesUlme {
public:
    CDialParcelles();
    ~CDialParcelles() override;
    CDialParcelles(const CDialParcelles&) = delete;
    CDialParcelles& operator=(const CDialParcelles&) = delete;

    int UpdateDialog(const char* refArc, int force) override;
    int UpdateDatabase() override;
    int ModifEnCoursOk() override;
    int Initialise() override;

    // One parcel saved under number (index above 0: that record, else a
    // new one); 1, or 0 with the error text.
    int SauveParcelle(const char* numero, int index, CString& erreur);
    // Centroid lookups; flags 1 store into the record, 2 into the form, 4
    // skip a parcel whose Y is above 1000000 (8: centre the map, 16: show
    // a reply without a box). 1 when found.
    int ChercheCentroFeuilles(int flags, MyRecordsetPtr* record);
    int ChercheCentroGeofoncier(int flags, MyRecordsetPtr* record, const char* numero);
    // The form emptied; the row's record loaded.
    void VideFormulaire();
    void ChargeRangee();
    void AfficheCommune();
    // The office's default projection selected in the projection combo (the
    // combo filled with every projection when it is empty).
    void ProjectionParDefaut();

    bool onInitDialog() override;
    void onOK() override {}
    void onCancel() override {}
    void doDataExchange(ui::DataExchange& dx) override;
    LRESULT windowProc(unsigned message, WPARAM wParam, LPARAM lParam) override;
    std::string_view typeName() const override { return "CDialParcelles"; }

    // ---- members, in order
    int m_nEtat = -1;
    CString m_RefArc;
    CDialGesUlme*& m_pGesUlme;
    int m_nIndex = 0;
    int m_nIndexPrec = -1;
    ui::Button m_BtnValider;
    CAdoListParcelles m_ListParcelles;
    CAdoListDArp m_ListDArp;
    CAdoComboBox m_ComboVoie;
    CComboBox m_ComboProj;

    // The portal query of the last lookup (the path sent).
    CString m_DerniereRequeteGeof;

    void OnNouvelle();
    void OnSupprimer();
    void OnDudiValid();
    void ChercheRues();
    void SepareRue();
    void ChoixCommune();
    void OnKillFocusInsee();
    void OnZoom();
    void OnDessin();
    void OnCaptureAcad();
    void OnCaptureCarte();
    void Survol(ui::Hwnd sous);
    void Modifie();

private:
    CString Texte(int row) const;
    void Pose(int row, const CString& valeur);
    void Active(int id, bool on);
    MyRecordsetPtr m_Parcelles;
    MyRecordsetPtr m_Documents;
};
