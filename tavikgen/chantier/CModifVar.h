// The chantier variable editor: browse, edit, create and delete the
// variables of one section of a chantier file (Cchantier.h), on the widget
// library's template 210 (Ressources.h of Widgal).
//
// A variable is a list of texts: [0] the section ("$VARCHT" ...), [1] the
// name, [2] the title (the first value), [3] on one text per further value
// line.
//
// DialModifVar (chantier, variable, caption) -> the number of texts of the
// variable the editor showed last, written into variable; 0 when variable
// is empty (nothing shown), on cancel, when that variable has fewer than 3
// texts, or after a fault (the line "error DialModifVar" on the console).
// The editor works on a copy of chantier (null: chtdef) and runs under
// WidgalModuleState. Before it is returned, texts of fewer than 2
// characters are dropped from the end while their index is 3 or more and
// not below the caller's count. A caption longer than 2 characters becomes
// the title. Never throws.
//
// The dialog (CModifVar):
//   Showing: 1021 the chantier's path (a click chooses another,
//   CDchantier::Dial_cht), 1008 its title; 1026 "DEFAUT" ("REVENIR\r\nà\r\n"
//   and the file name of chtdef) shown when chtdef's path is longer than 4
//   characters and not the edited one's (case ignored), a click copies
//   chtdef; 1027 the name, 1028 the title (taken into the variable when
//   left); the list 1024 one entry "name : title"; 1031 the value lines
//   (read-only: they change through the editor), 1032 "Variable : " and
//   the section.
//   List (drop-down of 1024): "%-12s;%s" name and first value of each line
//   of the section whose name matches the filter 1025 (at most 15
//   characters, empty: "*"). An entry accepted (6 characters at least, a
//   ';' after the first) loads the variable named before the ';'.
//   Shown with an empty name, or "DER" and no title: the last variable of
//   the section that matches the filter is loaded.
//   SAUVE (3 texts at least): the name without its leading blanks (all
//   blanks: "Vous devez saisir un NOM de variable correct ", the focus on
//   1027), the variable written (Setvar), "Variable Sauvegardée" for one
//   second in 1034. EFFACE: its lines struck out and the file compressed,
//   "Variable Effacée" for one second. A variable of 3 texts or more taken
//   from the controls without a title gets "Titre Inconnu".
//   Editer le CONTENU: the value lines, each followed by CR LF, go to a
//   new file of the user's temporary folder (Temporaires.h: TEMP, else
//   TMP, else C:\TEMP, none holding '"') that no other editor has,
//   "~LFICH.<process>.<n>.TXT", made exclusively; the editor of [GENERAL]
//   EDITEUR of the TAVIK settings (more than 2 characters, else NOTEPAD),
//   then EDIT, then NOTEPAD, is run on it as "editor" "file" and waited
//   for (no editor: "Ne trouve pas d'éditeur adapté "). The lines read
//   back (control characters below 27 cut from their ends; a line of 2,000
//   characters or more goes on in the next text) replace the value lines,
//   trailing empty ones dropped; the file is removed. A file that cannot
//   be written or read changes nothing.
// Threads: the user-interface thread.
#pragma once

#include <string>

#include "tavikgen/api.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/mfc/afxtypes.h"
#include "widgal/widgets/uitypes.h"

class TAVIKGEN_API CModifVar : public CDialog {
public:
    // The template 210 of the module current for the framework.
    explicit CModifVar(CWnd* parent = nullptr);

    void doDataExchange(ui::DataExchange& dx) override;
    bool onInitDialog() override;
    LRESULT windowProc(unsigned message, WPARAM wParam, LPARAM lParam) override;
    std::string_view typeName() const override { return "CModifVar"; }

    void OnChoixChantier();
    void OnDefaut();
    void OnListe();
    void OnChoixListe();
    void OnSauve();
    void OnEfface();
    void OnEditer();
    void OnNomQuitte();
    void OnTitreQuitte();
    // The last variable of the section that matches the filter, when the
    // name is empty or "DER" without a title.
    void ChargeDerniere();

    // ---- members, in order
    CString m_Filtre = "*";
    Cchantier m_Cht;
    CStringArray m_Var;
    CString m_Caption;

private:
    void Charge(const std::string& nom);
    void Etat(const char* texte);
    std::string Section() const;
};

TAVIKGEN_API int DialModifVar(Cchantier* chantier, CStringArray& variable, const char* caption);
