// CTriTbl: the sort-table scripting object ("tavik.TriTbl", dual
// interface ITriTbl, dispatch ids 1 to 9): key and value texts stored
// under element numbers in a keyed table of the data services (CTbl of
// CEDynamique, kind 1000), searched by key and walked in key order.
//   A new object has its own anonymous table; TblSetName replaces it by a
//   new named one (owned), TblAttach uses another's named table (never
//   destroyed by the object).
//   Methods answer 0 (or "") when nothing is found.
// Threads: apartment.
#pragma once

#include <atomic>

#include "control/api.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Hosting.h"

class CTbl;
class CEDynamique;

inline constexpr const char* kClsidTriTbl = "{B4608987-89F1-44F6-B416-C77003A3A220}";
inline constexpr const char* kIidTriTbl = "{FD1B8476-3B89-4998-8B15-4513CAFC8866}";

class CONTROL_API CTriTbl : public com::Object, public com::ObjectSafety {
public:
    CTriTbl();
    ~CTriTbl() override;
    bool safeForPage(std::string_view adresse) override;

    static std::atomic<long> s_Objets;

    CTbl* m_pTbl = nullptr;
    int m_bAttache = 0;
    CEDynamique* m_pDernier = nullptr;

private:
    void libere();
    int ecrit(int index, int option, const char* cle, const char* valeur);
};
