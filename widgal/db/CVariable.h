// CVariable: a named, typed value of the report templates; CVariables: the
// sorted list of them that a template engine owns.
//   Kinds and what a variable owns (freed by Free, the destructor, and every
//   operation that gives it a value of another kind): 1 Module (a
//   CSubModule), 5 Texte (a text), 6 Bloc (a malloc'd block), 7 Recordset
//   (a MyRecordsetPtr, closed when freed), 8 RecordsetExterne (a
//   MyRecordsetPtr whose recordset came from outside: its reference is
//   dropped without closing it). 2 Fonction points at an evaluator routine
//   of the engine and owns nothing; 3 Nombre and 4 TexteCourt (up to 7
//   characters) are inline. Kinds above 8 are the engine's: Free only
//   resets them to 0 and their owner releases them first.
//   Copies: a copy owns its own value (texts, modules and recordset
//   wrappers are copied; a wrapper copy shares the recordset); a Bloc, whose
//   size is unknown, is not copied and the copy is empty. So no value is
//   freed twice.
//   Numbers as text use the C rules ("%g"); texts read as numbers stop at
//   the first character that is not part of a C number ("3,5" is 3).
//   Threads: one template engine's thread.
#pragma once

#include <cstdint>

#include "widgal/api.h"
#include "widgal/db/CSubModule.h"
#include "widgal/mfc/afxtypes.h"

class CModele;
class MyRecordsetPtr;
using retEval = int;  // the engine's result codes

class WIDGAL_API CVariable {
public:
    enum VType : std::int32_t {
        Vide = 0,
        Module = 1,
        Fonction = 2,
        Nombre = 3,
        TexteCourt = 4,
        Texte = 5,
        Bloc = 6,
        Recordset = 7,
        RecordsetExterne = 8
    };
    using Evaluateur = retEval (*)(CModele* engine, const char*& position, CVariable& result);

    char m_Name[20] = {};
    VType m_Type = Vide;
    union {
        double nombre;
        void* pointeur;
        Evaluateur fonction;
        char court[8];
    } m_Value{};

    CVariable();
    explicit CVariable(double number);
    explicit CVariable(MyRecordsetPtr* recordset);  // owned
    explicit CVariable(void* block);                // owned, freed with free()
    CVariable(const char* name, const char* text);
    CVariable(const char* name, Evaluateur routine);
    explicit CVariable(const char* name);
    CVariable(const char* name, VType kind, void* pointer);  // owned as the kind says
    CVariable(const CVariable& other);
    CVariable& operator=(const CVariable& other);
    ~CVariable();

    void Free();
    bool prs() const { return m_Type == Recordset || m_Type == RecordsetExterne; }
    const char* lpctstr() const;  // kinds 4 and 5; null otherwise
    int ToCstring();
    int fSetValFrom(const CVariable* other);
    int fAjoute(const CVariable* other);
    int fSubstract(const CVariable* other);
    int fMultiplie(const CVariable* other);
    int fDivise(const CVariable* other);
    // -1, 0, 1; -2 when the two cannot be compared.
    int Compare(const CVariable* other) const;

    void SetName(const char* name);  // cut to 19 characters
    CString* texte() const { return static_cast<CString*>(m_Value.pointeur); }

private:
    void copyFrom(const CVariable& other);
    int arithmetique(const CVariable* other, char op);
};

class WIDGAL_API CVariables {
public:
    CVariables() = default;
    ~CVariables();
    CVariables(const CVariables&) = delete;
    CVariables& operator=(const CVariables&) = delete;

    CVariable* find(const char* name);
    // Takes the variable; one of the same name is freed and replaced.
    CVariable* add(CVariable* variable);
    bool del(const char* name);
    // Frees, from the last, every variable not named "$..." nor kind 2; their number.
    int DelVarLoc();

    int GetSize() const { return static_cast<int>(m_Array.size()); }
    CVariable* GetAt(int i) const { return m_Array[static_cast<size_t>(i)]; }

    std::vector<CVariable*> m_Array;  // sorted by name, unsigned bytes
    std::int32_t m_LastPos = 0;
};
