// The symbol tablets' cells and pages, their commands, and the four
// tablets of the process.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "platform/cad/Application.h"
#include "platform/sys/registry.h"
#include "platform/ui/Controls.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/tables/CTbl.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/EnvoiMenus.h"
#include "wyn/host/EtatPalettes.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/styles/CDialCasesWau.h"
#include "wyn/styles/CWauLigne.h"
#include "wyn/styles/CWauPage.h"
#include "wyn/styles/CWauStyle.h"
#include "wyn/styles/CWauSymbole.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/styles/wau_jeu.h"

// Null until the first cell is sent, then it points at copie_courante, whose content changes with
// each send.
wau_case* wau_case_courante = nullptr;
int (*wau_envoi)(const char*, int) = SendMenuCommand;
int CDialCasesWau::boutons_souris = 1;

namespace {

// Each slot owns its tablet until the window is destroyed; postNcDestroy then takes the object out
// of the slot and deletes it.
std::unique_ptr<CDialCasesWau> tablettes[4];
wau_case copie_courante;

const wau_jeu* jeu_ecran() { return dialcarto_ecran ? dialcarto_ecran->jeu : nullptr; }

template <size_t N>
void copie(char (&champ)[N], const char* v)
{
    // A value too long for the field is cut: a field of 33 keeps 32 characters. The last byte is
    // set by hand because strncpy leaves no NUL when it fills its count.
    std::strncpy(champ, v ? v : "", N - 1);
    champ[N - 1] = '\0';
}

const char* titre_element(const CWauElement* e)
{
    const char* t = e ? wau_element_user(wau_cherche_item(e->zones, "TIT")) : nullptr;
    return t ? t : "";
}

// The name of a plane of the screen parameters' set ("" when none).
const char* nom_plan(std::int32_t plan)
{
    // Zero, negative and void numbers name no plane and are not looked up.
    if (plan <= 0 || plan == INDICE_VIDE) return "";
    const CWauElement* p = wau_element(jeu_ecran(), WAU_PLAN, plan);
    return p ? p->nom : "";
}

// The element of a number on a page: the symbols, the lines, then the
// styles; an element of another page passed over when the page is above 0.
const CWauElement* element_page(const wau_jeu* jeu, int numero, int page, int& genre)
{
    // The order settles a number used by several kinds: a symbol hides a line, and a line hides a
    // style, unless the page rules it out.
    for (const int g : {WAU_SYMBOLE, WAU_LIGNE, WAU_STYLE}) {
        const CWauElement* e = wau_element(jeu, g, numero);
        if (!e || (page > 0 && e->aux != page)) continue;
        genre = g;
        return e;
    }
    return nullptr;
}

}  // namespace

std::unique_ptr<wau_case> wau_case_zonage()
{
    auto c = std::make_unique<wau_case>();
    // Kind 1 is the mark by which wau_case_commande recognises this cell and sends its fixed
    // command.
    c->genre = 1;
    copie(c->nom, "BYLAYER");
    copie(c->nom_plan, "$$ZONAGE");
    copie(c->titre, "Ligne Provisoire de Zonage ");
    c->plans[0] = c->plans[1] = c->plans[2] = INDICE_VIDE;
    return c;
}

std::unique_ptr<wau_case> wau_case_cree(const CDialCasesWau* tablette, int genre, const CWauElement* element,
                                        CTbl* table)
{
    // Only symbols, lines and styles make cells; another kind, or no element, gives null.
    if (!element || (genre != WAU_SYMBOLE && genre != WAU_LIGNE && genre != WAU_STYLE)) return nullptr;
    auto c = std::make_unique<wau_case>();
    c->genre = genre;
    c->numero = element->index;
    c->numero_general = element->index;
    copie(c->nom, element->nom);
    copie(c->titre, titre_element(element));
    c->plans[0] = c->plans[1] = c->plans[2] = INDICE_VIDE;
    std::int32_t plan = INDICE_VIDE;
    if (genre == WAU_SYMBOLE) {
        const auto* s = static_cast<const CWauSymbole*>(element);
        c->couleur = s->couleur;
        c->plans[0] = s->plan1;
        c->plans[1] = s->plan2;
        c->plans[2] = s->plan3;
        plan = s->plan1;
        if (element->nom[0] >= '1' && element->nom[0] <= '3') {
            // The variant of the input mode's number of points, else the
            // next one of the cycle 1, 2, 3 that exists.
            const int voulu = tablette ? tablette->NombrePoints() : 1;
            const CWauElement* trouve = nullptr;
            // The element's own digit stands when no variant is found.
            int d = element->nom[0] - '0';
            for (int k = 0; k < 3 && !trouve; ++k) {
                // The cycle starts at the wanted number and wraps: 2 wanted tries 2, 3, then 1,
                // since (2 - 1 + 2) % 3 + 1 is 1.
                const int essai = (voulu - 1 + k) % 3 + 1;
                // A variant whose plane is void in the symbol does not exist, so its name is not
                // even looked up.
                if (s->plan(essai) == INDICE_VIDE) continue;
                char nom[33];
                copie(nom, element->nom);
                nom[0] = static_cast<char>('0' + essai);
                // The variants share a name apart from the first digit. Without a table to search,
                // the element itself stands in for the variant.
                trouve = table ? static_cast<const CWauElement*>(table->FindCWauElement(nom, 0)) : element;
                if (trouve) d = essai;
            }
            c->variante = d;
            c->nom[0] = static_cast<char>('0' + d);
            plan = s->plan(d);
            // When the variant is another element, its colour wins, and its title too if it has
            // one. A plane of -1 is replaced by the variant's own plane for that digit, else by
            // its first plane, and the result is kept in the cell. The cell's numbers remain those
            // of the element first given.
            if (trouve && trouve != element) {
                const auto* v = static_cast<const CWauSymbole*>(trouve);
                c->couleur = v->couleur;
                if (*titre_element(trouve)) copie(c->titre, titre_element(trouve));
                if (plan == -1 && v->plan(d) > 0) plan = v->plan(d);
                if (plan == -1 && v->plan1 > 0) plan = v->plan1;
                c->plans[d - 1] = plan;
            }
        }
    } else if (genre == WAU_LIGNE) {
        const auto* l = static_cast<const CWauLigne*>(element);
        c->couleur = l->couleur;
        plan = c->plans[0] = l->plan;
    } else {
        const auto* e = static_cast<const CWauStyle*>(element);
        c->couleur = e->couleur;
        plan = c->plans[0] = e->plan;
    }
    // The plane's name comes from the screen parameters' set, whichever set the element came from.
    copie(c->nom_plan, nom_plan(plan));
    return c;
}

std::string wau_case_commande(const wau_case& c, bool substitution)
{
    if (c.genre == 1) return "*^C^C(exi_typ \"SSFIX\" -3) 6 0 BYLAYER";
    // Substitution replaces the usual command for lines only; symbols and styles still go by
    // number.
    if (c.genre == WAU_LIGNE && substitution) return "*\x03\x03SSUBSTITUE";
    char t[100];
    // Kind 6 with number 12 ends in "6 0 12".
    std::snprintf(t, sizeof t, "*\x03\x03(exi_typ \"SSNOM\" -2) %d 0 %d", c.genre, c.numero_general);
    return t;
}

void wau_case_envoie(CDialCasesWau* tablette, const wau_case* cellule)
{
    if (!cellule) return;
    stexte_annule();
    if (tablette) tablette->SetRepli(1);
    // The cell is copied and published before the command leaves, so what is read through
    // wau_case_courante is already this cell, and it outlives a rebuild of the tablet's cells.
    copie_courante = *cellule;
    wau_case_courante = &copie_courante;
    const bool substitution = tablette && tablette->mode_figure == 8;
    wau_envoi(wau_case_commande(*cellule, substitution).c_str(), 0);
}

// The bits of quoi choose the steps: 1 fills the page list, 2 reads the chosen page, 4 makes the
// cells, 8 builds the grid. They run in this order because each uses what the one before it left
// in the tablet.
void wau_pages_liste(CDialCasesWau* t, int quoi)
{
    if (!t) return;
    const wau_jeu* jeu = jeu_ecran();
    CTbl* pages = wau_table(jeu, WAU_PAGE);
    ui::ComboBox liste(t->item(IDC_WAU_PAGE));
    if (quoi & 1) {
        liste.resetContent();
        // Only the first 250 places are looked at; empty ones are skipped.
        for (int n = 0; n < 250 && pages; ++n) {
            const CWauElement* p = static_cast<const CWauElement*>(pages->At(n));
            if (!p) continue;
            // An entry reads "NAME:Title" and is cut at its first colon wherever the name is
            // needed again.
            std::string entree = p->nom;
            if (*titre_element(p)) entree += std::string(":") + titre_element(p);
            liste.addString(entree);
        }
        if (liste.count() == 0) {
            liste.addString("$LIGNES$:Table des Lignes");
            liste.addString("$SYMB$:Table des Symboles");
        }
        // A page text that matches no entry falls back on the first one.
        int choisie = 0;
        for (int i = 0; i < liste.count(); ++i) {
            const std::string e = liste.lbText(i);
            if (strcasecmp(e.substr(0, e.find(':')).c_str(), t->page_texte.c_str()) == 0) choisie = i;
        }
        liste.setCurSel(choisie);
    }
    if (quoi & 2) {
        const int i = liste.curSel();
        const std::string e = i >= 0 ? liste.lbText(i) : std::string();
        t->page_texte = e.substr(0, e.find(':'));
        const CWauElement* p = wau_cherche(jeu, WAU_PAGE, t->page_texte.c_str(), 0);
        // A name without a page element, such as the two built-in entries, leaves number 0.
        t->page_numero = p ? p->index : 0;
        t->appel = p ? static_cast<const CWauPage*>(p)->appel : 0;
    }
    if (quoi & 4) {
        t->cases.clear();
        const auto* page = static_cast<const CWauPage*>(wau_cherche(jeu, WAU_PAGE, t->page_texte.c_str(), 0));
        if (page) {
            // Copies: the page's fields are packed.
            const int mini = page->mini, maxi = page->maxi, appel = page->appel;
            // Uncompressed cells keep their position, with null for the gaps; compressed ones are
            // packed after cell 0. Elements at 0, 2 and 5 with a maximum of 6 give seven places in
            // the first case and three in the second.
            if (!t->compresse) t->cases.resize(static_cast<size_t>(std::max(0, maxi) + 1));
            else t->cases.resize(1);
            for (int k = std::max(0, mini); k <= maxi; ++k) {
                int genre = 0;
                // The element's number is the page's base plus the position: base 100 and position
                // 3 look for 103.
                const CWauElement* e = element_page(jeu, appel + k, t->page_numero, genre);
                if (!e) continue;
                auto c = wau_case_cree(t, genre, e, wau_table(jeu, genre));
                if (!t->compresse) t->cases[static_cast<size_t>(k)] = std::move(c);
                else if (k == 0) t->cases[0] = std::move(c);
                else t->cases.push_back(std::move(c));
            }
        } else {
            t->cases.resize(1);
        }
        // Cell 0 falls to the provisional zoning line when no element took it; the vector has at
        // least one place in each branch above.
        if (!t->cases[0]) t->cases[0] = wau_case_zonage();
        // The old hovered index referred to the cells just cleared.
        t->survolee = -1;
    }
    if (quoi & 8) t->ConstruitGrille();
}

// ---------------------------------------------------------------- tablets

CDialCasesWau* wau_tablette(int n) { return n >= 0 && n < 4 ? tablettes[n].get() : nullptr; }

bool wau_tablette_visible(int n)
{
    const CDialCasesWau* t = wau_tablette(n);
    return t && t->hwnd() && t->isVisible();
}

int wau_tablette_ouvre(int n)
{
    if (n < 0 || n > 3) return 0;
    // A tablet already on show gives 0, like a failed creation; 1 means that this call showed it.
    if (wau_tablette_visible(n)) return 0;
    // The module's resources must be in force while the dialog is created.
    CTemporaryResourceOverride ressources(wyn_module);
    const auto principale = static_cast<sys::Hwnd>(cad::mainWindow());
    if (!tablettes[n]) tablettes[n] = std::make_unique<CDialCasesWau>(n, principale);
    CDialCasesWau* t = tablettes[n].get();
    if (!t->hwnd()) {
        if (!t->createModeless(principale, false)) return 0;
        t->Place();
        // The main window gets the foreground back, so opening a tablet does not take the keyboard
        // from the drawing.
        if (principale) sys::setForegroundWindow(principale);
    } else {
        // A hidden window is kept and reused, so its symbols are read again before it is shown.
        t->LitSymboles();
        t->updateData(false);
    }
    t->show(sys::SW_SHOWNOACTIVATE);
    return 1;
}

void wau_tablette_detruit(int n)
{
    CDialCasesWau* t = wau_tablette(n);
    if (!t) return;
    // With a window, destruction goes through it and the object is freed in postNcDestroy; without
    // one, the slot frees it directly.
    if (t->hwnd()) t->destroy();
    else tablettes[n].reset();
}

void CDialCasesWau::postNcDestroy()
{
    if (numero >= 0 && numero < 4 && tablettes[numero].get() == this) {
        // The slot must let go before the delete, or it would later delete the same object again.
        tablettes[numero].release();
        delete this;
    }
}

int wau_option_commune() { return CDialCasesWau::boutons_souris; }

void pages_wau_noms()
{
    for (int i = 0; i < 4; ++i) {
        CDialCasesWau* t = wau_tablette(i);
        if (!t || !wau_tablette_visible(i)) continue;
        t->updateData(true);
        // An empty remembered name means the page was not restored yet. The drawing's variable is
        // tried first, then the project's field.
        if (noms_pages[i].empty()) {
            char cle[32];
            std::snprintf(cle, sizeof cle, "NomPageWau_%d", i);
            std::string nom = Dicrvar("autocad", cle);
            if (nom.empty()) nom = projet_autocad_champ(cle, 3);
            if (!nom.empty()) {
                t->page_texte = nom;
                // All four steps run, since the new page text changes the selection, the cells and
                // the grid.
                wau_pages_liste(t, 1 | 2 | 4 | 8);
            }
        }
        t->invalidate();
        // Remembering the page keeps the next call from restoring it over the user's choice.
        noms_pages[i] = t->page_texte;
    }
}
