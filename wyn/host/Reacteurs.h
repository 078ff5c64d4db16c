// The editor reactor and the database reactor: the link of each drawing to
// its project (drawing variable "autocad", key "sauveg": the drawing name,
// ";", the project file), the rotating backups of the drawings saved in the
// working folder (DOS::Archive into its "Sauve" folder), the restore of a
// drawing opened from one of its backups, the marks of the entities the
// user modifies ("VEKFLAG": 4 bytes in the entity's extension dictionary,
// bit 1 modified), and the LISP and command counters other parts read.
//   Restore: opening NAME$n.DWG from the working folder saves the drawing
//   as NAME.DWG there; when NAME.DWG exists the user is asked first
//   ("Oui" replaces it; a batch run keeps it).
//   The host tells a drawing's opening before the drawing is the working
//   one: the two opening handlers then keep the file name, and run with it
//   when the document load runs them (editeur_dessin_ouvert,
//   editeur_fin_ouverture).
//   Threads: the host's main thread only.
#pragma once

#include <string>

#include "platform/cad/Database.h"
#include "platform/cad/Reactors.h"
#include "platform/cad/ViewInput.h"
#include "platform/ui/Menu.h"

class myeditreact : public cad::EditorReactor {
public:
    ~myeditreact() override;

    // 1 the plug-in itself saves, 2 after a save also copy the drawing
    // beside the project file, 4 inactive, 8 keep the project when a
    // drawing opens, 16 no link recorded when a save begins.
    int drapeaux = 0;
    // 1 the drawing-opened handler ran, 2 the end-of-open one (for the
    // database traite_db).
    int traite = 0;
    // The marking flags as they were when the last save began.
    int marquage_sauve = 0;

    void dwgFileOpened(cad::Database* db, const char16_t* fileName) override;
    void endDwgOpen(const char16_t* fileName, cad::Database* db) override;
    void beginSave(cad::Database* db, const char16_t* intendedName) override;
    void saveComplete(cad::Database* db, const char16_t* actualName) override;
    // A save that fails puts the marking back as a finished one does.
    void abortSave(cad::Database* db) override;
    void dxfInComplete(cad::Database* db) override;
    void commandWillStart(const char16_t* name) override;
    void commandEnded(const char16_t* name) override;
    void commandCancelled(const char16_t* name) override;
    void commandFailed(const char16_t* name) override;
    void lispWillStart(const char16_t* firstLine) override;
    void lispEnded() override;
    void lispCancelled() override;
    void beginClose(cad::Database* db) override;
    void beginQuit() override;

    // The handlers' work, name null or empty for none.
    void dessinOuvert(cad::Database* db, const std::string& nom);
    void finOuverture(cad::Database* db, const std::string& nom);

    cad::Database* traite_db = nullptr;
};

class MyAcDbReactor : public cad::DatabaseReactor {
public:
    void objectModified(const cad::Database* db, const cad::Object* obj) override;
    void goodbye(const cad::Database* db) override;

private:
    bool reentree_ = false;
};

// The UI context of every command of the plug-in: its shortcut menu holds
// "Menu PPALE Pluvon", a sub-menu of "C'est le Bon Menu" and "C'est le Bon
// Menu FIN" (both command 1), built on first use; a choice shows
// "Conmmand %d " in a message box.
class MyAcEdUIContext : public cad::UIContext {
public:
    const ui::Menu* getMenuContext() override;
    void onCommand(unsigned commande) override;

private:
    ui::Menu menu_, sousMenu_;
};
// The one context, living with the module.
MyAcEdUIContext& contexte_ui();

// The editor reactor while the plug-in is loaded, else null.
extern myeditreact* editeur_reacteur;
// The database the handlers take as the current drawing's.
extern cad::Database* db_dessin_courant;
// LISP expressions running; nested commands running (never below 0); 1
// from a command's start to its end; 2 while a command whose name begins
// "EXTE" runs.
extern int niveau_lisp;
extern int profondeur_commandes;
extern int commande_en_cours;
extern int mode_extend;

// S_LISPLEVEL: the LISP level; from 2 on, pending input is dropped.
int S_LISPLEVEL();
// Reads the drawing link and loads its project; the number of its parts.
int dessin_projet_recharge(cad::Database* db);
// Records the drawing link (nom null: SAVENAME, else DWGNAME when its name
// is the project file's).
void dessin_projet_note(cad::Database* db, const char* nom);
// "\n>>%s Sauvegardé %ld Octets,%s" for an existing file; whether it exists.
int fichier_sauve_info(const char* chemin);
// The mark of an entity (0 without one), and its writing (false when the
// entity cannot be opened).
int marque_lit(cad::ObjectId id);
bool marque_ecrit(cad::ObjectId id, int marque);
// The mark removed (the entity saved): true, also without one; false when
// the entity or its dictionary cannot be opened.
bool marque_efface(cad::ObjectId id);
