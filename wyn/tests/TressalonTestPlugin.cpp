// (tsttres operation arguments...): the client-firm dialog seen from LISP,
// for its tests (the dialog is the one STRESSALON made, or made here
// without its window).
//   "pilote"            the installed ui::Driver run on the dialog's window
//   "etat"              the settings printed: "TRES <the seven texts joined by |>"
//                       then "TRESINFO <static 1193>|<title>"
//   "champ" nom valeur  a field set: centros, donnees, projet, erreurs,
//                       serie, centro, section
//   "dicw" t1 t2 ...    the drawing's section "DIAL_TRESSALON" written
//   "base" titre        a project of that title made current: layers PARC
//                       (AutoCAD layer PARCELLES), EMP (EMPRISES), DIV
//                       (DIVISIONS), applications INTEG (every layer, the
//                       integration's), 1TERTRES (PARC) and PAR+EMP
//                       (every layer; not with a second argument); its
//                       number
//   "chantier" cht titre the chantier file and title of chtdef
//   "supprime"          the dialog deleted (as at a drawing unload)
//   "collecte" [flags]  CollecteCentros into a table: "CLE <key in hex> <folio>"
//                       a line, in sorted order; the count
//   "projet"            ProjetDMPC with messages: the title, nil
//   "complete"          every centroid of the drawing read and completed,
//                       the blocks updated: the number read
//   "integre"           Integre over the whole drawing: its answer; then
//                       "EMPRISES n ouvertes surface" and a line
//                       "ETIQ <text> <parcda> <echelle> x y" per label,
//                       newest first
//   "emprises"          the contours kept from the last integration,
//                       newest first: "EMPRISE <area> <1 when its contour
//                       layer is still there>" a line; their count
//   "reference" flags   ReferenceCadastrale on each centroid of the
//                       drawing (the blocks updated when 0 or more):
//                       "REF <x> <y> <answer> <PARC text>" a line
//   "irreliquats" texte EffaceIRReliquats on each centroid with the text
//                       (nil: the DANUM): "IRREL <count>" a line
//   "erreurs"           the error texts ("ERREURS <text>")
//   "modifs" [0]        the entities modified in the drawing since the last
//                       call with 0 (which starts the count)
//   "op" name           a handler run: majref, majdanum, gestionir,
//                       provisoire, renumerote <flags>, terriers, select,
//                       efface, onintegre, menu <command>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/cad/Application.h"
#include "platform/cad/Database.h"
#include "platform/cad/Entity.h"
#include "platform/cad/Lisp.h"
#include "platform/sys/encoding.h"
#include "platform/ui/Driver.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/tables/CTbl.h"
#include "wyn/cadastre/Tressalon.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Objets.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/Wyn.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Dictionnaire.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/SourceInteg.h"

namespace {

CDialTressalon* dialogue()
{
    if (!tressalon_dialogue()) STRESSALON();
    return tressalon_dialogue();
}

bool texte(std::string& s)
{
    void* v = nullptr;
    if (arg_suivant(&v) != cad::RTSTR) return false;
    s = static_cast<const char*>(v);
    return true;
}

bool entier(int& n)
{
    void* v = nullptr;
    const int t = arg_suivant(&v);
    if (t == cad::RTSHORT) n = *static_cast<int16_t*>(v);
    else if (t == cad::RTLONG) n = *static_cast<int32_t*>(v);
    else return false;
    return true;
}

std::string hex(const std::string& s)
{
    std::string r;
    char t[4];
    for (unsigned char c : s) {
        std::snprintf(t, sizeof t, "%02x", c);
        r += t;
    }
    return r;
}

// Every centroid block of the drawing, its record given to f.
template <class F>
int centroides(F&& f)
{
    CSourceInteg s;
    if (s.Prepare('A', nullptr, nullptr) <= 0) return 0;
    int n = 0;
    _UENT* r = nullptr;
    s.Rembobine();
    while (s.FichierSuivant()) {
        int lu;
        while ((lu = s.EntiteSuivante(&r)) != 0)
            if (lu > 0 && r && r->type == T_INSERT && f(r)) ++n;
    }
    e_libere(&r);
    s.Ferme();
    return n;
}

// Counts the objects the drawing sees modified.
struct Modifications : cad::DatabaseReactor {
    int n = 0;
    void objectModified(const cad::Database*, const cad::Object* o) override
    {
        // The drawing's entities only (the settings' records change too).
        if (o && o->isKindOf(cad::Entity::desc())) ++n;
    }
};
Modifications modifications;
bool compte_pose = false;

}  // namespace

int tstTres()
{
    std::string op;
    if (!texte(op)) return cad::retNil();
    if (op == "supprime") {
        tressalon_supprime();
        return cad::retT();
    }
    if (op == "base") {
        std::string titre;
        if (!texte(titre)) return cad::retNil();
        Projet* p = prj_cree(7, titre.c_str());
        if (!p) return cad::retNil();
        prj_rend_courant(p);
        vc_init("PARC", "PARCELLES", "*", nullptr, 0, p);
        vc_init("EMP", "EMPRISES", "*", nullptr, 0, p);
        vc_init("DIV", "DIVISIONS", "*", nullptr, 0, p);
        const int32_t tout = vt_masque_texte("*");
        Application* integ = va_init("INTEG", tout, "*", nullptr, p);
        va_init("1TERTRES", tout, "PARC", nullptr, p);
        std::string sans;
        if (!texte(sans)) va_init("PAR+EMP", tout, "*", nullptr, p);
        p->integration = integ;
        return cad::retInt(p->numero);
    }
    if (op == "modifs") {
        int zero = 1;
        if (entier(zero) && zero == 0) {
            if (!compte_pose && cad::curDocument()) cad::curDocument()->database()->addReactor(&modifications);
            compte_pose = true;
            modifications.n = 0;
            return cad::retInt(0);
        }
        return cad::retInt(modifications.n);
    }
    if (op == "chantier") {
        std::string cht, titre;
        if (!texte(cht) || !texte(titre)) return cad::retNil();
        chtdef.m_NomCht = cht;
        chtdef.m_Titre = titre;
        return cad::retT();
    }
    if (op == "dicw") {
        std::vector<std::string> v;
        for (std::string t; texte(t);) v.push_back(t);
        Dicwvar("DIAL_TRESSALON", v);
        return cad::retInt(static_cast<int>(v.size()));
    }
    CDialTressalon* d = dialogue();
    if (!d) return cad::retNil();
    if (op == "pilote") {
        ui::Driver* p = ui::Driver::current();
        if (!p || !d->hwnd()) return cad::retNil();
        p->run(d->hwnd());
        return cad::retT();
    }
    if (op == "etat") {
        std::string l;
        for (const std::string& t : d->Reglages()) l += (l.empty() ? "" : "|") + t;
        _print("\nTRES %s", l.c_str());
        _print("\nTRESINFO %s|%s", d->hwnd() ? d->itemText(CDialTressalon::IDC_INFO_BASE).c_str() : "",
               d->hwnd() ? ui::Window(d->hwnd()).text().c_str() : "");
        return cad::retT();
    }
    if (op == "champ") {
        std::string nom, valeur;
        if (!texte(nom) || !texte(valeur)) return cad::retNil();
        if (nom == "centros") d->mode_centros = valeur;
        else if (nom == "donnees") d->mode_donnees = valeur;
        else if (nom == "projet") d->projet_cadastre = valeur;
        else if (nom == "erreurs") d->texte_a = valeur;
        else if (nom == "serie") d->texte_b = valeur;
        else if (nom == "centro") d->nom_centro = valeur;
        else if (nom == "section") d->section = valeur;
        else return cad::retNil();
        if (d->hwnd()) d->updateData(false);
        return cad::retT();
    }
    if (op == "collecte") {
        int f = 0;
        entier(f);
        CTbl table(0, tri_no_parc, "");
        CSourceInteg s;
        const int n = d->CollecteCentros(f, &s, &table);
        table.tri->Rewind();
        while (auto* e = static_cast<CETriNoParc*>(table.tri->Next(nullptr)))
            _print("\nCLE %s %s", hex(tressalon_cle_element(e)).c_str(), e->extra);
        s.Ferme();
        return cad::retInt(n);
    }
    if (op == "projet") {
        Projet* p = d->ProjetDMPC(1, 0);
        return p ? cad::retStr(sys::toUtf16(p->titre)) : cad::retNil();
    }
    if (op == "complete") {
        CCentroTRES c;
        const int n = centroides([&](_UENT* r) {
            if (!d->LitCentroTRES(r, &c, nullptr)) return false;
            d->CompleteCentro(&c);
            e_smod(r);
            c.Init();
            return true;
        });
        return cad::retInt(n);
    }
    if (op == "integre") {
        CSourceInteg s;
        if (s.Prepare('A', nullptr, nullptr) <= 0) return cad::retNil();
        const int n = d->Integre(&s);
        s.Ferme();
        _print("\nEMPRISES %d %d %.4f", d->nb_emprises, d->nb_emprises_ouvertes, d->surf_emprises);
        for (auto it = d->emprises.rbegin(); it != d->emprises.rend(); ++it)
            _print("\nEMPRISE %.4f %d", it->surface, it->contour ? 1 : 0);
        for (auto it = d->etiquettes.rbegin(); it != d->etiquettes.rend(); ++it)
            _print("\nETIQ %s %d %d %.4f %.4f", it->texte, it->parcda, it->echelle, it->point[0], it->point[1]);
        return cad::retInt(n);
    }
    if (op == "emprises") {
        d->ContoursVivants();
        for (auto it = d->emprises.rbegin(); it != d->emprises.rend(); ++it)
            _print("\nEMPRISE %.4f %d", it->surface, it->contour ? 1 : 0);
        return cad::retInt(static_cast<int>(d->emprises.size()));
    }
    if (op == "reference") {
        int f = 0;
        entier(f);
        if (!d->ProjetDMPC(1, 0)) return cad::retNil();
        CCentroTRES c;
        const int n = centroides([&](_UENT* r) {
            if (!d->LitCentroTRES(r, &c, d->section.c_str())) return false;
            const int a = d->ReferenceCadastrale(&c, f);
            if (a >= 0) e_smod(r);
            _print("\nREF %.2f %.2f %d %s", r->e.pts[0][0], r->e.pts[0][1], a,
                   c.attr_par && c.attr_par->e.texte ? c.attr_par->e.texte : "-");
            c.Init();
            return true;
        });
        return cad::retInt(n);
    }
    if (op == "irreliquats") {
        std::string t;
        const bool donne = texte(t);
        CCentroTRES c;
        const int n = centroides([&](_UENT* r) {
            if (!d->LitCentroTRES(r, &c, nullptr)) return false;
            _print("\nIRREL %d", d->EffaceIRReliquats(&c, donne ? t.c_str() : nullptr));
            e_smod(r);
            c.Init();
            return true;
        });
        return cad::retInt(n);
    }
    if (op == "erreurs") {
        _print("\nERREURS %s", d->erreurs.c_str());
        return cad::retT();
    }
    if (op == "op") {
        std::string h;
        if (!texte(h)) return cad::retNil();
        int n = 0;
        if (h == "majref") d->MajReferences();
        else if (h == "majdanum") d->MajDanum();
        else if (h == "gestionir") d->GestionIR();
        else if (h == "provisoire") d->ProvisoireDP();
        else if (h == "renumerote" && entier(n)) d->RenumeroteTerriers(n);
        else if (h == "terriers") d->OnNosTerriers();
        else if (h == "select") d->SelectErreurs();
        else if (h == "efface") d->EffaceErreurs();
        else if (h == "onintegre") d->OnIntegre();
        else if (h == "menu" && entier(n)) d->MenuAutres(n);
        else return cad::retNil();
        return cad::retT();
    }
    return cad::retNil();
}
