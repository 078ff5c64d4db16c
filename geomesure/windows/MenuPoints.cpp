// The selection menu of the points lists.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fundal/geometry/angles.h"
#include "fundal/strings/NumText.h"
#include "fundal/system/DOS.h"
#include "geomesure/ajustements/FenetreGeom.h"
#include "geomesure/ajustements/sObjetsGeom.h"
#include "geomesure/calculs/CFunctCalculs.h"
#include "geomesure/params/VAdudParams.h"
#include "geomesure/rapports/CRapportHtml.h"
#include "geomesure/tables/CLinePoint.h"
#include "geomesure/tables/CLinesCarnet.h"
#include "geomesure/tables/CLinesPoints.h"
#include "geomesure/tables/CodeChamp.h"
#include "geomesure/windows/CDialGeomesure.h"
#include "geomesure/windows/CDialPoints.h"
#include "platform/sys/files.h"

namespace {

enum : int {
    ID_TYPE = 256, ID_XYZ_APPROCHE = 0x200, ID_XYZ_MC = 0x201, ID_Z_MC = 0x202, ID_XY_APPROCHE = 0x203,
    ID_XY_MC = 0x204, ID_PLAN = 0x311, ID_CERCLE = 0x312, ID_CYLINDRE = 0x313, ID_SPHERE = 0x314,
    ID_ELLIPSE = 0x315, ID_HELMERT = 0x316, ID_COMPARER = 0x317, ID_BLOC = 0x318, ID_DROITE = 0x319,
    ID_CONTROLER = 0x320, ID_EFFACER = 0x400,
};

bool connu(double v) { return v != _RVIDE; }

// The main window of the window that shows a table.
CDialGeomesure* principale(CLinesBuf* table)
{
    if (!table) return nullptr;
    auto* page = dynamic_cast<CDialTable*>(table->m_pOwner);
    return page ? page->m_pDialGeomesure : nullptr;
}

// A points table of copies of the records (name, coordinates, empty RMS,
// weight class 1).
std::unique_ptr<CLinesPoints> copiePourAjustement(const std::vector<CLinePoint*>& points)
{
    auto t = std::make_unique<CLinesPoints>();
    t->m_Separ = ';';
    CPoint3d vide(_RVIDE, _RVIDE, _RVIDE);
    for (CLinePoint* p : points) {
        CPoint3d xyz = p->m_Pt;
        if (CLinePoint* c = t->Add(p->m_Nom, &xyz, &vide)) c->m_Poids = 1;
    }
    return t;
}

}  // namespace

int CPointsListCtrl::OnRClickMenu(CMenu& menu, int, NMITEMACTIVATE* item, const char* text, int command)
{
    menu.appendItem(ui::MF_SEPARATOR);
    CMenu types[3];
    const char* titres[3] = {"Changer Type Point XYZ", "Changer Type Point XY", "Changer Type Point Z"};
    for (int k = 0; k < 3; ++k) {
        types[k].appendItem(ui::MF_STRING, ID_TYPE + 16 * k, "F:pts Fixes Imposés");
        types[k].appendItem(ui::MF_STRING, ID_TYPE + 16 * k + 1, "f:pts Fixes à recalculer");
        const char* lettres = k == 2 ? "CAIRX?N" : "CAIR?N";
        for (int i = 0; i < 15; ++i)
            if (std::strchr(lettres, g_TypesEnregistrement[i][0]))
                types[k].appendItem(ui::MF_STRING, ID_TYPE + 16 * k + i, g_TypesEnregistrement[i]);
    }
    CMenu calculs;
    calculs.appendItem(ui::MF_STRING, ID_BLOC, "Calcul en Bloc");
    calculs.appendItem(ui::MF_STRING, ID_COMPARER, "Comparer des Coordonnées");
    calculs.appendItem(ui::MF_STRING, ID_CONTROLER, "Contrôler les données");
    calculs.appendItem(ui::MF_SEPARATOR);
    calculs.appendItem(ui::MF_STRING, ID_PLAN, "Plan moindres carrés");
    calculs.appendItem(ui::MF_STRING, ID_CERCLE, "Cercle moindres carrés");
    calculs.appendItem(ui::MF_STRING, ID_CYLINDRE, "Cylindre moindres carrés");
    calculs.appendItem(ui::MF_STRING, ID_SPHERE, "Sphere moindres carrés");
    calculs.appendItem(ui::MF_STRING, ID_ELLIPSE, "Ellipse moindres carrés");
    calculs.appendItem(ui::MF_STRING, ID_DROITE, "Droite moindres carrés");
    calculs.appendItem(ui::MF_STRING, ID_HELMERT, "Transformation d'Helmert");

    const int kind = g_VAdudParams.m_TypeCalcul;
    const unsigned gris = ui::MF_STRING | ui::MF_GRAYED;
    menu.appendItem(ui::MF_STRING, ID_EFFACER, "Effacer les coordonnées des points sélectionnés");
    for (int k = 0; k < 3; ++k) menu.appendPopup(titres[k], types[k]);
    menu.appendItem(ui::MF_SEPARATOR);
    menu.appendItem(gris, 0, "**** Sur la sélection Lancer les Calculs Point indépendant::");
    menu.appendItem(kind == 1 ? gris : ui::MF_STRING, ID_XY_APPROCHE, "XY Approché puis XY Moindres carré");
    menu.appendItem(kind == 1 ? gris : ui::MF_STRING, ID_XY_MC, "XY Moindres carré (à partir du XY actuel)");
    menu.appendItem(kind == 2 ? gris : ui::MF_STRING, ID_Z_MC, "Z Moindres carré");
    menu.appendItem(kind != 0 ? gris : ui::MF_STRING, ID_XYZ_APPROCHE, "XY Approché puis XYZ Moindres carrés");
    menu.appendItem(kind != 0 ? gris : ui::MF_STRING, ID_XYZ_MC, "XYZ Moindres carrés");
    menu.appendItem(ui::MF_SEPARATOR);
    menu.appendPopup("Calculs sur la selection des Points", calculs);

    command = VAdudListCtrl::OnRClickMenu(menu, 0x307, item, text, command);
    if (command != ID_EFFACER && ((command >= ID_TYPE && command < ID_TYPE + 48) ||
                                  (command >= ID_XYZ_APPROCHE && command <= ID_XY_MC) ||
                                  (command >= ID_PLAN && command <= ID_CONTROLER)))
        UpdateEdit(-1);
    if (command >= ID_TYPE && command < ID_TYPE + 48) changeType(command);
    else if (command >= ID_XYZ_APPROCHE && command <= ID_XY_MC) calculPoints(command);
    else if (command == ID_COMPARER) compare();
    else if (command == ID_BLOC || command == ID_CONTROLER) blocOuControle(command);
    else if ((command >= ID_PLAN && command <= ID_HELMERT) || command == ID_DROITE) ajuste(command);
    else if (command == ID_EFFACER) efface();
    return command;
}

void CPointsListCtrl::changeType(int command)
{
    const int i = command % 16, k = (command - ID_TYPE) / 16;
    const char lettre = i <= 1 ? 'F' : g_TypesEnregistrement[i][0];
    for (int row : SelectedRows()) {
        auto* p = dynamic_cast<CLinePoint*>(Record(row));
        if (!p) continue;
        if (k == 0 || k == 1 || !p->m_Type[0]) {
            p->m_Type[0] = lettre;
            p->SetValue(CODE("mX"), i == 0 ? "0" : "");
            p->SetValue(CODE("mY"), i == 0 ? "0" : "");
        }
        if (k == 0 || k == 2) {
            p->m_Type[1] = lettre;
            p->SetValue(CODE("mZ"), i == 0 ? "0" : "");
        }
        p->m_Type[2] = 0;
    }
    invalidate();
}

void CPointsListCtrl::calculPoints(int command)
{
    std::vector<CLinePoint*> liste;
    for (int row : SelectedRows())
        if (auto* p = dynamic_cast<CLinePoint*>(Record(row))) liste.push_back(p);
    CDialGeomesure* g = principale(m_pLinesBuf);
    CLinesCarnet* carnet = g ? g->m_DialCarnet.m_pLinesCarnet : nullptr;
    auto* table = dynamic_cast<CLinesPoints*>(m_pLinesBuf);
    if (carnet && table && !liste.empty()) {
        int r = 0;
        {
            CFunctCalculs calcul(table, carnet);
            r = calcul.C_CalculApproches(512 + (command - ID_XYZ_APPROCHE), &liste);
        }
        if (r && g) g->UpdateDialog(1);
    }
    invalidate();
}

void CPointsListCtrl::compare()
{
    CDialGeomesure* g = principale(m_pLinesBuf);
    if (!g) return;
    CLinesPoints* mesures = g->m_DialPoints.m_pLinesPoints;
    CLinesPoints* theoriques = g->m_DialPointsTh.m_pLinesPoints;
    const VAdudParams& prm = g_VAdudParams;
    CString chemin = g->m_DialPoints.m_FilePath.empty() ? CString()
                                                        : CString(DOS::GetPName(g->m_DialPoints.m_FilePath.c_str(), "URN"));
    if (chemin.empty()) {
        sys::createDirectories("C:\\TEMP\\LastTopoFile");
        chemin = "C:\\TEMP\\LastTopoFile\\";
    }
    CRapportHtml rapport((chemin + "_Comp_Coord.HTM").c_str(), "Comparaison de coordonnées");
    const int kind = prm.m_TypeCalcul;
    static const char* const k0[] = {"Nom", "X th (m)", "Y th (m)", "Z th (m)", "X mes (m)", "Y mes (m)",
                                     "Z mes (m)", "DXY (m)", "DZ (m)", "DXYZ (m)", "Observation"};
    static const char* const k2[] = {"Nom", "X th (m)", "Y th (m)", "X mes (m)", "Y mes (m)",
                                     "DX (m)", "DY (m)", "DXY (m)", "Observation"};
    static const char* const k1[] = {"Nom", "Z th (m)", "Z mes (m)", "DZ (m)", "Observation"};
    // The table is made apart: the count heads the report.
    CRapportHtml brouillon;
    CString table = kind == 1   ? brouillon.DebutTable(5, k1, "")
                    : kind == 2 ? brouillon.DebutTable(9, k2, "")
                                : brouillon.DebutTable(11, k0, "");
    const std::string d = "." + std::to_string(std::clamp(prm.m_NbDecXYZ, 0, 9)) + "f";
    int lignes = 0;
    for (int row : SelectedRows()) {
        auto* sel = dynamic_cast<CLinePoint*>(Record(row));
        if (!sel || (sel->m_Flags & 1) || !mesures || !theoriques) continue;
        CLinePoint* m = mesures->Find(sel->m_Nom);
        CLinePoint* t = theoriques->Find(sel->m_Nom);
        if (!m || !t) continue;
        const CPoint3d& a = m->m_Pt;
        const CPoint3d& b = t->m_Pt;
        double dx = _RVIDE, dy = _RVIDE, dz = _RVIDE, dxy = _RVIDE, dxyz = _RVIDE;
        if (connu(a.x) && connu(a.y) && connu(b.x) && connu(b.y)) {
            dx = a.x - b.x;
            dy = a.y - b.y;
            dxy = a.dist2dTo(b);
            dxyz = a.dist3dTo(b);
        }
        if (connu(a.z) && connu(b.z)) dz = a.z - b.z;
        else dxyz = _RVIDE;
        std::string obs;
        if (kind != 1 && connu(dxy))
            for (double e = dxy; obs.size() < 7 && e > 3 * prm.m_TolXY; e -= prm.m_TolXY) obs += '*';
        if (kind != 2 && connu(dz))
            for (double e = std::fabs(dz); obs.size() < 7 && e > 3 * prm.m_TolZ; e -= prm.m_TolZ) obs += '*';
        if (obs.empty()) obs = "/";
        if (kind == 1) {
            table += brouillon.AjouteLigne(1, ("s" + d + d + d + "s").c_str(), m->m_Nom, b.z, a.z, dz, obs.c_str());
        } else if (kind == 2) {
            const std::string f = "s" + d + d + d + d + d + d + d + "s";
            table += brouillon.AjouteLigne(1, f.c_str(), m->m_Nom, b.x, b.y, a.x, a.y, dx, dy, dxy, obs.c_str());
        } else {
            const std::string f = "s" + d + d + d + d + d + d + d + d + d + "s";
            table += brouillon.AjouteLigne(1, f.c_str(), m->m_Nom, b.x, b.y, b.z, a.x, a.y, a.z, dxy, dz, dxyz,
                                           obs.c_str());
        }
        ++lignes;
    }
    table += brouillon.FinTable();
    rapport.Paragraphe(fundal::formatC("Nombre de points comparés : %d\nTolérances de comparaison : XY=%.4fm, Z=%.4fm",
                                       lignes, prm.m_TolXY, prm.m_TolZ)
                           .c_str());
    if (lignes) rapport.Ajoute(table.c_str());
    if (rapport.Ecrire()) rapport.Afficher();
}

void CPointsListCtrl::blocOuControle(int command)
{
    CDialGeomesure* g = principale(m_pLinesBuf);
    CLinesPoints* points = g ? g->m_DialPoints.m_pLinesPoints : nullptr;
    CLinesCarnet* carnet = g ? g->m_DialCarnet.m_pLinesCarnet : nullptr;
    const bool controle = command == ID_CONTROLER;
    if (points)
        for (int i = 0; i < points->GetSize(); ++i) points->At(static_cast<unsigned>(i))->m_NbPbSeg = 0;
    std::vector<CLinePoint*> choisis;
    for (int row : SelectedRows()) {
        auto* p = dynamic_cast<CLinePoint*>(Record(row));
        if (!p || (p->m_Flags & 1)) continue;
        if (points && p->m_pOwner == points) {
            p->m_NbPbSeg = 1;
            choisis.push_back(p);
        }
    }
    if (points)
        for (int i = 0; i < points->GetSize(); ++i) {
            CLinePoint* p = points->At(static_cast<unsigned>(i));
            if (!(p->m_Flags & 1) && (std::strchr(p->m_Type, 'F'))) p->m_NbPbSeg = 1;
        }
    if (!points || !carnet) return;
    if (controle) {
        // The check reads a view of the selected valid points: no record's
        // validity is touched, whatever the check does.
        std::sort(choisis.begin(), choisis.end(),
                  [](CLinePoint* a, CLinePoint* b) { return fCompareNomPoint(a->m_Nom, b->m_Nom) < 0; });
        CLinesPoints vue;
        vue.m_bNoDelete = 1;
        vue.m_NomFichier = points->m_NomFichier;
        for (CLinePoint* p : choisis) vue.CPtrArray::Add(p);
        CFunctCalculs calcul(&vue, carnet);
        calcul.C_ControleCalculs();
        vue.RemoveAll(0);
    } else {
        CFunctCalculs calcul(points, carnet);
        calcul.C_CalculBlock(3, true);
    }
    {
        CFunctCalculs calcul(points, carnet);
        calcul.C_UpdateComptage();
    }
    g->UpdateDialog(-1);
}

void CPointsListCtrl::ajuste(int command)
{
    std::vector<CLinePoint*> choisis;
    for (int row : SelectedRows())
        if (auto* p = dynamic_cast<CLinePoint*>(Record(row))) choisis.push_back(p);
    std::unique_ptr<CLinesPoints> temp = copiePourAjustement(choisis);
    // The geometry window the fit opens takes its parent as a points page.
    CDialPoints* page = m_pLinesBuf ? dynamic_cast<CDialPoints*>(m_pLinesBuf->m_pOwner) : nullptr;
    auto* set = new sObjetsGeom(page);
    std::unique_ptr<CLinesPoints> finaux;
    int kind = command == ID_DROITE ? 7 : command - 0x310;
    int options = 0x7F;
    if (command == ID_HELMERT) {
        kind = 6;
        options = 0x17;
        if (CDialGeomesure* g = principale(m_pLinesBuf)) {
            const bool theorique = m_pLinesBuf == g->m_DialPointsTh.m_pLinesPoints;
            VAdudListCtrl& autre = theorique ? g->m_DialPoints.m_ListPoints : g->m_DialPointsTh.m_ListPoints;
            autre.UpdateEdit(-1);
            std::vector<CLinePoint*> valides;
            for (CLineBuf* r : autre.Rows())
                if (auto* p = dynamic_cast<CLinePoint*>(r); p && !(p->m_Flags & 1)) valides.push_back(p);
            finaux = copiePourAjustement(valides);
        }
    }
    // The set goes to the window the fit opens; a fit stopped early opens none.
    if (!C_MCarreGeom(set, kind, temp.get(), finaux.get(), nullptr, options)) delete set;
    invalidate();
}

void CPointsListCtrl::efface()
{
    for (int row : SelectedRows()) {
        auto* p = dynamic_cast<CLinePoint*>(Record(row));
        if (!p) continue;
        for (int c : {CODE("_X"), CODE("_Y"), CODE("_Z"), CODE("10"), CODE("11"), CODE("12")}) p->SetValue(c, "");
        for (int i = 0; i < 2; ++i)
            if (p->m_Type[i] == 'A' || p->m_Type[i] == 'C') p->m_Type[i] = 'I';
    }
    if (auto* parent = dynamic_cast<ui::Dialog*>(ui::Window::fromHandle(ui::Window::parent())))
        parent->updateData(false);
}
