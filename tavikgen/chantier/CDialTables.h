// The tables of a chantier and its land-consolidation database.
//
//   CDialTables (template 204): the style table (.WAU), line table (.LGN),
//   symbol table (.SYM) and header drawing (.DWG) of a chantier, kept in
//   $VARCHT;TABLES_DEF, and the path of its land-consolidation database,
//   kept as the third field of $FUNDAL;FICHIERS. Each list drops down with
//   the files found along the chantier's style-table folders
//   (Cchantier::GetPathWau) or header folders (Cchantier::GetPathEntete);
//   an empty line, symbol or header box first proposes the style table's
//   name with its extension. Choosing a style table derives the others:
//   "TABL" and at least 3 digits (TABL0042.WAU) give TABLE.LGN and
//   TABLE.SYM, any other name its own .LGN and .SYM; the header takes the
//   style table's name with .DWG (names upper-cased). OK saves and closes
//   only when the four files are found (VerifTables).
//   The title: the caption given, else "Chantier : <path> ; Titre : <title> "
//   for a chantier with a path, else "Chantier Inconnu ".
//
//   VerifTables (dialog, messages, save): the style, line and symbol tables
//   (at least 2 characters) must be found along the style-table folders,
//   the header along the header folders, in that order; the first missing
//   gets the focus (its list dropped down for the style table, the symbol
//   table and the header) and, with messages, its box ("Vous devez
//   Selectionner Une WAU Valable pour ce CHANTIER", "... Une Table --.LGN
//   ...", "... Une Table ---.SYM ...", "... Une Entete ..."); the result is
//   0, 1, 2 or 3. All found: 4, and with save: TABLES_DEF written (the
//   names as shown), the database path put into the chantier and into
//   $FUNDAL;FICHIERS (made "$FUNDAL;FICHIERS;<path>" when it has fewer than
//   three fields); then, for a path of more than one character: a file
//   that does not exist is offered for creation ("CREER le fichier "<path>"
//   Qui n'existe pas ", yes/no) by copying a reference database chosen in
//   a file dialog (starting on <local folder>ACCESS\Remembrement.mdb);
//   declining either stops there; then the CHANTIER table is brought up to
//   date in the default chantier's database and in this one's.
//
//   Maj_ChantierMdb (path, chantier): in the database at path (null: the
//   chantier's land-consolidation database; a null chantier is chtdef),
//   the CHANTIER row named "NOMCHT" gets VALEUR = the chantier's path and,
//   when the chantier has a service of more than one character, the row
//   "AFFAIRE" gets VALEUR = that service; a row missing is added with its
//   LIBELLE ("Fichier Chantier attaché", "Affaire Ouverte"). 1 when done;
//   0 for a path shorter than 2 characters, a chantier without path, a
//   database that does not open, or a write that fails (after the
//   recordset's report line).
// Threads: the user-interface thread.
#pragma once

#include "tavikgen/api.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/mfc/CComboBox.h"
#include "widgal/widgets/uitypes.h"

class TAVIKGEN_API CDialTables : public CDialog {
public:
    // The chantier is not owned; the caption may be null.
    CDialTables(Cchantier* chantier, const char* caption, CWnd* parent = nullptr);

    void doDataExchange(ui::DataExchange& dx) override;
    bool onInitDialog() override;
    void onOK() override;
    std::string_view typeName() const override { return "CDialTables"; }

    // Clears the selection; an empty name takes the style table's text; a
    // name is cut at its first '.' (not the first character) and given ext
    // (when not null); a result of 2 characters or more is added and chosen.
    void SetCombo(int id, const char* name, const char* ext);
    // The other three names from the style table's.
    void DeriveTables();
    // What a list shows.
    CString Texte(int id) const;

    Cchantier* m_pChantier;
    const char* m_pCaption;
    CComboBox m_cWau, m_cLgn, m_cSym, m_cEntete;

private:
    void Remplir(int id, const char* pattern, const std::string& folders, int width, const char* ext);
    void ChoixMdb();
};

TAVIKGEN_API int VerifTables(CDialTables* dialog, int messages, int save);
TAVIKGEN_API int Maj_ChantierMdb(const char* path, Cchantier* chantier);
