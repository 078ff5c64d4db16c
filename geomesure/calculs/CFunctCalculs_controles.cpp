// Checks of the field book and the points table, into one report.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fundal/geometry/angles.h"
#include "fundal/strings/NumText.h"
#include "geomesure/calculs/CDataStation.h"
#include "geomesure/calculs/CDialControle.h"
#include "geomesure/calculs/CFunctCalculs.h"
#include "geomesure/calculs/Progression.h"
#include "geomesure/formats/TopoTrace.h"
#include "geomesure/params/VAdudParams.h"
#include "geomesure/tables/CLinesCarnet.h"
#include "geomesure/tables/CLinesPoints.h"
#include "geomesure/tables/CodeChamp.h"

namespace {

// _RVIDE marks a value that was not measured, so the comparison is exact and a true 0 counts as
// known.
bool connu(double v) { return v != _RVIDE; }
// Created on the first run and kept afterwards, so the options chosen in the dialog survive from
// one run to the next. g_pDialControle is a plain pointer to this same object, and ownership stays
// here.
std::unique_ptr<CDialControle> g_Options;

}  // namespace

// Asks for the options, runs the chosen checks in a fixed order into one report, then writes and
// shows it. Returns 0 when the dialog does not give 1 or the tables are not available, otherwise
// 1, even if the checks found problems.
int CFunctCalculs::C_ControleCalculs()
{
    if (!g_Options) {
        g_Options = std::make_unique<CDialControle>();
        g_pDialControle = g_Options.get();
    }
    CDialControle& o = *g_Options;
    // For calculation types 1 and 2 these four options are set again before each display of the
    // dialog, so an earlier choice for them is lost. The other options, and every option under
    // another type, keep their last state.
    if (pParams->m_TypeCalcul == 1) {
        o.bCompAH = o.bCompDist = 0;
        o.bHpVide = o.bCompDZ = 1;
    } else if (pParams->m_TypeCalcul == 2) {
        o.bHpVide = o.bCompDZ = 0;
        o.bCompAH = o.bCompDist = 1;
    }
    // The order matters: tables() is called only once the dialog has been accepted.
    if (o.DoModal() != 1 || !tables()) return 0;
    // With no check chosen, the method leaves before the current report is replaced. The bComp
    // options are not tested here because they only refine a check and start none by themselves.
    if (!(o.bSelfSt || o.bPtsFixes || o.bHpVide || o.bParite || o.bPtsCar || o.bAngles ||
          o.bSegments))
        return 1;
    // Only the report part of this object is replaced, through the cast to its base class. The
    // tables and the other members of the calculation stay as they are for the checks below.
    static_cast<CRapportHtml&>(*this) =
        CRapportHtml(baseRapport("_Controle.HTM", true).c_str(), "Contrôle des mesures");
    TopoTrace("\nControle des mesures");
    // The checks place the progress themselves at fixed positions, from 0 for the first ones to
    // 6000 for the segments, so this range has to stay above the largest of them.
    progression::plage(7000);
    if (o.bSelfSt) C_ControleSelfSt();
    if (o.bPtsFixes) C_ControleSelfPtsFixes();
    if (o.bHpVide) C_ControleHpVide();
    if (o.bParite) C_ControlePariteCGCD();
    if (o.bPtsCar) C_ControlePtsCar();
    if (o.bAngles) C_ControleViseesAng();
    if (o.bSegments) C_ControleSegments(0);
    progression::position(0);
    Ecrire();
    Afficher();
    Vider();
    TopoTrace("\nFin du controle des mesures");
    return 1;
}

// Groups the distances measured between the same two points, in either direction and from
// different set-ups, then compares them two by two. Returns the number of pairs out of tolerance,
// and also 0 when the tables are not available. The argument is not used.
int CFunctCalculs::C_ControleSegments(int)
{
    if (!tables()) return 0;
    progression::position(6000);
    // The options are copied from the dialog's base part. If the dialog has not been created yet,
    // a default OptionsControle is used, so the method can also run outside C_ControleCalculs.
    const OptionsControle o = g_pDialControle ? static_cast<const OptionsControle&>(*g_pDialControle) : OptionsControle();
    Titre2("Comparaison des mesures de distances redondantes");
    Paragraphe(fundal::formatC("[Tol.Dist=%.1fmm, Tol.DZ=%.1fmm]\n", o.TolDist, o.TolDZ).c_str());
    struct Mesure {
        int index;
        double dh, dz;  // dz oriented from the segment's first name; _RVIDE when not measured
    };
    // Segments by their two names in order, in the order they are first met.
    std::vector<std::pair<std::string, std::string>> segments;
    // Runs parallel to segments: mesures[k] holds the measurements of segments[k], so both vectors
    // must grow together.
    std::vector<std::vector<Mesure>> mesures;
    CDataStation st(pPoints);
    const CLineCarnet* station = nullptr;
    bool avecStation = true;
    for (int i = 0; i < pCarnet->GetSize(); ++i) {
        CLineCarnet* l = ligne(i);
        if (!CDataStation::Retenue(l, avecStation)) continue;
        if (l->m_Type[0] == 'S') {
            station = l;
            // The station line has to be read before its sights, because st carries the station's
            // data over to the sight lines that follow.
            st.ReadLine(l, 3);
            continue;
        }
        // A sight before the first station is dropped. The tests run from left to right, so st.Dh
        // is looked at only after the line has been read successfully.
        if (l->m_Type[0] != 'V' || !station || st.ReadLine(l, 3) <= 0 || !connu(st.Dh)) continue;
        const std::string a = station->m_Nom, b = l->m_Nom;
        // A station that sights itself forms no segment. C_ControleSelfSt is the check that
        // reports it.
        if (a == b) continue;
        // Putting the two names in order gives a sight and its reverse the same key. From B to A
        // with a DZ of -1.20, the key is (A, B) and the stored dz is +1.20, which can then be
        // compared with a sight from A to B.
        const bool direct = a < b;
        const std::pair<std::string, std::string> cle = direct ? std::make_pair(a, b) : std::make_pair(b, a);
        // A target without altimetry gives no height difference.
        const bool z = connu(st.DZ) && !(st.pPtVi && st.pPtVi->m_Type[1] == 'X');
        const Mesure m{l->m_Index, st.Dh, z ? (direct ? st.DZ : -st.DZ) : _RVIDE};
        // A linear search keeps the segments in the order they are first met, which is also the
        // order of the report rows.
        const auto k = std::find(segments.begin(), segments.end(), cle);
        if (k == segments.end()) {
            segments.push_back(cle);
            mesures.push_back({m});
        } else {
            mesures[static_cast<std::size_t>(k - segments.begin())].push_back(m);
        }
    }
    int redondants = 0, problemes = 0;
    // The summary needs the totals but must stand above the table. The body is therefore saved
    // here, the table is written after it, cut off again and added back once the summary is in
    // place.
    const std::string corps = m_Corps;
    bool table = false;
    for (std::size_t s = 0; s < segments.size(); ++s) {
        const std::vector<Mesure>& v = mesures[s];
        if (v.size() < 2) continue;
        ++redondants;
        // Each pair is compared once, so a segment measured three times gives three comparisons.
        // The problem count is thus a count of pairs, while redondants counts segments.
        for (std::size_t i = 0; i < v.size(); ++i)
            for (std::size_t j = i + 1; j < v.size(); ++j) {
                const double eD = v[j].dh - v[i].dh;
                const bool z = connu(v[i].dz) && connu(v[j].dz);
                const double eZ = z ? v[j].dz - v[i].dz : 0;
                // The ratio of the difference to its tolerance, both in millimetres. A gap of
                // 0.012 m with a tolerance of 10 mm gives 1.2.
                const double rD = std::fabs(eD) * 1000 / o.TolDist;
                const double rZ = z ? std::fabs(eZ) * 1000 / o.TolDZ : 0;
                // A ratio of exactly 1 is already reported. The options decide which quantity can
                // trigger a row, but the row then shows both differences when both are known.
                if (!((rD >= 1 && o.bCompDist) || (z && rZ >= 1 && o.bCompDZ))) continue;
                ++problemes;
                if (!table) {
                    const char* tetes[] = {"Index", "Index", "Segment", "E.Dist mm", "E.DZ mm", "Observation"};
                    DebutTable(6, tetes, "");
                    table = true;
                }
                // The ratio is capped before the conversion because a tolerance close to zero can
                // make it larger than an int can hold, and such a conversion is undefined.
                const int r = static_cast<int>(std::min(std::max(rD, rZ), 1e6));
                // One star for each whole tolerance beyond the first, up to seven. A ratio of 1.9
                // gives "/", 3.7 gives two stars, and 8 or more gives seven.
                const std::string etoiles =
                    r > 1 ? std::string(static_cast<std::size_t>(std::min(r - 1, 7)), '*') : "/";
                // The texts from formatC are temporaries that live until the end of this
                // statement, so their c_str() pointers are valid only during the call.
                AjouteLigne(1, "ddssss", v[i].index, v[j].index,
                            (segments[s].first + " - " + segments[s].second).c_str(),
                            fundal::formatC("%9.1f", eD * 1000).c_str(),
                            z ? fundal::formatC("%9.1f", eZ * 1000).c_str() : "", etoiles.c_str());
            }
    }
    if (table) FinTable();
    // Takes what was added since corps was saved. The table has to be closed first, so that its
    // end is part of the piece that is moved.
    const std::string tableau = m_Corps.substr(corps.size());
    m_Corps = corps;
    if (redondants == 0)
        Paragraphe("Aucune distance mesurée plusieurs fois");
    else
        Paragraphe((fundal::formatC("%d segment(s) mesuré(s) plusieurs fois, ", redondants) +
                    (problemes ? fundal::formatC("%d Problème(s) de cohérence", problemes)
                               : std::string("Aucun problème avec les distances redondantes")))
                       .c_str());
    Ajoute(tableau.c_str());
    return problemes;
}

// Lists the sights whose name equals that of the station they were taken from. The comparison is
// on the exact characters, so a difference in case makes two names.
void CFunctCalculs::C_ControleSelfSt()
{
    if (!tables()) return;
    progression::position(0);
    Titre2("Stations qui se visent elles-mêmes");
    const char* tetes[] = {"St", "Index1", "Index2"};
    int n = 0;
    const CLineCarnet* station = nullptr;
    bool avecStation = true;
    for (int i = 0; i < pCarnet->GetSize(); ++i) {
        const CLineCarnet* l = ligne(i);
        if (!CDataStation::Retenue(l, avecStation)) continue;
        if (l->m_Type[0] == 'S') station = l;
        if (l->m_Type[0] != 'V' || !station || std::strcmp(l->m_Nom, station->m_Nom) != 0) continue;
        // The table is opened at the first finding only, so a book without any gives a plain
        // sentence instead of an empty table.
        if (n++ == 0) DebutTable(3, tetes, "");
        AjouteLigne(1, "sdd", station->m_Nom, station->m_Index, l->m_Index);
    }
    if (n) FinTable();
    else Paragraphe("Aucune station ne se vise elle-même");
}

// Reports points whose type letters declare them fixed while the matching coordinate is missing or
// zero. The first letter covers x and y, the second covers z, and upper and lower case count
// alike.
void CFunctCalculs::C_ControleSelfPtsFixes()
{
    if (!tables()) return;
    progression::position(0);
    Titre2("Discordances entres Points Fixes et EMQ");
    const char* tetes[] = {"Nom Pts", "Index", "Remarque(s)"};
    int n = 0;
    // Here zero is treated like a missing value, unlike in connu. A fixed point with x = 0 and a
    // normal y is therefore reported.
    auto nul = [](double v) { return !connu(v) || v == 0; };
    for (int i = 0; i < pPoints->GetSize(); ++i) {
        const CLinePoint* p = point(i);
        if (!p->EstValide()) continue;
        std::string remarques;
        if ((p->m_Type[0] == 'F' || p->m_Type[0] == 'f') && (nul(p->m_Pt.x) || nul(p->m_Pt.y)))
            remarques += "Point fixe en XY avec Coordonnées Nulles ;";
        if ((p->m_Type[1] == 'F' || p->m_Type[1] == 'f') && nul(p->m_Pt.z))
            remarques += "Point fixe en Z avec Altitude Nulle ;";
        if (remarques.empty()) continue;
        if (n++ == 0) DebutTable(3, tetes, "");
        // The index shown is the row in the points table, whereas the field book checks show the
        // line's own m_Index.
        AjouteLigne(1, "sds", p->m_Nom, i, remarques.c_str());
    }
    if (n) FinTable();
    else Paragraphe("Les types de points sont en copncordances avec les EMQ");
}

// Lists the sights whose field "06" is blank. The text is tested and not its value, so a height
// entered as "0" counts as filled in.
void CFunctCalculs::C_ControleHpVide()
{
    if (!tables()) return;
    progression::position(1000);
    Titre2("Visées sans hauteur de prisme");
    const char* tetes[] = {"St", "Visé", "Index"};
    int n = 0;
    const CLineCarnet* station = nullptr;
    bool avecStation = true;
    for (int i = 0; i < pCarnet->GetSize(); ++i) {
        CLineCarnet* l = ligne(i);
        if (!CDataStation::Retenue(l, avecStation)) continue;
        if (l->m_Type[0] == 'S') station = l;
        if (l->m_Type[0] != 'V' || !station || *l->GetValuePtr(CODE("06"))) continue;
        if (n++ == 0) DebutTable(3, tetes, "");
        AjouteLigne(1, "ssd", station->m_Nom, l->m_Nom, l->m_Index);
    }
    if (n) FinTable();
    else Paragraphe("Toutes les visées ont une hauteur de prisme");
}

// For each station, counts the sights to each target on either side and reports a target seen on
// both sides an unequal number of times. Two CG and one CD are reported; three CG and no CD are
// not.
void CFunctCalculs::C_ControlePariteCGCD()
{
    if (!tables()) return;
    progression::position(2000);
    Titre2("Contrôle de la parité CG/CD");
    struct Visee {
        std::string nom;
        double av;
        bool aExaminer;
    };
    // This check uses only names and the vertical angle, so the reader gets an empty points table.
    // It is declared before st so that it outlives it.
    CLinesPoints vide;
    CDataStation st(&vide);
    std::vector<Visee> visees;
    const CLineCarnet* station = nullptr;
    int totalCD = 0, problemes = 0;
    const std::string corps = m_Corps;
    bool table = false;
    // Handles the sights gathered for one station and empties the list. It reads station, so it
    // must run before station moves on to the next one.
    auto examine = [&]() {
        bool premiere = true;
        for (std::size_t i = 0; i < visees.size(); ++i) {
            if (!visees[i].aExaminer) continue;
            int cg = 0, cd = 0;
            for (std::size_t j = i; j < visees.size(); ++j) {
                if (visees[j].nom != visees[i].nom || !connu(visees[j].av)) continue;
                // The sign of the cosine gives the side: an angle of 0.1 rad has a cosine near 1
                // and counts as CG, one of 3.04 rad has a cosine near -1 and counts as CD.
                if (std::cos(visees[j].av) >= 0) ++cg;
                else ++cd;
                // Marks the sight as counted, so the outer loop handles each target once, at its
                // first sight with a known angle.
                visees[j].aExaminer = false;
            }
            totalCD += cd;
            if (cg && cd && cg != cd) {
                ++problemes;
                if (!table) {
                    const char* tetes[] = {"St", "Visé", "nb CG", "nb CD"};
                    DebutTable(4, tetes, "");
                    table = true;
                }
                // The station name is written on the first row of its group only, and the rows
                // below leave it blank.
                AjouteLigne(1, "ssdd", premiere && station ? station->m_Nom : "",
                            visees[i].nom.c_str(), cg, cd);
                premiere = false;
            }
        }
        visees.clear();
    };
    bool avecStation = true;
    for (int i = 0; i < pCarnet->GetSize(); ++i) {
        CLineCarnet* l = ligne(i);
        if (!CDataStation::Retenue(l, avecStation)) continue;
        if (l->m_Type[0] == 'S') {
            examine();
            station = l;
            st.ReadLine(l, 3);
        } else if (l->m_Type[0] == 'V' && station && st.ReadLine(l, 3) > 0) {
            visees.push_back({l->m_Nom, st.AV, true});
        }
    }
    // No station line follows the last group, so it has to be examined here or its sights would be
    // missed.
    examine();
    if (table) FinTable();
    const std::string tableau = m_Corps.substr(corps.size());
    m_Corps = corps;
    // A problem needs at least one CD sight, so a total of zero means that there was no parity to
    // check.
    if (totalCD == 0)
        Paragraphe("Aucune mesure en CD");
    else
        Paragraphe((fundal::formatC("%d visée(s) CD, ", totalCD) +
                    (problemes ? fundal::formatC("%d problème(s) de parité", problemes)
                               : std::string("Aucun problème de parité")))
                       .c_str());
    Ajoute(tableau.c_str());
}

// Compares the two tables in both directions: points that no line of the book names, then book
// lines whose point is missing, repeated or unticked. The result is 1 whatever is found, and the
// findings appear only in the report.
int CFunctCalculs::C_ControlePtsCar()
{
    if (!tables()) return 0;
    progression::position(3000);
    Titre2("Cohérence entre Points et Carnet");
    Titre3("Du côté des Points");
    std::string texte;
    for (int i = 0; i < pPoints->GetSize(); ++i) {
        const CLinePoint* p = point(i);
        // Both ticked and unticked lines are counted, to tell a point that is absent from the book
        // from one whose lines are merely all unticked.
        int toutes = 0, valides = 0;
        for (int j = 0; j < pCarnet->GetSize(); ++j)
            if (std::strcmp(ligne(j)->m_Nom, p->m_Nom) == 0) {
                ++toutes;
                if (ligne(j)->EstValide()) ++valides;
            }
        if (toutes == 0)
            texte += fundal::formatC("\nIndex %d. Le point %s n'apparait nulle part dans le carnet : il "
                                     "ne peut être ni calculé, ni exploité",
                                     i, p->m_Nom);
        else if (valides == 0)
            texte += fundal::formatC("\nIndex %d. Le point %s a des mesures mais elles sont décochées",
                                     i, p->m_Nom);
    }
    // Each message starts with a line break, and the + 1 skips the one at the head of the text.
    Paragraphe(texte.empty() ? "Rien à signaler" : texte.c_str() + 1);
    Titre3("Du côté du Carnet");
    texte.clear();
    for (int j = 0; j < pCarnet->GetSize(); ++j) {
        const CLineCarnet* l = ligne(j);
        if (!l->EstValide() || !*l->m_Nom) continue;
        // Find may land anywhere in a run of equal names, so the position is moved back to the
        // first of them. This relies on the table keeping names that compare equal next to each
        // other.
        int pos = 0;
        pPoints->Find(l->m_Nom, &pos);
        while (pos > 0 && fCompareNomPoint(point(pos - 1)->m_Nom, l->m_Nom) == 0) --pos;
        int trouves = 0;
        const CLinePoint* dernier = nullptr;
        // Walks through the run of equal names. Each one after the first adds an error, so a name
        // present three times gives two messages, and the last row found is the one whose tick is
        // tested below.
        for (int k = pos; k < pPoints->GetSize() && fCompareNomPoint(point(k)->m_Nom, l->m_Nom) == 0; ++k) {
            if (trouves++)
                texte += fundal::formatC(
                    "\nIndex %d. ERREUR : le point %s apparait plusieurs fois dans la liste des points !",
                    l->m_Index, l->m_Nom);
            dernier = point(k);
        }
        if (!dernier)
            texte += fundal::formatC("\nIndex %d. Le point visé %s n'est pas dans la liste des points. "
                                     "La préparation a-t-elle été faite?",
                                     l->m_Index, l->m_Nom);
        else if (!dernier->EstValide())
            texte += fundal::formatC("\nIndex %d. Le point visé %s est dans la liste des points, mais "
                                     "il est décoché : la mesure ne sera donc pas exploitée",
                                     l->m_Index, l->m_Nom);
    }
    Paragraphe(texte.empty() ? "Rien à signaler" : texte.c_str() + 1);
    return 1;
}

// Within each station, compares every sight without a distance with the later sights of the same
// target. The second sight of a pair may have a distance, the first may not.
void CFunctCalculs::C_ControleViseesAng()
{
    if (!tables()) return;
    progression::position(5000);
    const OptionsControle o = g_pDialControle ? static_cast<const OptionsControle&>(*g_pDialControle) : OptionsControle();
    Titre2("Comparaison des visées en angle seul");
    Paragraphe(fundal::formatC("[Tol.AH=%.1fmgon, Tol.AV=%.1fmgon]\n", o.TolAH, o.TolAV).c_str());
    struct Visee {
        int index;
        std::string nom;
        double ah, av, diMes;
    };
    CDataStation st(pPoints);
    std::vector<Visee> visees;
    const CLineCarnet* station = nullptr;
    int anglesSeuls = 0, problemes = 0;
    const std::string corps = m_Corps;
    // A difference of two readings in grads, brought within half a turn.
    auto ecart = [](double a, double b) {
        double e = VAdudParams::GisGrades(b) - VAdudParams::GisGrades(a);
        // Brings the difference across the zero of the circle. From 399.99 to 0.01 the raw result
        // is -399.98, and adding 400 gives 0.02 grads, that is 20 mgon.
        if (e >= 200) e -= 400;
        if (e < -200) e += 400;
        return e;
    };
    auto compare = [&]() {
        // Local to one call, so each station with a problem gets its own table with its name in
        // the heading.
        bool table = false;
        for (std::size_t i = 0; i < visees.size(); ++i) {
            const Visee& a = visees[i];
            // A sight counts as angle only when it has at least one angle and no measured
            // distance.
            if (!(connu(a.ah) || connu(a.av)) || connu(a.diMes)) continue;
            ++anglesSeuls;
            for (std::size_t j = i + 1; j < visees.size(); ++j) {
                const Visee& b = visees[j];
                if (b.nom != a.nom || !(connu(b.ah) || connu(b.av))) continue;
                // Each angle is compared only when both sights have it; otherwise its ratio stays
                // 0 and its cell is left blank.
                const bool h = connu(a.ah) && connu(b.ah), v = connu(a.av) && connu(b.av);
                const double eAH = h ? ecart(a.ah, b.ah) : 0, eAV = v ? ecart(a.av, b.av) : 0;
                const double rH = h ? std::fabs(eAH) * 1000 / o.TolAH : 0;
                const double rV = v ? std::fabs(eAV) * 1000 / o.TolAV : 0;
                if (!((h && rH >= 1 && o.bCompAH) || (v && rV >= 1 && o.bCompAV))) continue;
                ++problemes;
                if (!table) {
                    const char* tetes[] = {"Index", "Index", "Point visé", "E.AH mg", "E.AV mg",
                                           "Observation"};
                    DebutTable(6, tetes,
                               fundal::formatC("\n\nStation %s (Index %d)", station->m_Nom,
                                               station->m_Index)
                                   .c_str());
                    table = true;
                }
                const int r = static_cast<int>(std::min(std::max(rH, rV), 1e6));
                const std::string etoiles =
                    r > 1 ? std::string(static_cast<std::size_t>(std::min(r - 1, 7)), '*') : "/";
                AjouteLigne(1, "ddssss", a.index, b.index, a.nom.c_str(),
                            h ? fundal::formatC("%9.1f", eAH * 1000).c_str() : "",
                            v ? fundal::formatC("%9.1f", eAV * 1000).c_str() : "", etoiles.c_str());
            }
        }
        if (table) FinTable();
        visees.clear();
    };
    bool avecStation = true;
    for (int i = 0; i < pCarnet->GetSize(); ++i) {
        CLineCarnet* l = ligne(i);
        if (!CDataStation::Retenue(l, avecStation)) continue;
        if (l->m_Type[0] == 'S') {
            // Runs before station changes, because the table heading names the station whose
            // sights are being compared. At the first station the list is empty, so the null
            // pointer is not used.
            compare();
            station = l;
            st.ReadLine(l, 3);
        } else if (l->m_Type[0] == 'V' && station && st.ReadLine(l, 3) > 0) {
            visees.push_back({l->m_Index, l->m_Nom, st.AHr, st.AVr, st.DiMes});
        }
    }
    compare();
    // As for the segments, the tables are cut out and put back below the summary. From here on
    // this local name hides the tables() method.
    const std::string tables = m_Corps.substr(corps.size());
    m_Corps = corps;
    if (anglesSeuls == 0)
        Paragraphe("Aucune visée juste angulaire");
    else
        Paragraphe((fundal::formatC("%d visée(s) juste angulaire(s), ", anglesSeuls) +
                    (problemes ? fundal::formatC("%d Problème(s) de cohérence", problemes)
                               : std::string("Aucun problème avec les visées juste angulaires")))
                       .c_str());
    Ajoute(tables.c_str());
}
