// CModele: an HTML report template, its modules and variables, its output
// file, its database connection and its page windows.
//
// Template file: HTML text read with its line ends made single line feeds
// and the blanks at the start of every line removed. The head (up to the
// first "<body" tag) becomes the module HEAD; after it each module reads
//   <!--$SUB NAME code...-->format<!--/$SUB-->
// Modules are variables of kind 1 (CVariable.h), so modules and variables
// share one name space sorted by name.
//
// Fields of a module's format are runs of "#+-._" starting at a '#' that
// is not a colour (a '#' after '"' or ':' and before a character of code
// 48 or more): '#' a column, '_' a blank column, '.' the decimal point
// (decimals: up to the last '#' after it), '+' cut at words, '-' never cut.
//
// Masters and secondaries: every calling thread has its own master
// (ModeleCourant, a table of 20 threads taken under a lock); a master owns
// up to 9 secondary templates (slots 1 to 9 of ten) that write into its
// output file. A 21st live thread gets no template.
//
// The expression language of module code (Evaluateur.cpp): Eval, EvalSub,
// Eval_1, Execute. A module call that ends its module's code runs as a
// loop; other nesting deeper than 10,000 is refused (-3).
//
// Messages: format errors in message boxes, everything else printed on the
// text windows (mprintf). Nothing throws out of the public operations.
// Threads: a template is used by its thread; the pages it opens belong to
// that thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "control/api.h"
#include "widgal/db/CSubModule.h"
#include "widgal/db/CVariable.h"
#include "widgal/db/adotypes.h"
#include "widgal/mfc/afxtypes.h"

class CMyDhtml;
namespace web {
class BrowserWindow;
}

// The page windows go where they are made (Affichage.cpp).
struct CONTROL_API SupprimePage {
    void operator()(CMyDhtml* page) const;
};
struct CONTROL_API SupprimeNavigateur {
    void operator()(web::BrowserWindow* navigateur) const;  // quits it
};

// Results of the evaluator (retEval).
enum : int {
    kEvalFin = 0,       // end of the code
    kEvalArret = 1,     // stopped at a token not below the level
    kEvalStop = 3,      // stop, from an internal function
    kEvalGroupe = -1,   // a group without ')'
    kEvalBloc = -2,     // a block without '}'
    kEvalErreur = -3    // any other error
};

class CONTROL_API CModele {
public:
    // A master (maitre null) or a secondary template of maitre.
    explicit CModele(CModele* maitre = nullptr);
    ~CModele();
    CModele(const CModele&) = delete;
    CModele& operator=(const CModele&) = delete;

    // ---- template location and loading
    // The full path of a template, "" when none; list receives the files
    // chosen in the dialog ("*" names).
    CString FindModele(const char* nom, CStringArray* liste = nullptr);
    CString GetModeles(const char* motif);
    CString OpenModele(const char* nom);
    // Parses template text (as read from a file) into modules; the answer
    // line "Open Modele Ok;...".
    CString Parse(std::string texte, const char* chemin);

    // ---- modules and buffer
    CSubModule* AddModule(const char* nom);
    CSubModule* GetModule(const char* nom);
    int Module(const char* nom);
    int GetBuffer(CString& texte, int option);
    int SetBuffer(const char* texte, int rembobine);
    int Using(const char* texte, int option);
    int UsingDiv(const char* texte);
    int UsingEnd();
    int WriteBuffer(int option, int lignes);
    int Write(const char* texte, int longueur);
    int PageBreak(int test);
    int AddStyle(const char* style);
    static CString CommuneDe(const char* nom);

    // ---- output file
    bool OpenW(const char* chemin, const char* mode);
    bool CloseW();

    // ---- listing, closing, secondaries
    int Liste(int detail, const char* nom);
    int CloseModele(int quoi);
    int GetNoEsclave() const;
    CModele* Maitre() const { return m_pMaitre; }
    // The secondary of a number 1 to 9 (created with cree); null otherwise.
    CModele* Esclave(int numero, bool cree);

    // ---- variables
    CVariable* Variable(const char* nom) { return m_Variables.find(nom); }
    CVariable* SetStr(const char* nom, const char* valeur);
    CVariable* SetDouble(const char* nom, double valeur);
    // Stores an internal function (kind 2).
    void SetFonction(const char* nom, CVariable::Evaluateur f);
    // Takes the variable, replacing one of its name (whose object is
    // released); it.
    CVariable* Ajoute(CVariable* variable);
    bool Supprime(const char* nom);
    // Deletes the local variables (CVariables::DelVarLoc), objects released.
    int DelVarLoc();

    // ---- the expression language
    int Eval(const char* texte, CVariable& resultat);
    int EvalSub(const char*& p, CVariable& resultat);
    int Eval_1(const char*& p, CVariable& resultat, int niveau);
    int Execute(CSubModule* module, CVariable& resultat);
    int Execute(const char* nom, CVariable& resultat);

    // ---- pages, browser, database (Affichage.cpp)
    int InitFichHtml();
    int ExeScript(const char* script, const char* langage);
    int LoadHtml(const char* fichier, const char* parametres);
    bool IExplore(const char* fichier);
    bool CloseIExplore();
    bool OpenDB(const char* nom);
    bool CloseDB();
    CString NomDatabase();
    // The hidden page (null before InitFichHtml).
    CMyDhtml* PageCachee() const { return m_pHtml.get(); }
    web::BrowserWindow* Navigateur() const { return m_pIE.get(); }

    // ---- fields, in order
    std::FILE* m_pFile = nullptr;      // the output file (the master's is used)
    CString m_strFichier;              // its path; "" when none
    CString m_strModele;               // template last opened ($MODELE)
    _ConnectionPtr m_pCon;             // the template's database
    CSubModule* m_pSub = nullptr;      // current module
    CMyDhtml* m_pModal = nullptr;      // page shown modally by LoadHtml
    std::unique_ptr<CMyDhtml, SupprimePage> m_pHtml;  // hidden page
    std::unique_ptr<web::BrowserWindow, SupprimeNavigateur> m_pIE;  // browser window of IExplore
    std::uint32_t m_nWrite = 0;        // WriteBuffer calls since OpenW (master)
    std::uint32_t m_nPage = 0;         // PageBreak calls
    std::uint32_t m_NoEsclave = 0;     // master: 0 itself current, 1-9 a secondary
    std::uint32_t m_Etat = 0;          // bit 0: cancelled by its page window
    CModele* m_pMaitre;                // itself for a master
    CModele* m_pEsclaves[10] = {};     // owned by the master
    CVariables m_Variables;

    // Depth of nested module calls (Execute).
    int m_nProfondeur = 0;
    // While a call of this template waits on a page (LoadHtml), it is not
    // destroyed under it: dropped from the table it is marked orphan and
    // goes when that call ends.
    int m_nOccupe = 0;
    bool m_bOrphelin = false;

private:
    int field(const char* texte, int option);
    int recordset(const char*& p, CVariable& var, CVariable& acc, const char* nomVar);
    int runCode(const char* code, CVariable& resultat, CSubModule* module);
    int chargeHtml(const char* fichier, const char* parametres);
    std::FILE* fichier() const { return m_pMaitre->m_pFile; }
    CSubModule* m_pAppelTerminal = nullptr;  // a tail call asked for
    const char* m_pFinCode = nullptr;        // end of the code being run
    bool m_bQueue = false;                   // a module call here may end the code
    bool m_bSignale = false;                 // the error met was reported
    bool m_bPlantage = false;                // a crash: the whole evaluation ends
    long m_nTours = 0;                       // module runs and last calls of this evaluation
    int m_nRuns = 0;                         // codes being run, nested
    // Names looked up by the evaluator: a small cache of the variables
    // found, valid while no variable is added or removed.
    CVariable* Cherche(const char* nom);
    std::uint32_t m_nGeneration = 0;
    struct Trouve {
        std::uint32_t generation = 0;
        CVariable* variable = nullptr;
    };
    Trouve m_Trouves[64];
    // The field indexes of the recordset last read by name.
    const void* m_pCacheRs = nullptr;
    std::vector<std::pair<std::string, int>> m_CacheChamps;
    int plantage(const char* module);
};

// The module runs (nested calls and last calls' turns) one evaluation may
// make, 50,000,000 (a record walk takes one a record); beyond, the
// evaluation fails as a crash would (-3).
CONTROL_API extern long g_BouclesMax;
// The longest text a join of the expression language makes, 256 MiB;
// beyond, the evaluation fails as a crash would (-3).
CONTROL_API extern std::size_t g_TexteMax;

// The calling thread's template (flags: bit value 2 creates the current
// secondary; 0 creates nothing; a negative value always gives the master).
CONTROL_API CModele* ModeleCourant(int flags);
// Removes a destroyed template's entry (its destructor calls it).
CONTROL_API void OublieModele(CModele* modele);
// Number of live entries of the table (tests).
CONTROL_API int ModelesVivants();
