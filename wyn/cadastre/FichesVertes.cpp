// The DMPC green sheets. The plug-in lays out nothing itself: it sets named
// values of the report object and runs, in order, the script calls that
// the print template implements (Parametres, INITGEN, RECTO, VersoTete,
// VersoParc, VersoParcT, VersoFin and assignments).
//   Texts from the drawing pasted into script lines are written as
//   JavaScript string literals: "\", the quote in use, line ends and "</"
//   escaped; the surveyor's text is HTML-escaped before its "/" become
//   "<br>".
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fundal/console/console.h"
#include "fundal/strings/NumText.h"
#include "fundal/system/DOS.h"
#include "fundal/state/FundalSeg.h"
#include "platform/com/Dispatch.h"
#include "tavikgen/frame/CTavikgenApp.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/tables/CTbl.h"
#include "wyn/cadastre/DialDMPC.h"
#include "wyn/cadastre/Interne.h"
#include "wyn/cadastre/LecturesDMPC.h"
#include "wyn/cadastre/ReglagesDMPC.h"
#include "wyn/host/CTavikHtml.h"
#include "wyn/host/Geometrie.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Wyn.h"
#include "wyn/vectorbase/XData.h"

using namespace cadastre;
using fundal::formatC;

namespace {

// Rows a page holds. Each division takes one row and each parcel one more for its VersoParcT line,
// so a parcel with 4 divisions uses 5.
constexpr int kLignesPage = 23;

// The text inside a JavaScript string literal quoted with quote.
std::string js(const std::string& texte, char quote = '"')
{
    // Characters are escaped one by one, so an added backslash is not escaped again. For "</" the
    // slash is consumed with the "<": an HTML parser would otherwise see a closing tag inside the
    // script.
    std::string r;
    for (size_t i = 0; i < texte.size(); ++i) {
        const char c = texte[i];
        if (c == '\\') r += "\\\\";
        else if (c == quote) r += std::string("\\") + quote;
        else if (c == '\n') r += "\\n";
        else if (c == '\r') r += "\\r";
        else if (c == '<' && i + 1 < texte.size() && texte[i + 1] == '/') {
            r += "<\\/";
            ++i;
        } else r += c;
    }
    return r;
}

std::string html(const std::string& texte)
{
    // One pass over the source, so the "&" of an inserted entity is not escaped a second time.
    std::string r;
    for (char c : texte) {
        switch (c) {
        case '&': r += "&amp;"; break;
        case '<': r += "&lt;"; break;
        case '>': r += "&gt;"; break;
        case '"': r += "&quot;"; break;
        case '\'': r += "&#39;"; break;
        default: r += c;
        }
    }
    return r;
}

std::string remplace(std::string t, const std::string& de, const std::string& par)
{
    // The search resumes after the inserted text, so a replacement that contains de cannot loop.
    // de must not be empty.
    for (size_t p = 0; (p = t.find(de, p)) != std::string::npos; p += par.size()) t.replace(p, de.size(), par);
    return t;
}

std::string serre(const char* t)
{
    // Blanks and tabs are cut at both ends. A null or all-blank text gives an empty string, which
    // callers test to choose a fallback.
    std::string s = t ? t : "";
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    const size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

void ajoute_unique(std::vector<std::string>& liste, const std::string& t)
{
    // Keeps the order of first appearance. Empty texts are dropped, so a parcel without a PR text
    // leaves no blank entry in the page head.
    if (!t.empty() && std::find(liste.begin(), liste.end(), t) == liste.end()) liste.push_back(t);
}

// Entry i from the columns-th on appended to entry i modulo columns.
void replie(std::vector<std::string>& liste, size_t colonnes)
{
    // With 3 columns and 5 entries, entry 3 joins entry 0 and entry 4 joins entry 1, then the list
    // is cut to 3. The loop reads entries past the cut, so the resize must come last.
    for (size_t i = colonnes; i < liste.size(); ++i) liste[i % colonnes] += "; " + liste[i];
    if (liste.size() > colonnes) liste.resize(colonnes);
}

// The graphic and compensated surfaces of a letter in the technical text
// (";A=123:4;B=..."); both 0 when the letter is not there.
void surfaces(const std::string& technique, const char* lettre, double& graphique, double& compensation)
{
    graphique = compensation = 0;
    // The key includes the leading ";", so "A" cannot match the end of a longer name. That is why
    // the caller puts a ";" in front of the stored text: without it the first item would not be
    // found.
    const std::string cle = std::string(";") + (lettre ? lettre : "") + "=";
    const size_t p = technique.find(cle);
    if (p == std::string::npos) return;
    graphique = fundal::atofC(technique.c_str() + p + cle.size());
    const size_t deux_points = technique.find(':', p + cle.size());
    if (deux_points != std::string::npos) compensation = fundal::atofC(technique.c_str() + deux_points + 1);
}

const char* texte_r(const division_dmpc* d)
{
    // The text shown for a division: its R attribute when that has one, else its letter. It serves
    // for sorting, for the row itself and for the uppercase count.
    const char* t = texte_de(d->attr_r);
    return t ? t : d->lettre;
}

// Hides the dialogs for the lifetime of the object. The destructor restores them on every way out
// of FichesVertes, early returns and exceptions included.
struct Masque {
    masque_dialogues m;
    explicit Masque(ui::Hwnd h) { dial_masque(m, static_cast<sys::Hwnd>(h)); }
    ~Masque() { dial_restaure(m); }
};

}  // namespace

void CDialDMPC::VersoFin(int debut_page, std::vector<std::string>& scripts, std::vector<std::string>& proprietaires,
                         std::vector<std::string>& parcelles)
{
    // Closes the page opened at debut_page. The owners and parcels of a page are known only once
    // its rows are written, so RECTO is left as an unfinished string by ouvre_page and completed
    // here: owners, then "\",\"", then parcels, then the closing bracket. Both lists are emptied
    // for the next page.
    replie(proprietaires, 3);
    replie(parcelles, 7);
    // debut_page is an index into scripts, so it holds only while scripts has not been emptied
    // since the page was opened.
    if (debut_page >= 0 && debut_page < static_cast<int>(scripts.size())) {
        std::string& recto = scripts[debut_page];
        for (const std::string& p : proprietaires) recto += js(p) + "<br>";
        recto += "\",\"";
        for (const std::string& p : parcelles) recto += js(p) + "<br>";
        recto += "\");";
    }
    scripts.push_back("VersoFin();");
    proprietaires.clear();
    parcelles.clear();
}

void CDialDMPC::VideScripts(CTavikHtml& objet, std::vector<std::string>& scripts)
{
    // Runs the queued lines in order. The queue exists because "$CurrentPage" shows page and
    // total, as in " 2/5", and nb_pages is final only when the whole section is laid out. Both are
    // reset after, so numbering restarts with each section.
    int page = 0;
    for (const std::string& s : scripts) {
        if (s.rfind("RECTO(", 0) == 0) objet.SetStr("$CurrentPage", formatC(" %d/%d", ++page, nb_pages).c_str());
        objet.ExeScript(s.c_str());
    }
    scripts.clear();
    nb_pages = 0;
}

int CDialDMPC::FichesVertes()
{
    // Selects the parcels, opens the template, then queues script lines page by page and runs them
    // at each change of section and at the end. The return value is 0 on every path, so it tells
    // the caller nothing about success.
    Masque masque(hwnd());
    RegTavikOcx(1);
    if (hwnd()) updateData(true);
    CTbl table(0, tri_no_parc, "");
    // Without a source of processing, 'S' is used.
    const char m = source_traitement.empty() ? 'S' : source_traitement[0];
    // Default pattern, handed to dmpc_parametre before it is used to build the file name.
    CString modele_fichier = "%d%c%s%p.txt";
    dmpc_parametre(commune.c_str(), modele_fichier, "NOMFDA");
    nb_pages = 0;
    const int total = dmpc_selectionne(&table, m, section.c_str());
    if (total <= 0) return 0;
    progression(total, "Calcul Surfaces:");
    // Ends the progress display exactly once: explicitly before the result is shown, or from the
    // destructor on an early return or an exception. The flag keeps the second call from ending it
    // again.
    struct Compteur {
        bool arrete = false;
        void arrete_le()
        {
            if (!arrete) progression(-1, nullptr);
            arrete = true;
        }
        ~Compteur() { arrete_le(); }
    } compteur;
    try {
        CTavikHtml objet;
        CString modele = std::string(pvg ? pvg->DirRef : "") + "ACCESS/DMPC/DMPC.HTM";
        dmpc_parametre(commune.c_str(), modele, "MODELDMPC");
        if (objet.OpenModele(modele.c_str()) <= 0) return 0;
        std::string dossier;
        // A drawing without a name gets no folder, and "$ChtDirDmpc" is then set to an empty text.
        if (!chtdef.m_NomCht.empty()) {
            dossier = std::string(DOS::GetPName(chtdef.m_NomCht.c_str(), "UR")) + "DMPC\\";
            DOS::CreateDir(dossier.c_str(), 2);
        }
        objet.SetStr("$ChtDirDmpc", dossier.c_str());
        objet.SetStr("$Geometre", remplace(html(geometre), "/", "<br>").c_str());
        objet.SetStr("$NoAffaire", ("Aff:" + std::string(DOS::GetPName(chtdef.m_NomCht.c_str(), "N"))).c_str());
        std::string nom_commune = commune;
        // The search starts at the second character, so a leading "/" does not count as a
        // separator. "ABC/DEF" gives "ABC" as commune and "DEF" as department; without a "/" the
        // whole text is the commune and "$TDepartement" is not set.
        const size_t barre = commune.find('/', 1);
        if (!commune.empty() && barre != std::string::npos) {
            objet.SetStr("$TDepartement", commune.substr(barre + 1).c_str());
            nom_commune = commune.substr(0, barre);
        }
        objet.SetStr("$TCommune", nom_commune.c_str());
        // The values above must be set before this call, since the template's scripts run against
        // them. INITGEN can then stop the run by leaving "CANCEL" in "$BVALID".
        objet.ExeScript("Parametres();");
        objet.ExeScript(formatC("INITGEN('#%d');", thread_principal).c_str());
        if (objet.GetStr("$BVALID") == "CANCEL") return 0;

        std::vector<std::string> scripts, proprietaires, parcelles;
        // -1 means that no page is open yet. With section_courante at "**", the first parcel
        // differs from it and so opens the first page.
        int debut_page = -1, lignes = 0, rang = 0;
        std::string section_courante = "**", nom_fichier;
        // File-name parts from the drawing's texts: nothing that leaves the folder.
        const std::string d = dmpc_partie_nom(commune.substr(0, 2)),
                          c = dmpc_partie_nom(commune.size() > 2 ? commune.substr(2, 3) : "");
        auto ouvre_page = [&](const std::string& sec) {
            // The index is taken before the push, so it points at the RECTO line that VersoFin
            // will complete. VersoTete follows it and the row count restarts.
            debut_page = static_cast<int>(scripts.size());
            ++nb_pages;
            scripts.push_back("RECTO(\"" + js(sec) + "\",\"");
            scripts.push_back("VersoTete();");
            lignes = 0;
        };
        CCentroDMPC centro;
        table.tri->Rewind();
        while (auto* e = static_cast<CETriNoParc*>(table.tri->Next(nullptr))) {
            progression(++rang, nullptr);
            if (!LitCentroDMPC(e->bloc, &centro, section.c_str())) {
                // The centroid is reused from one parcel to the next, so it is reset on this path
                // as well as at the end of the loop.
                centro.Init();
                continue;
            }
            char technique_lue[1024] = {};
            std::string technique;
            if (centro.bloc && xd_lit_texte(centro.bloc, "STECHNIQUE", technique_lue, sizeof technique_lue))
                technique = std::string(";") + technique_lue;
            const std::string sec = centro.section;
            // The strict "<" leaves room for the parcel's own VersoParcT row. With 18 rows used, 4
            // divisions give 22 and end at 23, still on the page; 5 divisions give 23 and start a
            // new one.
            if (!(sec == section_courante && lignes + centro.nb_divisions < kLignesPage)) {
                // Order matters: the open page is completed first, then a finished section is run,
                // which empties scripts and sets nb_pages to 0, and only then does ouvre_page take
                // its index and count the new page.
                if (debut_page >= 0) VersoFin(debut_page, scripts, proprietaires, parcelles);
                if (sec != section_courante) VideScripts(objet, scripts);
                // Built once, from the first parcel read, and reused for all later pages.
                if (nom_fichier.empty())
                    nom_fichier = dmpc_nom_fichier(modele_fichier.c_str(), d.c_str(), c.c_str(),
                                                   dmpc_partie_nom(sec).c_str(), dmpc_partie_nom(centro.numero).c_str());
                objet.SetStr("$NomFichier", nom_fichier.c_str());
                ouvre_page(sec);
            }
            section_courante = sec;
            // The owner shown is the trimmed label, or the folio when the label is blank.
            std::string proprietaire = serre(centro.libelle.c_str());
            if (proprietaire.empty()) proprietaire = centro.folio;
            ajoute_unique(proprietaires, proprietaire);
            // Divisions whose shown text starts with an uppercase A to Z count as NbreArpent, the
            // others as NbreGraphique; the two add up to nb_divisions.
            int arpent = 0;
            for (int i = 0; i < centro.nb_divisions; ++i) {
                const char* r = texte_r(centro.divisions[i]);
                if (r && r[0] >= 'A' && r[0] <= 'Z') ++arpent;
            }
            scripts.push_back(formatC("NbreArpent=%d;NbreGraphique=%d;", arpent, centro.nb_divisions - arpent));
            const CPoint3d insertion = centro.bloc ? point_de(centro.bloc, 0) : centro.point;
            const division_dmpc* premiere = centro.nb_divisions > 0 ? centro.divisions[0] : nullptr;
            std::vector<division_dmpc*> ordre(centro.divisions, centro.divisions + centro.nb_divisions);
            std::sort(ordre.begin(), ordre.end(),
                      [](const division_dmpc* a, const division_dmpc* b) { return std::strcmp(texte_r(a), texte_r(b)) < 0; });
            for (division_dmpc* div : ordre) {
                // Reached within a parcel of more than 22 divisions, which no page can hold whole:
                // it continues on a fresh page of the same section.
                if (lignes >= kLignesPage) {
                    VersoFin(debut_page, scripts, proprietaires, parcelles);
                    ouvre_page(sec);
                }
                const std::string pr = serre(texte_de(div->attr_pr));
                ajoute_unique(parcelles, pr);
                double graphique, compensation;
                // Looked up by the division's letter, not by the text of its R attribute. The two
                // assignments are queued just before the row's VersoParc call, so the template
                // finds them set when it draws that row.
                surfaces(technique, div->lettre, graphique, compensation);
                scripts.push_back(formatC("SurfGraphique=%.0f;SurfCompensation=%.0f;", graphique, compensation));
                // Stays 0 for a division without an SR attribute.
                double sr = 0;
                if (div->attr_sr) val_apres_egal(texte_de(div->attr_sr), sr);
                // Both forms give five arguments, and the next line adds the same three, so
                // VersoParc receives eight in either case. Only one row carries the parcel's
                // section, position, number and cadastral surface.
                std::string ligne =
                    div == premiere
                        ? formatC("VersoParc(\"%s\",\"%.0f,%.0f\",\"%s\",%.0f,\"\"", js(sec).c_str(), insertion.x,
                                  insertion.y, js(centro.numero).c_str(), centro.surf_cadastre)
                        : std::string("VersoParc(\"\",\"\",\"\",\"\",\"\"");
                ligne += formatC(",\"%s\",\"%s\",%.0f)", js(texte_r(div)).c_str(), js(pr).c_str(), sr);
                scripts.push_back(ligne);
                ++lignes;
            }
            scripts.push_back("VersoParcT();");
            ++lignes;
            centro.Init();
        }
        // The last page has no successor to close it. It must be completed before the queue is
        // run, or its RECTO line would still be an open string.
        if (debut_page >= 0) VersoFin(debut_page, scripts, proprietaires, parcelles);
        VideScripts(objet, scripts);
        compteur.arrete_le();
        objet.CloseW();
        objet.IExplore("");
    } catch (const com::Error& e) {
        // A failed automation call ends the sheets with a message; the dialogs and the progress
        // display are restored by their destructors.
        mprintf("\nProbleme avec FichesVertes : %s", e.what());
    }
    return 0;
}
