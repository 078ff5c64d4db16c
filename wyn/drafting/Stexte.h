// The text entry dialog (CStexte) with its word dictionaries, the layer
// chooser built on it, and the traceability filter dialog (Ctrace).
//   Dictionaries: Windows-1252 text files, one word or phrase a line (read
//   up to 4,998 characters, CR and LF dropped, empty lines ignored); the
//   local one under the local folder ("\ini\DICOTXT.TXT"), the project's
//   beside the default chantier's file (X12.CHT gives X12DIC.TXT). Words
//   are compared through the Windows-1252 upper-case and accent-folding
//   table. The recent dictionaries (at most 10, newest first) are stored
//   in the settings "TAVIK32", section "CStexteFiles", store "B", under
//   the dialog's key, each path followed by ";".
//   Dictionary rewrites (sorts, replacement) go through a temporary file
//   renamed over the old one: a failed write leaves the dictionary whole.
//   The editor of 40016 and 40017 is the program of Editeur= in [ACAD]
//   (default EDIT), started with the path as its one argument and waited
//   for; no shell sees the path.
//   Threads: the host's main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/Dialog.h"
#include "wyn/drafting/StexteDico.h"

class CStexte : public ui::Dialog {
public:
    // Controls and menu items.
    enum : int {
        IDD = 104, IDM = 105,
        ID_TEXTE = 1297, ID_GENRE = 1029, ID_BLOC = 1028, ID_INCREMENT = 1059, ID_ENTETE = 1055,
        ID_DEBUT_LIGNE = 1011, ID_DEBUT_MOT = 1012, ID_PARTOUT = 1013, ID_MOTS = 1006, ID_STYLE = 1026,
        ID_AJOUTE = 3, ID_SAUT = 4, ID_AIDE = 1023, ID_DDSTYLE = 1022,
        M_AJOUTER = 40004, M_RECHARGER = 40014, M_VIDER = 40005, M_LOCAL = 40006, M_CHANTIER = 40007,
        M_PURGER = 40008, M_PURGER_LOCAL = 40010, M_PURGER_CHANTIER = 40013, M_SAUVER = 40011,
        M_SAUVER_VISIBLE = 40012, M_VISIBLE_CHANTIER = 40015, M_EDITER_LOCAL = 40016,
        M_EDITER_CHANTIER = 40017, M_DERNIERS = 57616
    };
    static constexpr uint32_t kToutParcouru = 0x71000000;

    explicit CStexte(sys::Hwnd parent = 0, const char* cle = nullptr);

    std::string m_Texte;
    int32_t m_Genre = 0;
    std::string m_Bloc = "1TEXTE";
    std::string m_Increment = "1";
    std::string m_Entete;
    std::string m_Titre;
    uint8_t m_Mode = 1;      // 1 line start, 2 word start, 3 anywhere
    uint8_t m_DicoLocal = 1;
    uint8_t m_DicoChantier = 1;
    int32_t m_Rect[4] = {0, 0, 0, 0};
    std::vector<std::string> m_Mots;       // mark character + word
    std::vector<std::string> m_Historique;  // newest first, at most 20
    std::vector<std::string> m_Entetes;     // newest first, at most 20
    std::string m_Cle;
    std::vector<std::string> m_Recents;     // newest first, at most 10
    size_t m_Position = 0;
    std::string m_Cherche;
    std::string m_CheminChantier;
    std::string m_CheminLocal;
    uint32_t m_Reprise = 0;

    // The file's lines appended (mark "1"); with retenir the path heads the
    // recent dictionaries (stored). false when it cannot be opened.
    bool dico_charge(const std::string& chemin, bool retenir);
    // Sorted on the words, a word equal to an earlier one dropped: the
    // count kept.
    int liste_trie();
    // The list box filled with the words matching the typed text (mode
    // bits: 1 restart and clear, 2 stop after 51 words; 4 neither), or,
    // with sortie, the matching words appended there. The count added.
    int liste_filtre(int mode, std::vector<std::string>* sortie = nullptr);
    // One word a line (the visible ones: those matching the typed text);
    // false when the file cannot be written.
    bool liste_sauve(bool visibles, const std::string& chemin);
    void menu_derniers_fichiers();
    void mode_recherche(int mode);
    void dico_ajoute();
    void saut_ligne_mtext();
    // The project dictionary path from the default chantier, empty when
    // none can be made.
    static std::string chemin_chantier();

    bool onInitDialog() override;
    void onOK() override;
    void doDataExchange(ui::DataExchange& dx) override;
    bool onCommand(int id, unsigned code, sys::Hwnd control) override;
    bool destroyWindow();

    // The typed text (the text field's, the member's before the dialog
    // shows).
    std::string texte_tape() const;

private:
    void recents_stocke() const;
    void historique_ajoute(std::vector<std::string>& h, const std::string& t);
    void dico_trie(const std::string& chemin);
    void dico_edite(const std::string& chemin);
    void recharge();

public:
    // Shown by c_stexte (what the symbol tablet may cancel).
    bool montre_ = false;
};

// The text entry of STEXTE and S_STEXTE: 1 after OK (texte then holds the
// text; the LISP symbols v_stexte, v_TypeStexte and v_istexte set), 0
// after Cancel.
int c_stexte(std::string& texte);
// The layer chooser of SCBLOCK: 1 after OK (texte the layer), else 0.
int GetLayerCStexte(std::string& texte);
// The text entry dialog (null before the first c_stexte).
CStexte* stexte_dialogue();
// Both dialogs released (the plug-in's unload; tests).
void stexte_libere();
// The transparent command STEXTE.
void STEXTE();
// A shown text entry dialog cancelled: true when there was one.
bool stexte_annule_dialogue();

// The traceability filter.
class Ctrace : public ui::Dialog {
public:
    enum : int {
        IDD = 144, ID_DATE_MAXI = 1091, ID_DATE_MINI = 1001, ID_OPERATEUR = 1002, ID_POSTE = 1003,
        ID_AVEC_MAXI = 1090, ID_AVEC_MINI = 1092, ID_AVEC_OPERATEUR = 1093, ID_AVEC_POSTE = 1094,
        ID_SANS_TRACE = 1095, ID_AVEC_MODIF = 1097, ID_MODIF = 1096
    };
    // A date and time: days since 30 December 1899 and its validity.
    struct DateHeure {
        double valeur = 0;
        bool valide = true;
    };

    explicit Ctrace(sys::Hwnd parent = 0);
    void Copie(const Ctrace& autre);

    DateHeure m_DateMaxi;
    DateHeure m_DateMini;
    std::string m_Operateur;  // at most 5, upper case
    std::string m_Poste;      // at most 20, upper case
    int32_t m_AvecMaxi = 0;
    int32_t m_AvecMini = 0;
    int32_t m_AvecOperateur = 1;
    int32_t m_AvecPoste = 1;
    int32_t m_SansTrace = 0;
    int32_t m_AvecModif = 0;
    std::string m_Modif = "AC";  // at most 2, upper case

    void doDataExchange(ui::DataExchange& dx) override;

    // "JJ/MM/AAAA HH:MM:SS" and back; false (invalid) for a text that is no
    // date and time.
    static std::string date_texte(const DateHeure& d);
    static bool date_lue(const std::string& texte, DateHeure& d);
    // The local time now.
    static DateHeure maintenant();
};

// The last traceability filter, made on first use and kept until the
// plug-in unloads (stexte_libere).
Ctrace& trace_filtre();
