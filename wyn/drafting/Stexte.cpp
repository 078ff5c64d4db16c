/*
 * Runs a dialog for entering drawing texts with the help of word dictionaries, and holds a second
 * dialog for filtering entities by traceability. Dictionary files are appended to m_Mots, sorted
 * and stripped of duplicates by liste_trie, and shown through liste_filtre as the user types. Each
 * element of m_Mots is a flag character followed by the word, so code that reads a word starts at
 * index 1. The dialog objects are created on first use and kept until stexte_libere, which lets
 * words, history and window place survive from one call to the next. c_stexte hands the accepted
 * text to its caller and to Lisp symbols, while GetLayerCStexte uses a separate instance for layer
 * names.
 */
#include "wyn/drafting/Stexte.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "fundal/console/console.h"
#include "fundal/settings/settings.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/strings/STR.h"
#include "fundal/system/DOS.h"
#include "platform/cad/Commands.h"
#include "platform/cad/Database.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/ResBuf.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/SysVars.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/process.h"
#include "platform/ui/Controls.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/mfc/CFileDialog.h"
#include "widgal/sort/tri_de_fichier.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Erreurs.h"

namespace {

// kArret is the number of matches after which typing stops filling the list box. The remaining
// matches are added when the box gets the focus.
constexpr size_t kHistorique = 20, kRecents = 10, kArret = 51;
// m_Reprise below this limit is an index into m_Mots; at or above it, it means that the whole list
// has been walked for m_Cherche.
constexpr uint32_t kPlafond = 0x70000000;

std::string majuscules(std::string s)
{
    // The cast to unsigned char matters: an accented letter could otherwise be a negative index
    // into the table.
    for (char& c : s) c = static_cast<char>(STR::Chr_majuscule[static_cast<unsigned char>(c)]);
    return s;
}

// The current text style, upper-cased ("STANDARD" when it cannot be read).
std::string style_courant()
{
    std::u16string courant;
    return cad::getVarString(u"TEXTSTYLE", courant) ? majuscules(sys::fromUtf16(courant)) : "STANDARD";
}

// Every text style of the drawing in the box, the current one shown.
void styles_remplit(const ui::ComboBox& boite)
{
    boite.resetContent();
    if (cad::Database* db = cad::workingDatabase()) {
        cad::ObjectPtr<cad::SymbolTable> table(db->textStyleTableId(), cad::OpenMode::Read);
        if (table)
            for (cad::ObjectId id : table->recordIds()) {
                cad::ObjectPtr<cad::TextStyleTableRecord> r(id, cad::OpenMode::Read);
                if (r && !r->name().empty()) boite.addString(majuscules(sys::fromUtf16(r->name())));
            }
    }
    const std::string courant = style_courant();
    int i = boite.findStringExact(-1, courant);
    // A current style missing from the table read is added, so there is an entry to select even
    // when no drawing is open.
    if (i < 0) i = boite.addString(courant);
    boite.setCurSel(i);
}

std::string dossier_local()
{
    char local[260] = "", reference[260] = "";
    DOS::Tavik_32(local, reference);
    return local;
}

// Settings of the recent dictionaries.
std::string recents_lus(const std::string& cle)
{
    // One byte more than the length asked for and filled with zeros, so the text read stays
    // terminated.
    std::vector<char> buf(5001, 0);
    if (DOS::Gets_ini("TAVIK32", "CStexteFiles", "B", cle.c_str(), buf.data(), 5000) < 1) return {};
    return buf.data();
}

// The whole file rewritten through a temporary beside it.
bool reecrit(const std::string& chemin, const std::vector<std::string>& lignes)
{
    sys::AtomicWriter w;
    if (!w.open(chemin)) return false;
    for (const std::string& l : lignes)
        if (!w.write(l) || !w.write("\r\n")) return false;
    return w.commit();
}

bool ajoute_ligne(const std::string& chemin, const std::string& ligne)
{
    std::vector<std::string> lignes;
    stexte_lit_dico(chemin, lignes);
    lignes.push_back(ligne);
    return reecrit(chemin, lignes);
}

// Two instances, because the texts and the layer names have their own words, history and recent
// files.
std::unique_ptr<CStexte> dialogue_texte, dialogue_calques;
std::unique_ptr<Ctrace> filtre_trace;

ui::DialogTemplate modele()
{
    using namespace ui;
    return dialogTemplate(
        CStexte::IDD, "Entrez votre TEXTE ", 330, 200, kModalDialogStyle | WS_THICKFRAME,
        {comboBox(CStexte::ID_TEXTE, 7, 7, 250, 100, CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP),
         defPushButton(IDOK, "OK - ENTREE", 265, 7, 58, 14),
         pushButton(IDCANCEL, "Annuler", 265, 24, 58, 14),
         pushButton(CStexte::ID_AJOUTE, "Ajouter au DICO", 265, 41, 58, 14),
         pushButton(CStexte::ID_SAUT, "Saut Ligne MTEXT", 265, 58, 58, 14),
         pushButton(CStexte::ID_AIDE, "AIDE ", 265, 75, 58, 14),
         pushButton(CStexte::ID_DDSTYLE, "STYLE Autocad", 265, 92, 58, 14),
         comboBox(CStexte::ID_STYLE, 265, 109, 58, 80, CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP),
         radioButton(CStexte::ID_DEBUT_LIGNE, "Debut ligne", 7, 24, 60, 10, WS_GROUP),
         radioButton(CStexte::ID_DEBUT_MOT, "Debut mot", 70, 24, 60, 10),
         radioButton(CStexte::ID_PARTOUT, "N'importe ou", 133, 24, 60, 10),
         listBox(CStexte::ID_MOTS, 7, 38, 250, 100, LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP),
         comboBox(CStexte::ID_GENRE, 7, 145, 80, 60, CBS_DROPDOWNLIST | WS_TABSTOP),
         label(0, "Nom Block:", 92, 147, 40, 8),
         editBox(CStexte::ID_BLOC, 135, 145, 60, 12, WS_TABSTOP),
         groupBox(0, "Incrément sur fin", 7, 160, 80, 30),
         comboBox(CStexte::ID_INCREMENT, 12, 171, 70, 80, CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP),
         groupBox(0, "Texte d'entète", 92, 160, 165, 30),
         comboBox(CStexte::ID_ENTETE, 97, 171, 155, 80, CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP)});
}

ui::Menu menu_fichier()
{
    ui::Menu derniers;
    // The greyed entries are enabled by liste_filtre once there is a dictionary path or a word to
    // act on. The popup of recent files starts empty and is filled by menu_derniers_fichiers.
    ui::Menu f;
    f.appendItem(ui::MF_STRING, CStexte::M_AJOUTER, "Ajouter Fichier");
    f.appendItem(ui::MF_STRING, CStexte::M_RECHARGER, "Recharger les DICOS");
    f.appendItem(ui::MF_STRING | ui::MF_GRAYED, CStexte::M_VIDER, "Vider Liste");
    f.appendItem(ui::MF_STRING | ui::MF_GRAYED, CStexte::M_LOCAL, "Complèter DICO LOCAL");
    f.appendItem(ui::MF_STRING | ui::MF_GRAYED, CStexte::M_CHANTIER, "Complèter DICO CHANTIER");
    f.appendItem(ui::MF_STRING, CStexte::M_PURGER, "Purger La Liste");
    f.appendItem(ui::MF_STRING, CStexte::M_PURGER_LOCAL, "Purger DICO LOCAL");
    f.appendItem(ui::MF_STRING, CStexte::M_PURGER_CHANTIER, "Purger DICO CHANTIER");
    f.appendItem(ui::MF_STRING, CStexte::M_SAUVER, "Sauver la Liste actuelle dans un Fichier");
    f.appendItem(ui::MF_STRING, CStexte::M_SAUVER_VISIBLE, "Sauver la Liste visible dans un Fichier");
    f.appendItem(ui::MF_STRING | ui::MF_GRAYED, CStexte::M_VISIBLE_CHANTIER,
                 "Sauver la Liste visible dans le DICO CHANTIER");
    f.appendItem(ui::MF_STRING, CStexte::M_EDITER_LOCAL, "Editer le DICO LOCAL");
    f.appendItem(ui::MF_STRING, CStexte::M_EDITER_CHANTIER, "Editer le DICO CHANTIER");
    f.appendPopup("Derniers Fichiers", derniers);
    ui::Menu barre;
    barre.appendPopup("Fichier", f);
    return barre;
}

std::string texte_de(const ui::Dialog& d, int id)
{
    return d.itemText(id);
}

}  // namespace

// ---- The dialog.

CStexte::CStexte(sys::Hwnd parent, const char* cle) : ui::Dialog(modele(), parent), m_Cle(cle ? cle : "CSTEXTE")
{
    // Stored newest first: read back in that order.
    const std::string v = recents_lus(m_Cle);
    // A path counts only if a semicolon follows it, which is how recents_stocke writes them:
    // "A.TXT;B.TXT;" gives two entries. Empty pieces are skipped.
    for (size_t debut = 0, p; (p = v.find(';', debut)) != std::string::npos && m_Recents.size() < kRecents;
         debut = p + 1)
        if (p > debut) m_Recents.push_back(v.substr(debut, p - debut));
    m_CheminLocal = dossier_local() + "\\ini\\DICOTXT.TXT";
    setMenu(menu_fichier());
    // Mode 3 empties the box, starts from the first word and stops after kArret matches, which
    // keeps typing responsive on a long dictionary.
    handleCommand(ID_TEXTE, ui::CBN_EDITCHANGE, [this] { liste_filtre(3); });
    handleCommand(ID_MOTS, ui::LBN_SELCHANGE, [this] {
        ui::ListBox l(item(ID_MOTS));
        const int i = l.curSel();
        if (i < 0) return;
        setItemText(ID_TEXTE, l.text(i));
        gotoControl(item(ID_TEXTE));
        // The text was changed by the program and not by typing, so the next search tests every
        // word again.
        m_Reprise = 0;
    });
    handleCommand(ID_MOTS, ui::LBN_DBLCLK, [this] {
        ui::ListBox l(item(ID_MOTS));
        const int i = l.curSel();
        if (i >= 0) setItemText(ID_TEXTE, l.text(i));
        m_Reprise = 0;
        onOK();
    });
    // Mode 4 has neither bit 1 nor bit 2: the box is kept and the walk goes on from m_Position to
    // the end, adding what the typing search left out.
    handleCommand(ID_MOTS, ui::LBN_SETFOCUS, [this] { liste_filtre(4); });
    handleCommand(ID_ENTETE, ui::CBN_EDITCHANGE, [this] { historique_ajoute(m_Entetes, itemText(ID_ENTETE)); });
    handleCommand(ID_INCREMENT, ui::CBN_KILLFOCUS, [this] {
        const std::string t = itemText(ID_INCREMENT);
        // An empty increment is accepted; a text that does not begin with a number sends the user
        // back to the field.
        if (!t.empty() && STR::Num(t.c_str(), 0) == 0) {
            sys::messageBox(hwnd(), "Vous devez saisir une valeur numérique ", "STEXTE", 0);
            gotoControl(item(ID_INCREMENT));
        }
    });
}

std::string CStexte::texte_tape() const
{
    // Before the window exists the member stands in for the field, so a dictionary can be loaded
    // and filtered beforehand.
    return hwnd() ? itemText(ID_TEXTE) : m_Texte;
}

void CStexte::recents_stocke() const
{
    std::string v;
    for (size_t i = 0; i < m_Recents.size() && i < kRecents; ++i) v += m_Recents[i] + ";";
    DOS::Sets_ini("TAVIK32", "CStexteFiles", "B", m_Cle.c_str(), v.c_str());
}

// Appends the words without looking for duplicates; callers that need a clean list call liste_trie
// afterwards. With retenir the path also goes to the head of the recent files. An unreadable file
// changes nothing.
bool CStexte::dico_charge(const std::string& chemin, bool retenir)
{
    std::vector<std::string> lignes;
    if (!stexte_lit_dico(chemin, lignes)) return false;
    if (retenir) {
        // Removing the path first, whatever its case, moves a known file to the front instead of
        // listing it twice. Since this erases from m_Recents, chemin must not refer to one of its
        // elements.
        std::erase_if(m_Recents, [&](const std::string& r) { return sys::equalsNoCase(r, chemin); });
        m_Recents.insert(m_Recents.begin(), chemin);
        if (m_Recents.size() > kRecents) m_Recents.resize(kRecents);
        recents_stocke();
        menu_derniers_fichiers();
    }
    // Flag '1' means not ruled out. New words therefore get tested even when the last search had
    // already gone through the whole list.
    for (const std::string& l : lignes) m_Mots.push_back("1" + l);
    if (!m_Mots.empty() && hwnd()) liste_filtre(3);
    return true;
}

int CStexte::liste_trie()
{
    // Compares from the second character on, so the search flag has no influence on the order. The
    // order is that of the bytes, with capitals before small letters.
    std::stable_sort(m_Mots.begin(), m_Mots.end(), [](const std::string& a, const std::string& b) {
        return std::strcmp(a.c_str() + 1, b.c_str() + 1) < 0;
    });
    // std::unique removes only neighbours, so it relies on the sort just done.
    auto fin = std::unique(m_Mots.begin(), m_Mots.end(),
                           [](const std::string& a, const std::string& b) { return a.compare(1, a.npos, b, 1) == 0; });
    m_Mots.erase(fin, m_Mots.end());
    m_Position = 0;
    return static_cast<int>(m_Mots.size());
}

// Shows the words that match the typed text and returns how many this call added. Bit 1 of mode
// empties the box and restarts at the first word, bit 2 stops after kArret matches. With sortie
// the matches go there instead of the box, from the first word to the last and without the stop.
int CStexte::liste_filtre(int mode, std::vector<std::string>* sortie)
{
    ui::ListBox boite(hwnd() ? item(ID_MOTS) : 0);
    const bool boite_la = hwnd() && item(ID_MOTS);
    if ((mode & 1) && boite_la) boite.resetContent();
    if ((mode & 1) || sortie) m_Position = 0;
    const std::string tape = majuscules(texte_tape());
    // Earlier failures remain valid only while the new text begins with the one they were found
    // for. Going from "AB" to "ABC" keeps them; going to "A" or "AX" tests every word again.
    if (tape.compare(0, m_Cherche.size(), m_Cherche) != 0) m_Reprise = 0;
    // After a complete walk m_Cherche and the flags are frozen together. If "AB" was walked to the
    // end, typing "ABC" leaves the words that failed only on the C at '1', so going back to "AB"
    // finds them without a new start.
    if (m_Reprise < kPlafond) m_Cherche = tape.substr(0, 40);
    if (ui::Menu* m = menu()) {
        m->enableItem(M_LOCAL, m_CheminLocal.size() > 5);
        m->enableItem(M_CHANTIER, m_CheminChantier.size() > 5);
        m->enableItem(M_VISIBLE_CHANTIER, m_CheminChantier.size() > 5);
        m->enableItem(M_VIDER, !m_Mots.empty());
    }
    // Comes after the box was emptied and the menu updated, so clearing the list also clears the
    // display.
    if (m_Mots.empty()) return 0;
    int ajoutes = 0;
    uint32_t vus = 0;
    for (size_t i = m_Position; i < m_Mots.size(); ++i) {
        std::string& e = m_Mots[i];
        ++vus;
        // Within what the last search walked, a word that failed a shorter
        // text cannot match this one.
        if (i < m_Reprise && e[0] == '0') continue;
        if (m_Reprise < kPlafond) e[0] = '0';
        if (!stexte_correspond(e.substr(1), tape, m_Mode)) continue;
        e[0] = '1';
        if (sortie) sortie->push_back(e.substr(1));
        else if (boite_la) boite.addString(e.substr(1));
        ++ajoutes;
        if ((mode & 2) && !sortie && static_cast<size_t>(ajoutes) >= kArret) {
            // With the 51st match at index 300, the next call in mode 4 starts at 301. m_Reprise
            // only grows here, because the words further on that were ruled out for a shorter text
            // are still ruled out.
            m_Position = i + 1;
            m_Reprise = std::max<uint32_t>(m_Reprise, static_cast<uint32_t>(m_Position));
            return ajoutes;
        }
    }
    m_Position = m_Mots.size();
    m_Reprise = kToutParcouru;
    return ajoutes;
}

bool CStexte::liste_sauve(bool visibles, const std::string& chemin)
{
    std::vector<std::string> mots;
    if (visibles) {
        // Takes the words that match the current text over the whole list, not just those already
        // in the box.
        liste_filtre(0, &mots);
    } else {
        for (const std::string& e : m_Mots) mots.push_back(e.substr(1));
    }
    // The flags were removed above; they must not reach a dictionary file.
    return reecrit(chemin, mots);
}

void CStexte::menu_derniers_fichiers()
{
    ui::Menu* m = menu();
    if (!m) return;
    const ui::Menu::Item* f = m->itemAt(0);
    if (!f || !f->popup) return;
    ui::Menu& fichier = *f->popup;
    for (int i = 0; i < fichier.itemCount(); ++i) {
        const ui::Menu::Item* it = fichier.itemAt(i);
        if (!it || !it->popup) continue;
        ui::Menu& d = *it->popup;
        // The old entries are removed by identifier before the new ones are appended, so the popup
        // can be rebuilt at will without doubling them.
        for (int k = 0; k < static_cast<int>(kRecents); ++k) d.removeItem(M_DERNIERS + k, ui::MF_BYCOMMAND);
        for (size_t k = 0; k < m_Recents.size() && k < kRecents; ++k) {
            std::string t = m_Recents[k];
            if (t.size() > 40) {
                const size_t b = t.find_last_of("\\/");
                // Only the caption is shortened, to the drive and the file name: a long path such
                // as C:\...\LOT\MOTS.TXT shows as "C:...\MOTS.TXT". The command finds the full
                // path by its rank in m_Recents.
                t = t.substr(0, 2) + "...\\" + (b == std::string::npos ? t : t.substr(b + 1));
            }
            d.appendItem(ui::MF_STRING, M_DERNIERS + static_cast<int>(k), t);
        }
        return;
    }
}

void CStexte::mode_recherche(int mode)
{
    m_Mode = static_cast<uint8_t>(mode);
    if (hwnd()) {
        // mode runs from 1 to 3 and is turned into a button by addition, so the three button
        // identifiers must follow one another.
        checkRadioButton(ID_DEBUT_LIGNE, ID_PARTOUT, ID_DEBUT_LIGNE + mode - 1);
        gotoControl(item(ID_TEXTE));
    }
    // The flags were set under the other matching rule and say nothing about this one.
    m_Reprise = 0;
    liste_filtre(3);
}

void CStexte::dico_ajoute()
{
    const std::string t = texte_tape();
    // Texts shorter than two characters are not taken into the dictionaries.
    if (t.size() < 2) return;
    if (std::none_of(m_Mots.begin(), m_Mots.end(), [&](const std::string& e) { return e.compare(1, e.npos, t) == 0; }))
        m_Mots.push_back("1" + t);
    m_Reprise = 0;
    liste_filtre(3);
    if (m_DicoLocal) ajoute_ligne(m_CheminLocal, t);
    if (m_DicoChantier) {
        // The project path may not have been set yet; it is worked out here, and without a project
        // the word goes to the other places only.
        if (m_CheminChantier.empty()) m_CheminChantier = chemin_chantier();
        if (!m_CheminChantier.empty()) ajoute_ligne(m_CheminChantier, t);
    }
}

void CStexte::saut_ligne_mtext()
{
    if (!hwnd()) return;
    ui::ComboBox c(item(ID_TEXTE));
    int debut = 0, fin = 0;
    c.getEditSel(debut, fin);
    std::string t = itemText(ID_TEXTE);
    // The selection comes from the control and is brought within the text, since replace throws if
    // its start lies past the end.
    debut = std::clamp(debut, 0, static_cast<int>(t.size()));
    fin = std::clamp(fin, debut, static_cast<int>(t.size()));
    // The whole text selected: the break goes at its end.
    if (debut == 0 && fin == static_cast<int>(t.size()) && !t.empty()) debut = fin;
    t.replace(static_cast<size_t>(debut), static_cast<size_t>(fin - debut), "\\P");
    setItemText(ID_TEXTE, t);
    // \P is the paragraph code of MTEXT and is two characters long, so the caret lands right after
    // it: "ABCD" with the caret at 2 becomes "AB\PCD" with the caret at 4.
    c.setEditSel(debut + 2, debut + 2);
}

std::string CStexte::chemin_chantier()
{
    const std::string& cht = chtdef.m_NomCht;
    const size_t point = cht.find_last_of('.');
    const size_t barre = cht.find_last_of("\\/");
    // The extension is cut only if the last dot belongs to the file name. C:\CH.T\LOT1.CHT leads
    // to C:\CH.T\LOT1DIC.TXT, and C:\CH.T\LOT1, whose dot is in the folder, gives the same result.
    std::string base = point != std::string::npos && (barre == std::string::npos || point > barre) ? cht.substr(0, point) : cht;
    if (base.size() < 2) return {};
    return base + "DIC.TXT";
}

void CStexte::historique_ajoute(std::vector<std::string>& h, const std::string& t)
{
    // Removing t before inserting it moves a repeated text to the front. t must not refer to an
    // element of h, because it is read again after the erase.
    std::erase(h, t);
    h.insert(h.begin(), t);
    if (h.size() > kHistorique) h.resize(kHistorique);
}

void CStexte::dico_trie(const std::string& chemin)
{
    if (!chemin.empty()) tri_de_fichier(chemin.c_str(), 2, 1);
}

void CStexte::dico_edite(const std::string& chemin)
{
    if (chemin.empty()) return;
    // Sorted before it is opened, so the user edits the file in its tidied form. The words edited
    // do not enter the list by themselves; the menu's reload command reads them.
    dico_trie(chemin);
    char editeur[260] = "";
    if (DOS::Gets_ini("TAVIK", "ACAD", "LR", "Editeur", editeur, sizeof editeur) < 1 || !editeur[0])
        std::snprintf(editeur, sizeof editeur, "EDIT");
    // The path as one argument: no shell splits or reads it.
    const int pid = sys::startProcess({editeur, chemin});
    // The command waits for the editor to close before it goes on.
    if (pid > 0) sys::waitForExit(pid, -1);
}

void CStexte::recharge()
{
    dico_charge(m_CheminLocal, false);
    if (m_CheminChantier.empty()) m_CheminChantier = chemin_chantier();
    if (!m_CheminChantier.empty()) dico_charge(m_CheminChantier, true);
}

bool CStexte::onInitDialog()
{
    // Puts the window back where destroyWindow last recorded it; a top of 0 counts as no place
    // recorded.
    if (m_Rect[1] != 0) sys::moveWindow(hwnd(), ui::Rect{m_Rect[0], m_Rect[1], m_Rect[2], m_Rect[3]});
    ui::ComboBox genre(item(ID_GENRE));
    for (const char* g : {"Type TEXT Simple", "Type ATTRIB(INSERT)", "Type MTEXT"}) genre.addString(g);
    ui::ComboBox inc(item(ID_INCREMENT));
    for (const char* v : {"-1.1", "-1", "0", "1", "1.1", "2", "3", "4", "5", "10", "15", "20"}) inc.addString(v);
    styles_remplit(ui::ComboBox(item(ID_STYLE)));
    menu_derniers_fichiers();
    if (ui::Menu* m = menu()) {
        m->checkItem(M_LOCAL, m_DicoLocal != 0);
        m->checkItem(M_CHANTIER, m_DicoChantier != 0);
    }
    // Once a text has been accepted, the proposal is that text moved on by the increment, and it
    // replaces what the caller had put in m_Texte.
    if (!m_Historique.empty()) m_Texte = stexte_propose(m_Historique.front(), m_Increment);
    const bool r = ui::Dialog::onInitDialog();
    checkRadioButton(ID_DEBUT_LIGNE, ID_PARTOUT, ID_DEBUT_LIGNE + m_Mode - 1);
    ui::ComboBox texte(item(ID_TEXTE));
    for (const std::string& h : m_Historique) texte.addString(h);
    ui::ComboBox entete(item(ID_ENTETE));
    for (const std::string& h : m_Entetes) entete.addString(h);
    setItemText(ID_TEXTE, m_Texte);
    if (m_Titre.size() >= 2) setText(m_Titre);
    // The field was filled by the program, so the first list is built from a complete test of the
    // words.
    m_Reprise = 0;
    liste_filtre(3);
    return r;
}

void CStexte::doDataExchange(ui::DataExchange& dx)
{
    ui::ddxCBString(dx, ID_TEXTE, m_Texte);
    int genre = m_Genre;
    ui::ddxCBIndex(dx, ID_GENRE, genre);
    // With nothing selected the index is negative and is brought to 0, the simple TEXT type.
    m_Genre = genre < 0 ? 0 : genre;
    ui::ddxText(dx, ID_BLOC, m_Bloc);
    ui::ddvMaxChars(dx, m_Bloc, 31);
    ui::ddxCBString(dx, ID_INCREMENT, m_Increment);
    ui::ddxCBString(dx, ID_ENTETE, m_Entete);
}

void CStexte::onOK()
{
    const std::string style = itemText(ID_STYLE);
    // A style the host refuses keeps the dialog open with the focus on the style box. This is
    // tested before the fields are read and the history changed, so a refusal leaves no trace
    // there.
    if (!style.empty() && !cad::setVarString(u"TEXTSTYLE", sys::toUtf16(style))) {
        gotoControl(item(ID_STYLE));
        return;
    }
    if (!updateData(true)) return;
    mprintf("\n %s ", m_Texte.c_str());
    // Recorded before the header is put in front: the history then proposes the bare text, and the
    // header is not added a second time on the next entry.
    historique_ajoute(m_Historique, m_Texte);
    historique_ajoute(m_Entetes, m_Entete);
    if (!m_Entete.empty()) m_Texte = m_Entete + m_Texte;
    // Must precede endDialog, while the window still exists to be measured. Despite its name, the
    // method only records the window's rectangle.
    destroyWindow();
    endDialog(ui::IDOK);
}

bool CStexte::destroyWindow()
{
    if (hwnd()) {
        const ui::Rect r = windowRect();
        m_Rect[0] = r.left;
        m_Rect[1] = r.top;
        m_Rect[2] = r.right;
        m_Rect[3] = r.bottom;
    }
    return true;
}

bool CStexte::onCommand(int id, unsigned code, sys::Hwnd control)
{
    // Code 0 is a menu choice or a button click. Other notifications go to the base class and its
    // handlers, except those of the three search buttons, which are absorbed below.
    if (code != 0 && id != ID_DEBUT_LIGNE && id != ID_DEBUT_MOT && id != ID_PARTOUT)
        return ui::Dialog::onCommand(id, code, control);
    switch (id) {
    case ID_DEBUT_LIGNE: case ID_DEBUT_MOT: case ID_PARTOUT:
        if (code == 0) mode_recherche(id - ID_DEBUT_LIGNE + 1);
        return true;
    case ID_AJOUTE: dico_ajoute(); return true;
    case ID_SAUT: saut_ligne_mtext(); return true;
    case ID_AIDE: aide_affiche("ID_stexte", nullptr, 2); return true;
    case ID_DDSTYLE: {
        // The host's own text style dialog, run within this command; a style
        // made current there shows in the box.
        const std::string avant = style_courant();
        cad::ResBuf* r = cad::newRbString(cad::RTSTR, u"'_DDSTYLE");
        cad::commandS(r);
        cad::relRb(r);
        // The box is refilled only if the current style changed, so a style the user had typed or
        // chosen there is otherwise kept.
        if (style_courant() != avant) styles_remplit(ui::ComboBox(item(ID_STYLE)));
        return true;
    }
    case M_AJOUTER: {
        CFileDialog f(true, "TXT", nullptr, 0, "Fichiers TEXTE|*.txt;*.asc|TOUT FICHIER|*.*||");
        if (f.DoModal() == ui::IDOK && dico_charge(f.GetPathName(), true)) {
            // The file was appended to the list as it stood, so the words are sorted and merged
            // before being shown.
            liste_trie();
            liste_filtre(3);
        }
        return true;
    }
    case M_VIDER:
        m_Mots.clear();
        liste_filtre(3);
        return true;
    case M_LOCAL:
        m_DicoLocal = !m_DicoLocal;
        if (ui::Menu* m = menu()) m->checkItem(M_LOCAL, m_DicoLocal != 0);
        return true;
    case M_CHANTIER:
        m_DicoChantier = !m_DicoChantier;
        if (ui::Menu* m = menu()) m->checkItem(M_CHANTIER, m_DicoChantier != 0);
        return true;
    case M_PURGER:
        liste_trie();
        liste_filtre(3);
        return true;
    case M_PURGER_LOCAL: dico_trie(m_CheminLocal); return true;
    case M_PURGER_CHANTIER: dico_trie(m_CheminChantier); return true;
    case M_SAUVER: case M_SAUVER_VISIBLE: {
        CFileDialog f(false, "TXT", nullptr, 0, "Fichiers TEXTE|*.txt;*.asc|TOUT FICHIER|*.*||");
        if (f.DoModal() == ui::IDOK) liste_sauve(id == M_SAUVER_VISIBLE, f.GetPathName());
        return true;
    }
    case M_RECHARGER: recharge(); return true;
    case M_VISIBLE_CHANTIER:
        if (!m_CheminChantier.empty()) liste_sauve(true, m_CheminChantier);
        return true;
    case M_EDITER_LOCAL: dico_edite(m_CheminLocal); return true;
    case M_EDITER_CHANTIER: dico_edite(m_CheminChantier); return true;
    default: break;
    }
    if (id >= M_DERNIERS && id < M_DERNIERS + static_cast<int>(kRecents)) {
        const size_t n = static_cast<size_t>(id - M_DERNIERS);
        // The path is passed as a copy because dico_charge erases it from m_Recents and then goes
        // on using its argument.
        if (n < m_Recents.size() && dico_charge(std::string(m_Recents[n]), true)) {
            liste_trie();
            liste_filtre(3);
        }
        return true;
    }
    return ui::Dialog::onCommand(id, code, control);
}

// ---- The entry points.

namespace {

// The running flag and the help topic for the time of a call.
struct EnFonction {
    EnFonction()
    {
        isInArxFunction = 1;
        aide_fonction_def(u"stexte", "ID_Stexte", nullptr);
    }
    // Being a destructor, it clears the flag on a cancel or an exception as well as on a normal
    // return.
    ~EnFonction() { isInArxFunction = 0; }
};

// Hands the result to Lisp: v_stexte is the text, v_TypeStexte the index of the chosen type, and
// v_istexte a list such as (31 "NAME" "ITEXTE" 256) with the block name in second place. Each
// buffer is released here after it has been passed on.
void symboles(const CStexte& d)
{
    cad::ResBuf* t = cad::newRbString(cad::RTSTR, sys::toUtf16(d.m_Texte));
    cad::putSym(u"v_stexte", t);
    cad::relRb(t);
    cad::ResBuf* g = cad::rbLong(cad::RTLONG, d.m_Genre);
    cad::putSym(u"v_TypeStexte", g);
    cad::relRb(g);
    cad::ResBuf* l = cad::newRb(cad::RTLB);
    l = cad::rbAppend(l, cad::rbShort(cad::RTSHORT, 31));
    l = cad::rbAppend(l, cad::newRbString(cad::RTSTR, sys::toUtf16(d.m_Bloc)));
    l = cad::rbAppend(l, cad::newRbString(cad::RTSTR, u"ITEXTE"));
    l = cad::rbAppend(l, cad::rbShort(cad::RTSHORT, 256));
    l = cad::rbAppend(l, cad::newRb(cad::RTLE));
    cad::putSym(u"v_istexte", l);
    cad::relRb(l);
}

}  // namespace

CStexte* stexte_dialogue()
{
    return dialogue_texte.get();
}

// Discards both entry dialogs and the filter. The next use builds them afresh and loads the
// dictionaries again, so pointers obtained from stexte_dialogue must not be kept across this call.
void stexte_libere()
{
    dialogue_texte.reset();
    dialogue_calques.reset();
    filtre_trace.reset();
}

// Returns 1 with texte replaced, or 0 on a cancel or an exception raised before that replacement.
// The dictionaries are read on the first call, and the project's again when its path has changed.
int c_stexte(std::string& texte)
{
    EnFonction en;
    try {
        bool charge = false;
        if (!dialogue_texte) {
            dialogue_texte = std::make_unique<CStexte>(0, "CSTEXTE");
            charge = dialogue_texte->dico_charge(dialogue_texte->m_CheminLocal, false);
        }
        CStexte& d = *dialogue_texte;
        const std::string c = CStexte::chemin_chantier();
        if (c.empty()) {
            d.m_CheminChantier.clear();
        } else if (c != d.m_CheminChantier) {
            d.m_CheminChantier = c;
            // The call stands before the || so that it is made even if the local dictionary was
            // already loaded.
            charge = d.dico_charge(c, true) || charge;
        }
        if (charge) d.liste_trie();
        d.m_Texte = texte;
        // Marks the time during which stexte_annule_dialogue may cancel the dialog. It has to be
        // lowered on the exception path too, or a hidden dialog would pass for a shown one.
        d.montre_ = true;
        const std::intptr_t r = d.doModal();
        d.montre_ = false;
        if (r != ui::IDOK) return 0;
        texte = d.m_Texte;
        symboles(d);
        return 1;
    } catch (...) {
        if (dialogue_texte) dialogue_texte->montre_ = false;
        dpri("\nProbleme avec la COMMANDE c_stexte()");
        return 0;
    }
}

int GetLayerCStexte(std::string& texte)
{
    EnFonction en;
    try {
        // The dictionaries are read only when the dialog is first created. The project's file is
        // shared by its folder: C:\P\LOT.CHT leads to C:\P\DIC_LAYER.TXT.
        if (!dialogue_calques) {
            dialogue_calques = std::make_unique<CStexte>(0, "LayerBlock");
            CStexte& d = *dialogue_calques;
            d.m_CheminLocal = dossier_local() + "\\ini\\DICO_LAYER.TXT";
            d.dico_charge(d.m_CheminLocal, false);
            const std::string& cht = chtdef.m_NomCht;
            const size_t barre = cht.find_last_of("\\/");
            const std::string dossier = barre == std::string::npos ? std::string() : cht.substr(0, barre + 1);
            if (dossier.size() >= 2) {
                d.m_CheminChantier = dossier + "DIC_LAYER.TXT";
                d.dico_charge(d.m_CheminChantier, true);
            }
            d.liste_trie();
        }
        CStexte& d = *dialogue_calques;
        d.m_Texte = texte;
        d.m_Titre = "Calque désiré pour ce BLOCK à créer : ";
        if (d.doModal() != ui::IDOK) return 0;
        texte = d.m_Texte;
        return 1;
    } catch (...) {
        dpri("\nProbleme avec la COMMANDE GetLayerCStexte()");
        return 0;
    }
}

void STEXTE()
{
    std::string t;
    c_stexte(t);
}

// The symbol tablet closes a shown text entry as Cancel would.
bool stexte_annule_dialogue()
{
    if (!dialogue_texte || !dialogue_texte->montre_ || !dialogue_texte->hwnd()) return false;
    dialogue_texte->onCancel();
    return true;
}

// ---- The traceability filter.

Ctrace::Ctrace(sys::Hwnd parent)
    : ui::Dialog(ui::dialogTemplate(
                     IDD, "Filtre Tracabilité des entités", 220, 150, ui::kModalDialogStyle,
                     {ui::checkBox(ID_AVEC_MAXI, "date et heure MAXI . . .", 7, 7, 90, 10, ui::WS_TABSTOP),
                      ui::editBox(ID_DATE_MAXI, 100, 6, 110, 12, ui::WS_TABSTOP),
                      ui::checkBox(ID_AVEC_MINI, "date et heure MINI . .", 7, 22, 90, 10, ui::WS_TABSTOP),
                      ui::editBox(ID_DATE_MINI, 100, 21, 110, 12, ui::WS_TABSTOP),
                      ui::checkBox(ID_AVEC_OPERATEUR, "Nom DOROVEVOR . .", 7, 37, 90, 10, ui::WS_TABSTOP),
                      ui::editBox(ID_OPERATEUR, 100, 36, 110, 12, ui::WS_TABSTOP),
                      ui::checkBox(ID_AVEC_POSTE, "Nom POSTE . . . . . . ", 7, 52, 90, 10, ui::WS_TABSTOP),
                      ui::editBox(ID_POSTE, 100, 51, 110, 12, ui::WS_TABSTOP),
                      ui::checkBox(ID_AVEC_MODIF, "Type de Modification", 7, 67, 90, 10, ui::WS_TABSTOP),
                      ui::editBox(ID_MODIF, 100, 66, 30, 12, ui::WS_TABSTOP),
                      ui::checkBox(ID_SANS_TRACE, "Ajouter les entités sans tracabilité", 7, 85, 200, 10,
                                   ui::WS_TABSTOP),
                      ui::defPushButton(ui::IDOK, "OK", 100, 128, 50, 14),
                      ui::pushButton(ui::IDCANCEL, "Annuler", 160, 128, 50, 14)}),
                 parent),
      m_DateMaxi(maintenant()),
      m_DateMini(maintenant())
{
    if (const char* n = DOS::ComputerName()) m_Poste = n;
    // The same limit as the check in doDataExchange, so that the default name is not refused when
    // the dialog is accepted.
    if (m_Poste.size() > 20) m_Poste.resize(20);
}

// Copies the criteria alone; the window and the dialog state of each object stay its own. A new
// criterion must be added here as well.
void Ctrace::Copie(const Ctrace& a)
{
    m_DateMaxi = a.m_DateMaxi;
    m_DateMini = a.m_DateMini;
    m_Operateur = a.m_Operateur;
    m_Poste = a.m_Poste;
    m_AvecMaxi = a.m_AvecMaxi;
    m_AvecMini = a.m_AvecMini;
    m_AvecOperateur = a.m_AvecOperateur;
    m_AvecPoste = a.m_AvecPoste;
    m_SansTrace = a.m_SansTrace;
    m_AvecModif = a.m_AvecModif;
    m_Modif = a.m_Modif;
}

Ctrace& trace_filtre()
{
    // Created on first use and then shared, so criteria set in one command are found again by the
    // next until stexte_libere.
    if (!filtre_trace) filtre_trace = std::make_unique<Ctrace>();
    return *filtre_trace;
}

Ctrace::DateHeure Ctrace::maintenant()
{
    const std::time_t t = std::time(nullptr);
    std::tm l{};
    localtime_r(&t, &l);
    char s[32];
    std::strftime(s, sizeof s, "%d/%m/%Y %H:%M:%S", &l);
    DateHeure d;
    // The local time goes through the same parser as typed dates, so both yield values that can be
    // compared directly, to the second.
    date_lue(s, d);
    return d;
}

namespace {

// Days from 30 December 1899 to the civil date (proleptic Gregorian).
long jours(int a, int m, int j)
{
    // The year is counted from March, which puts 29 February at its end; January and February thus
    // belong to the year before. For 1 January 1970: year 1969, era 4, day 135080 of the era, 4 *
    // 146097 + 135080 - 719468 = 0, then 25569.
    a -= m <= 2;
    const long era = (a >= 0 ? a : a - 399) / 400;
    const long yoe = a - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + j - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + 25569;
}

}  // namespace

bool Ctrace::date_lue(const std::string& texte, DateHeure& d)
{
    int j = 0, m = 0, a = 0, h = 0, mi = 0, s = 0;
    const int n = std::sscanf(texte.c_str(), "%d/%d/%d %d:%d:%d", &j, &m, &a, &h, &mi, &s);
    // The time is optional: "15/03/2024" has three fields and means midnight. Years below 100 are
    // refused, so "15/03/24" is not read as a date of the first century.
    if (n < 3 || m < 1 || m > 12 || j < 1 || j > 31 || a < 100 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 ||
        s > 59) {
        d.valide = false;
        return false;
    }
    static const int kJours[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool bissextile = (a % 4 == 0 && a % 100 != 0) || a % 400 == 0;
    // The table allows 29 days for February, and the second test takes the 29th away outside leap
    // years: 29/02/2024 passes, 29/02/2023 does not.
    if (j > kJours[m - 1] || (m == 2 && j == 29 && !bissextile)) {
        d.valide = false;
        return false;
    }
    // Whole days, with the time as a fraction: 01/01/1970 12:00:00 gives 25569.5.
    d.valeur = static_cast<double>(jours(a, m, j)) + (h * 3600 + mi * 60 + s) / 86400.0;
    d.valide = true;
    return true;
}

// Inverse of date_lue; an invalid date gives an empty text.
std::string Ctrace::date_texte(const DateHeure& d)
{
    if (!d.valide) return {};
    const long jour = static_cast<long>(std::floor(d.valeur));
    // Rounded and not cut, since most seconds have no exact binary fraction and cutting could show
    // the second before.
    long secondes = std::lround((d.valeur - static_cast<double>(jour)) * 86400.0);
    long z = jour - 25569 + 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    // Takes the leap days out of the day count before dividing by 365. For 25569.5, doe is 135080
    // and yoe 369; the day 306 counted from March gives 1 January, and the year goes back up to
    // 1970.
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const long jj = doy - (153 * mp + 2) / 5 + 1;
    const long mm = mp + (mp < 10 ? 3 : -9);
    const long aa = yoe + era * 400 + (mm <= 2);
    char t[40];
    std::snprintf(t, sizeof t, "%02ld/%02ld/%04ld %02ld:%02ld:%02ld", jj, mm, aa, secondes / 3600,
                  secondes / 60 % 60, secondes % 60);
    return t;
}

void Ctrace::doDataExchange(ui::DataExchange& dx)
{
    auto texte_maj = [&dx](int id, std::string& v, int maxi) {
        ui::ddxText(dx, id, v);
        // Capitals are applied only when reading the fields, so the filter values are stored in
        // one case whatever the user types.
        if (dx.saving())
            for (char& ch : v) ch = static_cast<char>(sys::upperCp1252(static_cast<unsigned char>(ch)));
        ui::ddvMaxChars(dx, v, maxi);
    };
    for (auto [id, date] : {std::pair{ID_DATE_MAXI, &m_DateMaxi}, std::pair{ID_DATE_MINI, &m_DateMini}}) {
        std::string t = date_texte(*date);
        ui::ddxText(dx, id, t);
        // A text that cannot be read does not block the dialog: the date is marked invalid and its
        // field is empty the next time it is shown.
        if (dx.saving()) date_lue(t, *date);
    }
    texte_maj(ID_OPERATEUR, m_Operateur, 5);
    texte_maj(ID_POSTE, m_Poste, 20);
    ui::ddxCheck(dx, ID_AVEC_MAXI, m_AvecMaxi);
    ui::ddxCheck(dx, ID_AVEC_MINI, m_AvecMini);
    ui::ddxCheck(dx, ID_AVEC_OPERATEUR, m_AvecOperateur);
    ui::ddxCheck(dx, ID_AVEC_POSTE, m_AvecPoste);
    ui::ddxCheck(dx, ID_SANS_TRACE, m_SansTrace);
    ui::ddxCheck(dx, ID_AVEC_MODIF, m_AvecModif);
    texte_maj(ID_MODIF, m_Modif, 2);
}
