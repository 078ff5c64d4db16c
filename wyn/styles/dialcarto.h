// dialcarto: the cartographic parameters as a record (the fifteen fields
// of the stored text and their defaults), the carto factor and chord
// tolerance derived from the scale, and the tables the carto line loader
// builds for them (the WAU and LGN set, the carto line table).
//   Two process-wide instances at most: the screen parameters (key
//   "dialcarto") and the stereo parameters (key "dialcartoStereo").
//   The record: fifteen ';'-separated fields, kept in the drawing's
//   variables (section "autocad"), in the settings ("tavik", section
//   "autocad", store B) under the key, and as named sets in the chantier
//   (section "$DIALCARTO", chosen through the chantier variables dialog).
//
//   The object is also its dialog (template 114, modal): the fields in
//   both directions, the table names completed and looked for when left,
//   the users checked, "LTACAD," following the representation mode, the
//   table loading, REGEN, the linetype update, the parameter sets, and a
//   help pop-up for each control (F1): its texts tried in turn until the
//   help engine shows one, the help page "DialCarto" last.
//   Threads: the host's main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/Dialog.h"
#include "widgal/mfc/CComboBox.h"

class CTbl;
class Cchantier;
struct wau_jeu;

class dialcarto : public ui::Dialog {
public:
    // The defaults; with a non-empty key, that key's record read from the
    // drawing (the key "dialcarto" when another key has none), when it has
    // 11 characters or more or a chantier is open.
    explicit dialcarto(const char* cle, int parent);
    // The defaults alone; the key kept (null: none).
    explicit dialcarto(const char* cle = nullptr);
    ~dialcarto() override;
    dialcarto(const dialcarto&) = delete;
    dialcarto& operator=(const dialcarto&) = delete;

    // The carto factor and chord tolerance from the scale; the colour
    // order and the users upper-cased.
    void Normalise();
    // The bottom-of-sheet bearing as a rotation in radians (the negative
    // view twist for 400).
    double Gisement() const;
    // Every field of the record, the factor and tolerance, the linetypes
    // flag, the layer-prefix switch and the display and change flags; the
    // tables are not copied. Marks this object as a copy.
    void Copie(const dialcarto& autre);
    // Reads a record (null or empty: the one of the settings, which keeps
    // the table names, users, scale, bearing and representation); 1.
    int LitParametres(const char* texte);
    // The record text; destinations bit 1 stores it in the drawing, bit 2
    // in the settings, under the key (nothing stored without a key).
    std::string EcritParametres(int destinations, const char* cle) const;
    // Reloads the carto lines of these parameters (the table names and
    // users taken from the dialog first while it is shown): their number.
    int ChargeTables();

    // --- The dialog. Its template is set when it is shown.
    std::intptr_t doModal() override;
    bool onInitDialog() override;
    void onOK() override;
    void doDataExchange(ui::DataExchange& dx) override;
    std::string_view typeName() const override { return "dialcarto"; }
    // The controls' behaviour (public for the tests' sake of naming).
    void QuitteTable(int id);
    void QuitteUsersLgn();
    void ChoixRepresentation();
    void Regen();
    void JeuParametres();
    // The help of a control (WM_HELP): 1 when a pop-up or the page showed.
    int Aide(int id);

    // The record's fields.
    char lgn[260] = {};
    char lgn_users[81] = "CARTO";
    char wau[260] = {};
    char wau_users[81] = "CARTO";
    char echelle[32] = "1000";
    char ordre_couleurs[11] = "ZEIWCL";
    std::int32_t couleur_depart = 256;
    double epaisseur_zero = 0;
    double epaisseur_ajout = 0;
    // use WAU, use LGN, hatching, parallels, thicknesses, representation,
    // proxy, entity order.
    std::int32_t utilise_wau = 1, utilise_lgn = 1, hachures = 1, paralleles = 1, epaisseurs = 0,
                 representation = 2, proxy = 0, ordre_entites = 2;
    double gisement = 100;  // grads
    char user_ordre[21] = "NIVEAU";
    std::int32_t couleur_haute = 8;
    std::int32_t couleur_masque = 8;
    double dist_hachure = 0.4;  // millimetres

    // Outside the record.
    double facteur = 0.1;     // scale denominator / 10000
    double tolerance = 0.1;   // chord tolerance, 0.2 x factor once normalised
    std::int32_t lt_faits = 0;
    std::int32_t prefixe_calque = 1;
    std::int32_t affichage = 0, changements = 0;
    wau_jeu* jeu = nullptr;          // the WAU and LGN set (owned, outside the list)
    CTbl* table_lignes = nullptr;    // the carto line table (owned)
    char* ptbas = nullptr;           // PTBAS of the line $TESTIGN (owned)
    char cle[32] = {};
    bool copie = false;
    // The named parameter set: section, name, title, then the fields.
    std::vector<std::string> jeu_parametres{"$DIALCARTO", "DER", "Paramètres Courants"};

private:
    void remplitUsersWau();
    void remplitUsersLgn();
    void remplitFichiers(int id, const char* motif);
    CComboBox combo_wau, combo_lgn;
};

// The chantier variables dialog the parameter sets go through (DialModifVar
// by default; tests put a fake there).
extern int (*dialcarto_modif_var)(Cchantier* chantier, std::vector<std::string>& variable, const char* caption);

// Loads the cartography: new screen parameters read from the drawing, their
// tables and carto lines, the default linetype name ("DUPLAN" when the
// drawing has that linetype), and the stereo parameters when the drawing
// holds theirs.
void carto_charge();
// SCARTO: the screen parameters' dialog (made with the key "dialcarto"
// when missing); on OK their record stored in the drawing and the settings.
void SCARTO();
// SCARTOS: the same for the stereo parameters (made as a copy of the screen
// ones, then read from the drawing's "dialcartoStereo", else the setting of
// that key), stored under "dialcartoStereo".
void SCARTOS();
// SCARTOS0: the stereo parameters and their drawing variable removed.
void SCARTOS0();

// The screen and stereo parameters (null until made).
extern dialcarto* dialcarto_ecran;
extern dialcarto* dialcarto_stereo;
