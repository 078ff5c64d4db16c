// The WAU set of the geocodification, its pages, and the code table export.
#include "wyn/geocodif/Pages.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "fundal/settings/settings.h"
#include "fundal/system/DOS.h"
#include "fundal/system/services.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Menu.h"
#include "platform/sys/window.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/tables/CTbl.h"
#include "wyn/geocodif/Parametres.h"
#include "wyn/host/Services.h"
#include "wyn/styles/CWauLigne.h"
#include "wyn/styles/CWauPage.h"
#include "wyn/styles/CWauSymbole.h"
#include "wyn/styles/wau_jeu.h"

namespace {

constexpr int IDC_WT = 1032, IDC_WS = 1033, IDC_WL = 1034;
constexpr int ID_COD = 32001;

// Kept between calls so that a set is not loaded again each time. The pointer can outlive its set,
// hence the wau_jeu_nom test before it is used or freed.
wau_jeu* jeu_run = nullptr;

void message(const std::string& texte) { sys::messageBox(0, texte, "Géocodification", sys::MB_OK | sys::MB_ICONWARNING); }

// Zero, negative numbers and INDICE_VIDE all mean "no plan" and give null, so callers test the
// result before reading nom.
const CWauElement* plan(const wau_jeu* jeu, std::int32_t n)
{
    return n > 0 && n != INDICE_VIDE ? wau_element(jeu, WAU_PLAN, n) : nullptr;
}

// Neither the .cod lines nor the parameters string has an escape for ';', so one inside a title
// would shift the fields after it.
std::string sans_pv(std::string t)
{
    for (char& c : t)
        if (c == ';') c = ',';
    return t;
}

// The name part of a path: no folder, no drive.
std::string nom_seul(const std::string& chemin)
{
    // "C:\T\A.WAU" and "C:A.WAU" both give "A.WAU"; a path with no separator comes back whole.
    const size_t p = chemin.find_last_of("\\/:");
    return p == std::string::npos ? chemin : chemin.substr(p + 1);
}

}  // namespace

wau_jeu* codif_jeu(CDialParamCodif* p, bool messages)
{
    if (!p) return nullptr;
    // A set freed elsewhere is no longer in the list of loaded sets.
    if (jeu_run && !wau_jeu_nom(jeu_run)) jeu_run = nullptr;
    // Copied into a string so that the path stays readable whatever the later wau_ calls do.
    const std::string chemin_lu = wau_chemin(p->WT.c_str()) ? wau_chemin(p->WT.c_str()) : "";
    const char* chemin = chemin_lu.c_str();
    // Reuse depends on the resolved path, so a changed WT that leads to the same file keeps the
    // current set.
    if (jeu_run && *chemin && wau_fichier_lu(jeu_run, chemin)) return jeu_run;
    wau_jeu* j = *chemin ? wau_charge(p->WT.c_str()) : nullptr;
    if (j) jeu_run = j;
    else {
        jeu_run = nullptr;
        if (messages) message("Choisir une table WAU valide");
    }
    return jeu_run;
}

void codif_jeu_oublie()
{
    if (jeu_run && wau_jeu_nom(jeu_run)) {
        // Detached before it is freed, while the pointer is still valid.
        wau_detache(jeu_run);
        wau_libere(jeu_run);
    }
    jeu_run = nullptr;
}

int codif_page_numero(const char* entree)
{
    if (!entree || !entree[0]) return -1;
    // A one-character entry is fine, since entree[1] is then its terminator. strtol skips the
    // blank that "%2d" puts before a single digit, so " 7 : SYM" gives 7.
    char t[3] = {entree[0], entree[1], 0};
    char* fin = nullptr;
    const long n = std::strtol(t, &fin, 10);
    return fin == t || n < 0 ? -1 : static_cast<int>(n);
}

const CWauElement* codif_page(const wau_jeu* jeu, int numero)
{
    return jeu && numero >= 0 && numero < 250 ? wau_element(jeu, WAU_PAGE, numero) : nullptr;
}

const char* codif_titre(const CWauElement* e)
{
    const char* t = e ? wau_element_user(wau_cherche_item(e->zones, "TIT")) : nullptr;
    return t ? t : "";
}

void codif_table_defaut(CDialParamCodif* p)
{
    if (!p) return;
    // A WT already chosen is kept. The default is the third field of TABLES_DEF and needs an open
    // chantier.
    if (p->WT.empty() && chtdef.m_NomCht.size() >= 2) {
        CStringArray t;
        if (chtdef.Getvar("$VARCHT", "TABLES_DEF", 6, t) > 0 && t.size() > 2) p->WT = t[2];
    }
    if (!p->hwnd()) return;
    ui::ComboBox wt(p->item(IDC_WT));
    wt.resetContent();
    std::string dossiers = chtdef.GetPathWau(1, nullptr);
    size_t debut = 0;
    // The search path is cut at each ';', empty pieces being skipped. A file name found in several
    // folders is listed once.
    while (debut <= dossiers.size()) {
        size_t fin = dossiers.find(';', debut);
        if (fin == std::string::npos) fin = dossiers.size();
        std::string d = dossiers.substr(debut, fin - debut);
        debut = fin + 1;
        if (d.empty()) continue;
        if (d.back() != '\\') d += '\\';
        for (const sys::DirEntry& e : sys::findFiles(d + "*.WAU"))
            if (!e.isDirectory && wt.findStringExact(-1, e.name) < 0) wt.addString(e.name);
    }
    // Emptying the combo also clears its edit text, so WT is put back. This rewrites the other
    // controls too: values typed by the user must have been read into the record beforehand.
    p->updateData(false);
}

int codif_pages_remplit(CDialParamCodif* p)
{
    if (!p) return -1;
    // The warning about a bad table is shown only with the window open; without one the lists are
    // still computed, to settle WS and WL.
    wau_jeu* jeu = codif_jeu(p, p->hwnd() != 0);
    const bool fenetre = p->hwnd() != 0;
    ui::ComboBox ws(fenetre ? p->item(IDC_WS) : 0), wl(fenetre ? p->item(IDC_WL) : 0);
    if (fenetre) {
        ws.resetContent();
        wl.resetContent();
    }
    // Without a set the combos stay empty, but WS and WL keep their text.
    if (!jeu) return -1;
    std::vector<std::string> entrees;
    for (int n = 0; n < 250; ++n) {
        const CWauElement* e = codif_page(jeu, n);
        if (!e) continue;
        char t[80];
        std::snprintf(t, sizeof t, "%2d : %s", n, e->nom);
        std::string s = t;
        if (*codif_titre(e)) s += std::string(":") + codif_titre(e);
        // The entry becomes a field of the ";"-separated record.
        entrees.push_back(sans_pv(s));
    }
    // An entry still in the list is kept as it is. Otherwise the first one holding the motif
    // replaces it, and when none does the old text stays and the combo ends up with no selection.
    auto choisit = [&](std::string& v, const char* motif) {
        for (const std::string& e : entrees)
            if (e == v) return;
        for (const std::string& e : entrees)
            if (e.find(motif) != std::string::npos) {
                v = e;
                return;
            }
    };
    choisit(p->WS, "SYM");
    choisit(p->WL, "LIG");
    if (fenetre) {
        for (const std::string& e : entrees) {
            ws.addString(e);
            wl.addString(e);
        }
        ws.setCurSel(ws.findStringExact(-1, p->WS));
        wl.setCurSel(wl.findStringExact(-1, p->WL));
    }
    return static_cast<int>(entrees.size());
}

void codif_table_cod(CDialParamCodif* p)
{
    if (!p) return;
    // May change WS and WL, so the controls are refreshed before the menu opens.
    codif_pages_remplit(p);
    p->updateData(false);
    ui::Menu menu;
    menu.appendItem(ui::MF_STRING, ID_COD, "Création d'une table --.cod de Géocodification COVADIS selon cette Wau");
    const ui::Point souris = ui::getCursorPos();
    // TPM_RETURNCMD makes the call return the chosen item, so the export starts here and not
    // through onCommand.
    if (ui::trackPopupMenu(menu, ui::TPM_RETURNCMD, souris.x, souris.y, p->hwnd()) == ID_COD) codif_ecrit_cod(p);
}

int codif_ecrit_cod(CDialParamCodif* p)
{
    wau_jeu* jeu = codif_jeu(p, true);
    if (!jeu) return 0;
    const auto* ps = static_cast<const CWauPage*>(static_cast<const CElement*>(codif_page(jeu, codif_page_numero(p->WS.c_str()))));
    if (!ps) {
        message("Choisir une page de Symboles valide");
        return 0;
    }
    const auto* pl = static_cast<const CWauPage*>(static_cast<const CElement*>(codif_page(jeu, codif_page_numero(p->WL.c_str()))));
    if (!pl) {
        message("Choisir une page de Lignes valide");
        return 0;
    }
    char local[300] = {};
    tavik_32(local, nullptr);
    std::string racine = local;
    if (!racine.empty() && racine.back() != '\\') racine += '\\';
    const std::string entete = racine + "INI\\Covadis-cod.def";
    std::string tete;
    // The head is read before anything is created, so a missing one leaves no folder or file
    // behind.
    if (!sys::readFile(entete, tete)) {
        message("Fichier '" + entete + "' Introuvable");
        return 0;
    }
    const int ns = ps->index, nl = pl->index;
    char suffixe[32];
    // For a WT of "A.WAU" with pages 3 and 4 the file is "A.WAU_03_04.cod".
    std::snprintf(suffixe, sizeof suffixe, "_%02d_%02d.cod", ns, nl);
    // Only the name part of WT: the file stays in the Covadis folder.
    std::string nom = nom_seul(p->WT);
    // These names would not make a usable file name, so "WAU" stands in for them.
    if (nom.empty() || nom == "." || nom == "..") nom = "WAU";
    const std::string dossier = racine + "Covadis";
    sys::createDirectories(dossier);
    const std::string sortie = dossier + "\\" + nom + suffixe;

    std::string out;
    size_t debut = 0;
    // Line ends are brought to "\n", and a last line without one receives it, so that the section
    // title below starts on its own line.
    while (debut < tete.size()) {
        size_t fin = tete.find('\n', debut);
        if (fin == std::string::npos) fin = tete.size();
        std::string ligne = tete.substr(debut, fin - debut);
        if (!ligne.empty() && ligne.back() == '\r') ligne.pop_back();
        out += ligne + "\n";
        debut = fin + 1;
    }
    out += "[Definitions_Codes]\n";
    // Read in parallel with points: variant v has code codes[v] and uses the symbol's plan for
    // points[v] points. Variants 0 and 1 share both values and differ in the 1 or 9 written later.
    static const int codes[6] = {16, 16, 23, 24, 26, 27};
    static const int points[6] = {1, 1, 1, 2, 2, 3};
    const int base_s = ps->appel, mini_s = ps->mini, maxi_s = ps->maxi;
    char t[1024];
    // maxi is excluded. The element is looked up at base + i but the code holds i alone: with a
    // base of 1000, index 5 reads element 1005 and writes "S00005_0".
    for (int i = mini_s; i < maxi_s; ++i) {
        const auto* s = static_cast<const CWauSymbole*>(static_cast<const CElement*>(wau_element(jeu, WAU_SYMBOLE, base_s + i)));
        if (!s) continue;
        // Element found by the same name, used below wherever the page's own title, colour or plan
        // is empty. It may be null.
        const auto* f = static_cast<const CWauSymbole*>(static_cast<const CElement*>(wau_cherche(jeu, WAU_SYMBOLE, s->nom, 0)));
        std::string titre = codif_titre(s);
        if (titre.empty() && f) titre = codif_titre(f);
        titre = sans_pv(titre);
        const std::int32_t xs = s->couleur, xf = f ? f->couleur : -1;
        // A colour of 0 counts as set. The order is the page's symbol, then the namesake, then 0.
        const int x = xs >= 0 && xs != INDICE_VIDE ? xs : xf >= 0 && xf != INDICE_VIDE ? xf : 0;
        for (int v = 0; v < 6; ++v) {
            const int k = points[v];
            std::int32_t n = s->plan(k);
            if (!(n > 0 && n != INDICE_VIDE) && f) n = f->plan(k);
            // A variant with no plan is left out: a symbol that has one for a single point only
            // gives the lines _0 and _1.
            if (!(n > 0 && n != INDICE_VIDE)) continue;
            const CWauElement* pe = plan(jeu, n);
            const char* nomplan = pe ? pe->nom : "";
            if (v < 2)
                std::snprintf(t, sizeof t, "S%05d_%d;%d;%s;0;tcpoint.bpt;11;2;0;;%d%s;%d;%s;%d;3;0.000;0.000;0.000\n", i, v,
                              codes[v], titre.c_str(), k, s->nom + 1, v == 1 ? 9 : 1, nomplan, x);
            else
                std::snprintf(t, sizeof t, "S%05d_%d;%d;%s;0;tcpoint.bpt;11;2;0;;%d%s;%d;%s;%d;3;1\n", i, v, codes[v],
                              titre.c_str(), k, s->nom + 1, 1, nomplan, x);
            out += t;
        }
    }
    const int base_l = pl->appel, mini_l = pl->mini, maxi_l = pl->maxi;
    for (int i = mini_l; i < maxi_l; ++i) {
        const auto* l = static_cast<const CWauLigne*>(static_cast<const CElement*>(wau_element(jeu, WAU_LIGNE, base_l + i)));
        if (!l) continue;
        const auto* f = static_cast<const CWauLigne*>(static_cast<const CElement*>(wau_cherche(jeu, WAU_LIGNE, l->nom, 0)));
        std::int32_t n = l->plan;
        if (!(n > 0 && n != INDICE_VIDE) && f) n = f->plan;
        const CWauElement* pe = plan(jeu, n);
        // Without a plan the line is still written, on "0", whereas a symbol variant is skipped.
        const std::string calque = pe ? pe->nom : "0";
        std::string titre = codif_titre(l);
        if (titre.empty() && f) titre = codif_titre(f);
        titre = sans_pv(titre);
        const std::int32_t xl = l->couleur, xf = f ? f->couleur : -1;
        // Same order as for symbols, but the last resort is -1 instead of 0.
        const int x = xl >= 0 && xl != INDICE_VIDE ? xl : xf >= 0 && xf != INDICE_VIDE ? xf : -1;
        // Each line style gives eight records that differ only in this letter, from "L00005@#" to
        // "L00005G#" for index 5.
        for (const char c : {'@', 'A', 'B', 'C', 'D', 'E', 'F', 'G'}) {
            std::snprintf(t, sizeof t, "L%05d%c#;41;%s;0;tcpoint.bpt;19;2;0;;;%s;0;%s;%d;3;1\n", i, c, titre.c_str(), l->nom,
                          calque.c_str(), x);
            out += t;
        }
    }
    sys::AtomicWriter w;
    if (!w.open(sortie) || !w.write(out) || !w.commit()) {
        // Any failed step, including the commit, drops the pending output before the user is told.
        w.abandon();
        message("Fichier '" + sortie + "' Impossible à créer");
        return 0;
    }
    EditIniFile(sortie.c_str(), "", 0);
    sys::messageBox(0, "Fichier '" + sortie + "' Généré\nLe mettre dans le répertoire Covadis", "Géocodification",
                    sys::MB_OK | sys::MB_ICONINFORMATION);
    return 1;
}
