#include "wyn/host/Services.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "fundal/geometry/angles.h"
#include "platform/cad/Application.h"
#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/SysVars.h"
#include "platform/cad/Object.h"
#include "platform/cad/Objects.h"
#include "platform/cad/SymbolTables.h"
#include "platform/sys/encoding.h"
#include "wyn/cadastre/Parc.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Cresbuf.h"
#include "wyn/host/EnvoiMenus.h"
#include "wyn/host/EtatPalettes.h"
#include "wyn/host/Geometrie.h"
#include "wyn/host/Wyn.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/cadastre/RemembThema.h"
#include "wyn/cadastre/Tressalon.h"
#include "wyn/host/Invites.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/script/B2cListes.h"
#include "wyn/styles/cartolgn.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/styles/wau_jeu.h"
#include "wyn/styles/wau_lecteur.h"
#include "wyn/styles/CWauElement.h"
#include "wyn/styles/CWauLigne.h"
#include "wyn/styles/tligne_compilee.h"
#include "wyn/channels/Symboles.h"
#include "wyn/drafting/Stexte.h"
#include "widgal/tables/CTbl.h"
#include "fundal/strings/STR.h"


int db_lit_dwg(cad::Database* db, const char* nom, int, int)
{
    if (!db || !nom) return 1;
    std::string message;
    if (db->readDxf(nom, &message) == cad::eOk) return 0;
    _print("\n%s : %s", nom, message.c_str());
    return 1;
}

int carto_largeur_ligne(const char* nom, double& largeur)
{
    if (!dialcarto_ecran || !dialcarto_ecran->table_lignes) return -1;
    cartolgn d(dialcarto_ecran);
    if (!nom || !*nom || d.trouve_tligne(nom, dialcarto_ecran->lgn_users) <= 0 || !d.ligne) return 0;
    const double w = tligne::litReel(d.ligne, tligne::DIVISEUR_LARGEUR);
    if (!(w > 0)) return 0;
    largeur = w;
    return 1;
}

void carto_decharge()
{
    delete dialcarto_ecran;
    dialcarto_ecran = nullptr;
    delete dialcarto_stereo;
    dialcarto_stereo = nullptr;
    while (wau_jeux) {
        wau_jeu* j = wau_jeux;
        wau_detache(j);
        wau_libere(j);
    }
}

int wau_style_calque(const void* jeu, const char* ltype, char* calque, int taille)
{
    if (!calque || taille <= 0) return 0;
    calque[0] = 0;
    // Only a set still loaded: the general variable may outlive it.
    if (!wau_jeu_nom(jeu) || !ltype || !*ltype) return 0;
    const auto* j = static_cast<const wau_jeu*>(jeu);
    std::string nom = ltype;
    STR::Majuscules(nom.data());
    const CElement* e = wau_cherche(j, WAU_LIGNE, nom.c_str(), 0);
    if (!e) return 0;
    const int32_t plan = static_cast<const CWauLigne*>(e)->plan;
    const CWauElement* p = plan >= 0 && plan != INDICE_VIDE ? wau_element(j, WAU_PLAN, plan) : nullptr;
    if (!p || !p->nom[0]) return 0;
    const std::string r = std::string(zone_prefixe_courant()) + p->nom;
    if (r.size() >= static_cast<size_t>(taille)) return 0;
    std::memcpy(calque, r.c_str(), r.size() + 1);
    return static_cast<int>(r.size());
}




bool zones_couches_gardees(cad::Database* db)
{
    std::vector<std::string> v;
    return DicrvarTab("VAR_ZONES", v, db) >= 5 && !v[4].empty() && v[4][0] == '1';
}

void zones_liste_vide(cad::Database* db)
{
    Dicwvar("ACADZONES", std::vector<std::string>{}, db);
}

namespace {
}  // namespace

bool wau_elements_users(const char* fichier, std::string& liste)
{
    liste.clear();
    const char* c = fichier && *fichier ? wau_chemin(fichier) : nullptr;
    if (!c || !*c) return false;
    const std::string chemin = c;
    wau_jeu* jeu = wau_jeu_cherche(chemin.c_str());
    std::unique_ptr<wau_jeu> temporaire;
    if (!jeu) {
        temporaire = std::make_unique<wau_jeu>();
        wau_jeu_init(temporaire.get());
        wau_lit(temporaire.get(), chemin.c_str());
        jeu = temporaire.get();
    }
    // The user text the drawing reads: the first of the screen parameters'
    // WAU users that the element has.
    std::vector<std::string> users;
    const std::string noms = dialcarto_ecran && dialcarto_ecran->wau_users[0] ? dialcarto_ecran->wau_users : "CARTO";
    for (size_t debut = 0; debut <= noms.size();) {
        const size_t fin = std::min(noms.find(',', debut), noms.size());
        if (fin > debut) users.push_back(noms.substr(debut, fin - debut));
        debut = fin + 1;
    }
    for (int type : wau_kinds) {
        CTbl* t = wau_table(jeu, type);
        if (!t) continue;
        int i = CTbl::iBOF;
        for (CElement* e = t->iNext(i); e; e = t->iNext(i)) {
            const auto* w = static_cast<const CWauElement*>(e);
            const char* texte = nullptr;
            for (size_t k = 0; k < users.size() && !texte; ++k)
                texte = wau_element_user(wau_cherche_item(w->zones, users[k].c_str()));
            if (!texte) continue;
            liste += w->nom;
            liste += ':';
            liste += texte;
            liste += ';';
        }
    }
    if (temporaire) {
        wau_detache(temporaire.get());
        wau_libere(temporaire.release());
    }
    return true;
}

bool dessin_echelle(double& echelle)
{
    if (!dialcarto_ecran || !(dialcarto_ecran->facteur > 0)) return false;
    echelle = dialcarto_ecran->facteur;
    return true;
}

bool stexte_annule() { return stexte_annule_dialogue(); }
std::string projet_autocad_champ(const char* cle, int champ)
{
    if (!cle || !*cle || champ < 1 || chtdef.m_NomCht.empty()) return {};
    CStringArray champs;
    // The fields after the section and the key; field 1 is the section.
    if (chtdef.Getvar("$autocad", cle, 10, champs) <= 0 || static_cast<size_t>(champ) > champs.size()) return {};
    return champs[static_cast<size_t>(champ) - 1];
}
void dialogues_document_supprime(cad::Document* doc)
{
    rememb_thema_supprime(doc);
    tressalon_supprime();
}

// ===== Services of the prompts, geometry helpers and menus.

int e_image_vecteurs(_UENT* entite, double origine[3], double u[3], double v[3], int ecrire)
{
    // A raster image record holds its insertion point and the vectors of
    // one pixel along its width and height as points 10, 11 and 12.
    if (!entite || rec_type(entite, 1) != 1 || entite->type != T_DIMAGEREF || !origine || !u || !v) return 0;
    double* pts[3] = {origine, u, v};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) {
            if (ecrire) entite->e.pts[i][k] = pts[i][k];
            else pts[i][k] = entite->e.pts[i][k];
        }
    if (ecrire) entite->e.angles[0] = cad::normalizeAngle(std::atan2(u[1], u[0]));
    return 1;
}



// ===== Services of the user-command interpreter.
