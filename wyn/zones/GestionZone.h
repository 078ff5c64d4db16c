// GestionZone: the zones manager of one drawing. A zone is a partial
// drawing (a DWG, DXF or ATL file) loaded into the open drawing: its layers
// are named with the zone name and "$" in front of their own name (layer
// BATI of zone PLAN is PLAN$BATI), its blocks, when loaded with option 4,
// with the zone name and "|"; layers without "$" are the base drawing.
//
// The zone table is a working copy of the per-drawing variable
// "ACADZONES": one entry per zone, fields separated by the byte 0x01:
//   file 0x01 zone 0x01 flags 0x01 title [0x01 date-and-size]
// file: full path, upper case; its extension tells the format (".DWG",
// ".DXF", ".DXFA" a DXF read through the host's import, ".ATL").
// zone: upper case, at most 30 characters; empty for the base drawing.
// flags, 10 characters, completed when read ("1111111111" appended, the
// eighth set to "0", cut to 10): 1 "0" layers off; 2 "0" frozen; 3 the
// type, 'L' read-only (never saved, never current, left out of look-ups
// by name), 'C' created not yet saved, 'I' interactive; 4-7 the colour,
// four digits, 0000 none, 256 and above count as 0; 8 "1" the row is
// selected in the dialog; 9 "0" frozen in the current viewport; 10 "0"
// locked. date-and-size: "%d/%m/20%y %H:%M:%S" then the size as
// "%03d %03d %03d" with its leading zeros blanked (InfoFichier).
// An entry is valid when it holds at least three separators and the third
// stands at index 4 or later.
//
// "VAR_ZONES", six strings: duplication mode ("%d"), default title, current
// zone, base folder, options (5 characters "0"/"1": 1 purge the zone's
// layers when emptied, 2 erase proxies on loading, 3 external references as
// zones and linetype-scale ratio, 4 block names under the zone, 5 layer
// colours from the style tables), XDATA filter ("*" keeps all).
//
// The table is read from the drawing on first use (an empty table is read
// again by every operation that needs it); every change is written back at
// once, except in the dialog, which writes when its list is validated.
// The current-zone prefix of the process (vfVar.ZoneCourante, "NAME$",
// which the entity-record routines put in front of the layers they make)
// and the LISP symbol "GZoneCourante" follow FixeZoneCourante.
//
// The manager is also the zones dialog (template 155, ids in the class):
// its list control m_Liste (control 1022) holds one row per entry with the
// columns 0 file, 1 zone, 2 "Actif", 3 "Geler/Lib", 4 "Vérouiller",
// 5 type, 6 colour, 7 date, 8 size, 9 title, 10 viewport state; each row's
// item data is its entry's index. A state cell followed by 0x02 was
// changed by the user and is applied at the next validation; one followed
// by 0x03 does not match a layer of the zone.
//
// One manager per open drawing: the host's document-load handler makes it
// (gestion_zone_cree), gestionZone names the one of the active drawing and
// follows document activation, and the unload handler deletes the
// unloading drawing's own (gestion_zone_supprime).
//   Strings: Windows-1252. Threads: the host's main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "widgal/mfc/CComboBox.h"
#include "widgal/mfc/afxtypes.h"
#include "widgal/widgets/CVekListCtrl.h"
#include "widgal/widgets/uitypes.h"

namespace cad {
class Database;
class ObjectId;
class Document;
}  // namespace cad
class CKltAtl;
class DListFich;

class GestionZone : public CDialog {
public:
    static constexpr int IDD = 155;
    static constexpr int IDC_LISTE = 1022;
    // Longest zone name: "NAME$" fits the 32 bytes of the process prefix.
    static constexpr size_t kNomMaxi = 30;
    static constexpr char kSep = '\x01';

    // The drawing whose variables the manager keeps (null: the plug-in's
    // working database, db_courante). Defaults of the Data model; an empty
    // table, read on first use.
    explicit GestionZone(HWND parent = 0, cad::Database* dessin = nullptr);
    ~GestionZone() override;

    // --- The zone list.
    // Splits an entry (taken by value) into its fields: 1, or 0 when it is
    // not a valid entry (outputs then unchanged). An entry without 0x01 is
    // a zone name ("" the current zone): the first entry of that name
    // (without regard to case) whose type is not 'L' is split instead; 0
    // when none.
    int LitZone(std::string entree, std::string& fichier, std::string& zone, std::string& drapeaux,
                std::string& titre, std::string& date);
    // The first entry whose field matches the key, into entree ("" when
    // none); returns entree. Fields: 0 file, 1 zone (both without regard to
    // case), 2 flags, 3 title, 5 date and size (exactly). Read-only zones
    // are not skipped.
    std::string& ChercheZone(std::string& entree, const std::string& cle, int champ);
    // The current zone's name followed by "$", "" when none; returns prefixe.
    std::string& NomCalque(std::string& prefixe);
    // Makes a name the current zone without checking the list.
    void FixeZoneCourante(const std::string& nom);
    // Makes a listed zone of type other than 'L' current (never creates
    // one: callers look it up with ChercheZone and add it with
    // AjouteZone); returns NomCalque.
    std::string& ActiveZone(std::string& prefixe, const std::string& nom);
    // Appends an entry "file, zone, ALC0000, title": 1; 0 refused (an empty
    // name, a name longer than kNomMaxi, a listed file whose path begins
    // with this file, a zone name in use), with a message for the last
    // three.
    int AjouteZone(const std::string& zone, const std::string& fichier, const std::string& titre);
    // Removes the first entry of that name (table read afresh): 1, or 0.
    int RetireZone(const std::string& zone);
    // Refills the combo box of the current manager with one line per
    // entry: the format given name, file and title (three %s). The number
    // of lines.
    static int RemplitCombo(CComboBox& combo, const char* format);
    // Mode 0 reads "VAR_ZONES" into the manager; mode 1 checks the current
    // zone (a listed zone of type other than 'L', else the last such entry,
    // else none), sets MODEMACRO to "Z=" zone " " and what it held from
    // "P=" on, and writes "VAR_ZONES".
    void MajEtat(int mode);
    // The date-and-size field of the newest file matching the pattern
    // ("" when none) into texte, its path into chemin when given; returns
    // texte.
    std::string& InfoFichier(std::string& texte, const std::string& motif, std::string* chemin = nullptr);

    // --- Loading and emptying (ChargementZones.cpp).
    // Loads a DWG, DXF or ATL file as a zone; the number of entities made
    // (0 or less: nothing loaded, no entry). The file may be changed: a DXF
    // read through the host's import gets "A" appended (".DXFA"). Flag 2:
    // the zone is read-only ('L'). rapport: failures in message boxes.
    int ChargeZone(std::string& fichier, std::string& zone, int drapeaux, int rapport);
    // Loads the marked files of a list as zones (null: the file-list dialog
    // first); the number of files loaded with at least one entity.
    int ChargeFichiers(DListFich* liste);
    // Mode 1 opens the cadastre sheet folder in the file explorer (1);
    // mode 2 loads the sheets around the view centre (their number, -1 the
    // cadastre database does not open, -2 the query fails); else 0.
    int ChargeCadastre(int mode);
    // Erases a zone's entities ("NAME$" or "NAME"; a one-character prefix
    // is the base drawing): 1, or 0 (empty prefix, or the user declined).
    // The entry stays: callers remove it.
    int VideZone(const std::string& prefixe);
    // The dialog's "Vider Zones select" and "Recharger ... à partir du
    // DISQUE", on the selected rows of m_Liste.
    void VideZones();
    void RechargeZones();

    // --- Actions in the drawing (ActionsZones.cpp).
    // An action code of the dialog: 100 the zone of a picked entity made
    // current, 101 zone files loaded, 102/103 selected entities moved or
    // copied into m_ZoneCible, 104/105 the same by a clipping polyline.
    // Nonzero: show the dialog again; 0 stop (other codes, or the pick of
    // 100 cancelled).
    int ActionZone(int code);
    // Gives the entities the layers of a zone (cible without "$"; empty:
    // the base drawing, into which nothing moves), or adds moved copies
    // (copie). Entities on "$" layers or already in the zone stay. The
    // number moved or copied.
    int ReaffecteEntites(const std::string& cible, int copie, const std::vector<cad::ObjectId>& ids);
    // Codes 104 (copie 0) and 105: the entities crossing a closed clipping
    // polyline the user picks cut at it, the inner pieces moved (or
    // copied) into m_ZoneCible. 1.
    int ClippeEntites(int copie);
    // Every entity of the zones of the selected rows of m_Liste moved into
    // a zone (empty: the base drawing); the list unchanged. The number
    // moved.
    int ReaffecteLignes(const std::string& cible);
    // The dialog's "Réaffecter Zone(s) sélectionnée(s) dans autre Zone":
    // the list validated, the target chosen (ChoixZone), ReaffecteLignes.
    void ReaffecteZones();
    // A zone chosen in the list of the table's entries ("%-10s : %s", the
    // name ended by 0xA0, then the file), the given one (without regard to
    // case) offered: the dialog's result (1 OK, the name returned), -1
    // when no zone is listed.
    int ChoixZone(std::string& zone, const std::string& titre);

    // --- Saving (SauveZones.cpp): the selected rows' zones written to
    // their files. A zone's marks and entry change only once its file is
    // written and checked; a failed zone keeps them and is unselected.
    void SauveZones();

    // --- The dialog (DialogueZones.cpp).
    // Shows the dialog: 1 OK, 2 cancelled, 100 to 105 an action code for
    // ActionZone (the list validated first).
    int DoModal();
    // 0 fills the rows from the table and marks (0x03) the states the
    // layers no longer match; 1 rebuilds the table from the rows, applies
    // the cells marked 0x02 to the layers, writes the table. The number of
    // rows.
    virtual int MajListe(int sauve);
    // A click on a cell: its new state set in every selected row; 0 for
    // the type cell of a zone of type 'C', else 1.
    int ClicCellule(int ligne, int colonne);
    void PlaceZoneCourante();
    // "Nouvelle(s) Zones": names typed, their files and titles asked,
    // entries of type 'C' appended (EditionZones.cpp).
    void NouvellesZones();
    // The focused row edited (CEditZone), the list validated around it.
    void EditeLigne();
    // "Mode Duplic. Objets" (CModZon); the state written, OK or not.
    void ModeDuplication();
    void MenuZone(int ligne);
    void SelectionneTout();
    void InverseSelection();
    void Explorateur();
    void ValideEtat();
    void SauveListe();
    void InverseActif();
    void DxfVersDwg();
    void DwgVersDxf();
    void CouleursAlternees();
    void MenuCadastre();
    // The list validated, the dialog closed with an action code; the target
    // zone of the codes 102 to 105 the zone of the row given (-1: the
    // selection mark's).
    void FinAction(int code, int ligne = -1);
    // The row of the selection mark (the focused row, else the first
    // selected), -1 when none.
    int LigneMarquee() const;

    bool onInitDialog() override;
    void doDataExchange(ui::DataExchange& dx) override;
    ui::LResult windowProc(unsigned message, ui::WParam wParam, ui::LParam lParam) override;

    // --- Table access for the other subsystems.
    // The number of entries (the table read when empty).
    int NombreZones();
    // Reads "ACADZONES" into the table (emptied first); the number read.
    int LitTable();
    // Writes the table into "ACADZONES".
    void EcritTable();
    // The drawing whose variables the manager keeps.
    cad::Database* Dessin() const;

    // --- Members (the Data model's, in its order).
    CStringArray m_Zones;            // the zone table
    std::string m_ZoneCourante;      // without "$"; empty: the base drawing
    std::string m_TitreDefaut;       // offered to new zones
    std::string m_RepBase;           // project folder of the last rebasing
    std::string m_Options = "1010";  // the five check boxes, "0"/"1"
    std::string m_FiltreXdata = "*";
    int m_ModeDuplication = 255;
    std::string m_ZoneCible;         // target of the entity actions
    std::string m_DernierRep;        // folder of the last zone file loaded
    std::unique_ptr<CKltAtl> m_pKltAtl;  // made on the first ATL load
    CVekListCtrl m_Liste;
    int m_Largeurs[11] = {180, 39, 25, 25, 25, 46, 50, 100, 54, 300, 25};
    int m_NbColonnes = 10;
    int m_EspacePapier = 0;
    int m_RefaitColonnes = 0;
    void* m_HookClavier = nullptr;
    void* m_HookSouris = nullptr;

private:
    cad::Database* m_pDessin;
};

// The zone entry of its fields.
std::string zone_entree(const std::string& fichier, const std::string& zone, const std::string& drapeaux,
                        const std::string& titre, const std::string& date = {}, bool avec_date = false);

// The colour of a zone of the current manager: flag characters 4 to 7,
// 0 for none, for 256 and more, or when no manager or entry.
int zone_couleur(const char* zone);

// Command SZENT: entities picked moved into a zone chosen in a list.
void SZENT();
// Command SZ: the zones dialog, again after each action it closes with.
void SZ();

// The manager of the active drawing (null when none is loaded).
extern GestionZone* gestionZone;
// The document's manager, made (with its state read) when it has none;
// gestionZone then names the current document's.
GestionZone* gestion_zone_cree(cad::Document* doc);
// The document's manager, null when none.
GestionZone* gestion_zone_de(cad::Document* doc);
// Deletes the document's manager (gestionZone cleared when it was it).
void gestion_zone_supprime(cad::Document* doc);
// Follows document activation (on at start-up, off at unload, which also
// deletes the managers of the drawings still open).
void gestion_zone_suivi(bool actif);
