// CDialGeometrie: the window of one geometric fit (template and menu 145):
// a points window over the fit's state (FenetreGeom) listing the fitted
// points with their residual columns and the summary in 1055; the menu
// refits with another kind or other options ("CALCUL"), changes weight
// classes, opens, saves and closes ".Geom" files, writes the HTML report
// and the DXF trace, and applies the object to another points file.
//   Windows the fit driver opens are made here (Installe puts the maker in
//   FenetreGeom::s_Nouvelle), modeless, and delete themselves when closed.
//   Parent: the points page whose table held the points (null for none);
//   a page that is destroyed is forgotten (OublieParent), its reports then
//   go to "C:\TEMP\LastTopoFile\".
//   Threads: the user-interface thread.
#pragma once

#include "geomesure/ajustements/FenetreGeom.h"
#include "geomesure/windows/CDialPoints.h"

// Template and menu 145, icon 159.
constexpr int IDD_GEOMETRIE = 145;
constexpr int IDC_RESUME = 1055;
constexpr int IDC_CALCUL_GEOM = 1104;
enum : int {
    ID_GEOM_OUVRIR = 32933, ID_GEOM_SAUVER = 32929, ID_GEOM_SAUVER_SOUS = 32932, ID_GEOM_CLORE = 32936,
    ID_GEOM_PRINT_HTML = 32817, ID_GEOM_PRINT_NEW_HTML = 32950, ID_GEOM_CONSOLE = 32862,
    ID_GEOM_TRACE = 32896, ID_GEOM_RAPPORT = 32895, ID_GEOM_FERMER = 32839,
    ID_GEOM_PLAN = 32863, ID_GEOM_CERCLE = 32864, ID_GEOM_CYLINDRE = 32865, ID_GEOM_SPHERE = 32866,
    ID_GEOM_ELLIPSE = 32891, ID_GEOM_HELMERT = 32868, ID_GEOM_DROITE = 32946, ID_GEOM_GLOBALE = 32944,
    ID_GEOM_APPLIQUER = 32878, ID_HELMERT_3D = 32851, ID_HELMERT_2D1 = 32852, ID_HELMERT_2D = 32853,
    ID_HELMERT_ECHELLE = 32854, ID_HELMERT_ECHELLE_1 = 32855,
    ID_POIDS_PERSO = 848, ID_POIDS_0 = 768,
};

ui::DialogTemplate geometrieTemplate();
ui::Menu geometrieMenu();

class GEOMESURE_API CDialGeometrie : public CDialPoints, public FenetreGeom {
public:
    explicit CDialGeometrie(CDialPoints* parent = nullptr);
    ~CDialGeometrie() override;

    // Makes the driver's new windows geometry windows of this layer.
    static void Installe();
    // A modeless window of its own (deleted when closed), shown.
    static CDialGeometrie* Ouvre(CDialPoints* parent, bool show = true);
    // Every window that had the page as parent forgets it.
    static void OublieParent(CDialPoints* page);

    void Montre(bool nouvelle) override;
    void Rafraichit() override;

    void Recalcule();
    using FenetreGeom::OuvrirGeom;
    void OuvrirGeom();
    // The path, else the window's file, else asks (SauverSousGeom); 0
    // without a file name, else the writer's answer.
    int SauverGeom(const char* path);
    void SauverSousGeom();
    void CloreGeom();
    void Rapport();
    void AppliquerTransfo();
    // Each point of the table replaced by the object applied to it: its
    // projection on a plane or a line, its nearest point of a circle,
    // cylinder or sphere, its Helmert transform; other kinds leave it.
    static void Applique(int type, CObjetGeom* objet, CLinesPoints& table);
    // The weights menu over the list's own; the command chosen.
    int MenuPoids(VAdudListCtrl& list, NMITEMACTIVATE* click);
    void TraceAutoCAD();
    void OnClose();
    // The parent page (null when none or forgotten).
    CDialPoints* Parent() const { return static_cast<CDialPoints*>(m_pParent); }

    bool onInitDialog() override;
    bool onCommand(int id, unsigned code, HWND control) override;
    void doDataExchange(ui::DataExchange& dx) override;
    LRESULT windowProc(unsigned message, WPARAM wParam, LPARAM lParam) override;
    CString Aide(int id) const override;
    std::string_view typeName() const override { return "CDialGeometrie"; }

protected:
    void onCancel() override;
    void postNcDestroy() override;

private:
    void marques(ui::Menu& popup);
    void lieTable();
    CString dossierRapport() const;
    bool m_bAutoDelete = false;
    HWND m_DernierSurvol = 0;
};
