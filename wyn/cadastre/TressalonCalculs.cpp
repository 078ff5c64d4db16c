// The client-firm module's recalculation of the parcels with its report
// and right-of-way checks, and the two synchronisations of the centroids
// with the land-consolidation database.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "fundal/console/console.h"
#include "fundal/strings/NumText.h"
#include "fundal/system/DOS.h"
#include "platform/cad/Editor.h"
#include "platform/sys/env.h"
#include "platform/sys/msgbox.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/db/MyRecordsetPtr.h"
#include "widgal/tables/CTbl.h"
#include "wyn/cadastre/DialDMPC.h"
#include "wyn/cadastre/Interne.h"
#include "wyn/cadastre/Tressalon.h"
#include "wyn/channels/Canaux.h"
#include "wyn/channels/Contours.h"
#include "wyn/channels/Objets.h"
#include "wyn/channels/Pose.h"
#include "wyn/drafting/Vues.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Geometrie.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/vectorbase/Base.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Selection.h"
#include "wyn/vectorbase/SourceInteg.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Unites.h"

using namespace cadastre;
using fundal::formatC;

namespace {

// Accepts null, so it can serve as the end test when following suivant along a polyline: the walk
// stops at the first record that is not a live vertex.
bool est_vertex(const _UENT* r) { return r && r->marque == MARQUE_VIVANT && r->genre == 2 && r->type == T_VERTEX; }

void pose_couleur(_UENT* r, int16_t c) { e_write(r, 62, &c); }

// A record of the checks made an entity of the error layer: colour 230,
// the linetype given.
void cree_erreur(_UENT* r, const std::string& calque, const char* ltype)
{
    pose_couleur(r, 230);
    pose_nom(r, 8, calque);
    pose_nom(r, 6, ltype);
    // Creates the entity from the record. The record still belongs to the caller, which frees it
    // afterwards.
    e_make(r);
}

// The first contour (newest first) whose layer holds the point.
noeud_emprise* contour_de(std::vector<noeud_emprise>& emprises, const double p[3])
{
    // Returns a pointer into emprises, so the vector must not grow while it is in use. A point
    // outside all the contours gives null. Where contours overlap, the one added last takes the
    // whole area.
    for (auto it = emprises.rbegin(); it != emprises.rend(); ++it) {
        if (!it->contour) continue;
        int32_t b[3];
        // The inclusion test works in the integer coordinates of the contour's own project. A
        // point that can't be converted to them is treated as outside this contour.
        if (!prj_pt_vers_base(b, p, static_cast<ItemBase*>(static_cast<void*>(it->contour))->projet)) continue;
        if (vc_pinclus(it->contour, b)) return &*it;
    }
    return nullptr;
}

// Copies of a run of vertices into a new POLYLINE of the error layer.
void polyligne_hors(const std::vector<_UENT*>& run, const std::string& calque)
{
    _UENT* p = e_alloc(1, nullptr);
    if (!p) return;
    char t[16] = "POLYLINE";
    e_write(p, 0, t);
    const int16_t suivent = 1;
    // Group 66 set to 1 announces that vertex records follow the POLYLINE header.
    e_write(p, 66, &suivent);
    for (_UENT* v : run) {
        _UENT* c = e_ajoute(2, p);
        // When a vertex can't be allocated, the polyline is still completed and drawn with the
        // vertices copied so far.
        if (!c) break;
        e_copie(c, v, 0);
        c->v.forme = 0;
    }
    e_complete(p);
    cree_erreur(p, calque, "LEDFHTS");
    e_libere(&p);
}

}  // namespace

// Recomputes the selected parcels in the order of the sort table. CalculeParcelle adds to the
// summary and the detail of the report, and the division areas are summed per right-of-way
// contour. Once at least one parcel has been computed, the right-of-way checks draw their errors
// and the report is printed. The dialog is hidden from Masque on, so each return after it must
// show it again.
void CDialTressalon::RecalculParcellaire()
{
    if (!LitControles()) return;
    Projet* prj = ProjetDMPC(1, 0);
    if (!prj) return;
    ContoursVivants();
    EffaceErreurs();
    Masque();
    // The modes are bits: 1 is constant, 8 is added for the full listing, and 6 once the database
    // is open. A full listing with the database gives 9 | 6 = 15.
    int modes = listing_complet ? 9 : 1;
    CTbl table(0, tri_no_parc, "");
    CSourceInteg source;
    const int n = CollecteCentros(1, &source, &table);
    if (n < 1) {
        Montre();
        return;
    }
    progression(n, "Calcul:");
    // The database is opened only when a file name is set, and Ouvre returns 0 on success. Without
    // it the calculation goes on, with the database bits left out of modes.
    const bool base = chtdef.m_Fichiers.size() > 1 && Ouvre(1) == 0;
    if (base) modes |= 6;
    {
        const std::time_t t = dmpc_maintenant();
        std::tm l{};
        localtime_r(&t, &l);
        char date[40];
        std::strftime(date, sizeof date, "%d/%m/%Y %Hh%M", &l);
        entete = formatC("\nLE %s AFFAIRE:%s Poste:%s\n%s\nCentroide:%s/ZevEtatParc%s Coef.Tol=%.2f", date,
                         chtdef.m_NomCht.c_str(), sys::computerName().c_str(), titre.c_str(), nom_centro.c_str(),
                         texte_b.c_str(), coef_tol);
        if (base) entete += "\nFich.ACCESS :" + chtdef.m_Fichiers;
    }
    // The side drawing exists only when a control drawing is named. It must be freed on each way
    // out, which fin does for the early ones.
    base_annexe = dwg_controle.size() > 1 ? db_nouvelle(true, true) : nullptr;
    // The common exit of the runs that stop early: frees the side drawing, ends the progress bar
    // if asked and shows the dialog.
    auto fin = [this](bool meter) {
        if (base_annexe) db_libere(&base_annexe);
        if (meter) progression(-1, nullptr);
        Montre();
    };
    if (modes & 8) ChargeSemis(0);
    // The totals are members of the dialog and keep their values from the previous run, so they
    // are reset here.
    cumul_divisions = 0;
    for (noeud_emprise& e : emprises) e.cumul = 0;
    if (prj->integration) {
        vc_dg0(prj->integration);
        vc_raz(prj->integration);
    }
    const bool f0 = nom_centro.find("PARDMPC") != std::string::npos;
    if (base && !TableEtat(3)) {
        fin(true);
        return;
    }
    // Shared by all the parcels of the run, but passed to the calculation only when type_calcul is
    // 0.
    uint8_t communes[500] = {};
    CString resume, detail;
    CCentroTRES c;
    int traites = 0, i = 0;
    table.tri->Rewind();
    while (auto* e = static_cast<CETriNoParc*>(table.tri->Next(nullptr))) {
        progression(++i, nullptr);
        int r = 0;
        // Becomes true when the parcel has a division of code 1 or 4. A PARDMPC centroid starts
        // with it true, so the lack of such a division doesn't mark it as an error.
        bool f = f0;
        c.Init();
        const bool lu = e->bloc && LitCentroTRES(e->bloc, &c, section.c_str());
        if (lu && ReferenceCadastrale(&c, 2) >= 0 && c.nb_divisions > 0) {
            CompleteCentro(&c);
            r = CalculeParcelle(modes, &c, app_pardmpc, app_lotdmpc, type_calcul == 0 ? communes : nullptr, &resume,
                                &detail, nullptr);
            // A negative result ends the whole run without a report. Zero means that the parcel is
            // not counted as treated, and its divisions are then left out of the totals.
            if (r < 0) {
                c.Init();
                fin(true);
                return;
            }
            if (r != 0) {
                CompleteCentro(&c);
                if (type_calcul == 0) e_smod(e->bloc);
                std::string hors;
                for (int k = 0; k < c.nb_divisions; ++k) {
                    division_dmpc* d = c.divisions[k];
                    const int code = centro_type_code(d);
                    if (code == 1 || code == 4) f = true;
                    if (code != 1) continue;
                    cumul_divisions += d->surf_calculee;
                    double p[3] = {c.point.x, c.point.y, c.point.z};
                    // The division is located by its attribute, at the second point when that is
                    // filled and at the insertion point otherwise. A division without an attribute
                    // is tested at the centroid's point.
                    if (d->attr_r) std::memcpy(p, d->attr_r->e.pts[point_vide(d->attr_r, 1) ? 0 : 1], sizeof p);
                    if (noeud_emprise* z = contour_de(emprises, p)) {
                        z->cumul += d->surf_calculee;
                    } else if (!emprises.empty()) {
                        // Being outside is an error only when contours exist. The letters are
                        // gathered so that the parcel gets a single message and counts as one
                        // error.
                        hors += std::string(d->lettre) + "! ";
                    }
                }
                if (!hors.empty()) {
                    erreurs += formatC("\n****Centros Emprise Hors contours S20* (%s) ", hors.c_str());
                    ++nb_erreurs;
                }
                ++traites;
            }
        }
        // Moved into the summary parcel by parcel and then cleared, so the next parcel's messages
        // start from nothing.
        if (!erreurs.empty()) {
            resume += erreurs;
            erreurs.clear();
        }
        // A centroid that was read and whose npar begins with '+' is never marked. Any other is
        // marked when the result is above 1, when it has no division of code 1 or 4, or when it
        // has no administrative index. So a result of 1 with a code 1 division and an index leaves
        // no mark.
        if (e->bloc && (!lu || c.npar[0] != '+') && (r > 1 || !f || c.index_admin == 0)) MarqueErreur(e->bloc);
    }
    c.Init();
    if (traites > 0) {
        if (base_annexe) {
            const std::string chemin = DOS::Chemin_comme(dwg_controle.c_str(), chtdef.m_NomCht.c_str(), ".DWG", 3);
            a_dwg_sauve_version(base_annexe, chemin.c_str(), 0);
            db_libere(&base_annexe);
        }
        // The checks need a layer to draw on, so an empty texte_a turns them off. They are also
        // skipped for a single centroid unless type_calcul is 0.
        if (!texte_a.empty() && (n > 1 || type_calcul == 0)) {
            // Parcel lines inside a right of way that no division bounds.
            Couche* cfil = static_cast<Couche*>(static_cast<void*>(vc_cherche("CFIL", 'Q', prj)));
            if (!cfil) {
                _print("\n Pas de controle car la couche 'CFIL' Manque");
            } else {
                for (auto it = emprises.rbegin(); it != emprises.rend(); ++it) {
                    if (!it->polyligne || !it->contour) continue;
                    // CFIL is a working layer, emptied before and after each contour so that the
                    // vectors of one are not reported for the next.
                    vc_libere(cfil, 0);
                    vc_sel_oui(app_pardmpc, it->contour, vt_masque_texte("52,53"), 2, 0, cfil, 0, 2);
                    vc_parcourt(cfil, nullptr, -2, 0, [](Vecteur* v) {
                        // Deletes the vectors for which both dg values carry one of the bits 2 and
                        // 4. Those lacking them on at least one side stay and become errors.
                        if ((v->dg[0] & 6) && (v->dg[1] & 6)) vect_supprime(v);
                        return 1;
                    });
                    if (vc_compte(cfil, 0, 0) > 0) {
                        vc_dg0(cfil);
                        vc_raz(cfil);
                        // Each call to vc_polys takes out one more polyline, and the loop normally
                        // ends on null or on the end mark. The bound only keeps it from running
                        // forever.
                        for (int garde = 0; garde < 10000000; ++garde) {
                            _UENT* l = vc_polys(cfil, 1, 3, 5);
                            // VC_FIN_CONTOURS is a mark and not a record, so it has to be caught
                            // before the drawing and the freeing below.
                            if (!l || l == VC_FIN_CONTOURS) break;
                            cree_erreur(l, texte_a, "LDESCEAU");
                            e_libere(&l);
                            ++nb_erreurs;
                        }
                    }
                    vc_libere(cfil, 0);
                }
            }
            // Contours that leave the right-of-way vectors.
            for (auto it = emprises.rbegin(); it != emprises.rend(); ++it) {
                if (!it->polyligne) continue;
                e_complete(it->polyligne);
                // Must come before the vertices are read, because the loop below relies on bit 256
                // in the flags of the contour's vertices.
                vc_pose(app_lotdmpc, it->polyligne, 3, tol_confusion, 0);
                std::vector<_UENT*> sommets;
                for (_UENT* v = ent_poly_premier_vertex(it->polyligne); est_vertex(v); v = v->suivant)
                    sommets.push_back(v);
                std::vector<_UENT*> run;
                // Vertex k stands for the segment from k to k + 1. Consecutive segments without
                // bit 256 are joined into one polyline. With vertices A to E where only A and D
                // carry the bit, B starts the run B, C, C extends it to D, and at D the polyline
                // B-C-D is drawn and counted as one error.
                for (size_t k = 0; k + 1 < sommets.size(); ++k) {
                    if (!(sommets[k]->v.drapeaux & 256)) {
                        if (run.empty()) run.push_back(sommets[k]);
                        run.push_back(sommets[k + 1]);
                        continue;
                    }
                    if (!run.empty()) {
                        polyligne_hors(run, texte_a);
                        ++nb_erreurs;
                        run.clear();
                    }
                }
                // A run that reaches the last vertex has no flagged vertex after it to end it, so
                // it is drawn here.
                if (!run.empty()) {
                    polyligne_hors(run, texte_a);
                    ++nb_erreurs;
                }
            }
        }
        // The report.
        mprint("$L$");
        mcls();
        if (!resume.empty()) {
            _print(" RESUME ******");
            mprint(("\n************* RESUME **********\n" + resume).c_str());
        }
        if (!detail.empty()) {
            _print(" DETAIL *******");
            mprint(("\n\n************* DETAIL **********\n" + detail).c_str());
        }
        if (!emprises.empty()) {
            std::string t = "\n";
            for (auto it = emprises.rbegin(); it != emprises.rend(); ++it) {
                if (!it->polyligne) continue;
                _UENT* v = ent_poly_premier_vertex(it->polyligne);
                // A contour without a readable vertex is listed at 0,0.
                const double x = est_vertex(v) ? v->v.pt[0] : 0, y = est_vertex(v) ? v->v.pt[1] : 0;
                // The difference is the contour's area less the divisions found in it. With 1000
                // and 980 it is 20.00, the part that no counted division covers, and it is
                // negative when they add up to more.
                t += formatC("\n Contour XY=%10.0f,%10.0f Surface=%.2f CumulER=%.2f Ecart=%.2f", x, y, it->surface,
                             it->cumul, it->surface - it->cumul);
            }
            t += formatC("\n\n Surface sur %d contours Emprise=%.2f (%d Ouvertes) ; Cumul des Ei=%.2f Ecart = %.2f ",
                         static_cast<int>(nb_emprises), surf_emprises, static_cast<int>(nb_emprises_ouvertes),
                         cumul_divisions, surf_emprises - cumul_divisions);
            mprint(t.c_str());
        }
        const std::string ligne = formatC("\n***** %d ERREURS ****\n", static_cast<int>(nb_erreurs));
        mprint(ligne.c_str());
        _print("%s", ligne.c_str());
        {
            CStringArray champs;
            ChtdefGetVar("$ETATPARC", "FINLISTING", 20, champs);
            // The lines to print start at the third field of the parameter.
            for (size_t k = 2; k < champs.size(); ++k) {
                mprint((champs[k] + "\n").c_str());
                _print("%s\n", champs[k].c_str());
            }
        }
        if (nb_erreurs != 0) sys::messageBox(0, ligne.c_str(), "Wyn", sys::MB_OK);
        progression(-1, nullptr);
        cad::prompt(u"\n");
    } else {
        progression(-1, nullptr);
    }
    // Needed for the run that treated no parcel, where the saving branch above was not taken.
    if (base_annexe) db_libere(&base_annexe);
    Montre();
}

// Brings the centroids up to date from the database, without calculation layers or report texts.
// Each parcel that has a terrier and a positive result is written back and counted. The others are
// marked in the drawing, except those whose npar begins with '+'.
void CDialTressalon::SynchroAccess()
{
    if (!LitControles()) return;
    EffaceErreurs();
    Masque();
    CTbl table(0, tri_no_parc, "");
    CSourceInteg source;
    const int n = CollecteCentros(0, &source, &table);
    if (n < 1) {
        Montre();
        return;
    }
    progression(n, "Synch.ACCESS:");
    if (chtdef.m_Fichiers.size() < 2 || Ouvre(1) != 0) {
        char texte[600];
        std::snprintf(texte, sizeof texte, "Probleme pour Ouvrir la base ACCESS : %s ", chtdef.m_Fichiers.c_str());
        sys::messageBox(0, texte, "Wyn", sys::MB_OK | sys::MB_ICONERROR);
    }
    uint8_t communes[500] = {};
    int maj = 0, i = 0;
    CCentroTRES c;
    table.tri->Rewind();
    while (auto* e = static_cast<CETriNoParc*>(table.tri->Next(nullptr))) {
        progression(++i, nullptr);
        c.Init();
        const bool lu = e->bloc && LitCentroTRES(e->bloc, &c, section.c_str());
        // Skipped before any marking, so these centroids stay as they are.
        if (lu && c.npar[0] == '+') continue;
        bool compte = false;
        if (lu && c.nb_divisions >= 1) {
            const int r = CalculeParcelle(38, &c, nullptr, nullptr, communes, nullptr, nullptr, nullptr);
            // Read after CalculeParcelle because the calculation may fill it in. A failure stops
            // the run only for a parcel that has a terrier; without one the parcel is traced and
            // marked, and the run goes on.
            if (c.nter[0]) {
                if (r < 0) {
                    c.Init();
                    progression(-1, nullptr);
                    Montre();
                    return;
                }
                if (r > 0) {
                    ++maj;
                    compte = true;
                    // The folio and terrier the computation brought back.
                    e_smod(e->bloc);
                }
            } else {
                dpri("\nParcelle NPARC=%s %d%s&%s Sans Terrier", c.npar, static_cast<int>(c.commune), c.section,
                     c.numero);
            }
        }
        // compte is true only for a parcel written back just above. A parcel for which the
        // calculation returned 0 is therefore marked too.
        if (e->bloc && (!compte || c.index_admin == 0)) MarqueErreur(e->bloc);
    }
    c.Init();
    // Nothing is printed when there was neither an update nor an error, and the message box is
    // kept for errors.
    if (maj != 0 || nb_erreurs != 0) {
        const std::string ligne =
            formatC("\n%d Centroides Mis à Jour ; %d Erreurs", maj, static_cast<int>(nb_erreurs));
        _print("%s", ligne.c_str());
        if (nb_erreurs) sys::messageBox(0, ligne.c_str(), "Wyn", sys::MB_OK);
        cad::prompt(u"\n");
    }
    progression(-1, nullptr);
    Montre();
}

void CDialTressalon::TerrierFolioAccess()
{
    Masque();
    CSourceInteg source;
    // No sort table is given, so the centroids are read below straight from the source, file by
    // file and in its own order.
    const int n = CollecteCentros(0, &source, nullptr);
    if (n < 1) {
        Montre();
        return;
    }
    mprint("$L$");
    CCentroTRES c;
    source.Rembobine();
    while (source.FichierSuivant()) {
        _UENT* r = nullptr;
        while (source.EntiteSuivante(&r) > 0) {
            c.Init();
            if (LitCentroTRES(r, &c, section.c_str())) {
                MyRecordsetPtr q;
                // The centroid is written back only when the result has bit 2 or bit 4. A result
                // of 1 leaves the drawing untouched.
                if (SynchroAdmin(&c, q, 7) & 6) e_smod(r);
            }
            // c is emptied before the record it was read from is freed, so that no pointer into
            // that record outlives it.
            c.Init();
            e_libere(&r);
        }
        e_libere(&r);
    }
    _print("\n %d Entités Mise à Jour", n);
    cad::prompt(u"\n");
    Montre();
}
