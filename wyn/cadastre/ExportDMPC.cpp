// The DMPC export files for the cadastre: one file per section (header,
// points, new lines, dimensions, texts, symbols, "EOF"), the calibration
// file of the sheet, the survey point files. Files are text with CR LF
// line ends, numbers with ".".
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "fundal/console/console.h"
#include "fundal/geometry/CArc3d.h"
#include "fundal/geometry/CPoint3dArray.h"
#include "fundal/geometry/angles.h"
#include "fundal/strings/NumText.h"
#include "fundal/system/services.h"
#include "platform/cad/Application.h"
#include "platform/cad/Entities.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/window.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/tables/CTbl.h"
#include "wyn/cadastre/DialDMPC.h"
#include "wyn/cadastre/Interne.h"
#include "wyn/cadastre/LecturesDMPC.h"
#include "wyn/cadastre/ReglagesDMPC.h"
#include "wyn/cadastre/SelectionDg.h"
#include "wyn/cadastre/Semis.h"
#include "wyn/cadastre/calage/CalPlani.h"
#include "wyn/channels/Contours.h"
#include "wyn/channels/Objets.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/vectorbase/Base.h"
#include "wyn/vectorbase/Copies.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Epuration.h"
#include "wyn/vectorbase/SourceInteg.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Variables.h"

using namespace cadastre;
using fundal::formatC;

namespace {

// Indexed by tm_mon, which counts from 0, so the order of the names matters.
const char* const kMois[12] = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                               "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};
// Layer names for the survey points, used behind "8=" as the selection filter in ExportPointsSemi
// and ExportDMPC. The stars let prefixed layers match too.
constexpr const char* kCalquesSemi = "*$PTSEMI,*$NOSEMI,*$NUMPT*,PTSEMI,NOSEMI";

// "%d %B %Y %Hh%M" with the French month names, whatever the locale.
std::string date_export(std::time_t t)
{
    std::tm l{};
    localtime_r(&t, &l);
    // tm_year counts from 1900. The 5th of March 2024 at 9:07 gives "5 mars 2024 09h07".
    return formatC("%d %s %d %02dh%02d", l.tm_mday, kMois[l.tm_mon % 12], l.tm_year + 1900, l.tm_hour, l.tm_min);
}

// An entity's rotation in grads (100 added), in [0, 400).
double angle_gr(double radians) { return intervalle_400(angle_rd_vers_gr(radians)); }

// Blanks trimmed, their runs made one.
std::string serre(const char* t)
{
    std::string s;
    // A blank is kept only after a character that is not a blank, which drops the leading ones and
    // shortens the runs. One blank can remain at the end, and the next loop removes it. "  12  A "
    // becomes "12 A", and null gives "".
    for (const char* p = t ? t : ""; *p; ++p)
        if (*p != ' ' || (!s.empty() && s.back() != ' ')) s += *p;
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The semicolon separates the fields of a record, so one inside a text would shift the fields
// after it. A blank takes its place.
std::string sans_pointvirgule(std::string s)
{
    std::replace(s.begin(), s.end(), ';', ' ');
    return s;
}

// CR LF line ends, written all or nothing.
bool ecrit_texte(const std::string& chemin, const std::string& texte)
{
    std::string octets;
    // Room for one CR per 20 characters. It is only an estimate, and the string grows when the
    // lines are shorter.
    octets.reserve(texte.size() + texte.size() / 20);
    for (char c : texte) {
        // Texts must come here with bare '\n' ends, as an existing CR LF would come out as CR CR
        // LF.
        if (c == '\n') octets += '\r';
        octets += c;
    }
    return sys::replaceFile(chemin, octets);
}

// The folder of a path (up to its last separator), "" when none.
std::string dossier_de(const std::string& chemin)
{
    // The separator stays in the result, so "a/b.txt" gives "a/".
    const size_t p = chemin.find_last_of("\\/");
    return p == std::string::npos ? std::string() : chemin.substr(0, p + 1);
}

// The path ends with a backslash, so callers append a file name directly.
std::string dossier_export()
{
    return std::string(DOS::GetPName(chtdef.m_NomCht.c_str(), "UR")) + "DMPC\\";
}

// The layer the contour searches of the export follow: the plots
// application's only layer, or one copy of its layers for the whole export
// (the marks the searches set must stay together).
struct CouchePlans {
    // The layer to search, null when the application is null or has no layers. It is borrowed from
    // the application when there is just one, otherwise it is the same pointer as copie.
    Couche* couche = nullptr;
    // Set only when several layers had to be merged. This object owns it.
    Couche* copie = nullptr;
    explicit CouchePlans(Application* appli)
    {
        if (!appli) return;
        Couche* couches[VA_COUCHES_MAX];
        const int n = vc_couches_de(appli, couches);
        if (n == 1) couche = couches[0];
        if (n > 1) {
            copie = vc_init("$DMPCPlans", "*", "*", nullptr, 0, appli->projet);
            if (copie) vc_copie(copie, appli, 0, 0);
            couche = copie;
        }
    }
    ~CouchePlans()
    {
        // Only the merged copy is released. A single layer still belongs to its application.
        if (copie) vc_libere(copie, 2);
    }
    // Two objects holding the same copie would release it twice.
    CouchePlans(const CouchePlans&) = delete;
    CouchePlans& operator=(const CouchePlans&) = delete;
};

}  // namespace

// Takes a point from the drawing to the image, in place, by inverting the 2x3 transform transfo.
// p[2] is not touched.
void CDialDMPC::VersImage(double* p)
{
    // transfo maps image to drawing: X = t0*x + t1*y + t2 and Y = t3*x + t4*y + t5. The offset is
    // removed first, then the 2x2 system is solved with its determinant d. With t = {2, 0, 10, 0,
    // 2, 20}, the point (14, 26) gives d = 4, then (4, 6), then (2, 3).
    const double* t = transfo;
    const double d = t[0] * t[4] - t[1] * t[3];
    // A transform that cannot be inverted leaves the point as it is.
    if (d == 0) return;
    const double x = p[0] - t[2], y = p[1] - t[5];
    p[0] = (t[4] * x - t[1] * y) / d;
    p[1] = (t[0] * y - t[3] * x) / d;
}

// Appends one TXT record to sortie and returns 1, or returns 0 and appends nothing when the text
// is empty. The conversion works on a copy of the point, so the entity keeps its drawing
// coordinates.
int CDialDMPC::TexteDMPC(std::string& sortie, _UENT* texte)
{
    const char* t = texte_de(texte);
    if (!t || !t[0]) return 0;
    double p[3] = {texte->e.pts[0][0], texte->e.pts[0][1], texte->e.pts[0][2]};
    if (transfo_active) VersImage(p);
    // Rounded to the nearest hundredth of a grad: 99.996 becomes 100.00.
    const double angle = std::floor(angle_gr(rotation(texte)) * 100 + 0.5) / 100;
    // %010.2f pads with zeros to ten characters: 1234.5 is written "0001234.50".
    sortie += formatC("TXT\n01;%s;%010.2f;%010.2f;%06.2f\n", sans_pointvirgule(t).c_str(), p[0], p[1], angle);
    return 1;
}

// Adds the new lines and their missing corner points to the parts, joins the parts in index order
// and writes the file. modele is the path, where "%p" stands for numero. Returns the number of
// polylines written as LNCONST. The parts are empty afterwards, unless the call was refused for
// fewer than 8 of them.
int CDialDMPC::ExportLignes(std::string* p, int nombre_parts, const std::string& modele, int numero,
                            void* plans)
{
    if (nombre_parts < 8 || !p) return 0;
    std::string nom = modele;
    // The loop ends because the number put in never contains "%p". With numero 12 the name
    // receives "0012".
    for (size_t k; (k = nom.find("%p")) != std::string::npos;) nom.replace(k, 2, formatC("%04d", numero));
    Projet* prj = ProjetDMPC(0, 0);
    int lignes = 0;
    if (prj && plans) {
        // Two scratch layers: tempo holds the lines to chain into polylines, structure the corner
        // points already named during this call.
        Couche* tempo = vc_init("$Tempo", "*", "52,53", "6", 0, prj);
        Couche* structure = vc_init("$PTStructNouv", "*", "*", "1,15", 0, prj);
        if (tempo && structure) {
            // Picks up what the contour searches of ExportDMPC marked in plans. This is why
            // ExportDMPC resets the marks at each new section: old ones would bring the previous
            // section's lines into this file.
            vc_sel_dg1(plans);
            vc_copie(tempo, plans, 0, 1);
            vc_raz(tempo);
            auto sortie = [this](const double* q) {
                double r[3] = {q[0], q[1], q[2]};
                if (transfo_active) VersImage(r);
                return formatC("01;%010.2f;%010.2f\n", r[0], r[1]);
            };
            // The counter is only a bound against an endless walk. The normal ends are a null
            // polyline or VC_FIN_CONTOURS.
            for (int garde = 0; garde < 10000000; ++garde) {
                _UENT* l = vc_polys(tempo, 1, 3, 5);
                if (!l || l == VC_FIN_CONTOURS) break;
                // Polylines with line type LPARC, or a type starting with LPARCA, are not exported
                // as new lines. They must still be released before going on.
                if (std::strcmp(l->e.ltype, "LPARC") == 0 || std::strncmp(l->e.ltype, "LPARCA", 6) == 0) {
                    e_libere(&l);
                    continue;
                }
                // One heading per polyline, followed by one coordinate row per point.
                p[4] += "LNCONST\n";
                ++lignes;
                for (_UENT* v = ent_poly_premier_vertex(l); v && v->genre == 2 && v->type == T_VERTEX; v = v->suivant) {
                    // q stays in the drawing's frame, which the point layers use for their
                    // searches. Only the copy r is converted for output.
                    const double* q = v->v.pt;
                    // A corner gets a point record only if no point lies within 0.001 of it,
                    // either among the symbols read by ExportDMPC or among the corners already
                    // named here. A corner shared by two polylines is thus written once.
                    if (!semi_calque_cherche(this, q, 0.001, calques_semi[2]) &&
                        !semi_calque_cherche(this, q, 0.001, structure)) {
                        const std::string n = formatC("PT%d", premier_no + 1);
                        semi_calque_ajoute(this, q, n.c_str(), structure);
                        double r[3] = {q[0], q[1], q[2]};
                        if (transfo_active) VersImage(r);
                        int32_t ib[3];
                        int trouve = 0;
                        double distance = 0;
                        int32_t proche[3];
                        // The corner counts as PTNOUV when app_pardmpc has a vector within 0.001
                        // of it, and as PTSTRUC otherwise, also when app_pardmpc is null. The
                        // order of the tests matters: ib must be filled before vc_proche reads it.
                        const bool nouveau = app_pardmpc && prj_pt_vers_base(ib, q, prj) &&
                                             vc_proche(app_pardmpc, ib, "52,53", 1, 0.001, 0, &trouve, &distance, proche) &&
                                             distance <= 0.001;
                        const char* genre = nouveau ? "PTNOUV" : "PTSTRUC";
                        p[nouveau ? 3 : 2] += formatC("%s\n01;%s;%010.2f;%010.2f;00;100.00\n", genre, n.c_str(), r[0], r[1]);
                    }
                    _UENT* s = v->suivant;
                    const bool suivant = s && s->genre == 2 && s->type == T_VERTEX;
                    // A straight side needs only its start point. The last vertex has no side
                    // after it, so its bulge is ignored.
                    if (v->v.renflement == 0 || !suivant) {
                        p[4] += sortie(q);
                        continue;
                    }
                    // The format carries only points, so a curved side is written as chords.
                    CArc3d arc(CPoint3d(q[0], q[1], q[2]), CPoint3d(s->v.pt[0], s->v.pt[1], s->v.pt[2]), v->v.renflement);
                    CPoint3dArray cordes;
                    arc.segments(cordes, 0.04);
                    // The last chord point is left out because the next vertex writes it. Five
                    // chord points give four rows here.
                    for (int k = 0; k + 1 < cordes.length(); ++k) {
                        const double c[3] = {cordes[k].x, cordes[k].y, cordes[k].z};
                        p[4] += sortie(c);
                    }
                }
                e_libere(&l);
            }
        }
        if (tempo) vc_libere(tempo, 2);
        if (structure) vc_libere(structure, 2);
    }
    std::string texte;
    // The index of a part fixes its place in the file. Clearing it lets the caller fill the same
    // array for the next section.
    for (int i = 0; i < nombre_parts; ++i) {
        texte += p[i];
        p[i].clear();
    }
    texte += "EOF\n";
    // A name with '$' as first and third characters, such as "$L$", sends the text to the console
    // and creates no file.
    if (nom.size() >= 3 && nom[0] == '$' && nom[2] == '$') {
        mprint("$L$");
        mprint(texte.c_str());
        return lignes;
    }
    sys::createDirectories(dossier_de(nom));
    // This only informs: the file is still written with its other parts, but the result is 0 and
    // ExportDMPC does not count it.
    if (!lignes)
        sys::messageBox(0, formatC("Pas de Lignes NOUVELLES:'LNCONST' Dans ce fichier:'%s'", nom.c_str()), "Wyn",
                        sys::MB_OK | sys::MB_ICONERROR);
    if (ecrit_texte(nom, texte)) EditIniFile(nom.c_str(), nullptr, 0);
    return lignes;
}

// Writes the selected survey points to two files, one in the survey frame (leve) and one in the
// cadastre frame (trans). With leve null, default names in the export folder are used. With leve
// given and trans null, the second file is skipped. The result is 0 in all cases.
int CDialDMPC::ExportPointsSemi(const char* leve, const char* trans, const cad::AdsName* selection, double tolerance)
{
    std::string f1, f2;
    if (!leve) {
        std::string projet = DOS::GetPName(chtdef.m_NomCht.c_str(), "N");
        f1 = dossier_export() + projet + "Leves.NXY";
        f2 = trans ? std::string(trans) : dossier_export() + projet + "LevesTrans.NXY";
    } else {
        f1 = leve;
        f2 = trans ? trans : "";
    }
    CCalPlani::CFeuille* f = g_pCalPlani ? g_pCalPlani->FeuilleCourante() : nullptr;
    if (!f) return 0;
    // The sheet's 2x3 coefficients from survey to cadastre, in the same layout as transfo. Without
    // a current sheet there is nothing to convert with, and the method stops above.
    const double* c = f->m_Coef;
    std::vector<cad::ObjectId> ids;
    {
        cad::AdsName ss = {0, 0};
        // A selection passed in is used as it is. Otherwise the user is asked for one on the point
        // layers.
        if (selection) {
            ss[0] = (*selection)[0];
            ss[1] = (*selection)[1];
        } else {
            const std::string filtre = std::string("8=") + kCalquesSemi;
            if (ss_get_filtre(filtre.c_str(), ss, static_cast<sys::Hwnd>(hwnd())) <= 0) return 0;
        }
        ss_ids_visibles(ss, ids, 0);
    }
    if (ids.empty()) return 0;
    std::vector<std::string> leves, transformes;
    for (const cad::ObjectId& id : ids) {
        _UENT* r = nullptr;
        {
            // The inner block closes the object as soon as its data is in r.
            cad::ObjectPtr<cad::Object> o(id, cad::OpenMode::Read);
            if (!o || c_entget(o.get(), &r, 1) != 5100 || !r) {
                e_libere(&r);
                continue;
            }
        }
        std::string nom;
        double p[3] = {0, 0, 0};
        if (r->type == T_TEXT) {
            nom = texte_de(r) ? texte_de(r) : "";
            // A text with a second point set is placed by that one, otherwise by its first.
            const int i = point_vide(r, 1) ? 0 : 1;
            std::memcpy(p, r->e.pts[i], sizeof p);
        } else if (r->type == T_INSERT && est_attrib(r->suivant)) {
            // For a block, the first attribute gives the name and the insertion point gives the
            // position. Other entities leave nom empty and are dropped below.
            nom = texte_de(r->suivant) ? texte_de(r->suivant) : "";
            std::memcpy(p, r->e.pts[0], sizeof p);
        }
        // Must be read before r is released on the next line.
        const bool numero = r->type == T_INSERT && strcasecmp(r->e.bloc, "PTNUMDMPC") == 0;
        e_libere(&r);
        nom = serre(nom.c_str());
        if (nom.empty()) continue;
        double arp[2], cad_[2];
        // PTNUMDMPC blocks are already in the cadastre frame, so their survey position comes from
        // the inverse transform. The other points are in the survey frame and go through it
        // forwards.
        if (numero) {
            cad_[0] = p[0];
            cad_[1] = p[1];
            const double d = c[0] * c[4] - c[1] * c[3];
            const double x = p[0] - c[2], y = p[1] - c[5];
            arp[0] = d != 0 ? (c[4] * x - c[1] * y) / d : x;
            arp[1] = d != 0 ? (c[0] * y - c[3] * x) / d : y;
        } else {
            arp[0] = p[0];
            arp[1] = p[1];
            cad_[0] = c[0] * p[0] + c[1] * p[1] + c[2];
            cad_[1] = c[3] * p[0] + c[4] * p[1] + c[5];
        }
        // With a tolerance of 0 or more, only points close to one in calques_semi[0] or
        // calques_semi[2] are kept. A negative value, as ExportDMPC passes, turns the filter off.
        if (tolerance >= 0) {
            const double qc[3] = {cad_[0], cad_[1], 0}, qa[3] = {arp[0], arp[1], 0};
            const double* q = cad_[0] != 0 ? qc : qa;
            if (!semi_calque_cherche(this, q, tolerance, calques_semi[0]) &&
                !semi_calque_cherche(this, q, tolerance, calques_semi[2]))
                continue;
        }
        // The padding makes a text sort follow the numbers: 7 becomes " 00000007" and comes before
        // " 00000012", whereas "12" would come before "7". The leading blank marks the names to
        // strip again when writing.
        if (nom[0] >= '0' && nom[0] <= '9') nom = formatC(" %08d", std::atoi(nom.c_str()));
        if (!f1.empty()) leves.push_back(formatC("%s %.2f %.2f\n", nom.c_str(), arp[0], arp[1]));
        if (!f2.empty()) transformes.push_back(formatC("%s %.2f %.2f\n", nom.c_str(), cad_[0], cad_[1]));
    }
    auto ecrit = [](const std::string& chemin, std::vector<std::string>& lignes) {
        if (lignes.empty() || chemin.empty()) return;
        std::sort(lignes.begin(), lignes.end());
        std::string texte;
        for (const std::string& l : lignes) {
            size_t k = 0;
            // Takes off the padding added for the sort: " 00000012 5.00 6.00" is written "12 5.00
            // 6.00".
            if (!l.empty() && l[0] == ' ')
                while (k < l.size() && (l[k] == ' ' || l[k] == '0')) ++k;
            texte += l.substr(k);
        }
        sys::createDirectories(dossier_de(chemin));
        if (ecrit_texte(chemin, texte)) EditIniFile(chemin.c_str(), nullptr, 0);
        else sys::messageBox(0, "Impossible de creer le Fichier Points : " + chemin, "Wyn", sys::MB_OK);
    };
    ecrit(f1, leves);
    ecrit(f2, transformes);
    return 0;
}

// Bit 0 of mode turns on the conversion to image coordinates. Mode 3 also computes transfo from an
// image the user selects, while mode 1 uses the transfo already held. Returns the number of
// section files that have at least one new line, or 0 when a check or a selection stops the
// export.
int CDialDMPC::ExportDMPC(int mode)
{
    const std::string date = date_export(dmpc_maintenant());
    if (Controle(1 | 4)) return 0;
    const std::string dossier = dossier_export();
    sys::createDirectories(dossier);
    masque_dialogues masque;
    dial_masque(masque, static_cast<sys::Hwnd>(hwnd()));
    // Shows the dialogs again on each way out, including the early returns after a refused
    // selection.
    struct Restaure {
        masque_dialogues& m;
        ~Restaure() { dial_restaure(m); }
    } restaure{masque};
    _print("\nSelect. Centros DMPC+Points+Mittoyenete+Cotes à Exporter : \n");
    CSourceInteg source;
    CTbl table(0, tri_no_parc, "");
    const char lettre = source_traitement.empty() ? 'S' : source_traitement[0];
    if (dmpc_selectionne(&table, lettre, section.c_str(), "0=INSERT,TEXT;", &source) <= 0) return 0;
    Projet* prj = ProjetDMPC(1, 0);
    if (!prj) return 0;
    // Default patterns, each passed with its parameter name to dmpc_parametre for the commune.
    // "%p" is filled later by ExportLignes, because the smallest number is known only once a
    // section is complete.
    CString nomfda = "%d%c%s%p.txt", nomfcal = "%d%c%s.CAL", nomfleve = "%d%c%sLeve.nxy",
            nomfltrans = "%d%c%sLeveTrans.nxy";
    dmpc_parametre(commune.c_str(), nomfda, "NOMFDA");
    dmpc_parametre(commune.c_str(), nomfcal, "NOMFCAL");
    dmpc_parametre(commune.c_str(), nomfleve, "NOMFLEVE");
    dmpc_parametre(commune.c_str(), nomfltrans, "NOMFLTRANS");
    PrepareHelmert(0);
    // Kept in the object because TexteDMPC and ExportLignes test it too.
    transfo_active = mode & 1;
    if (mode == 3) {
        _print("\nSelectionnez l'image Section CADASTRE : \n");
        cad::AdsName ss = {0, 0};
        std::vector<cad::ObjectId> images;
        if (ss_get_filtre("0=IMAGE", ss, static_cast<sys::Hwnd>(hwnd())) > 0) ss_ids_visibles(ss, images, 0);
        // There is only one transfo, so exactly one image can serve.
        if (images.size() != 1) {
            sys::messageBox(0, "Vous devez selectionner une et une seulle IMAGE (Feuille Cadastre Scannée)", "Wyn",
                            sys::MB_OK);
            return 0;
        }
        cad::ObjectPtr<cad::RasterImage> image(images[0], cad::OpenMode::Read);
        if (!image) {
            sys::messageBox(0, "Impossible d'ouvrir l'image", "Wyn", sys::MB_OK);
            return 0;
        }
        cad::Point3 o;
        cad::Vector3 u, v;
        image->getOrientation(o, u, v);
        const cad::Point3 taille = image->imageSize();
        const double w = taille.x, h = taille.y;
        // The sizes are divisors below, so they must be positive.
        if (w <= 0 || h <= 0) {
            sys::messageBox(0, "Impossible d'ouvrir l'image", "Wyn", sys::MB_OK);
            return 0;
        }
        // u and v span the whole image, so dividing by its size gives the step of one pixel. The
        // offset is moved by half a pixel along u and back half along v. With o = (50, 80), u =
        // (200, 0), v = (0, 100) and 2000 x 1000 pixels, the steps are 0.1 and the offset is
        // (50.05, 79.95).
        transfo[0] = u.x / w;
        transfo[1] = v.x / h;
        transfo[3] = u.y / w;
        transfo[4] = v.y / h;
        transfo[2] = o.x + 0.5 * (transfo[0] - transfo[1]);
        transfo[5] = o.y + 0.5 * (transfo[3] - transfo[4]);
    }
    dmpc_charge_symboles(commune.c_str(), 1);
    const int nb_symboles = g_SymbolesDMPC.nombre;
    // One string per symbol, at the same index as in g_SymbolesDMPC. The records gather here
    // during the reading and are shared out among the parts later.
    std::vector<std::string> entrees(static_cast<size_t>(std::max(nb_symboles, 0)));
    if (calques_semi[2]) vc_libere(calques_semi[2], 2);
    // Collects the named points found in the drawing, so that ExportLignes does not create them
    // again at the line corners.
    calques_semi[2] = vc_init("$PTNOUV_PTSTRUC", "*", "*", "1,15", 0, prj);
    std::string cotes, textes_libres;
    auto sortie = [this](double* q) {
        if (transfo_active) VersImage(q);
    };
    source.Rembobine();
    while (source.FichierSuivant()) {
        _UENT* r = nullptr;
        int lu;
        while ((lu = source.EntiteSuivante(&r)) != 0) {
            // 0 ends the file, whereas a negative result only skips one entry.
            if (lu < 0 || !r) continue;
            // Points kept in the drawing's frame for the point layer.
            const double dessin[3] = {r->e.pts[0][0], r->e.pts[0][1], r->e.pts[0][2]};
            // The points of the entity and of its attributes are converted in place, so the
            // branches below can print them directly.
            if (transfo_active) {
                sortie(r->e.pts[0]);
                if (!point_vide(r, 1)) sortie(r->e.pts[1]);
                for (_UENT* a = r->suivant; est_attrib(a); a = a->suivant) {
                    sortie(a->e.pts[0]);
                    if (!point_vide(a, 1)) sortie(a->e.pts[1]);
                }
            }
            if (r->type == T_INSERT && std::strncmp(r->e.bloc, "2COTE", 5) == 0) {
                // The attributes can come in any order: the end rows go to bouts and the main row
                // to cote, and they are joined only at the end. The first two EXT attributes
                // become rows 02 and 03.
                int compteur = 0;
                std::string cote, bouts;
                for (_UENT* a = r->suivant; est_attrib(a); a = a->suivant) {
                    if (strncasecmp(tag(a), "EXT", 3) == 0 && compteur < 2) {
                        const int i = point_vide(a, 1) ? 0 : 1;
                        bouts += formatC("%02d;%010.2f;%010.2f\n", compteur + 2, a->e.pts[i][0], a->e.pts[i][1]);
                        ++compteur;
                    } else if (strncasecmp(tag(a), "DIST", 4) == 0) {
                        // The direction is turned by half a circle and brought back below 400: 350
                        // grads becomes 550, then 150.
                        cote = formatC("COTE\n01; %.2f;%010.2f;%010.2f;%06.2f\n", fundal::atofC(texte_de(a) ? texte_de(a) : ""),
                                       r->e.pts[0][0], r->e.pts[0][1], intervalle_400(angle_gr(rotation(r)) + 200));
                    }
                }
                // A dimension lacking its distance or one of its two ends is left out entirely.
                if (compteur > 1 && !cote.empty()) cotes += cote + bouts;
            } else if (r->type == T_INSERT) {
                int k = 0;
                while (k < nb_symboles && std::strcmp(g_SymbolesDMPC.symboles[static_cast<size_t>(k)].nom, r->e.bloc) != 0) ++k;
                if (k < nb_symboles) {
                    const symbole_dmpc& s = g_SymbolesDMPC.symboles[static_cast<size_t>(k)];
                    std::string& e = entrees[static_cast<size_t>(k)];
                    // Below 39 the symbol is a named point and needs a text in its first
                    // attribute. From 39 on it has no name, and it is exported only when its
                    // colour is 1.
                    if (s.valeur < 39) {
                        _UENT* a = est_attrib(r->suivant) ? r->suivant : nullptr;
                        const std::string t = serre(a ? texte_de(a) : nullptr);
                        if (!t.empty()) {
                            e += formatC("%s\n01;%s;%010.2f;%010.2f;%02d;%06.2f\n", s.code, sans_pointvirgule(t).c_str(),
                                         r->e.pts[0][0], r->e.pts[0][1], s.valeur, angle_gr(rotation(r)));
                            const std::string b = r->e.bloc;
                            // The unconverted position is stored, because ExportLignes searches
                            // this layer in the drawing's frame.
                            if (b == "PTNOUV" || b == "PTSTRUC" || b == "PTCONS")
                                semi_calque_ajoute(this, dessin, t.c_str(), calques_semi[2]);
                        }
                    } else if (r->e.c62 == 1) {
                        e += formatC("%s\n01;%02d;%010.2f;%010.2f;%06.2f\n", s.code, s.valeur, r->e.pts[0][0],
                                     r->e.pts[0][1], angle_gr(rotation(r)));
                    }
                }
            } else if (r->type == T_TEXT) {
                // The test starts at the first '$' of the layer name, so a prefix before it does
                // not matter.
                const char* d = std::strchr(r->e.calque, '$');
                if (d && (strncasecmp(d, "$DIVERS", 7) == 0 || strncasecmp(d, "$CADAST", 7) == 0) && texte_de(r) &&
                    texte_de(r)[0])
                    textes_libres += formatC("TXT\n01;%s;%010.2f;%010.2f;%06.2f\n", sans_pointvirgule(texte_de(r)).c_str(),
                                             r->e.pts[0][0], r->e.pts[0][1], angle_gr(rotation(r)));
            }
            e_libere(&r);
        }
        e_libere(&r);
    }
    if (app_lotdmpc) vc_epure(app_lotdmpc, 0, 0, 5, 2147483647);
    CouchePlans plans(app_lotdmpc);
    if (plans.couche) {
        vc_raz(plans.couche);
        vc_dg0(plans.couche);
    }
    // File-name parts from the drawing's texts: nothing that leaves the folder.
    const std::string d = dmpc_partie_nom(commune.substr(0, 2)), c = dmpc_partie_nom(commune.size() > 2 ? commune.substr(2, 3) : "");
    // 0 is the header, 1 PTRATTA, 2 PTSTRUC, 3 PTNOUV, 4 the new lines, 5 the dimensions, 6 the
    // texts and 7 the other symbols. ExportLignes writes them in this order.
    std::string parts[9];
    std::string chemin, section_courante;
    bool premiere = true;
    int plus_petit = 0, fichiers = 0;
    CCentroDMPC centro;
    // Writes the section being built. It does nothing before the first one, and it must run before
    // chemin and plus_petit are changed for the next.
    auto ecrit_section = [&] {
        if (premiere) return;
        if (ExportLignes(parts, 9, chemin, plus_petit, plans.couche) > 0) ++fichiers;
    };
    // The searches mark the sides of the vectors they follow.
    const int8_t marquage = variables_generales.MRQ;
    variables_generales.MRQ = 1;
    table.tri->Rewind();
    // A new file starts whenever the section changes, so the table must deliver the centros of one
    // section together. A section that came back later would be started again.
    while (auto* e = static_cast<CETriNoParc*>(table.tri->Next(nullptr))) {
        if (!LitCentroDMPC(e->bloc, &centro, section.c_str())) continue;
        if (premiere || section_courante != centro.section) {
            ecrit_section();
            premiere = false;
            section_courante = centro.section;
            plus_petit = 0;
            if (plans.couche) {
                vc_raz(plans.couche);
                vc_dg0(plans.couche);
            }
            for (std::string& p : parts) p.clear();
            parts[0] = formatC("/*%s*/\n/*%s*/\n/*%s*/\n/*Section %s*/\n", geometre.c_str(), date.c_str(), commune.c_str(),
                               section_courante.c_str());
            // Symbols, dimensions and free texts are not sorted by section: each section's file
            // receives all of them.
            for (int k = 0; k < nb_symboles; ++k) {
                const std::string& en = entrees[static_cast<size_t>(k)];
                if (en.empty()) continue;
                const std::string code = g_SymbolesDMPC.symboles[static_cast<size_t>(k)].code;
                parts[code == "PTRATTA" ? 1 : code == "PTSTRUC" ? 2 : code == "PTNOUV" ? 3 : 7] += en;
            }
            parts[5] = cotes;
            parts[6] = textes_libres;
            chemin = dossier + dmpc_nom_fichier(nomfda.c_str(), d.c_str(), c.c_str(),
                                                dmpc_partie_nom(section_courante).c_str(), nullptr);
        }
        const int n = std::atoi(centro.numero);
        // 0 means no number yet. With 12, 7 and 0 the result is 7.
        if (n > 0 && (plus_petit == 0 || n < plus_petit)) plus_petit = n;
        for (int i = 0; i < centro.nb_divisions; ++i) {
            division_dmpc* dv = centro.divisions[i];
            if (!dv->attr_r) continue;
            const char* t = texte_de(dv->attr_r);
            // A text starting with "zz" starts no contour search, but its texts are still
            // exported.
            if (!(t && std::strncmp(t, "zz", 2) == 0) && plans.couche) {
                double q[3];
                std::memcpy(q, dv->attr_r->e.pts[point_vide(dv->attr_r, 1) ? 0 : 1], sizeof q);
                // The search is run for the marks it leaves in the layer, which ExportLignes uses.
                // The contour itself is released at once.
                _UENT* ct = vc_contour_pt(plans.couche, q, 1);
                e_libere(&ct);
            }
            // The text is cut at the first parenthesis before it is exported: "123(a)" becomes
            // "123".
            if (t && std::strchr(t, '(')) pose_texte(dv->attr_r, std::string(t, std::strchr(t, '(')));
            TexteDMPC(parts[6], dv->attr_r);
            TexteDMPC(parts[6], dv->attr_sr);
            TexteDMPC(parts[6], dv->attr_pr);
        }
        centro.Init();
    }
    // The loop writes a section only when the next one begins, so the last one is written here.
    ecrit_section();
    variables_generales.MRQ = marquage;
    // One calibration file per export, named after the last section handled.
    if (helmert && g_pCalPlani) {
        if (CCalPlani::CFeuille* f = g_pCalPlani->FeuilleCourante(0)) {
            std::string cal;
            if (g_pCalPlani->EcritCal(f, &cal))
                ecrit_texte(dossier + dmpc_nom_fichier(nomfcal.c_str(), d.c_str(), c.c_str(),
                                                       dmpc_partie_nom(section_courante).c_str(), nullptr),
                            cal);
        }
    }
    _print("\n Selectionnez les points de semi à EXPORTER (Return si aucun) ");
    cad::AdsName ss = {0, 0};
    const std::string filtre = std::string("8=") + kCalquesSemi;
    if (ss_get_filtre(filtre.c_str(), ss, static_cast<sys::Hwnd>(hwnd())) > 0) {
        const std::string s = dmpc_partie_nom(section_courante);
        const std::string l1 = dossier + dmpc_nom_fichier(nomfleve.c_str(), d.c_str(), c.c_str(), s.c_str(), nullptr);
        const std::string l2 = dossier + dmpc_nom_fichier(nomfltrans.c_str(), d.c_str(), c.c_str(), s.c_str(), nullptr);
        // The selection has just been made by the user, so it is exported without the distance
        // filter.
        ExportPointsSemi(l1.c_str(), l2.c_str(), &ss, -1);
    }
    // Can only go once the last ExportLignes has searched it. The null pointer keeps the next
    // export from releasing it again.
    if (calques_semi[2]) vc_libere(calques_semi[2], 2);
    calques_semi[2] = nullptr;
    return fichiers;
}
