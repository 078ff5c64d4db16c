// Drawing entities exported as survey points.
#include "wyn/geocodif/Export.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "fundal/console/console.h"
#include "fundal/geometry/angles.h"
#include "fundal/system/DOS.h"
#include "geomesure/com/CGeomesureApp.h"
#include "geomesure/tables/CLinePoint.h"
#include "geomesure/tables/CLinesPoints.h"
#include "geomesure/tables/CodeChamp.h"
#include "geomesure/windows/CDialGeomesure.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Object.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/window.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/mfc/ModuleState.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Objets.h"
#include "wyn/geocodif/CDialCodif.h"
#include "wyn/geocodif/Geocodif.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Wyn.h"

namespace {

// Unnamed points refused because the prefix has no number (counted for
// one line at the end of the export).
int sans_nom_refuses = 0;

// Ends the walks along a chain of records: null, an unmarked record or one of genre 0 stops them.
bool vivant(const _UENT* r) { return r && r->marque == MARQUE_VIVANT && r->genre != 0; }

std::string majuscules(std::string t)
{
    // The cast to unsigned char keeps accented letters, negative as plain char, within the code
    // page's 0 to 255.
    for (char& c : t) c = static_cast<char>(sys::upperCp1252(static_cast<unsigned char>(c)));
    return t;
}

// The prefix's next name: its trailing number plus one, zero-padded to its
// width (at most 8 digits), one more digit when it outgrows them. false
// for a prefix without a number.
bool prefixe_suivant(std::string& p)
{
    // Walks back over at most 8 digits, which also keeps the number within stoull's range.
    // "AC0009" gives "AC0010", "AC99" gives "AC100"; in "P1234567899" the digits "34567899" move
    // on and "P12" stays as text.
    size_t debut = p.size();
    while (debut > 0 && p.size() - debut < 8 && p[debut - 1] >= '0' && p[debut - 1] <= '9') --debut;
    if (debut == p.size()) return false;
    const std::string chiffres = p.substr(debut);
    unsigned long long n = std::stoull(chiffres) + 1;
    std::string t = std::to_string(n);
    if (t.size() < chiffres.size()) t.insert(0, chiffres.size() - t.size(), '0');
    p = p.substr(0, debut) + t;
    return true;
}

// An empty path matches nothing, so a survey table without a file is not taken for the chosen one.
bool meme_chemin(const std::string& a, const std::string& b) { return !a.empty() && sys::equalsNoCase(a, b); }

}  // namespace

// Returned by reference: acad_vers_points advances this very string, so the next export goes on
// from the last number used.
std::string& export_prefixe()
{
    static std::string p = "AC0001";
    return p;
}

double& export_tolerance()
{
    static double t = 0.0001;
    return t;
}

void export_reinitialise()
{
    // These must stay equal to the initial values of the two statics above.
    export_prefixe() = "AC0001";
    export_tolerance() = 0.0001;
}

// Tries the tolerance first, then settles the name, then writes. A point close to an existing one
// is dropped whatever its name or the answer in reponse; prefixe moves on when it supplies the
// name.
int point_ajoute_tol(CLinesPoints* table, std::string& prefixe, int reponse, const double xyz[3], const char* code,
                     double tolerance, const char* nom)
{
    if (!table || !xyz || xyz[0] == _RVIDE) return 0;
    const double z = xyz[2] == _RVIDE ? 0 : xyz[2];
    // Each axis is compared on its own, a missing altitude counting as 0 on both sides. The walk
    // goes from the newest point back, and a negative tolerance skips it altogether.
    if (tolerance >= 0)
        for (int i = table->GetSize() - 1; i >= 0; --i) {
            const CLinePoint* p = table->At(static_cast<unsigned>(i));
            const double pz = p->m_Pt.z == _RVIDE ? 0 : p->m_Pt.z;
            if (std::fabs(p->m_Pt.x - xyz[0]) <= tolerance && std::fabs(p->m_Pt.y - xyz[1]) < tolerance &&
                std::fabs(pz - z) < tolerance)
                return 0;
        }
    std::string n = nom && *nom ? nom : "";
    if (n.empty()) {
        n = prefixe;
        // With prefix "AC0001" and a table already holding AC0001 and AC0002, the loop ends with n
        // "AC0003" and the prefix at "AC0004", ready for the next unnamed point.
        bool numero = prefixe_suivant(prefixe);
        while (table->Find(n.c_str())) {
            // A prefix without a number would name every point alike.
            if (!numero) {
                ++sans_nom_refuses;
                return 0;
            }
            n = prefixe;
            numero = prefixe_suivant(prefixe);
        }
    }
    // A name taken from the prefix is free by now, so a point found here was met through the
    // entity's own name.
    CLinePoint* p = table->Find(n.c_str());
    if (p) {
        mprintf("$G$\nPoint %s XYZ=%.4f,%.4f,%.4f  Déja Existant ; %s", n.c_str(), p->m_Pt.x, p->m_Pt.y, p->m_Pt.z,
                reponse == sys::IDYES ? "Ecrasé par le Nouveau" : "l'ancien est Gardé");
        if (reponse != sys::IDYES) return 0;
    } else {
        CPoint3d v(xyz[0], xyz[1], z);
        p = table->Add(n.c_str(), &v, nullptr);
        if (!p) return 0;
    }
    p->m_Pt = CPoint3d(xyz[0], xyz[1], z);
    // An empty code is not written, so a replaced point keeps the code it had.
    if (code && *code) p->SetValue(__Code("04"), code);
    return 1;
}

// Points go either straight into the survey window's table, when its own file is chosen, or into a
// temporary table loaded from the file and saved at the end. Questions come before the selection,
// so a cancel there leaves both untouched.
int acad_vers_points(CDialCodif* d)
{
    const std::string cht = chtdef.m_NomCht;
    std::string propose;
    if (cht.size() >= 2) {
        propose = DOS::GetPName(cht.c_str(), "UR");
        propose += "VADUD\\";
        propose += DOS::GetPName(cht.c_str(), "N");
        propose += "PTACAD";
    }
    CACADFileDialog f(0, "points", propose.c_str(), OFN_HIDEREADONLY, "Points Topo|*.point*|Tous|*.*||");
    f.m_ofn.lpstrTitle = "Nom du Fichier Points (--.points) contenant les Entités Autocad Exportées";
    if (f.DoModal() != 1) return 0;
    std::string fichier = f.GetPathName();
    if (fichier.empty()) fichier = nom_fichier_ligne;
    if (fichier.empty()) return 0;
    if (!std::strchr(DOS::GetPName(fichier.c_str(), "E"), '.')) fichier += ".points";

    CLinesPoints* propre = geomesure_points();
    // Loading the open file a second time would give two tables for one file; the live one is used
    // instead.
    const bool courant = propre && meme_chemin(fichier, geomesure_fichier_points());
    std::unique_ptr<CLinesPoints> nouvelle;
    CLinesPoints* table = propre;
    const bool existe = sys::fileExists(fichier);
    if (!courant) {
        nouvelle = std::make_unique<CLinesPoints>();
        // The file's own points are kept: the answer below decides for the
        // names met again, and saving must not lose the others.
        if (existe) nouvelle->LoadFromFile(fichier.c_str(), 0);
        table = nouvelle.get();
    }
    // Stays yes for a new file, where a name met twice in the drawing then takes the later
    // position.
    int reponse = sys::IDYES;
    if (existe || courant) {
        reponse = sys::messageBox(d ? d->hwnd() : 0, "Ce Fichier existe : Remplacer les Points existants ? ",
                                  "Export Points", sys::MB_YESNOCANCEL | sys::MB_ICONQUESTION);
        if (reponse == sys::IDCANCEL) return 0;
    }
    std::string& prefixe = export_prefixe();
    _print("\n1er No Libre pour les points sans No à Ajouter <%s>", prefixe.c_str());
    std::u16string saisie;
    if (cad::getString(false, u" : ", saisie, 100) == cad::RTCAN) return 0;
    // prefixe is a reference to the kept value, so a typed prefix serves later exports too; an
    // empty answer keeps the current one.
    if (!saisie.empty()) prefixe = sys::fromUtf16(saisie);
    double tolerance = export_tolerance();
    const int r = get_real_defaut(u"Tolérance de confusion des Points (-1 si Rien) ", tolerance);
    // 5100 is a typed value and RTNONE a plain Enter, which keeps the proposed tolerance; other
    // results stop the export.
    if (r != 5100 && r != cad::RTNONE) return 0;
    export_tolerance() = tolerance;
    _print("\nSélectionnez les Entités à exporter en fichier points Topo :");
    if (d) {
        d->m_bGeomesure = 0;
        if (CDialGeomesure* g = geomesure_fenetre()) sys::showWindow(g->hwnd(), sys::SW_HIDE);
        d->updateData(false);
    }
    cad::AdsName ss = {0, 0};
    if (ss_get_filtre("", ss, d ? d->hwnd() : 0) <= 0) return 0;
    std::vector<cad::ObjectId> ids;
    ss_ids_visibles(ss, ids, 4);
    if (ids.empty()) return 0;
    // The counter outlives the call, so each export starts it again from zero.
    sans_nom_refuses = 0;
    int n = 0;
    // One record pointer serves the whole loop and is released once after it; names taken from the
    // record must be used before the next read.
    _UENT* e = nullptr;
    for (const cad::ObjectId& id : ids) {
        cad::Object* o = nullptr;
        if (cad::openObject(o, id, cad::OpenMode::Read) != cad::eOk) continue;
        const int lu = c_entget(o, &e, 1);
        o->close();
        if (!lu || !e) continue;
        if (e->type == T_INSERT) {
            const char* nom = nullptr;
            bool premier = true;
            for (_UENT* a = e->suivant; vivant(a) && a->genre == 1 && a->type == T_ATTRIB; a = a->suivant) {
                const std::string tag = majuscules(a->e.bloc);
                const bool alti = tag.find("ALTI") != std::string::npos;
                // The first attribute names the point unless it is an altitude; a later one whose
                // tag begins with "ID" or contains "NO" takes over, the last such winning. With
                // MAT, NOM, ALTI the name comes from NOM. No match leaves null and the prefix
                // names the point.
                if (premier && !alti) nom = a->e.texte;
                else if (!premier && !alti && (tag.compare(0, 2, "ID") == 0 || tag.find("NO") != std::string::npos))
                    nom = a->e.texte;
                premier = false;
            }
            n += point_ajoute_tol(table, prefixe, reponse, e->e.pts[0], e->e.bloc, tolerance, nom);
        } else if (e->type == T_TEXT) {
            // The text's second point is used when it is set, the first otherwise. The text itself
            // is the name and its style the code.
            const int i = e->e.pts[1][0] == _RVIDE ? 0 : 1;
            n += point_ajoute_tol(table, prefixe, reponse, e->e.pts[i], e->e.style, tolerance, e->e.texte);
        } else if (e->type == T_POLYLINE || e->type == T_TAVIKPOLY || e->type == T_LWPOLYLINE) {
            for (_UENT* v = e->suivant; vivant(v) && v->genre == 2; v = v->suivant)
                if (v->type == T_VERTEX) n += point_ajoute_tol(table, prefixe, reponse, v->v.pt, e->e.ltype, tolerance, nullptr);
        } else {
            // The record has four point slots; those whose x is _RVIDE are unused, and each used
            // one becomes an unnamed point.
            for (int k = 0; k < 4; ++k)
                if (e->e.pts[k][0] != _RVIDE)
                    n += point_ajoute_tol(table, prefixe, reponse, e->e.pts[k], e->e.ltype, tolerance, nullptr);
        }
    }
    e_libere(&e);
    if (sans_nom_refuses)
        _print("\n%d point(s) sans nom non exporté(s) : le préfixe '%s' n'a pas de numéro", sans_nom_refuses,
               prefixe.c_str());
    if (nouvelle) {
        nouvelle->SaveToFile(fichier.c_str(), 1);
        // The module state must be switched before the dialog is built, or MFC would look for its
        // resources in the wrong module.
        AFX_MANAGE_STATE(GeomesureModuleState());
        CDialGeomesure montre(nullptr);
        montre.m_DialPoints.m_FilePath = fichier;
        montre.m_DialPoints.OpenPoints(fichier.c_str(), 0);
        montre.doModal();
    } else {
        STOPO();
        // The window's own table was changed in place, so the window is refreshed rather than a
        // second one opened.
        if (CDialGeomesure* g = geomesure_fenetre()) {
            AFX_MANAGE_STATE(GeomesureModuleState());
            g->UpdateDialog(-1);
        }
    }
    prompt_str("\n");
    return n;
}
