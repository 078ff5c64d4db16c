// Three small services of the plug-in: the HTML report object, the print
// redirection to the text window, and the dialogs' shared brushes.
//
// CTavikHtml: one instance of the control library's report object
// ("tavik.Html", interface IHtml), made at construction and released at
// destruction, for one print from an HTML template (a print model).
//   m_hr: the last result code. The construction keeps the creation's
//   status (REGDB_E_CLASSNOTREG while no library registers the class: the
//   interface then stays null); each call on the interface sets it to its
//   status; OpenModele's page display sets it to what LoadHtml answers.
//   A failed call on the interface throws com::Error with its status and
//   the interface id of IHtml (kIidIHtml); a call without interface throws
//   com::Error(E_POINTER), except OpenModele, which shows its box.
//   OpenModele (template): without interface the box "Probleme de crèation
//   de TAVIKHTML (Vérifier tavik.ocx)" and 0. Otherwise the template is
//   opened (IHtml OpenModele), the object's "$MODELE" read; when both that
//   value and the text OpenModele gave have 4 characters or more, the page
//   is shown (LoadHtml of "$MODELE" with empty options) and its answer
//   becomes m_hr; otherwise the box "Le Modele d'impression '%s' est
//   introuvable". Returns m_hr.
//   OpenDB (database): the object's database opened ("$DATABASE" names it
//   when it opened, else is empty); the connection it answers is let go.
//   GetCon: the object's connection as the database layer's (false when
//   it has none open). CloseDB: closes it. SetDouble (name, number): a
//   named number of the template. LoadHtml (file, options): the template
//   page shown ("HEIGHT=650;WIDTH=900;VISIBLE=1;MODAL=1;CLOSDB=1;" ...);
//   its answer, also kept in m_hr.
//   Boxes are titled "Wyn".
//
// print_vers_texte (saved out): opens the global text window (mprintf of
// "$G$"), saves the print routine _print into saved and makes mprintf the
// print routine. print_restaure (saved): puts saved back (nothing for a
// null one).
//
// brosses_couleurs: the six solid brushes of brosses_dialogues, made at the
// first call and kept for the life of the process, in this order (red,
// green, blue): (255, 200, 200), (200, 255, 200), (200, 200, 255),
// (255, 255, 180), (180, 255, 255), (255, 180, 255).
// Threads: the host's main thread.
#pragma once

#include <string>

#include "platform/com/Dispatch.h"
#include "platform/db/Connection.h"
#include "platform/ui/Canvas.h"
#include "wyn/host/Wyn.h"

// The interface of the report object, as its errors name it.
inline constexpr const char* kIidIHtml = "{2AFE3936-78CB-47DA-8862-C64E578FC45C}";

class CTavikHtml {
public:
    CTavikHtml();
    ~CTavikHtml();
    CTavikHtml(const CTavikHtml&) = delete;
    CTavikHtml& operator=(const CTavikHtml&) = delete;

    int OpenModele(const char* modele);
    // IHtml's OpenModele alone: no page shown, no box; its text.
    std::string OuvreModele(const char* modele);
    // Runs the script in the object's page, language "jscript".
    void ExeScript(const char* script);
    // The page in a browser window.
    void IExplore(const char* page);
    int SetStr(const char* nom, const char* valeur);
    std::string GetStr(const char* nom);
    void CloseW();
    // The value CloseModele answers (a whole number; 0 when it gives none).
    int CloseModele(const char* valeur);
    void OpenDB(const char* base);
    bool GetCon(db::Connection& connexion);
    void CloseDB();
    void SetDouble(const char* nom, double valeur);
    int LoadHtml(const char* fichier, const char* options);

    com::Ptr<com::Dispatch> m_pIHtml;
    int m_hr = 0;

private:
    com::Variant appel(const char16_t* nom, std::vector<com::Variant> arguments);
};

void print_vers_texte(print_routine& sauvee);
void print_restaure(print_routine sauvee);

// The dialogs' brushes; null until brosses_couleurs made them.
extern const ui::Brush* brosses_dialogues[6];
void brosses_couleurs();
