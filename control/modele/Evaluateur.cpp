// The expression language of module code: a character-class table whose
// values are also the operators' priorities, the statement level and the
// expression level (CModele.h).
#include <pthread.h>

#include <array>
#include <charconv>
#include <cstring>

#include "control/modele/CModele.h"
#include "control/modele/Outils.h"
#include "fundal/console/console.h"
#include "platform/sys/encoding.h"
#include "platform/sys/msgbox.h"
#include "widgal/db/MyRecordsetPtr.h"

namespace {

// Internal result: a module call that ends the code being run, carried up
// to the runner, which loops on it instead of nesting.
constexpr int kQueue = 4;
// Bound on nested Execute calls; the stack test there may refuse earlier. Calls in last position
// do not count, since runCode loops on them.
constexpr int kProfondeurMax = 10000;

// Builds the table that drives the parser. Eval_1 stops at the first character whose class is at
// least its level, so a lower class binds tighter. Characters not set here, such as the space, '#'
// or ':', keep 0 and are skipped like blanks outside text literals.
constexpr std::array<unsigned char, 256> faitClasses()
{
    std::array<unsigned char, 256> c{};
    for (int i = 1; i < 32; ++i) c[i] = 1;
    for (int i = 127; i < 256; ++i) c[i] = 0;
    c['.'] = 2;
    for (int i = '0'; i <= '9'; ++i) c[i] = 3;
    for (int i = 'A'; i <= 'Z'; ++i) c[i] = 4;
    for (int i = 'a'; i <= 'z'; ++i) c[i] = 4;
    c['_'] = 4;
    c['"'] = 5;
    c['['] = c[']'] = 6;
    c['('] = 10;
    c['<'] = c['='] = c['>'] = 15;
    c['!'] = 16;
    c['*'] = c['/'] = 17;
    c['+'] = c['-'] = 18;
    c['&'] = c['|'] = 19;
    c[')'] = 32;
    c[','] = 35;
    c['{'] = 40;
    c[';'] = 42;
    c['}'] = 43;
    // The end of the code has the highest class, so it stops every level and is not taken for a
    // blank.
    c[0] = 255;
    return c;
}

constexpr std::array<unsigned char, 256> kClasses = faitClasses();

// The cast matters: a plain char may be signed, and a byte above 127 would then give a negative
// index.
inline int classe(const char* p) { return kClasses[static_cast<unsigned char>(*p)]; }
inline void blancs(const char*& p)
{
    while (kClasses[static_cast<unsigned char>(*p)] <= 1 && *p) ++p;
}
// Digits are accepted inside a name, but a name cannot start with one: Eval_1 reads a leading
// digit as a number.
inline bool caractereNom(char c)
{
    const int k = kClasses[static_cast<unsigned char>(c)];
    return k == 3 || k == 4;
}

// Names of commands: ASCII letters without regard to case.
bool egalAscii(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
    return true;
}

// The truth test of '!', "&&" and "||". A text counts as false whatever it holds, and so does an
// empty variable.
bool nombreNonNul(const CVariable& v) { return v.m_Type == CVariable::Nombre && v.m_Value.nombre != 0; }

void metNombre(CVariable& v, double d)
{
    // The old value goes first: once the type and the value are overwritten, a text on the heap
    // could no longer be found.
    v.Free();
    v.m_Type = CVariable::Nombre;
    v.m_Value.nombre = d;
}

void metTexte(CVariable& v, std::string&& t, bool court)
{
    v.Free();
    // The strict comparison keeps one byte for the final zero, which the memset below provides. A
    // text that does not fit goes to the heap even when court is true.
    if (court && t.size() < sizeof v.m_Value.court) {
        v.m_Type = CVariable::TexteCourt;
        std::memset(v.m_Value.court, 0, sizeof v.m_Value.court);
        std::memcpy(v.m_Value.court, t.data(), t.size());
    } else {
        v.m_Type = CVariable::Texte;
        v.m_Value.pointeur = new CString(std::move(t));
    }
}

// A text joined beyond the bound: the code runs away (a text doubled at
// each turn of a walk).
bool trop(const CVariable& v)
{
    return v.m_Type == CVariable::Texte && v.texte()->size() > g_TexteMax;
}

bool texteNonVide(const CVariable& v)
{
    const char* t = v.lpctstr();
    return t && *t;
}

// Sets a flag for the length of a scope and puts the old value back on every way out, exceptions
// included. Eval_1 uses it to turn m_bQueue off while it reads an operand: a module called there
// must return, because its caller still has work to do with the value.
struct Drapeau {
    bool& f;
    bool ancien;
    Drapeau(bool& cible, bool valeur) : f(cible), ancien(cible) { f = valeur; }
    ~Drapeau() { f = ancien; }
};

// Whether the rest of the code holds only blanks and statement ends.
bool finDuCode(const char* p)
{
    for (; *p; ++p)
        if (classe(p) > 1 && *p != ';') return false;
    return true;
}

// One SELECT statement: a second statement or another verb is refused.
bool selectSeul(const std::string& sql)
{
    std::size_t i = 0;
    while (i < sql.size() && static_cast<unsigned char>(sql[i]) <= ' ') ++i;
    // i cannot pass the size, so the subtraction does not wrap around; an empty text gives 0 and
    // is refused.
    if (sql.size() - i < 6 || !sys::equalsNoCase(std::string_view(sql).substr(i, 6), "SELECT")) return false;
    // The verb must end here: "SELECTED" is refused.
    if (i + 6 < sql.size() && caractereNom(sql[i + 6])) return false;
    char quote = 0;
    for (std::size_t k = i; k < sql.size(); ++k) {
        const char c = sql[k];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"' || c == '[') {
            // A ';' between quotes or brackets is plain text. A doubled quote closes and reopens
            // at once, so the scan stays in step.
            quote = c == '[' ? ']' : c;
        } else if (c == ';') {
            // "SELECT 1; " passes, while "SELECT 1; SELECT 2" is refused at the second S.
            for (std::size_t r = k + 1; r < sql.size(); ++r)
                if (static_cast<unsigned char>(sql[r]) > ' ') return false;
        }
    }
    // A quote left open refuses the statement too.
    return quote == 0;
}

// The bytes of stack left below the calling frame (a guess of 64 KiB when
// the thread cannot tell).
std::size_t pileRestante()
{
    // The lowest address of this thread's stack, asked for once per thread and kept, since Execute
    // needs it at each call.
    static thread_local char* bas = nullptr;
    if (!bas) {
        pthread_attr_t a;
        void* adresse = nullptr;
        std::size_t taille = 0;
        if (pthread_getattr_np(pthread_self(), &a) == 0) {
            pthread_attr_getstack(&a, &adresse, &taille);
            pthread_attr_destroy(&a);
        }
        bas = static_cast<char*>(adresse);
        // The guess is below the 256 KiB that Execute requires, so a thread that cannot tell its
        // stack runs no module through Execute.
        if (!bas) return 65536;
    }
    char ici = 0;
    // The stack grows downwards, so the distance from a local variable to the lowest address is
    // what remains.
    return static_cast<std::size_t>(&ici - bas);
}

}  // namespace

// Shared by the two ways a module can call for ever: runCode counts calls in last position and
// Execute counts nested ones, both in m_nTours.
long g_BouclesMax = 50000000;
// In bytes: 256 shifted by 20 is 268435456.
std::size_t g_TexteMax = 256u << 20;

// ------------------------------------------------------------ runners

int CModele::Eval(const char* texte, CVariable& resultat)
{
    // Null or empty code succeeds and leaves resultat as it was.
    if (!texte || !*texte) return 0;
    return runCode(texte, resultat, nullptr);
}

// Stops the whole evaluation. It reports one time, then m_bPlantage makes each Eval_1 still open
// return -3 at its next turn, and m_bSignale keeps EvalSub from reporting the same failure at
// every level.
int CModele::plantage(const char* module)
{
    if (!m_bPlantage) mprintf("*** Probleme de Plantage dans le module :'%s'****", module);
    m_bPlantage = true;
    m_bSignale = true;
    return -3;
}

// Runs a code to its end. When EvalSub gives kQueue, the module named in m_pAppelTerminal replaces
// the current text and the loop starts again, so a module that ends by calling itself uses no more
// stack. module is null for free text, which keeps the caller's m_pSub.
int CModele::runCode(const char* code, CVariable& resultat, CSubModule* module)
{
    // A new evaluation, not one nested in another: its counts start again.
    if (m_nRuns == 0) {
        m_bSignale = false;
        m_bPlantage = false;
        m_nTours = 0;
    }
    struct Run {
        int& n;
        explicit Run(int& c) : n(c) { ++n; }
        ~Run() { --n; }  // also when the code throws
    } run(m_nRuns);
    const char* ancienneFin = m_pFinCode;
    CSubModule* const ancien = m_pSub;
    const char* texte = code;
    int r;
    for (;;) {
        // Eval_1 takes this as the end bound when it reads a number. It is saved above and put
        // back below because a nested run sets its own.
        m_pFinCode = texte + std::strlen(texte);
        const char* p = texte;
        r = EvalSub(p, resultat);
        if (r != kQueue) break;
        // A module that only calls itself would loop for ever.
        if (++m_nTours > g_BouclesMax) {
            r = plantage(m_pAppelTerminal->m_Nom.c_str());
            m_pAppelTerminal = nullptr;
            break;
        }
        // The module called last takes this one's place.
        module = m_pAppelTerminal;
        m_pAppelTerminal = nullptr;
        m_pSub = module;
        // The text is read in place, not copied, so the module must stay alive and unchanged while
        // it runs.
        texte = module->m_Code.c_str();
    }
    m_pFinCode = ancienneFin;
    // module is set either by the caller or by a call in last position, and in both cases m_pSub
    // may have moved.
    if (module) m_pSub = ancien;
    return r;
}

// Runs a module nested in the current one, on the C++ stack. It refuses a run that is too deep,
// short of stack or over the count of turns, and turns an exception into a crash report, so
// callers see a negative result instead.
int CModele::Execute(CSubModule* module, CVariable& resultat)
{
    if (!module) return -3;
    // runCode also clears this flag, but too late: the test below would refuse a new evaluation
    // because of an earlier crash.
    if (m_nRuns == 0) m_bPlantage = false;
    // Each nesting takes stack: refused before it runs short. A crash ends
    // the whole evaluation, whatever would have gone on after an error.
    if (m_bPlantage || m_nProfondeur >= kProfondeurMax || pileRestante() < 256 * 1024 ||
        (m_nRuns > 0 && ++m_nTours > g_BouclesMax))
        return plantage(module->m_Nom.c_str());
    ++m_nProfondeur;
    CSubModule* const ancien = m_pSub;
    int r;
    try {
        m_pSub = module;
        r = runCode(module->m_Code.c_str(), resultat, module);
    } catch (...) {
        // Catching here also lets the two lines after it restore m_pSub and the depth, which an
        // exception would have skipped.
        r = plantage(module->m_Nom.c_str());
    }
    m_pSub = ancien;
    --m_nProfondeur;
    return r;
}

int CModele::Execute(const char* nom, CVariable& resultat)
{
    CSubModule* m = GetModule(nom);
    return m ? Execute(m, resultat) : -3;
}

// ------------------------------------------------------------ statements

int CModele::EvalSub(const char*& p, CVariable& acc)
{
    // Takes one statement at each turn and stops at the end of the code, at a '}', or when a
    // statement ends the run. Results: 0 for a normal end, kEvalStop and kQueue passed up
    // unchanged, -3 for an error.
    for (;;) {
        blancs(p);
        const char* debut = p;
        // Each turn starts with an empty accumulator, so a value survives only if nothing follows
        // it: "1+2" leaves 3, but "1+2;" comes back here for the ';' and leaves nothing.
        acc.Free();
        const char c = *p;
        int r = 0;
        if (c == 0 || c == '}') return 0;
        if (c == '\n' || c == ';') {
            ++p;
            if (!*p) return 0;
            continue;
        }
        if (c == ')') {
            mprintf("\nProbleme de balance de parentheses ***");
        } else if (c == '{') {
            ++p;
            Drapeau hors(m_bQueue, false);
            // Level 43 is above the class of ';', so Eval_1 goes through all the statements of the
            // block and stops at '}'.
            r = Eval_1(p, acc, 43);
            if (r >= 0 && *p == '}') {
                ++p;
                return r == kEvalStop ? kEvalStop : 0;
            }
        } else {
            // Calls in last position are allowed only during a run, since a caller outside runCode
            // has no loop to act on kQueue.
            Drapeau queue(m_bQueue, m_pFinCode != nullptr);
            r = Eval_1(p, acc, 42);
            if (r == kQueue || r == kEvalStop) return r;
            // p must have moved, otherwise the loop would read the same place for ever.
            if (r >= 0 && p != debut) {
                if (!*p) return 0;
                continue;
            }
        }
        // One report an error: the statements that called the failing
        // module say nothing more.
        if (!m_bSignale) mprintf("\n**Erreur en :\n%.*s\nSuite:%s", static_cast<int>(p - debut), debut, p);
        m_bSignale = true;
        return -3;
    }
}

// ------------------------------------------------------------ expressions

int CModele::Eval_1(const char*& p, CVariable& acc, int niveau)
{
    // Reads operands into acc and applies operators from left to right until a character's class
    // reaches niveau. Each operator reads its right side with its own class as the level. For
    // 2+3*4, '+' reads at 18, passes the '*' of class 17 and gets 12, so acc is 14; for 2*3+4, '*'
    // reads at 17, stops at '+' and gives 6, then 10. Negative results are errors.
    for (;;) {
        // Tested at every turn, so that a crash in a nested module unwinds all the levels above
        // it.
        if (m_bPlantage) return -3;
        blancs(p);
        const int c = classe(p);
        // p stays on the stopping character: the caller checks whether it is the ')', ',' or '}'
        // it needs.
        if (c >= niveau) return 1;
        switch (c) {
        case 3: {  // number
            double d = 0;
            // The known end of the running code saves measuring the rest of the text for each
            // number; strlen serves when that end is not set or lies before p.
            const char* fin = m_pFinCode && m_pFinCode >= p ? m_pFinCode : p + std::strlen(p);
            std::from_chars(p, fin, d);
            metNombre(acc, d);
            while (*p && (classe(p) == 3 || *p == '.' || classe(p) <= 1)) ++p;
            break;
        }
        case 4: {  // name
            const char* debutNom = p;
            while (caractereNom(*p)) ++p;
            const std::size_t longueur = static_cast<std::size_t>(p - debutNom);
            // Leaves room for the final zero in nom.
            if (longueur > 39) return -3;
            char nom[40] = {};
            std::memcpy(nom, debutNom, longueur);
            // Variables are looked up by their first 19 characters, so two longer names that agree
            // that far are the same variable. The full name serves in messages.
            char cherche[20] = {};
            std::memcpy(cherche, nom, std::min<std::size_t>(longueur, 19));
            CVariable* var = Cherche(cherche);
            blancs(p);
            if (*p == '=' && p[1] != '=') {
                ++p;
                // A module or an internal function is not a value: replacing
                // one could free the code being run.
                if (var && (var->m_Type == CVariable::Module || var->m_Type == CVariable::Fonction)) return -3;
                // Created before the right side is read, so the right side can already name it and
                // finds it empty.
                if (!var) var = Ajoute(new CVariable(cherche));
                int r;
                {
                    Drapeau hors(m_bQueue, false);
                    // Level 30 takes in the other operators and stops at ')', ',' or ';'. The
                    // value stays in acc, so "a = b = 3" sets both to 3.
                    r = Eval_1(p, acc, 30);
                }
                if (r < 0) return r;
                var = Cherche(cherche);  // the right side may have changed the list
                if (!var || var->m_Type == CVariable::Module || var->m_Type == CVariable::Fonction) return -3;
                if (acc.prs() || acc.m_Type == kVarObjet) {
                    // A recordset or an object moves; there is only one of it.
                    liberObjet(*var);
                    var->Free();
                    var->m_Type = acc.m_Type;
                    var->m_Value = acc.m_Value;
                    // Emptied by hand and not by Free: the pointer now belongs to the variable and
                    // must have one holder.
                    acc.m_Type = CVariable::Vide;
                    acc.m_Value.pointeur = nullptr;
                } else if (var != &acc) {
                    liberObjet(*var);
                    var->fSetValFrom(&acc);
                }
                // The stop is passed on after the assignment, so the value is stored first.
                if (r == kEvalStop) return r;
                break;
            }
            if (!var) {
                mprintf("\nVariable ou Fonction :'%s' Inconnue ", nom);
                return -3;
            }
            // Updates in place: the variable's value is copied to acc and the operator is then
            // read as usual, with acc as its left side. With x at 5, "x += 2" makes '+' read "= 2"
            // as its right side, where the single '=' has no effect, and x becomes 7. "x++" stores
            // 6 and also leaves 6 in acc, the new value. "//" is kept out because it starts a
            // comment.
            if ((classe(p) == 17 || classe(p) == 18) && (p[1] == '=' || p[1] == *p) &&
                !(p[0] == '/' && p[1] == '/')) {
                acc.fSetValFrom(var);
                int r;
                {
                    Drapeau hors(m_bQueue, false);
                    r = Eval_1(p, acc, 30);
                }
                if (r < 0) return r;
                // Looked up again, since the code just read may have changed the list of
                // variables.
                var = Cherche(cherche);
                if (!var || var->m_Type == CVariable::Module || var->m_Type == CVariable::Fonction) return -3;
                liberObjet(*var);
                var->fSetValFrom(&acc);
                if (r == kEvalStop) return r;
                break;
            }
            switch (var->m_Type) {
            case CVariable::Module: {
                auto* module = static_cast<CSubModule*>(var->m_Value.pointeur);
                // Nothing is left to do after this call, so the module is handed to runCode
                // instead of being nested. The flag is off inside operands, groups and blocks,
                // where the value is still awaited.
                if (m_bQueue && finDuCode(p)) {
                    m_pAppelTerminal = module;
                    return kQueue;
                }
                const int r = Execute(module, acc);
                if (r < 0 || r == kEvalStop) return r;
                break;
            }
            case CVariable::Fonction: {
                // p is passed by reference, so the function itself reads its arguments and moves
                // past them.
                const int r = var->m_Value.fonction(this, p, acc);
                if (r < 0 || r == kEvalStop) return r;
                break;
            }
            case CVariable::Nombre:
            case CVariable::TexteCourt:
            case CVariable::Texte: acc.fSetValFrom(var); break;
            case CVariable::Recordset:
            case CVariable::RecordsetExterne: {
                const int r = recordset(p, *var, acc, nom);
                if (r < 0) return r;
                break;
            }
            default: break;  // empty, pointer, object: nothing
            }
            break;
        }
        case 5: {  // text literal
            ++p;
            std::string t;
            std::size_t caracteres = 0;
            while (*p && *p != '"') {
                if (*p == '\\' && p[1]) {
                    ++p;
                    if (*p == 'n') {
                        // A line feed is stored as CR LF, and the CR is not doubled when the text
                        // already wrote it.
                        if (t.empty() || t.back() != '\r') t += '\r';
                        t += '\n';
                    } else if (*p == 'r') {
                        t += '\r';
                    } else {
                        t += *p;
                    }
                } else {
                    t += *p;
                }
                ++p;
                ++caracteres;
            }
            // A literal that is not closed runs to the end of the code and is accepted.
            if (*p == '"') ++p;
            // Counts characters as written, an escape being one, so "\n" counts 1 but stores 2
            // bytes; metTexte still checks the real size.
            metTexte(acc, std::move(t), caracteres < 8);
            break;
        }
        case 10: {  // group
            ++p;
            int r;
            {
                Drapeau hors(m_bQueue, false);
                r = Eval_1(p, acc, 32);
            }
            if (r < 0) return r;
            // The group may also have stopped at ',', ';' or the end of the code, which is an
            // error here.
            if (*p != ')') return -1;
            ++p;
            break;
        }
        case 15: {  // comparisons
            const char op = *p++;
            bool egal = false;
            if (*p == '=') {
                egal = true;
                ++p;
            } else if (op == '=') {
                break;  // a single '=' here has no effect
            }
            CVariable droite;
            int r;
            {
                Drapeau hors(m_bQueue, false);
                // Level 15 reads a single operand, so comparisons bind tighter than arithmetic:
                // 1+2<3 is 1+(2<3), which gives 2.
                r = Eval_1(p, droite, 15);
            }
            if (r < 0) break;
            const int k = acc.Compare(&droite);
            bool v;
            if (op == '<') v = egal ? k <= 0 : k < 0;
            else if (op == '>') v = egal ? k >= 0 : k > 0;
            else v = k == 0;
            metNombre(acc, v ? 1 : 0);
            break;
        }
        case 16: {  // '!', "!="
            ++p;
            CVariable droite;
            if (*p == '=') {
                ++p;
                int r;
                {
                    Drapeau hors(m_bQueue, false);
                    r = Eval_1(p, droite, 15);
                }
                if (r < 0) break;
                metNombre(acc, acc.Compare(&droite) != 0 ? 1 : 0);
                break;
            }
            int r;
            {
                Drapeau hors(m_bQueue, false);
                // Level 16 lets comparisons through, so "!a==b" negates the result of a==b.
                r = Eval_1(p, droite, 16);
            }
            if (r < 0) return r;
            // An empty variable or a text is not a nonzero number, so its negation is 1.
            metNombre(acc, nombreNonNul(droite) ? 0 : 1);
            break;
        }
        case 17: {  // '*', '/', comments
            const char op = *p++;
            if (op == '/' && *p == '/') {
                // A comment needs its line feed; after it the same expression goes on, because a
                // line feed is only a blank.
                const char* lf = std::strchr(p, '\n');
                if (!lf) return -3;
                p = lf + 1;
                break;
            }
            blancs(p);
            if (*p == '+') {
                ++p;
            } else if (*p == '-') {
                ++p;
                // A sign after the operator is moved to the left side, since reading at level 17
                // would stop at it: 6 * -2 becomes -6 * 2, which is -12.
                if (acc.m_Type == CVariable::Nombre) acc.m_Value.nombre = -acc.m_Value.nombre;
            }
            CVariable droite;
            int r;
            {
                Drapeau hors(m_bQueue, false);
                r = Eval_1(p, droite, 17);
            }
            if (r < 0) return r;
            if (op == '*') acc.fMultiplie(&droite);
            else acc.fDivise(&droite);
            if (*p == '=' && p[1] != '=') ++p;
            break;
        }
        case 18: {  // '+', '-', "++", "--", "+?"
            const char op = *p++;
            if (*p == op) {
                ++p;
                // acc is changed here; the name case that copied the variable into it stores the
                // result back.
                if (acc.m_Type != CVariable::Nombre) return -3;
                acc.m_Value.nombre += op == '+' ? 1 : -1;
                break;
            }
            if (op == '+' && *p == '?') {
                ++p;
                blancs(p);
                if (*p != '(') {
                    mprintf("la fonction :'+?' est de la forme : var1 +?(debut,fin)");
                    return -3;
                }
                ++p;
                CVariable debutJ, finJ;
                Drapeau hors(m_bQueue, false);
                int r = Eval_1(p, debutJ, 32);
                if (r <= 0) return r;
                if (*p != ',') {
                    mprintf("la fonction :'+?' est de la forme : var1 +?(debut,fin)");
                    return -3;
                }
                ++p;
                r = Eval_1(p, finJ, 32);
                if (r <= 0) return r;
                if (*p == ')') ++p;
                // Joins with a separator where one is needed: "a" +?("-","b") gives "a-b", an
                // empty left side gives "b", and an empty second argument leaves acc unchanged.
                if (texteNonVide(finJ)) {
                    if (texteNonVide(acc)) acc.fAjoute(&debutJ);
                    acc.ToCstring();
                    acc.fAjoute(&finJ);
                    if (trop(acc)) return plantage(m_pSub ? m_pSub->m_Nom.c_str() : "");
                }
                break;
            }
            CVariable droite;
            int r;
            {
                Drapeau hors(m_bQueue, false);
                // Stopping at its own class makes the operator group to the left: 10-3-2 reads 3,
                // gives 7, then 5.
                r = Eval_1(p, droite, 18);
            }
            if (r < 0) return r;
            if (op == '+') acc.fAjoute(&droite);
            else acc.fSubstract(&droite);
            // Tested after each join, because a text that doubles at each turn would use up the
            // memory long before the count of turns ends it.
            if (trop(acc)) return plantage(m_pSub ? m_pSub->m_Nom.c_str() : "");
            if (*p == '=' && p[1] != '=') ++p;
            break;
        }
        case 19: {  // "&&", "||"
            const char op = *p;
            // A single '&' or '|' is refused.
            if (p[1] != op) return -3;
            p += 2;
            const bool vrai = nombreNonNul(acc);
            if ((op == '&') == vrai) {
                CVariable droite;
                // m_bQueue is left as it is, unlike for the other operators: in "test && Module"
                // at the end of the code, the module can take the place of this one, and its value
                // becomes the result.
                const int r = Eval_1(p, droite, 19);
                if (r == kQueue || r == kEvalStop) return r;
                if (r < 0) return -3;
                metNombre(acc, nombreNonNul(droite) ? 1 : 0);
            } else {
                while (classe(p) < niveau) ++p;
                // The left side has settled the result and the right side is not run: "1 || f"
                // gives 1 without calling f.
                metNombre(acc, op == '&' ? 0 : 1);
            }
            break;
        }
        case 40: {  // block
            ++p;
            int r;
            {
                Drapeau hors(m_bQueue, false);
                r = Eval_1(p, acc, 43);
            }
            if (r < 0) return r;
            if (*p != '}') return -2;
            ++p;
            // Inside another block the next statements follow directly. At a lower level the
            // expression ends with the '}', and EvalSub goes on without needing a ';'.
            if (niveau == 43) break;
            return r;
        }
        // Reached only at a level above 42; the others have already stopped at the ';'. acc is not
        // emptied here, unlike between the statements of EvalSub.
        case 42: ++p; break;  // between a block's statements
        default: return -3;   // ')', ',', '.', '[', ']' out of place
        }
    }
}

// ------------------------------------------------------------ recordsets

int CModele::recordset(const char*& p, CVariable& var, CVariable& acc, const char* nomVar)
{
    // What follows the variable's name decides: "!field" reads a field, ".command" acts on the
    // recordset, and anything else moves the recordset itself into acc.
    auto* rs = static_cast<MyRecordsetPtr*>(var.m_Value.pointeur);
    // "!=" is left for Eval_1, which reads it as a comparison.
    if (*p == '!' && p[1] != '=') {
        ++p;
        const char* debut = p;
        while (caractereNom(*p)) ++p;
        const std::string_view champ(debut, static_cast<std::size_t>(p - debut));
        // As MyRecordsetPtr::GetValue reads it (a double field a number, any
        // other a text, empty on failure), the field's index kept by name.
        acc.Free();
        try {
            // A recordset that is not open, an unknown field or a null value gives an empty acc
            // and no error, so the code goes on.
            if (!rs || !rs->m_pRecordset) return 1;
            db::Recordset& r = *rs->m_pRecordset;
            // The kept indexes hold for one recordset; reading from another starts the list again.
            if (m_pCacheRs != r.impl().get()) {
                m_pCacheRs = r.impl().get();
                m_CacheChamps.clear();
            }
            int index = -1;
            for (const auto& [nom, i] : m_CacheChamps)
                if (nom == champ) index = i;
            if (index < 0) {
                index = r.fieldIndex(champ);
                if (index < 0) return 1;
                m_CacheChamps.emplace_back(std::string(champ), index);
            }
            const db::Field f = r.field(index);
            const db::Value& v = f.value();
            if (v.isNull() || v.isEmpty()) return 1;
            if (f.type() == db::adDouble || f.type() == db::adDecimal) {
                double d = 0;
                if (db::toDouble(v, d)) metNombre(acc, d);
                return 1;
            }
            std::string t;
            if (db::toText(v, f.type(), t)) metTexte(acc, std::move(t), true);
        } catch (...) {
            acc.Free();
        }
        return 1;
    }
    if (*p != '.') {
        // The accumulator takes the recordset; the variable is left empty.
        acc.Free();
        acc.m_Type = CVariable::RecordsetExterne;
        acc.m_Value.pointeur = rs;
        // Two holders of one pointer could both free it. As a result, naming a recordset alone, as
        // in "x = rs", leaves rs empty.
        var.m_Type = CVariable::Vide;
        var.m_Value.pointeur = nullptr;
        return 1;
    }
    ++p;
    const char* debut = p;
    while (caractereNom(*p)) ++p;
    const std::string_view commande(debut, static_cast<std::size_t>(p - debut));
    if (!rs) return -3;
    if (egalAscii(commande, "MoveNext")) {
        rs->MoveNext();
    } else if (commande == "MoveFirst") {
        rs->MoveFirst();
    } else if (egalAscii(commande, "nEof")) {
        // 1 while there is a row to read, so it can stand directly before "&&" as the test of a
        // walk.
        metNombre(acc, rs->Eof() ? 0 : 1);
    } else if (egalAscii(commande, "Eof")) {
        metNombre(acc, rs->Eof() ? 1 : 0);
    } else if (egalAscii(commande, "close")) {
        rs->Close();
        // The cache is recognised by address, and a recordset opened later could get the same
        // address with other fields.
        m_pCacheRs = nullptr;
    } else if (egalAscii(commande, "Open")) {
        blancs(p);
        if (*p != '(') return -3;
        ++p;
        Drapeau hors(m_bQueue, false);
        CVariable texte;
        int r = Eval_1(p, texte, 32);
        if (r < 0) return -3;
        std::vector<db::Value> valeurs;
        while (*p == ',') {
            ++p;
            CVariable v;
            r = Eval_1(p, v, 32);
            if (r < 0) return -3;
            // Numbers go as numbers, texts as texts, anything else as a null. The values travel
            // beside the SQL and are not written into it.
            if (v.m_Type == CVariable::Nombre) valeurs.emplace_back(v.m_Value.nombre);
            else if (v.lpctstr()) valeurs.emplace_back(std::string(v.lpctstr()));
            else valeurs.push_back(db::Value::null());
        }
        if (*p != ')') return -3;
        ++p;
        {
            // An argument naming the recordset itself takes it from its
            // variable (and frees it with the argument): nothing is left to open.
            char cherche[20] = {};
            // The same 19-character key as in Eval_1, so that the same variable is found.
            std::memcpy(cherche, nomVar, std::min<std::size_t>(std::strlen(nomVar), 19));
            const CVariable* encore = Cherche(cherche);
            if (!encore || !encore->prs() || encore->m_Value.pointeur != rs) return -3;
        }
        // A first argument without text opens nothing and is not an error.
        if (const char* sql = texte.lpctstr()) {
            if (!selectSeul(sql)) {
                mprintf("\nCommande '.Open' Inconnue pour Le recordSet :'%s' (une seule instruction SELECT)", nomVar);
                return -3;
            }
            // A model without a connection of its own uses its master's, so m_pMaitre must be set
            // in that case.
            _ConnectionPtr con = m_pCon ? m_pCon : m_pMaitre->m_pCon;
            rs->Open(sql, con, db::adCmdText, db::adOpenDynamic, db::adLockOptimistic, valeurs);
            m_pCacheRs = nullptr;
        }
    } else {
        char texte[300];
        // The command is a view into the code with no final zero, so its length is given; a
        // message that is too long is cut to the buffer.
        std::snprintf(texte, sizeof texte, "Commande '.%.*s' Inconnue pour Le recordSet :'%s'",
                      static_cast<int>(commande.size()), commande.data(), nomVar);
        sys::messageBox(0, texte, "Tavik", sys::MB_OK | sys::MB_ICONWARNING);
        return -3;
    }
    return 1;
}
