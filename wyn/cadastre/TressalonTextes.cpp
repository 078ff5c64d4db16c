// The client-firm module's texts that need no host.
#include "wyn/cadastre/TressalonTextes.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <strings.h>

#include "fundal/strings/NumText.h"
#include "wyn/cadastre/Centroides.h"
#include "wyn/cadastre/Interne.h"

using namespace cadastre;
using fundal::formatC;

namespace {

// The C locale, for reading numbers whatever the process's.
locale_t locale_c()
{
    // Created on the first call and kept for the life of the process, so callers must not free it.
    static locale_t l = newlocale(LC_ALL_MASK, "C", nullptr);
    return l;
}

// On success p moves past the number; when nothing reads, both p and v are left as they were,
// which is how a setting keeps its former value.
bool lit_entier(const char*& p, int32_t& v)
{
    char* fin = nullptr;
    errno = 0;
    const long x = strtol_l(p, &fin, 10, locale_c());
    if (fin == p) return false;
    v = static_cast<int32_t>(x);
    p = fin;
    return true;
}

bool lit_reel(const char*& p, double& v)
{
    char* fin = nullptr;
    const double x = strtod_l(p, &fin, locale_c());
    if (fin == p) return false;
    v = x;
    p = fin;
    return true;
}

bool virgule(const char*& p)
{
    // No blanks are skipped before the comma, so "1 ,2" stops after the 1, as it would in a scanf
    // format.
    if (*p != ',') return false;
    ++p;
    return true;
}

_UENT* attribut_tag(_UENT* insert, const char* t)
{
    // Attributes follow their insert in the chain, so the walk starts at the next entity and stops
    // at the first one that is not an attribute. Tags compare without regard to case.
    for (_UENT* a = insert ? insert->suivant : nullptr; est_attrib(a); a = a->suivant)
        if (strcasecmp(a->e.bloc, t) == 0) return a;
    return nullptr;
}

}  // namespace

std::string tressalon_nombres_texte(const tressalon_nombres& n)
{
    // "%lf" writes six decimals, so the defaults give "0,1,0,2000.000000,1.300000,0,0.001000" and
    // finer digits are lost on a round trip.
    return formatC("%d,%d,%d,%lf,%lf,%d,%lf", n.numeroter, n.premier_no, n.listing_complet, n.echelle_plan,
                   n.coef_tol, n.type_calcul, n.tol_confusion);
}

void tressalon_nombres_lit(const char* texte, tressalon_nombres& n)
{
    // As the scan of "%d,%d,%d,%lf,%lf,%d,%lf" in the C locale: the values
    // up to the first that does not read are taken.
    if (texte) {
        const char* p = texte;
        // The && chain stops at the first failure: "1,5,x" sets numeroter to 1 and premier_no to
        // 5, and the other fields keep their values.
        if (lit_entier(p, n.numeroter) && virgule(p) && lit_entier(p, n.premier_no) && virgule(p) &&
            lit_entier(p, n.listing_complet) && virgule(p) && lit_reel(p, n.echelle_plan) && virgule(p) &&
            lit_reel(p, n.coef_tol) && virgule(p) && lit_entier(p, n.type_calcul) && virgule(p))
            lit_reel(p, n.tol_confusion);
    }
    // Done even for a null text, so type_calcul is 0 or 1 on return in every case.
    n.type_calcul = n.type_calcul != 0 ? 1 : 0;
}

std::vector<std::string> tressalon_reglages_textes(const tressalon_reglages& r)
{
    // The order here is the stored layout, which tressalon_reglages_lit reads back by index; the
    // two must change together.
    return {r.nom_centro, tressalon_nombres_texte(r.nombres), r.titre, r.dwg_controle, r.texte_a, r.projet_cadastre,
            r.texte_b};
}

bool tressalon_reglages_lit(const std::vector<std::string>& v, tressalon_reglages& r)
{
    // Tested before the first assignment, so a short list cannot leave r half filled.
    if (v.size() < 6) return false;
    r.nom_centro = v[0];
    tressalon_nombres_lit(v[1].c_str(), r.nombres);
    r.titre = v[2];
    r.dwg_controle = v[3];
    r.texte_a = v[4];
    r.projet_cadastre = v[5];
    if (v.size() > 6) r.texte_b = v[6];
    return true;
}

void danum_ajoute_cle(std::string& texte, const std::string& cle)
{
    if (texte.find(cle) == std::string::npos) texte += cle;
}

int tressalon_efface_ir(CCentroDMPC* c, const char* texte)
{
    if (!c || !c->bloc || c->nb_divisions <= 0) return 0;
    std::string t;
    if (texte) {
        t = texte;
    } else if (const _UENT* a = attribut_tag(c->bloc, "DANUM")) {
        const char* x = texte_de(a);
        t = x ? x : "";
    }
    if (t.size() < 3) return 0;
    int n = 0;
    for (int i = 0; i < c->nb_divisions && i < CCentroDMPC::DIVISIONS_MAX; ++i) {
        division_dmpc* d = c->divisions[i];
        if (!d || !d->attr_ir || !texte_de(d->attr_ir) || !*texte_de(d->attr_ir) || d->lettre[0] != 'R') continue;
        // The trailing "=" closes the key, so a division "R1" is not taken for an entry "R12=".
        if (t.find(parc_numero_texte(d->attr_r, 0) + "=") != std::string::npos) {
            pose_texte(d->attr_ir, "");
            ++n;
        }
    }
    return n;
}

std::string tressalon_cle_tri(const char* npar, const char* nter)
{
    if (!npar) npar = "";
    if (!nter) nter = "";
    const bool chiffre = npar[0] >= '0' && npar[0] <= '9';
    const int n = std::atoi(npar[0] && !chiffre ? npar + 1 : npar);
    const size_t l = std::strlen(npar);
    // A worked key: number "12" with terrier "7" gives "   12r!0007", since '2' is 50 and 50 + 64
    // is 'r'. Number "A5" with terrier "3" gives "A   5u!0003". The padding to five places makes
    // text order follow numeric order.
    const int dernier = (l ? static_cast<signed char>(npar[l - 1]) : ' ') + 64;
    std::string cle = formatC("%5d%c!%04d", n, static_cast<char>(dernier), std::atoi(nter));
    // Byte 31 sorts just before the space that pads ordinary numbers, and byte 0 before
    // everything, so empty numbers come first.
    if (npar[0] == '-') cle[0] = 31;
    else if (!npar[0]) cle[0] = 0;
    else if (!chiffre) cle[0] = npar[0];
    return cle;
}

std::string tressalon_cle_element(const CETriNoParc* e)
{
    std::string cle(e->section, sizeof e->section);
    // A leading zero byte is the mark of an empty number, not the end of the text. Cutting at it
    // would lose the key, so the whole field is kept in that case.
    if (cle[0] != 0) cle.resize(strnlen(e->section, sizeof e->section));
    return cle + std::string(e->numero, strnlen(e->numero, sizeof e->numero));
}

void tressalon_cle_pose(CETriNoParc* e, const std::string& cle)
{
    const size_t t = sizeof e->section;
    std::memset(e->section, 0, t);
    std::memcpy(e->section, cle.data(), std::min(cle.size(), t));
    // A short key must empty the number field, or tressalon_cle_element would append what an
    // earlier key left there.
    if (cle.size() > t) copie(e->numero, cle.substr(t));
    else e->numero[0] = 0;
}
