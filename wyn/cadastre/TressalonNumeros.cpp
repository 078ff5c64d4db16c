// The client-firm module's renumbering of parcel and terrier numbers,
// commune by commune in the order of the centroids' sort keys.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fundal/console/console.h"
#include "fundal/strings/NumText.h"
#include "platform/cad/Editor.h"
#include "platform/sys/msgbox.h"
#include "widgal/tables/CTbl.h"
#include "wyn/cadastre/Interne.h"
#include "wyn/cadastre/Tressalon.h"
#include "wyn/channels/Objets.h"
#include "wyn/host/Wyn.h"
#include "wyn/vectorbase/SourceInteg.h"

using namespace cadastre;
using fundal::formatC;

namespace {

// Terrier numbers a key can carry (four digits).
constexpr int kTerrierMax = 9999;

// The text goes through "%s" rather than as the format itself, so a percent sign inside a folio or
// parcel number is printed as it stands.
void erreur(const std::string& m)
{
    mprintf("%s", m.c_str());
    sys::messageBox(0, m, "Wyn", sys::MB_OK);
}

// The number after "!folio=" in the list, -1 when the folio has no entry.
int terrier_de(const std::string& liste, const std::string& folio)
{
    // Both delimiters are part of the search, so folio "A1" does not match the entry of "A12". The
    // + 2 skips the "!" and the "=": in "!A12=7!" the entry starts at 0, the folio has 3
    // characters, and atoi starts at 5, reads 7 and stops at the closing "!".
    const size_t p = liste.find("!" + folio + "=");
    if (p == std::string::npos) return -1;
    return std::atoi(liste.c_str() + p + folio.size() + 2);
}

}  // namespace

// The digit that ends the keyword selects the mode: "Maj1" gives 1 * 2 = 2 and "Ref2" gives 2 * 2
// = 4, which RenumeroteTerriers shifts back to modes 1 and 2. Bit 0 stays clear, so parcel numbers
// are listed but not rewritten from here. Any other answer ends the command without a change.
void CDialTressalon::OnNosTerriers()
{
    Masque();
    cad::initGet(0, u"Maj1 Ref2");
    std::u16string mot;
    const int r = cad::getKword(u"\nTERRIERS :(M)ise à Jour,(R)efonte Complète : ", mot);
    Montre();
    if (r != cad::RTNORM || mot.empty() || (mot.back() != u'1' && mot.back() != u'2')) return;
    RenumeroteTerriers((mot.back() - u'0') * 2);
}

// Bit 0 of drapeaux rewrites the parcel numbers; bits 1 and 2 hold the terrier mode. Mode 1 keeps
// the numbers folios already have and adds new ones above them, mode 2 numbers the folios afresh
// from 1 in order of first appearance, and mode 0 leaves the terrier attributes alone.
void CDialTressalon::RenumeroteTerriers(int drapeaux)
{
    Masque();
    CTbl table(0, tri_no_parc, "");
    CSourceInteg source;
    if (CollecteCentros(0, &source, &table) <= 0) {
        source.Ferme();
        Montre();
        return;
    }
    const int mode_terrier = (drapeaux >> 1) & 3;
    // A flat copy of the sorted elements lets mode 1 look ahead to the end of a commune without
    // moving the main loop's place.
    std::vector<CETriTRES*> elements;
    table.tri->Rewind();
    while (auto* e = static_cast<CETriNoParc*>(table.tri->Next(nullptr))) elements.push_back(static_cast<CETriTRES*>(e));

    mprint("$L$");
    mprintf("\n********************************\n");
    int commune = INT_MIN;
    int suivant = -1, plus_haut = 0;
    std::string folios;
    // Per terrier number, where the folio that took it first stands in the
    // folio list (0 free).
    std::vector<uint32_t> pris(kTerrierMax + 1, 0);
    CCentroTRES c;
    for (size_t i = 0; i < elements.size(); ++i) {
        CETriTRES* e = elements[i];
        // A centroid skipped here has not yet drawn from suivant, so it leaves no gap in the
        // parcel numbers.
        if (!LitCentroTRES(e->bloc, &c, section.c_str()) || c.npar[0] == '+') {
            c.Init();
            continue;
        }
        // All numbering state restarts when the commune changes, which relies on the sort keeping
        // a commune's elements together.
        if (e->commune != commune) {
            commune = e->commune;
            suivant = -1;
            folios.clear();
            plus_haut = 0;
            std::fill(pris.begin(), pris.end(), 0);
            if (mode_terrier == 1) {
                // The numbers in use are gathered before any new one is given out. If the commune
                // holds terriers 3 and 7, plus_haut ends at 7 and the first folio without a number
                // receives 8.
                for (size_t j = i; j < elements.size() && elements[j]->commune == commune; ++j) {
                    const CETriTRES* x = elements[j];
                    const int t = x->terrier;
                    const std::string cle = tressalon_cle_element(x);
                    // This test must precede the uses of pris[t], whose last index is kTerrierMax.
                    // It also keeps an out-of-range number from raising plus_haut.
                    if (t > kTerrierMax) {
                        const std::string m = formatC("\n**** ERROR Parc.No %s Terrier %d hors limites", cle.c_str(), t);
                        mprintf("%s", m.c_str());
                        _print("%s", m.c_str());
                        continue;
                    }
                    if (t > plus_haut) plus_haut = t;
                    // Zero or less means no terrier yet: the folio gets no entry here and is
                    // numbered in the main loop.
                    if (t <= 0) continue;
                    const std::string folio(x->extra, strnlen(x->extra, sizeof x->extra));
                    const int t2 = terrier_de(folios, folio);
                    if (t2 < 0) {
                        if (!pris[t]) {
                            // The + 1 keeps 0 free as the "not taken" mark and points just past
                            // the "!" of the entry about to be added, where the folio's text
                            // begins; the message below reads it from there.
                            pris[t] = static_cast<uint32_t>(folios.size() + 1);
                        } else {
                            erreur(formatC("\n**** ERROR Parc.No %s Folio=%s Terrier %d déja utilisé par le folio '%s'",
                                           cle.c_str(), folio.c_str(), t, folios.substr(pris[t], 10).c_str()));
                        }
                        folios += "!" + folio + "=" + std::to_string(t) + "!";
                    } else if (t2 != t) {
                        // When a folio carries several numbers, the first one met stays in the
                        // list, and the main loop writes that one on its centroids.
                        const CPoint3d p = x->bloc ? point_de(x->bloc, 0) : CPoint3d();
                        erreur(formatC("\n**** ERROR Parc.No %s Folio=%s a Plusieurs Nos de Terrier (%d et %d) XY=%.0f,%.0f",
                                       cle.c_str(), folio.c_str(), t, t2, p.x, p.y));
                    }
                }
            }
        }
        // The first centroid kept in a commune sets the starting parcel number. The key's first
        // character is skipped because it may be a marker instead of a digit: "   12r!0007" gives
        // 12. A result below 1 starts at 1.
        if (suivant == -1) {
            const std::string cle = tressalon_cle_element(e);
            suivant = cle.size() > 1 ? std::atoi(cle.c_str() + 1) : 0;
            if (suivant < 1) suivant = 1;
        }
        const int nouveau = suivant++;
        std::string no_parc = formatC("%4s", c.npar);
        if (drapeaux & 1) {
            const std::string n = std::to_string(nouveau);
            // The "old >> new" text has to be built before copie overwrites c.npar.
            no_parc = formatC("%5s >>%5s", c.npar, n.c_str());
            copie(c.npar, n);
            if (c.attr_npar) pose_texte(c.attr_npar, n);
        }
        int terrier = terrier_de(folios, c.folio);
        if (terrier < 0) {
            // The new entry goes into the list at once, so later centroids of the same folio find
            // this number instead of drawing another.
            terrier = ++plus_haut;
            folios += std::string("!") + c.folio + "=" + std::to_string(terrier) + "!";
        }
        std::string texte_terrier = formatC("%5s", c.nter);
        if (mode_terrier == 1 || mode_terrier == 2) {
            texte_terrier = formatC("%5s >>%5d", c.nter, terrier);
            if (c.attr_nter) pose_texte(c.attr_nter, std::to_string(terrier));
        }
        const CPoint3d p = point_de(e->bloc, 0);
        mprintf("\nComm:%4d %5s %4s!NoParc:%s !Folio:%10s !Terrier:%s !XY=%.0f,%.0f!", c.commune, c.section, c.numero,
                no_parc.c_str(), c.folio, texte_terrier.c_str(), p.x, p.y);
        e_smod(e->bloc);
        c.Init();
    }
    source.Ferme();
    Montre();
}
