// CGesUlmeRecherche: the advanced search of the office-management window
// (template 141, "Recherche Affaires"): about forty fields in four
// coloured areas whose filled ones become one WHERE clause on GAFFAIRES,
// with sub-queries on the tables that hang off an affair.
//
//   Result (m_Resultat): after "Mode ET" (1) or "Mode OU" (3), " WHERE"
//   followed by the conditions (their first joiner dropped), or empty when
//   nothing was filled; then the dialog ends with OK and, modeless, tells
//   its office window OnEndRecherche(1) (Annuler: 2).
//   Conditions, in this order: the affair (number, title, manager,
//   operation codes, activity, archive place, note, INSEE code of the
//   affair), the dates (between 1063 and 1064 on the field of the date type
//   1062), the parcels, the parties, the DMPC numbers, the centroid circle
//   and the chantier extents (sub-queries on GPARCELLES, GINTERVENANTS,
//   GDOC_ARP, gc_coor2, GCHTMinMax). Mode ET joins them with " AND ", mode
//   OU with "  OR " (the dates, and the conditions inside a sub-query, with
//   " AND ").
//   Typed text reaches the clause only through GetSqlFiltre (Requetes.h):
//   a text between double quotes with its quotes doubled, a number only
//   when it reads wholly as one, a date as #mm/dd/yyyy#. Coordinates,
//   radii, distances and sizes are read as whole numbers. The clause is a
//   text the office window keeps and lets the user edit, so it carries its
//   values as literals; the lists the dialog fills from the database
//   (sections, parcel numbers, streets) bind every typed value.
//   Fields: the texts of the 32 saved controls survive from one opening of
//   the same object to the next (taken back at Mode ET and OU, given again
//   when the window is made); "Init des Valeurs" empties them.
//   Picks: points and circles in the CAD host (1117 the centroid and its
//   radius, 1118 the chantier point; through CAcadFunctions, truncated to
//   whole metres) or on the open web map (1119, 1132); communes with the
//   commune chooser (modal, or the office window's modeless one when the
//   CAD host is there: message 3024 shows this dialog again); clients with
//   the client chooser.
//   The hovered control's help becomes the caption; 1061, 1112 and 1113
//   are drawn as push buttons with their text centred on one line.
//   Construction opens the office database (g_InitGesUlme), destruction
//   closes it once.
// Threads: the office window's thread.
#pragma once

#include "tavikgen/api.h"
#include "tavikgen/office/CComboLibelle.h"
#include "platform/ui/Canvas.h"
#include "widgal/dbwidgets/CComboDate.h"
#include "widgal/mfc/afxtypes.h"
#include "widgal/widgets/uitypes.h"

class CDialGesUlme;

constexpr int IDD_RECHERCHE = 141;
// The chantier point (1153, 1154) and the centroid circle (1073-1075),
// which the map pages fill too.
constexpr int IDC_RECH_PX = 1153, IDC_RECH_PY = 1154, IDC_RECH_CX = 1073, IDC_RECH_CY = 1074, IDC_RECH_RAYON = 1075;
// The other fields and buttons.
constexpr int IDC_RECH_NUMERO = 1046, IDC_RECH_TITRE = 1047, IDC_RECH_RESPONSABLE = 1103, IDC_RECH_BOPERATION = 1141,
              IDC_RECH_OPERATIONS = 1105, IDC_RECH_ACTIVITE = 1060, IDC_RECH_TYPEDATE = 1062, IDC_RECH_DEBUT = 1063,
              IDC_RECH_FIN = 1064, IDC_RECH_LIEU = 1101, IDC_RECH_NOTE = 1054, IDC_RECH_BINSEE_AFF = 1113,
              IDC_RECH_INSEE_AFF = 1002, IDC_RECH_COMMUNE_AFF = 1116, IDC_RECH_BCLIENT = 1061, IDC_RECH_CLIENT = 1052,
              IDC_RECH_INDEX = 1122, IDC_RECH_TYPECLIENT = 1041, IDC_RECH_BINSEE = 1112, IDC_RECH_INSEE = 1001,
              IDC_RECH_COMMUNE = 1115, IDC_RECH_SECTION = 1069, IDC_RECH_PARCELLE = 1070, IDC_RECH_RUE = 1071,
              IDC_RECH_RUEMIN = 1055, IDC_RECH_RUEMAX = 1056, IDC_RECH_DMPCMIN = 1057, IDC_RECH_DMPCMAX = 1058,
              IDC_RECH_BCENTRE = 1117, IDC_RECH_BCARTE = 1119, IDC_RECH_BCARTECERCLE = 1132, IDC_RECH_CHTNOM = 1053,
              IDC_RECH_CHTTITRE = 1067, IDC_RECH_BPOINT = 1118, IDC_RECH_DISTANCE = 1158, IDC_RECH_LARGEUR = 1155,
              IDC_RECH_HAUTEUR = 1156, IDC_RECH_INIT = 1150, IDC_RECH_MODEOU = 3;

class TAVIKGEN_API CGesUlmeRecherche : public CDialog {
public:
    explicit CGesUlmeRecherche(CDialGesUlme* owner);
    ~CGesUlmeRecherche() override;
    CGesUlmeRecherche(const CGesUlmeRecherche&) = delete;
    CGesUlmeRecherche& operator=(const CGesUlmeRecherche&) = delete;

    void doDataExchange(ui::DataExchange& dx) override;
    LRESULT windowProc(unsigned message, WPARAM wParam, LPARAM lParam) override;
    bool onInitDialog() override;
    void onOK() override;  // Mode ET
    void onCancel() override;
    std::string_view typeName() const override { return "CGesUlmeRecherche"; }

    // The clause of the fields as they stand (mode 0 ET, 1 OU), without
    // closing the dialog.
    CString Clause(int mode);
    // Builds the clause into m_Resultat and closes (mode 0 ET, 1 OU).
    void Termine(int mode);

    // ---- handlers
    void OnFocusFin();
    void OnListeResponsables();
    void OnListeLieux();
    void OnChoixCommune(int champ, int libelle);
    void OnQuitteCommune(int champ, int libelle);
    void OnOperation();
    void OnListeSections();
    void OnListeParcelles();
    void OnListeRues();
    void OnClient();
    void OnInit();
    void OnPointAcad();
    void OnCentreAcad();
    void OnCarte(int sorte);

    // ---- members, in order
    ui::Color m_Couleurs[6];
    ui::Brush m_Brosses[6];
    CString m_Resultat;
    CStringArray m_Inutile;
    CComboActivite m_ComboActivite;
    CComboDate m_DateDebut;
    CDialGesUlme* m_pDialGesUlme = nullptr;
    CComboDate m_DateFin;
    CAdoTypeClientComboBox m_ComboTypeClient;
    int m_Inutilise = 0;
    CStringArray m_Textes;

private:
    void Survol(ui::Hwnd sous);
    void Dessine(const ui::DrawItemStruct& d);
};
