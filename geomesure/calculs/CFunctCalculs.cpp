/*
 * Prepares the field book for the computations, counts what determines each point, recomputes the
 * residuals and picks the next point to compute. C_PrepareCalculs creates the points that the book
 * names and settles their '?' letters; C_UpdateComptage fills the per-point counters by which
 * C_FindBestPoint ranks its candidates, leaving out those whose m_Marque is set. The passes over
 * the book run in line order, since a sight is read against the station line before it, and they
 * put each line through CDataStation::Retenue, which carries the state of that station.
 */
#include "geomesure/calculs/CFunctCalculs.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

#include "fundal/console/console.h"
#include "fundal/geometry/angles.h"
#include "fundal/strings/NumText.h"
#include "fundal/system/DOS.h"
#include "geomesure/calculs/CDataStation.h"
#include "geomesure/calculs/CDialControle.h"
#include "geomesure/calculs/IndexCarnet.h"
#include "geomesure/calculs/sLienPoint.h"
#include "geomesure/formats/TopoTrace.h"
#include "geomesure/params/VAdudParams.h"
#include "geomesure/tables/CLinesCarnet.h"
#include "geomesure/tables/CLinesPoints.h"
#include "geomesure/tables/CodeChamp.h"
#include "platform/sys/files.h"

CDialControle* CFunctCalculs::g_pDialControle = nullptr;

namespace {
bool connu(double v) { return v != _RVIDE; }
}  // namespace

CFunctCalculs::CFunctCalculs() : CFunctCalculs(nullptr, nullptr) {}

CFunctCalculs::CFunctCalculs(CLinesPoints* points, CLinesCarnet* carnet)
    : pPoints(points), pCarnet(carnet), pParams(&g_VAdudParams), EmqXY(_RVIDE), EmqX(_RVIDE),
      EmqY(_RVIDE), EmqZ(_RVIDE)
{
}

CFunctCalculs::~CFunctCalculs() = default;

CLineCarnet* CFunctCalculs::ligne(int i) const { return pCarnet->At(static_cast<unsigned>(i)); }
CLinePoint* CFunctCalculs::point(int i) const { return pPoints->At(static_cast<unsigned>(i)); }

// Looks at lines of every type, devalidated ones too, so a point whose only lines are devalidated
// still counts as named. C_CalculApproches uses it to tell a point it failed to compute from one
// the book does not hold.
bool CFunctCalculs::carnetNomme(const char* nom) const
{
    for (int i = 0; i < pCarnet->GetSize(); ++i)
        if (std::strcmp(ligne(i)->m_Nom, nom) == 0) return true;
    return false;
}

std::string CFunctCalculs::baseRapport(const char* suffixe, bool carnet) const
{
    // The first table with a file name wins; one with an empty name is passed over, and the
    // fallback folder is created only when neither serves.
    for (const CLinesBuf* t : {static_cast<const CLinesBuf*>(carnet ? pCarnet : nullptr),
                               static_cast<const CLinesBuf*>(pPoints)})
        if (t && !t->m_NomFichier.empty())
            return std::string(DOS::GetPName(t->m_NomFichier.c_str(), "URN")) + suffixe;
    sys::createDirectories("C:\\TEMP\\LastTopoFile");
    return std::string("C:\\TEMP\\LastTopoFile\\") + suffixe;
}

int CFunctCalculs::C_PrepareCalculs(int options)
{
    if (!tables()) return 0;
    TopoTrace("\nPréparation des Calculs");
    VAdudParams& prm = *pParams;
    int ajoutes = 0, devalides = 0, nbVisees = 0, facePrec = 0;
    std::string liste;
    CDataStation st(pPoints);
    CLineCarnet* station = nullptr;
    CLineCarnet* viseePrec = nullptr;
    double ahPrec = _RVIDE;
    bool avecStation = true;
    for (int i = 0; i < pCarnet->GetSize(); ++i) {
        CLineCarnet* l = ligne(i);
        const char t = l->m_Type[0];
        // Retenue comes before the filter on options: it must see each station line to know
        // whether the sights that follow are kept.
        if (!CDataStation::Retenue(l, avecStation)) continue;
        if (!(((t == 'S' || t == 'V') && (options & 2)) || (t == 'P' && (options & 1)))) continue;
        // A sight named "100123" gets "123" as its code 05. This comes before Find, so the look-up
        // takes m_Nom as it stands after the change.
        if (prm.m_ConvertirControle && t == 'V' && std::strlen(l->m_Nom) == 6 && l->m_Nom[0] == '1')
            l->SetValue(CODE("05"), std::to_string(std::atoi(l->m_Nom) - 100000).c_str());
        CLinePoint* p = pPoints->Find(l->m_Nom);
        bool nouveau = false;
        if (!p) {
            p = pPoints->Add(l->m_Nom, nullptr, nullptr);
            if (!p) continue;
            ++ajoutes;
            nouveau = true;
            if (t == 'P') p->SetValue(CODE("TY"), "FF");
        }
        // Copied before any SetValue, so each axis is judged on what the point knew at the start:
        // the line fills gaps and does not replace a known coordinate.
        const CPoint3d avant = p->m_Pt;
        auto complete = [&](int c, const char* code, const char* secours) {
            if (connu(avant[static_cast<unsigned>(c)])) return;
            const char* v = l->GetValuePtr(__Code(code));
            std::string texte = v;
            if (texte.empty() && secours) texte = l->GetValuePtr(__Code(secours));
            if (!texte.empty()) p->SetValue(__Code(code), texte.c_str());
        };
        complete(0, "_X", "10");
        complete(1, "_Y", "11");
        complete(2, "_Z", "12");
        for (const char* code : {"mX", "mY", "mZ"}) {
            const int c = code[1] - 'X';
            if (!connu(p->m_Emq[static_cast<unsigned>(c)])) {
                const std::string v = l->GetValuePtr(__Code(code));
                if (!v.empty()) p->SetValue(__Code(code), v.c_str());
            }
        }
        if (!*p->GetValuePtr(CODE("04"))) {
            const std::string v = l->GetValuePtr(CODE("04"));
            if (!v.empty()) p->SetValue(CODE("04"), v.c_str());
        }
        if (nouveau && t == 'P') {
            for (const char* code : {"_X", "_Y", "_Z", "10", "11", "12"}) l->SetValue(__Code(code), "");
            l->SetValue(CODE("TY"), "D");
            CPoint3d c = p->m_Pt;
            p->GetVerifyPtFixe(c);
        }
        if (t == 'S') {
            // A station is judged when the next station line arrives: with no sight counted since
            // its own line, it is devalidated.
            if (station && nbVisees == 0) {
                station->SetValue(CODE("TY"), "0");
                station->SetValue(CODE("OK"), "0");
            }
            nbVisees = 0;
            viseePrec = nullptr;
            station = l;
            // An orientation with its own RMS ("mG") survives the option that erases the others.
            if (prm.m_SupprimerG0 && !l->TrouveElement(CODE("mG"))) l->SetValue(CODE("13"), "");
        } else if (t == 'V') {
            st.ReadLine(l, 3);
            const int face = st.getCircle();
            // The sine makes the two faces of one sight agree: readings of 10 and 210 grads differ
            // by 200 grads, whose sine is 0. Only a gap beyond a tenth of g_UnGrade counts as a
            // different value.
            const bool differe = viseePrec && connu(ahPrec) && connu(st.AHr) &&
                                 std::fabs(std::sin(ahPrec - st.AHr)) > 0.1 * g_UnGrade;
            // When two sights in a row to one point clash, the later one is kept. It does not
            // raise nbVisees, because it takes the place of the one already counted. Only
            // neighbours are compared, so in A, B, A nothing is devalidated.
            if (viseePrec && std::strcmp(viseePrec->m_Nom, l->m_Nom) == 0 &&
                ((prm.m_DevaliderRepetees && face == facePrec) || differe)) {
                viseePrec->SetValue(CODE("OK"), "0");
                liste += fundal::formatC("\nIndex %d, Point %s", i, l->m_Nom);
                ++devalides;
            } else {
                ++nbVisees;
            }
            viseePrec = l;
            ahPrec = st.AHr;
            facePrec = face;
        } else {
            continue;
        }
        // Read after the edits above, so the sights that follow are reduced with the station as it
        // now stands, without an erased G0.
        if (t == 'S') st.ReadLine(l, 3);
    }
    if (options & 4) {
        for (int i = 0; i < pPoints->GetSize(); ++i) {
            point(i)->m_Marque = 0;
            point(i)->m_pTraite = nullptr;
        }
        // Per point: stations in the high bits, sights with a height in the low ones.
        std::unordered_map<const CLinePoint*, std::size_t> compteurs;
        // Back to true, or the state left by the end of the first pass would decide for sights at
        // the head of the book.
        avecStation = true;
        for (int i = 0; i < pCarnet->GetSize(); ++i) {
            CLineCarnet* l = ligne(i);
            if (!CDataStation::Retenue(l, avecStation) || (l->m_Type[0] != 'S' && l->m_Type[0] != 'V')) continue;
            CLinePoint* p = pPoints->Find(l->m_Nom);
            if (!p) continue;
            if (l->m_Type[0] == 'S') compteurs[p] += 0x10000;
            else if (l->TrouveElement(CODE("07")) || l->TrouveElement(CODE("08")) ||
                     l->TrouveElement(CODE("09")))
                compteurs[p] += 1;
        }
        for (int i = 0; i < pPoints->GetSize(); ++i) {
            CLinePoint* p = point(i);
            const auto it = compteurs.find(p);
            if (it == compteurs.end() || it->second == 0) continue;
            const std::size_t n = it->second;
            // One sight and no station gives n = 1, hence 'R'. Two sights give 2 and a single
            // station line gives 65536: both 'I'. A point with neither was skipped above and keeps
            // its '?'.
            const char lettre = n > 1 ? 'I' : 'R';
            for (int k = 0; k < 2; ++k)
                if (p->m_Type[k] == '?') p->m_Type[k] = lettre;
        }
        if (devalides > 0)
            mMessageBox(0, "",
                        "%d point(s) ont été dévalidé(s) car ils sont remesuré(s) juste après avec "
                        "des valeurs différentes%s",
                        devalides, liste.c_str());
        TopoTrace("\nFin de Préparation des Calculs: ajoutés = %d, dévalidés = %d", ajoutes,
                  devalides);
    }
    return 1;
}

int CFunctCalculs::C_UpdateComptage()
{
    if (!tables()) return 0;
    TopoTrace("\nUpdateComptage ");
    pPoints->InitCompteur();
    // The work pointers are reset first because UpdateComptage hangs its pair links on them; the
    // closing call hands those links to sLienPoint::Libere.
    pPoints->EraseTraitePtr(nullptr);
    CDataStation st(pPoints);
    int total = 0;
    bool avecStation = true;
    for (int i = 0; i < pCarnet->GetSize(); ++i) {
        CLineCarnet* l = ligne(i);
        if (CDataStation::Retenue(l, avecStation) && st.ReadLine(l, 3) > 0 && l->m_Type[0] == 'V') total += st.UpdateComptage();
    }
    pPoints->EraseTraitePtr(sLienPoint::Libere);
    return total;
}

int CFunctCalculs::C_UpdateEcarts(const char* types)
{
    if (!tables()) return 0;
    pPoints->m_Flags &= ~2u;
    pCarnet->m_Flags &= ~2u;
    const std::string t = types && *types ? types : "FCA";
    auto dans = [&](char c) { return c && t.find(c) != std::string::npos; };
    for (int i = 0; i < pPoints->GetSize(); ++i) point(i)->m_Flags &= ~16u;
    CDataStation st(pPoints);
    // At the end of a run of approximate coordinates, the lines it read.
    st.SetCache(IndexCarnet::cache(m_pIndex));
    // Starts false, unlike avecStation: a residual needs a station, so sights before the first
    // station line are skipped.
    bool station = false, avecStation = true;
    for (int i = 0; i < pCarnet->GetSize(); ++i) {
        CLineCarnet* l = ligne(i);
        l->m_Flags &= ~16u;
        if (!CDataStation::Retenue(l, avecStation)) continue;
        if (l->m_Type[0] == 'S') {
            CLinePoint* p = st.PointDe(l, i);
            // A station whose letter is not in the list, or that cannot be read, turns off all its
            // sights until the next retained station line.
            station = p && dans(p->m_Type[0]) && st.ReadLine(l, 3, i) > 0;
        } else if (l->m_Type[0] == 'V' && station) {
            CLinePoint* p = st.PointDe(l, i);
            if (!p || !dans(p->m_Type[0]) || p == st.pPtSt) continue;
            // The residuals do not need the radiated coordinates.
            if (st.ReadLine(l, 11, i) > 0) st.UpdateEcarts(nullptr, nullptr);
        }
    }
    return 1;
}

// In planimetry the point with most distances wins, then the larger nG0 + nAH; for heights the
// larger nDZ. Full ties go to the later point: with nDist 2 and sums 3 and 3, the second is
// returned. A candidate is returned even when its counters are all 0, so the caller must change
// the letter of a failed point or mark it, or a search of the whole table would return it again.
CLinePoint* CFunctCalculs::C_FindBestPoint(int mode, std::vector<CLinePoint*>* liste)
{
    if (!tables()) return nullptr;
    if (m_pIndex && !liste) return m_pIndex->meilleur(*this, mode);
    CLinePoint* meilleur = nullptr;
    std::size_t rang = 0;
    const std::size_t n = liste ? liste->size() : static_cast<std::size_t>(pPoints->GetSize());
    for (std::size_t i = 0; i < n; ++i) {
        CLinePoint* p = liste ? (*liste)[i] : point(static_cast<int>(i));
        if (!p || !p->EstValide() || p->m_Marque) continue;
        if (mode == 0) {
            if (!liste && p->m_Type[0] != 'I') continue;
            if (!meilleur || p->nDist > meilleur->nDist ||
                (p->nDist == meilleur->nDist && p->nG0 + p->nAH >= meilleur->nG0 + meilleur->nAH)) {
                meilleur = p;
                rang = i;
            }
        } else {
            if (!liste && p->m_Type[1] != 'I') continue;
            if (!meilleur || p->nDZ >= meilleur->nDZ) {
                meilleur = p;
                rang = i;
            }
        }
    }
    // rang is the place in the caller's list, so this removal keeps the same entry from being
    // chosen twice.
    if (meilleur && liste) liste->erase(liste->begin() + static_cast<long>(rang));
    return meilleur;
}
