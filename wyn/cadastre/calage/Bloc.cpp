// CCalPlani: compensation of the selected sheets in one least-squares block,
// the terrain coordinates of the points they share (kind Transfert) among
// the unknowns, and its listing.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "fundal/strings/NumText.h"
#include "fundal/system/DOS.h"
#include "fundal/system/services.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/tables/CTbl.h"
#include "wyn/cadastre/calage/CalPlani.h"
#include "wyn/cadastre/calage/Creux.h"
#include "wyn/host/Wyn.h"

namespace {

constexpr const char* kListingBloc = "C:\\COMPENSATION_PLANI_BLOC.TXT";

void ajoute(std::string& t, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ajoute(std::string& t, const char* format, ...)
{
    va_list a;
    va_start(a, format);
    t += fundal::vformatC(format, a);
    va_end(a);
}

// A kind outside 0 to 4 gives an empty name, so the table is not read out of bounds.
const char* nomGenre(int g) { return g >= 0 && g <= 4 ? cal_types_point[g] : ""; }

}  // namespace

// Solves all selected sheets together by repeated linearised least squares: choose the unknowns,
// give each a column, fix the matrix pattern once, then build, solve and correct until the largest
// correction is at most 0.001. Returns 1 on convergence, and 0 when a sheet has too few measures,
// the matrix cannot be factorised or ten passes are used up.
int CCalPlani::CalculBloc()
{
    MoyennePoints(false);
    ReporteCoordonnees();
    std::vector<CFeuille*> bloc;
    for (const auto& f : m_Feuilles) {
        if (!f->m_Selection) continue;
        // Each sheet is first computed alone. One that fails is deselected, not just left out of
        // bloc, because PositionsBloc and ListingBloc find the sheets again through m_Selection.
        if (CalculeFeuille(f.get(), 0) == 0) {
            f->m_Selection = 0;
            continue;
        }
        ControleProximite(f.get());
        bloc.push_back(f.get());
    }
    MoyennePoints(true);
    ReporteCoordonnees();

    std::vector<CElementPoint*> transferts;
    int i = CTbl::iBOF;
    while (CElement* e = m_Points->iNext(i)) {
        auto* p = static_cast<CElementPoint*>(e);
        // Cleared on every point so that no column from an earlier run survives. With sheets in
        // the block, column 0 belongs to the first one, so 0 can stand for "not an unknown".
        p->m_Inconnue = 0;
        if (p->m_Genre != PT_TRANSFERT || p->m_Numero <= 0) continue;
        // A point measured once would add two unknowns along with its two equations, so it would
        // tie no sheets together.
        if (p->m_NbMesures < 2) _print("\nPoint Transfert No :%d Non pris en Calcul (une seulle mesure)", p->m_Numero);
        else transferts.push_back(p);
    }
    const auto estTransfert = [&](const CMesure& m) {
        const CElementPoint* p = Point(m.m_Numero, false);
        return p && std::find(transferts.begin(), transferts.end(), p) != transferts.end();
    };
    int U = 0;
    for (CFeuille* f : bloc) {
        int n = 0;
        // Measures on a transfer point that was left out do not count, so n holds only those that
        // can help to determine the sheet.
        for (const auto& m : f->m_Mesures)
            if (m->active() && (m->m_Genre != PT_TRANSFERT || estTransfert(*m))) ++n;
        if (n < 2) {
            char t[600];
            std::snprintf(t, sizeof t, "La Feuille : %s n'as pas assez de mesures\nArrèt des calculs", f->m_Chemin.c_str());
            sys::messageBox(0, t, "Wyn", sys::MB_OK);
            return 0;
        }
        f->m_NbMesures = n;
        f->m_TypeEffectif = f->m_Type;
        // Below four measures every type but translation becomes Helmert. With three, an affine
        // sheet would have 6 equations for 6 unknowns and no redundancy, while Helmert's 4
        // unknowns leave 2 to spare. m_Type keeps the requested type; the column counts must use
        // m_TypeEffectif.
        if (n < 4) f->m_TypeEffectif = f->m_Type == CAL_TRANSLATION ? CAL_TRANSLATION : CAL_HELMERT;
        f->m_Colonne = U;
        U += cal_inconnues[f->m_TypeEffectif];
    }
    // Sheet columns come first, then an X and a Y column per point. Two Helmert sheets and three
    // points give U = 8, points at 8, 10 and 12, and taille = 14.
    for (size_t k = 0; k < transferts.size(); ++k) transferts[k]->m_Inconnue = U + 2 * static_cast<int>(k);
    const int taille = U + 2 * static_cast<int>(transferts.size());
    m_nInconnues = taille;

    // The pattern: each sheet's parameters together, and with the points
    // its measures tie them to.
    std::vector<std::pair<int, int>> paires;
    // No pair joins two sheets or two points directly: sheets are linked only through the transfer
    // points they share, which is what keeps the matrix sparse. Each pair has its smaller column
    // first, and the diagonal is not listed.
    for (CFeuille* f : bloc) {
        const int k = f->m_Colonne, nb = cal_inconnues[f->m_TypeEffectif];
        for (int a = 0; a < nb; ++a)
            for (int b = a + 1; b < nb; ++b) paires.emplace_back(k + a, k + b);
        for (const auto& m : f->m_Mesures) {
            if (!m->active()) continue;
            const CElementPoint* p = Point(m->m_Numero, false);
            if (!p || p->m_Inconnue < 1) continue;
            for (int a = 0; a < nb; ++a) {
                paires.emplace_back(k + a, p->m_Inconnue);
                paires.emplace_back(k + a, p->m_Inconnue + 1);
            }
        }
    }
    const std::vector<CalCreux::Position> positions = PositionsBloc(taille);
    m_Creux = std::make_unique<CalCreux>();
    // The structure is laid down once, because columns and ties do not change between passes; only
    // the values are emptied and refilled. The positions need the columns assigned above.
    m_Creux->structure(taille, paires, positions);
    // Stays true during the passes only, so any new way out of the loop has to lower it as the
    // failure branch does.
    m_bBloc = true;
    double ecart = 0;
    for (gnInc = 0; gnInc < 10;) {
        // The counters and sums restart with each pass, so that m_Emq0 describes the latest one
        // and not an accumulation.
        m_nObs = 0;
        m_SommeP = m_SommePll = m_Emq0 = 0;
        ecart = 0;
        m_Creux->vide();
        m_Rhs.SetNul(taille, 0);
        m_Sol.SetNul(taille, 0);
        for (CFeuille* f : bloc) EquationsFeuille(f);
        if (m_Creux->factorise() != 0) {
            m_bBloc = false;
            sys::messageBox(0, "Arret du à un problème d'inversion de matrice", "Wyn", sys::MB_OK);
            return 0;
        }
        // d goes in as the right-hand side and comes back as the solution. It is copied to m_Sol
        // before the sheets are corrected.
        std::vector<double> d(static_cast<size_t>(taille));
        for (int k = 0; k < taille; ++k) d[static_cast<size_t>(k)] = m_Rhs[static_cast<unsigned>(k)][0];
        m_Creux->resous(d);
        for (int k = 0; k < taille; ++k) m_Sol[static_cast<unsigned>(k)][0] = d[static_cast<size_t>(k)];
        for (CFeuille* f : bloc) ecart = std::max(ecart, CorrigeFeuille(f));
        for (CElementPoint* p : transferts) {
            if (p->m_Inconnue < 1) {
                _print("Erreure de pointeur\n");
                continue;
            }
            // The solution is subtracted, so it stands for current value minus improved value. X
            // sits in the point's column and Y in the next.
            p->X -= d[static_cast<size_t>(p->m_Inconnue)];
            p->Y -= d[static_cast<size_t>(p->m_Inconnue) + 1];
        }
        // The corrected points are carried over before the next pass builds its equations.
        ReporteCoordonnees();
        ++gnInc;
        for (double v : d) ecart = std::max(ecart, std::fabs(v));
        // The divisor is the redundancy: 40 observations for 14 unknowns give 26. The floor of 0.1
        // avoids a division by zero or the root of a negative number when there is no redundancy.
        m_Emq0 = std::sqrt(m_SommePll / std::max(0.1, static_cast<double>(m_nObs - taille)));
        _print("gnInc = %d Ecart Maxi = %e m_Emq0 = %.4f \n", gnInc, ecart, m_Emq0);
        if (ecart <= 0.001) break;
    }
    m_bBloc = false;
    for (CFeuille* f : bloc) f->CalculeEcarts(1 | 2 | 4);
    MoyennePoints(true);
    if (gnInc >= 10) {
        _print("\nCompensation non convergée après 10 itérations (Ecart Maxi = %e)", ecart);
        return 0;
    }
    const std::string q = fundal::formatC("m_Emq0 = %.4f ; Détail des résultats des %d Feuilles en '%s'", m_Emq0,
                                          static_cast<int>(bloc.size()), kListingBloc);
    // The listing is optional: refusing it, or failing to write it, does not change the result of
    // 1.
    if (sys::messageBox(0, q, "Wyn", sys::MB_YESNO) == sys::IDYES && ListingBloc(kListingBloc))
        EditIniFile(kListingBloc, nullptr, 0);
    return 1;
}

// Gives each column a place on the ground for CalCreux::structure. It reads m_Colonne,
// m_TypeEffectif and m_Inconnue, so CalculBloc must have set them. A column that receives no place
// keeps NaN as its x.
std::vector<CalCreux::Position> CCalPlani::PositionsBloc(int taille) const
{
    std::vector<CalCreux::Position> positions(static_cast<size_t>(taille),
                                              {std::numeric_limits<double>::quiet_NaN(), 0.0});
    // Puts the same position on a run of columns and ignores those outside 0 to taille - 1.
    const auto place = [&](int colonne, int nombre, CalCreux::Position p) {
        for (int a = 0; a < nombre; ++a)
            if (colonne + a >= 0 && colonne + a < taille) positions[static_cast<size_t>(colonne + a)] = p;
    };
    for (const auto& f : m_Feuilles) {
        if (!f->m_Selection) continue;
        double x = 0, y = 0;
        int n = 0;
        for (const auto& m : f->m_Mesures)
            if (m->active()) x += m->X, y += m->Y, ++n;
        // All parameters of a sheet sit at the mean of its active measures' terrain coordinates:
        // (0,0) and (100,50) give (50,25). The test on n avoids dividing by zero.
        if (n > 0) place(f->m_Colonne, cal_inconnues[f->m_TypeEffectif], {x / n, y / n});
    }
    int i = CTbl::iBOF;
    while (const CElement* e = m_Points->iNext(i)) {
        const auto* p = static_cast<const CElementPoint*>(e);
        if (p->m_Inconnue > 0) place(p->m_Inconnue, 2, {p->X, p->Y});
    }
    return positions;
}

// Builds the whole report in memory, then writes it in one go. It depends on what CalculBloc
// leaves behind: the factorised m_Creux, m_Emq0, the column numbers and the residuals. False means
// there is no matrix or the file was not written.
bool CCalPlani::ListingBloc(const std::string& chemin)
{
    if (!m_Creux) return false;
    m_DiagInverse = m_Creux->diagonaleInverse();
    // The standard error of an unknown is the root of its inverse diagonal term times m_Emq0: 0.04
    // with m_Emq0 = 0.5 gives 0.2 * 0.5 = 0.1. An index outside the diagonal gives 0.
    const auto sigma = [&](int i) {
        return i >= 0 && i < static_cast<int>(m_DiagInverse.size()) ? std::sqrt(std::fabs(m_DiagInverse[static_cast<size_t>(i)])) * m_Emq0 : 0.0;
    };
    std::vector<CFeuille*> bloc;
    for (const auto& f : m_Feuilles)
        if (f->m_Selection) bloc.push_back(f.get());

    std::string t = std::string(61, '=') + "\n| COMPENSATION de Feuilles Cadatre selon les Moindres carrés |\n" + std::string(61, '=');
    const std::time_t maintenant = std::time(nullptr);
    std::tm l{};
    localtime_r(&maintenant, &l);
    char date[64];
    std::strftime(date, sizeof date, "%m/%d/%y %H:%M:%S", &l);
    ajoute(t, "\nChantier:%s le %s", chtdef.m_NomCht.c_str(), date);
    ajoute(t, "\nTitre :%s", chtdef.m_Titre.c_str());
    ajoute(t, "\n\nEmq0 = %.4f ; %d Feuilles à Traiter en bloc ; %d Inconnues\n\n", m_Emq0, static_cast<int>(bloc.size()),
           m_nInconnues);
    t += "Les EMQ sur les coordonnées sont au Niveau Global du Bloc donc plus fortes qu'avec une compensation feuille "
         "par feuille\n";
    t += "En Mode Affine : X = A*x + B*y + Tx ; Y = C*x + D*y + Ty ; \n";
    t += "En Mode Rectangle : A/D = C/B = K ; X = K*A*x + B*y + Tx ; Y = -K*B*x + A*y + Ty ; \n";
    t += "En Mode HELMERT : C = -B ; D=A ; X = A*x + B*y + Tx ; Y = -B*x + A*y + Ty ; \n";
    t += "En Mode Rota+Trans: A=Cos(G)*Ech ; B=Sin(G)*Ech ; X = A*x + B*y + Tx ; Y = -B*x + A*y + Ty ; \n";
    t += "En Mode TRANSLATION: X = x + Tx ; Y = y + Ty ; \n\n";
    t += "Liste des Feuilles (Inconnues et EMQ) :\n";
    t += "  No     Nom           N.Mes TypeCal         A           B          Tx           C             D         Ty  "
         "      Emq_A      Emq_B     Emq_Tx Emq_C/Emq_K Emq_D     Emq_Ty\n";
    for (CFeuille* f : bloc) {
        const int k = f->m_Colonne;
        const double s = f->m_s;
        // The slots follow the printed columns A, B, Tx, C, D, Ty, while the unknowns are stored
        // in an order that depends on the type. A Helmert sheet at column 8 has A, B, Tx and Ty in
        // 8 to 11. Slots with no unknown of their own print as 0.
        double e[6] = {};
        switch (f->m_TypeEffectif) {
        case CAL_HELMERT: e[0] = sigma(k) * s, e[1] = sigma(k + 1) * s, e[2] = sigma(k + 2), e[5] = sigma(k + 3); break;
        case CAL_RECTANGLE:
            // The fifth unknown of a rectangle sheet is K. It goes in the C slot, hence the
            // heading "Emq_C/Emq_K", and is not multiplied by m_s as A and B are.
            e[0] = sigma(k) * s, e[1] = sigma(k + 1) * s, e[2] = sigma(k + 2), e[3] = sigma(k + 4), e[5] = sigma(k + 3);
            break;
        case CAL_ROTATRANS: e[0] = sigma(k), e[2] = sigma(k + 1), e[5] = sigma(k + 2); break;
        case CAL_TRANSLATION: e[2] = sigma(k), e[5] = sigma(k + 1); break;
        default:
            e[0] = sigma(k) * s, e[1] = sigma(k + 1) * s, e[2] = sigma(k + 2), e[3] = sigma(k + 3) * s,
            e[4] = sigma(k + 4) * s, e[5] = sigma(k + 5);
            break;
        }
        ajoute(t, " %.4d %-16s %.3d %9s %12.8f %12.8f %10.2f %12.8f %12.8f %10.2f  %9.8f %9.8f %6.3f %9.8f %9.8f %6.3f \n",
               f->m_Index + 1, f->NomFichier().c_str(), f->m_NbMesures,
               f->m_Type >= 0 && f->m_Type <= 5 ? cal_types_calage[f->m_Type] : "", f->A(), f->B(), f->Tx(), f->C(),
               f->D(), f->Ty(), e[0], e[1], e[2], e[3], e[4], e[5]);
    }
    t += "\nListe des Points de Transfert entre Feuilles : (Inconnues X et Y et Emq)\n";
    t += "    No    Type           X           Y        Emq_X    Emq_Y  Nombre\n";
    int i = CTbl::iBOF;
    while (CElement* el = m_Points->iNext(i)) {
        const auto* p = static_cast<const CElementPoint*>(el);
        // Points that were not unknowns of the block have no standard error to show and are left
        // out of this table.
        if (p->m_Inconnue < 1) continue;
        ajoute(t, " %6d %-10s %11.2f %11.2f %8.3f %8.3f %2d\n", p->m_Numero, nomGenre(p->m_Genre), p->X, p->Y,
               sigma(p->m_Inconnue), sigma(p->m_Inconnue + 1), p->m_NbMesures);
    }
    t += "\nListe des observations et des écarts (Les Nos négatifs ne sont pas pris dans la compensation):\n";
    t += " Feuille  No Pt   Type    Xmesure      Ymesure     X.Ground     Y.Ground    Poids     Ex      Ey     Edist\n";
    // Measures that took no part in the compensation are listed too, since there is no test on
    // active() here.
    for (CFeuille* f : bloc)
        for (const auto& m : f->m_Mesures)
            ajoute(t, "%3d %6d %-10s %12.3f %12.3f %12.3f %12.3f %8.5f %7.3f %7.3f %7.3f\n", f->m_Index + 1, m->m_Numero,
                   nomGenre(m->m_Genre), m->x, m->y, m->X, m->Y, m->m_Poids, m->eX, m->eY, m->eD);
    t += "\nListe des Coordonnées Résultats:\n";
    t += " No_Pt   Type          X              Y      NObs Cumul_Poids\n";
    i = CTbl::iBOF;
    while (CElement* el = m_Points->iNext(i)) {
        const auto* p = static_cast<const CElementPoint*>(el);
        if (p->m_NbMesures < 1) continue;
        ajoute(t, "%6d %-10s %12.3f %12.3f %3d %8.4f\n", p->m_Numero, nomGenre(p->m_Genre), p->X, p->Y, p->m_NbMesures,
               p->m_SommePoids);
    }
    t += "\n********* FIN DU LISTING **************\n";
    std::string disque;
    for (char c : t) {
        // The text above uses plain "\n" throughout; the carriage returns are added here once, so
        // nothing earlier should write "\r\n" itself.
        if (c == '\n') disque += '\r';
        disque += c;
    }
    return sys::replaceFile(chemin, disque);
}
