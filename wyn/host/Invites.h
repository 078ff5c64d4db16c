// The small operations through which the plug-in talks to the user and to
// the drawing: prompts with a default and keywords, a yes/no question, a
// point asked in the user coordinate system, a word splitter for command
// texts, an entity appended to a space, a selection filter written as
// text, selections turned into object ids (visible ones, draw order,
// reverse order), the plug-in's dialogs hidden while the user picks, a
// scratch buffer, the status-bar meter, a geometric arc from an entity,
// and the plug-in's file dialog, which asks on the command line when
// FILEDIA is 0.
//   Prompts and keywords are wide; the results are the host's status codes
//   where told (RTNORM 5100, RTNONE 5000, RTCAN -5002, RTERROR -5001).
//   Threads: the host's main thread. The scratch buffer and the file-name
//   buffer are single module-level buffers: a caller is done with them
//   before the next call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fundal/numerics/CProgressMeter.h"
#include "fundal/strings/MyPCharArray.h"
#include "platform/cad/Object.h"
#include "platform/cad/ResBuf.h"
#include "platform/sys/window.h"
#include "widgal/dbwidgets/CMyFileDialog.h"

class CArc3d;
class Cresbuf;
class Mat3D;
namespace cad {
class Entity;
class Database;
}  // namespace cad

// "<prompt> <default> " with keywords, no negative number: the integer
// typed; the default on Enter or cancel; for a keyword the number its
// trailing digits make (0 without).
int get_int_mot(int defaut, const char16_t* invite, const char16_t* mots_cles);
// "<prompt> <default %f> ": the real typed into valeur (kept on Enter);
// for a keyword the number of its trailing digits; cancel leaves it. The
// host's status (RTNORM also for a keyword).
int get_real_mot(double& valeur, const char16_t* invite, const char16_t* mots_cles);
// The question, " (Oui,Non)" and " <Oui> :" (defaut 6), " <Non> :" (7) or
// ":", printed; 6 yes, 7 no; Enter the default when it is 6 or 7, else the
// question again; cancel gives minus the default.
int demande_oui_non(const char* question, int defaut);
// A point with a rubber line from a base point; both in world
// coordinates. The host's status.
int get_point_base(const double* base, const char16_t* invite, double point[3]);
// Splits the text in place into words: blanks and tabs between them, a
// word in double quotes runs to the closing quote (the opening one kept),
// and a control byte (16 or less), "/" or "'" ends the text. Bytes from
// 128 up are letters. The number of words, their starts in mots.
int mots_separe(char* texte, MyPCharArray& mots);
// Appends the entity to a space of the database (null: the plug-in's
// current one): -1 the space in use (paper space when TILEMODE is 0 and
// CVPORT is 1), 0 paper, else model. id null on failure, with the line
// "\n Erreur de DATABASE (se mettre en Mode SDI)". The caller closes the
// entity. 1, or 0 on failure.
int espace_ajoute(cad::ObjectId& id, cad::Entity* entite, int espace, cad::Database* db);
// The filter builder filled from the filter text ("X;8=~CADRE;0=LINE":
// the mode letter X, then (-4 "<NOT") (8 "CADRE") (-4 "NOT>") (0 "LINE"));
// mode (when given) receives the mode letter and the ":" items. The
// number of items read.
int filtre_depuis_texte(Cresbuf& filtre, const char* texte, std::string* mode);
// Hides the dialog (0: the active window) unless it is the host's main or
// document window, lets the user select with the filter text, shows it
// again. The number selected, 0 when nothing was.
int ss_get_filtre(const char* texte, cad::AdsName ss, sys::Hwnd dialogue);
// The entities of the set as ids (the set freed, its name cleared). Flags:
// 4 the visible ones only (an entity that cannot be opened stays), 2 in
// the draw order of model space, 1 reversed. The number of ids.
int ss_ids_visibles(cad::AdsName ss, std::vector<cad::ObjectId>& ids, int drapeaux);
// A selection (mode, points, filter) then ss_ids_visibles with flags 0.
int ssget_ids(const char16_t* mode, const double* p1, const double* p2, const cad::ResBuf* filtre,
              std::vector<cad::ObjectId>& ids);
// The scratch buffer, grown (content kept) to max(n + 100, 250) bytes when
// n is not below its size.
char* tampon_temp(size_t n);
size_t tampon_temp_taille();

// Up to four dialogs hidden while the user picks, and whether each was
// visible.
struct masque_dialogues {
    sys::Hwnd fenetres[4] = {0, 0, 0, 0};
    bool visibles[4] = {false, false, false, false};
};
void dial_masque(masque_dialogues& masque, sys::Hwnd a, sys::Hwnd b = 0, sys::Hwnd c = 0, sys::Hwnd d = 0);
void dial_restaure(masque_dialogues& masque);
// Dispatches the thread's waiting messages; 1 as soon as Ctrl+C or Escape
// is typed, else 0.
int touche_arret();

// The status-bar meter of long computations: position x factor + offset;
// every interval positions (0 never) the stop keys are looked at, and -1
// asks the computation to stop. The destructor restores the status bar.
class CMatAcadProgressMeter : public CProgressMeter {
public:
    explicit CMatAcadProgressMeter(int decalage = 0, int intervalle = 0);
    ~CMatAcadProgressMeter();
    CMatAcadProgressMeter(const CMatAcadProgressMeter&) = delete;
    CMatAcadProgressMeter& operator=(const CMatAcadProgressMeter&) = delete;
    int Progressfunc(int position) override;

    int m_nDecalage;
    int m_nIntervalle;
    double m_dFacteur = 1.0;
};

// The arc of a line (1, a straight segment), an arc (2; 1 when its
// sagitta-like |chord x bulge| is below 2e-5), an ellipse drawn as an arc
// (circular in plan within _ecpt, as an arc) or a circle (3); -1 for other
// entities. transform (kept with the arc) may be null.
int arc3d_depuis_entite(CArc3d& arc, Mat3D* transform, const cad::Entity* entite);
// A 12-value frame (three vectors, then the translation) into a 3x4
// matrix: the vectors in its first three columns, the translation in the
// fourth (row r takes the components r). From a 4x4 matrix: the vectors
// are the first three entries of rows 0, 1 and 2, the translation their
// fourth entries.
void repere_vers_mat(double mat[3][4], const double repere[12]);
void mat_vers_repere(double repere[12], const double mat[4][4]);

// The plug-in's file dialog: with FILEDIA 0 the name is asked on the
// command line ("<title> <name> : "), 1 when answered (an empty answer
// keeps the name), 2 when cancelled; else the dialog.
class CACADFileDialog : public CMyFileDialog {
public:
    CACADFileDialog(int ouvrir, const char* extension = nullptr, const char* nom = nullptr,
                    std::uint32_t drapeaux = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* filtre = nullptr,
                    CWnd* parent = nullptr, std::uint32_t taille = 0);
    std::intptr_t DoModal() override;
    std::string_view typeName() const override { return "CACADFileDialog"; }
};
// The name typed on the command line by the last CACADFileDialog.
extern char nom_fichier_ligne[256];
