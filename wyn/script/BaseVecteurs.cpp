/*
 * Functions a BASIC program calls to manage projects and the applications and layers inside them.
 * A typical call reads its input through the b2c_ helpers, resolves a handle into a Designation,
 * checks the kind of record, then passes the record to a prj_, va_ or vc_ routine. Results go back
 * as a key, a list or raw bytes, while the int returned carries a status, a number, a count or a
 * refusal code. The current project, etat_base.courant, is shared state: PRJ and PRJPLACE select
 * it, and VAZERO falls back on it. Record pointers are untyped, so the kind test has to come
 * before the cast.
 */
#include "wyn/script/BaseVecteurs.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/cad/ResBuf.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Basic.h"
#include "wyn/host/Geometrie.h"
#include "wyn/host/Wyn.h"
#include "wyn/script/B2cListes.h"
#include "wyn/script/Cadre.h"
#include "wyn/script/Designation.h"
#include "wyn/vectorbase/Copies.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Epuration.h"
#include "wyn/vectorbase/Integration.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Unites.h"

namespace {

// The message goes through "%s", so a percent sign in it prints as is. The status comes back
// unchanged, which lets a caller refuse in a single return statement with its own code.
int pasUneCouche(const char* message, int statut)
{
    _print("%s", message);
    beep_erreur();
    return statut;
}

// PRJ's and PRJDEL's project: by a title of 2 characters or more, else by
// the status's number.
Projet* projetDemande(int statut)
{
    // A title of one character counts as no title, so the project is then looked up by number.
    const std::string titre = b2c_lit_texte(0, 80);
    return titre.size() >= 2 ? prj_cherche_nom(titre.c_str()) : prj_cherche(statut);
}

// Whether the input is a list argument (its third and fourth bytes 0xFE).
bool entreeListe()
{
    unsigned char t[4];
    // All four bytes must be present; a shorter input is treated as text or a handle.
    return b2c_lit_arg(t, 4, 'b', 0) == 4 && t[2] == 0xFE && t[3] == 0xFE;
}

// The key/value pairs of the list argument handed to change, up to the
// first key that is not a text; the sum of the counts.
template <class Change>
int pairesListe(Change change)
{
    int somme = 0;
    for (;;) {
        void* v = nullptr;
        const int code = b2c_liste_lit(&v);
        if (code == cad::RTNIL || dxf_code_type(code) != cad::RTSTR || !v) break;
        // The key is copied before the value is read, so it does not depend on the first pointer
        // staying valid across the second read.
        const std::string cle = static_cast<const char*>(v);
        void* valeur = nullptr;
        const int type = b2c_liste_lit(&valeur);
        // A key left without a value ends the loop and changes nothing.
        if (type == cad::RTNIL) break;
        somme += change(cle.c_str(), dxf_code_type(type), valeur);
    }
    return somme;
}

// "KEY=value;KEY=value": each item with '=' handed to change as a text;
// the sum of the counts.
template <class Change>
int pairesTexte(const std::string& texte, Change change)
{
    int somme = 0;
    size_t debut = 0;
    // "A=1;B=2" has 7 characters: the first item ends at 3, the second starts at 4 and ends at 7,
    // then debut becomes 8 and the loop stops. An empty text gives one empty item, which is
    // skipped.
    while (debut <= texte.size()) {
        size_t fin = texte.find(';', debut);
        if (fin == std::string::npos) fin = texte.size();
        const std::string item = texte.substr(debut, fin - debut);
        // Only the first '=' splits, so "A=b=c" gives key "A" and value "b=c". An item without '='
        // is passed over and adds nothing to the sum.
        const size_t egal = item.find('=');
        if (egal != std::string::npos) {
            const std::string cle = item.substr(0, egal), valeur = item.substr(egal + 1);
            somme += change(cle.c_str(), cad::RTSTR, valeur.c_str());
        }
        debut = fin + 1;
    }
    return somme;
}

// True for an empty text, a single character such as "?", or a text starting with "? ". "?X" is
// not a request and goes on to be parsed as pairs.
bool demandeListe(const std::string& texte)
{
    return texte.size() < 2 || (texte[0] == '?' && texte[1] == ' ');
}

// "a|b|c" into three non-empty fields; false otherwise.
bool troisChamps(std::string& texte, char* champs[3])
{
    if (texte.size() < 4) return false;
    // The text is handed over as a writable buffer and the fields come back as pointers, so the
    // caller keeps its string alive and unchanged while it uses them.
    return b2c_champs_separe(texte.data(), champs, 3) == 3 && *champs[0] && *champs[1] && *champs[2];
}

// DVCOPY's and AVCOPY's origin flag: an odd thousands digit.
void origineEffacee(int statut, void* record)
{
    // 1012 gives 1 and clears the flag, 2012 gives 2 and leaves it, 3012 gives 3 and clears it.
    // Callers run this before the copy so that the copy sees the new flag.
    if ((statut / 1000) % 2 == 0) return;
    prj_origine_auto(static_cast<ItemBase*>(record)->projet, 0);
}

void ecritNom(const void* record)
{
    int64_t h[2] = {0, 0};
    eh_pose(h, record);
    b2c_liste_ecrit(cad::RTENAME, h);
}

}  // namespace

int BASEINIT(int statut)
{
    prj_reinit_base();
    return statut;
}

int PRJINIT(int statut)
{
    const std::string titre = b2c_lit_texte(0, 80);
    // Without a usable title, a null pointer is passed and the status alone identifies the
    // project. The number returned is read from the record, not from the status.
    Projet* p = prj_cree(statut, titre.size() >= 2 ? titre.c_str() : nullptr);
    if (!p) return b2c_erreur_aide("PRJ");
    return p->numero;
}

int PRJ(int statut)
{
    // A failed lookup is passed on as null; only the project that comes back is tested, and 0
    // means none.
    Projet* p = prj_rend_courant(projetDemande(statut));
    if (!p) return 0;
    b2c_ecrit_res(p->titre, 80, 'b', 0);
    return p->numero;
}

int PRJDEL(int statut)
{
    Projet* p = projetDemande(statut);
    if (!p) return b2c_erreur_aide("prjdel");
    // The number is saved first because the record must not be read once it has been released.
    const int numero = p->numero;
    prj_libere(p);
    vb_record_libere(p);
    return numero;
}

int PRJPLACE(int)
{
    const Designation d = b2c_designe(0);
    if (!d.lue()) return 0;
    if (!d.couche_ou_appli()) return pasUneCouche("\nCE N'EST PAS UNE COUCHE ou APPLICATION\n", 0);
    prj_rend_courant(static_cast<ItemBase*>(d.record)->projet);
    // The answer is read back from the shared state after the selection, so it reports the project
    // actually current, or 0 if there is none.
    return etat_base.courant ? etat_base.courant->numero : 0;
}

int PRJINFO(int statut)
{
    Projet* p = prj_cherche(statut);
    if (!p) return 0;
    // The list has no keys, so the BASIC program relies on this order: three names, a text, two
    // reals, a short, then the title.
    for (void* item : {p->premier, p->integration, p->courant}) ecritNom(item);
    double aire, tol;
    std::memcpy(&aire, &p->aire, sizeof aire);
    std::memcpy(&tol, &p->tolerance, sizeof tol);
    const int16_t nbc = static_cast<int16_t>(p->nbc);
    b2c_liste_ecrit(cad::RTSTR, p->divers);
    b2c_liste_ecrit(cad::RTREAL, &aire);
    b2c_liste_ecrit(cad::RTREAL, &tol);
    b2c_liste_ecrit(cad::RTSHORT, &nbc);
    b2c_liste_ecrit(cad::RTSTR, p->titre);
    return 1;
}

int PRJMOD(int statut)
{
    Projet* p = prj_cherche(statut);
    if (!p) return 0;
    // Both input forms share this function, so a key behaves the same from a list or from
    // "KEY=value" text. The result is the sum of what prj_modifie returns.
    auto change = [p](const char* cle, int genre, const void* valeur) {
        return prj_modifie(p, cle, genre, valeur, 0);
    };
    if (entreeListe()) return pairesListe(change);
    const std::string texte = b2c_lit_texte(0, 500);
    if (demandeListe(texte)) {
        prj_modifie(p, "?", cad::RTNIL, nullptr, 0);
        return statut;
    }
    return pairesTexte(texte, change);
}

int VAZERO(int)
{
    const Designation d = b2c_designe(0);
    if (d.etat == CLE_COURTE) return -2;
    if (d.appli()) {
        auto* a = static_cast<Application*>(d.record);
        Projet* p = a->projet;
        if (!p) return -1;
        // The project's integration application is reset as the whole project is, with no
        // application and "$#"; another application is reset by itself. Any other designation, a
        // layer included, acts on the current project.
        if (p->integration == a) return prj_vc_reinit(p, nullptr, "$#");
        return prj_vc_reinit(p, a, nullptr);
    }
    if (!etat_base.courant) return -1;
    return prj_vc_reinit(etat_base.courant, nullptr, "$#");
}

int VAINFO(int)
{
    const Designation d = b2c_designe(0);
    if (d.etat == CLE_COURTE) return -2;
    if (!d.couche_ou_appli()) return -3;
    // Layers and applications share the ItemBase part, so these first items are written for both.
    // The application items follow, which makes the list longer for that kind; the kind returned
    // tells the two apart.
    auto* i = static_cast<ItemBase*>(d.record);
    ecritNom(i);
    ecritNom(i->suivant);
    b2c_liste_ecrit(cad::RTSTR, i->nom);
    int32_t masque;
    std::memcpy(&masque, &i->masque, sizeof masque);
    b2c_liste_ecrit(cad::RTLONG, &masque);
    const int16_t numero = i->projet ? i->projet->numero : 0;
    b2c_liste_ecrit(cad::RTSHORT, &numero);
    if (d.appli()) {
        auto* a = static_cast<Application*>(d.record);
        double tol;
        std::memcpy(&tol, &a->tolerance, sizeof tol);
        b2c_liste_ecrit(cad::RTREAL, &tol);
        const int16_t nbc = static_cast<int16_t>(a->nbc), itg = a->itg, ecf = a->ecf;
        b2c_liste_ecrit(cad::RTSHORT, &nbc);
        b2c_liste_ecrit(cad::RTSTR, a->titre);
        b2c_liste_ecrit(cad::RTSTR, a->ltype);
        b2c_liste_ecrit(cad::RTSTR, a->calque);
        b2c_liste_ecrit(cad::RTSHORT, &itg);
        b2c_liste_ecrit(cad::RTSHORT, &ecf);
        ecritNom(a->zonage);
        char tc[20];
        b2c_liste_ecrit(cad::RTSTR, masque_vers_texte(tc, a->tc3, 1));
        b2c_liste_ecrit(cad::RTSTR, masque_vers_texte(tc, a->tc4, 0));
    }
    return d.genre;
}

int VAINIT(int statut)
{
    std::string texte = b2c_lit_texte(0, 800);
    char* champs[3];
    if (!troisChamps(texte, champs)) return b2c_erreur_aide("vainit");
    int trouve = 0;
    Application* a = va_init(champs[0], vt_masque_texte(champs[1]), champs[2], &trouve);
    if (!a) {
        _print("MANQUE DE MEMOIRE\n");
        return 0;
    }
    b2c_cle_ecrit(a, 0);
    // The sign carries the trouve flag set by va_init: status 5 comes back as -5 when it is set,
    // as 5 otherwise.
    return trouve ? -statut : statut;
}

int VAMOD(int statut)
{
    if (b2c_lg_entree() < 8) return -1;
    Application* a = nullptr;
    // The application is captured by reference because it is still null here; each branch below
    // sets it before change runs.
    auto change = [&a](const char* cle, int genre, const void* valeur) {
        return vamod_traite(a, cle, genre, valeur);
    };
    if (entreeListe()) {
        void* v = nullptr;
        // In the list form the first item must be the application's name. Reading it here leaves
        // the list positioned on the first key for pairesListe.
        if (b2c_liste_lit(&v) != cad::RTENAME || !v) return -2;
        int genre = 0;
        a = static_cast<Application*>(b2c_nom_record(static_cast<const int64_t*>(v), &genre));
        if (!a) return -2;
        if (genre != 'R') return -3;
        return pairesListe(change);
    }
    const Designation d = b2c_designe(0);
    if (!d.lue()) return -2;
    if (!d.appli()) return -3;
    a = static_cast<Application*>(d.record);
    // The text starts after the 8-byte handle; 8 + 492 makes 500 bytes of input at most.
    const std::string texte = b2c_lit_texte(8, 492);
    if (demandeListe(texte)) {
        vamod_traite(a, "?", cad::RTNIL, nullptr);
        return statut;
    }
    return pairesTexte(texte, change);
}

int VADEL(int statut)
{
    const Designation d = b2c_designe(0);
    if (d.etat == CLE_COURTE) return -2;
    if (!d.couche_ou_appli()) return -3;
    // A layer is a readable item of the wrong kind, so it gets a message and 0, where an unusable
    // designation gives -3 silently.
    if (d.couche()) return pasUneCouche("\nCE N'EST PAS UNE APPLICATION\n", 0);
    return static_cast<int>(va_libere(static_cast<Application*>(d.record), statut));
}

int VCINIT(int statut)
{
    std::string texte = b2c_lit_texte(0, 800);
    char* champs[3];
    if (!troisChamps(texte, champs)) return b2c_erreur_aide("vcinit");
    // Unlike VAINIT, the second field is passed as text, without conversion to a mask, and the
    // status is returned with its sign unchanged.
    Couche* c = vc_init(champs[0], champs[1], "*", champs[2], statut);
    if (!c) {
        _print("MANQUE DE MEMOIRE\n");
        return 0;
    }
    b2c_cle_ecrit(c, 0);
    return statut;
}

int VCDEL(int statut)
{
    const Designation d = b2c_designe(0);
    if (!d.lue()) return b2c_erreur_aide("vcdel");
    if (!d.couche()) return pasUneCouche("\nCE N'EST PAS UNE COUCHE\n", 0);
    return static_cast<int>(vc_libere(static_cast<Couche*>(d.record), statut));
}

int VCEPURE(int statut)
{
    const Designation d = b2c_designe(0);
    if (d.etat == CLE_COURTE) return -2;
    if (!d.couche_ou_appli()) return pasUneCouche("\nCE N'EST PAS UNE COUCHE\n", -1);
    int s = statut;
    int32_t plan = 1, hauteur = 1;
    // A negative status announces two more integers in the input, at 8 and 12; otherwise both stay
    // at 1. For -23, s becomes 23, the tens give 2 and the units 3, so vc_epure receives 1 and 2.
    if (s < 0) {
        s = -s;
        plan = b2c_lit_long(8);
        hauteur = b2c_lit_long(12);
    }
    int dizaines = 0;
    if (s > 10) {
        dizaines = s / 10;
        s %= 10;
    }
    return vc_epure(d.record, s == 3 ? 1 : 0, dizaines, plan, hauteur);
}

int DVCOPY(int statut)
{
    // The last three digits are the channel, from 1 to 49, and the thousands carry the origin
    // flag: 1012 is channel 12 with the flag cleared. A negative status leaves a remainder of 0 or
    // less and is refused.
    const int canal = statut % 1000;
    if (canal < 1 || canal > 49) return -1;
    const Designation d = b2c_designe(0);
    if (!d.lue()) return -2;
    if (!d.couche_ou_appli()) return 0;
    origineEffacee(statut, d.record);
    return vc_integre_canal(canal, d.record);
}

int AVCOPY(int statut)
{
    const Designation d = b2c_designe(0);
    if (d.etat == CLE_COURTE) return -2;
    if (!d.couche_ou_appli()) {
        _print("tv =%d aplication mauvaise", d.genre);
        return -3;
    }
    origineEffacee(statut, d.record);
    return vc_integre_dessin(d.record);
}

int EVCOPY(int)
{
    if (b2c_lg_entree() < 16) return -2;
    const Designation e = b2c_designe(0);
    // The entity check must pass before the record is cast to _UENT. The handles are 8 bytes each,
    // the entity at 0 and the destination at 8.
    if (!e.entite(110)) return -1;
    const Designation c = b2c_designe(8);
    if (!c.couche_ou_appli()) return -3;
    return vc_integre_entite(static_cast<_UENT*>(e.record), c.record);
}

int VCCOPY(int)
{
    if (b2c_lg_entree() < 16) return 0;
    // The target comes first in the input and the source second; both must be layers.
    const Designation cible = b2c_designe(0), source = b2c_designe(8);
    if (!cible.couche() || !source.couche()) return 0;
    return vc_copie(static_cast<Couche*>(cible.record), source.record, 0, 0);
}

int VCCADRE(int statut)
{
    const Designation d = b2c_designe(0);
    if (!d.couche_ou_appli()) return 0;
    int32_t bas[3], haut[3];
    vc_etendue(d.record, bas, haut, 0, 0);
    const Projet* p = static_cast<ItemBase*>(d.record)->projet;
    double coins[6];
    // The integer corners are converted with the item's own project, not the current one. The
    // output is six doubles, 48 bytes: the low corner in the first 24, the high corner in the last
    // 24.
    prj_base_vers_pt(coins, bas, p);
    prj_base_vers_pt(coins + 3, haut, p);
    b2c_ecrit_res(coins, 48, 'b', 0);
    return statut;
}

int VALOC(int statut)
{
    const std::string nom = b2c_lit_texte(0, 10);
    if (nom.empty()) return 0;
    // 81 and 82 are the character codes of 'Q' and 'R', so the status itself names the letter; any
    // other value passes 0.
    const int lettre = statut == 81 ? 'Q' : statut == 82 ? 'R' : 0;
    ItemBase* i = vc_cherche(nom.c_str(), lettre);
    if (!i) return 0;
    return b2c_cle_ecrit(i, 0);
}

int VPLOC(int statut)
{
    // The buffer is zeroed and larger than the 50 bytes requested, so the name starting at byte 8
    // is always terminated.
    char texte[52] = {};
    const int n = b2c_lit_arg(texte, 50, 's', 0);
    // Ten bytes means the 8-byte handle plus a name of at least two characters.
    if (n < 10) return -1;
    const Designation d = b2c_designe(0);
    if (!d.appli()) return -2;
    Couche* c = va_couche_cherche(static_cast<Application*>(d.record), texte + 8);
    if (!c) return 0;
    b2c_cle_ecrit(c, 0);
    return statut;
}

int VMAJB(int)
{
    const Designation d = b2c_designe(0);
    if (d.etat == CLE_COURTE) return -2;
    if (!d.couche_ou_appli()) return -1;
    return vc_boite_recalcule(d.record, 1);
}

int VCOMPTE(int statut)
{
    const Designation d = b2c_designe(0);
    if (d.etat == CLE_COURTE) return -2;
    if (!d.couche_ou_appli()) return -1;
    // The status counts from 1 and vc_compte's argument from 0, so status 1 passes 0.
    return vc_compte(d.record, statut - 1, 0);
}

int DIAGBASE(int statut)
{
    return prj_liste(statut, 1);
}
