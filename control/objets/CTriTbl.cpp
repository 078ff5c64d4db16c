/*
 * Serves a keyed table to scripts through dispatch methods that the constructor registers as
 * lambdas. They share m_pTbl, the table in use, and m_pDernier, the element last written, found or
 * walked to. A script moves m_pDernier by a write, read, search or walk, which answers the
 * element's number, then asks TblKey and TblValue for its texts. A change of table goes through
 * libere, which clears m_pDernier as well.
 */
#include "control/objets/CTriTbl.h"

#include "control/objets/Confiance.h"
#include "widgal/sort/CTri.h"
#include "widgal/tables/CEDynamique.h"
#include "widgal/tables/CTbl.h"

namespace {

constexpr int kDynamique = 1000;

using com::Variant;
using Call = com::Object::Call;

int numero(const CEDynamique* e) { return e ? e->index : 0; }

}  // namespace

std::atomic<long> CTriTbl::s_Objets{0};

bool CTriTbl::safeForPage(std::string_view adresse) { return pageLocale(adresse); }

// m_pDernier points into the table, so it must be cleared with it. An attached table belongs to
// another owner and is only let go.
void CTriTbl::libere()
{
    if (m_pTbl && !m_bAttache) CTbl::DeleteCTbl(m_pTbl);
    m_pTbl = nullptr;
    m_bAttache = 0;
    m_pDernier = nullptr;
}

CTriTbl::~CTriTbl()
{
    libere();
    --s_Objets;
}

// The option settles what happens to a key already stored: 0 adds without looking, 1 keeps the old
// element and drops the new one, any other value replaces it at its own number. With the key
// stored at 7, ecrit(3, 2, ...) writes at 7, not 3.
int CTriTbl::ecrit(int index, int option, const char* cle, const char* valeur)
{
    CEDynamique* e = CEDynamique::Create(cle ? cle : "", valeur ? valeur : "");
    if (!e || !m_pTbl) {
        delete e;
        return 0;
    }
    if (option != 0) {
        if (auto* existant = static_cast<CEDynamique*>(m_pTbl->Find(e, 0))) {
            if (option == 1) {
                delete e;
                m_pDernier = existant;
                return existant->index;
            }
            const int place = existant->index;
            m_pTbl->Erase(place);
            index = place;
        }
    }
    auto* stocke = static_cast<CEDynamique*>(m_pTbl->Add(index, e));
    m_pDernier = stocke;
    return numero(stocke);
}

CTriTbl::CTriTbl() : Object(u"TriTbl", kIidTriTbl)
{
    ++s_Objets;
    m_pTbl = CTbl::NewCTbl(nullptr, kDynamique, tri_CEDynamique_ASCII, "CTriTbl");
    method(u"TblWrite", 1, 4, 4, [this](Call& c) {
        return Variant(ecrit(c.int32(0, -1), c.int32(1), c.text(2).c_str(), c.text(3).c_str()));
    });
    method(u"TblRead", 2, 1, 1, [this](Call& c) {
        if (!m_pTbl) return Variant(0);
        int i = c.int32(0);
        auto* e = static_cast<CEDynamique*>(m_pTbl->At(i));
        if (!e) e = static_cast<CEDynamique*>(m_pTbl->iNext(i));
        if (e) m_pDernier = e;
        return Variant(numero(e));
    });
    method(u"TblChr", 3, 1, 1, [this](Call& c) {
        if (!m_pTbl) return Variant(0);
        CEDynamique* cle = CEDynamique::Create(c.text(0).c_str(), "");
        auto* e = cle ? static_cast<CEDynamique*>(m_pTbl->Find(cle, 0)) : nullptr;
        delete cle;
        if (e) m_pDernier = e;
        return Variant(numero(e));
    });
    method(u"TblEdel", 4, 1, 1, [this](Call& c) {
        if (!m_pTbl) return Variant(0);
        int i = c.int32(0);
        CElement* e = m_pTbl->At(i);
        if (!e) return Variant(0);
        // Compared before Erase, while the pointer still names this element.
        if (m_pDernier == e) m_pDernier = nullptr;
        m_pTbl->Erase(i);
        auto* suivant = static_cast<CEDynamique*>(m_pTbl->iNext(i));
        if (suivant) m_pDernier = suivant;
        return Variant(numero(suivant));
    });
    method(u"TblPos", 5, 1, 1, [this](Call& c) {
        if (!m_pTbl || !m_pTbl->tri) return Variant(0);
        const int n = c.int32(0);
        CTri& tri = *m_pTbl->tri;
        if (n == 0) {
            tri.Rewind();
            return Variant(0);
        }
        CEDynamique* e = nullptr;
        // 3 steps forward three times, -2 steps back twice. Running off the end answers 0 and
        // leaves m_pDernier where it was.
        for (int k = 0; k < (n > 0 ? n : -n); ++k) {
            e = static_cast<CEDynamique*>(n > 0 ? tri.Next(nullptr) : tri.Back(nullptr));
            if (!e) break;
        }
        if (e) m_pDernier = e;
        return Variant(numero(e));
    });
    method(u"TblKey", 6, 0, 0, [this](Call&) { return Variant::text(m_pDernier ? m_pDernier->Nom() : ""); });
    method(u"TblValue", 7, 0, 0, [this](Call&) {
        const char* v = m_pDernier ? m_pDernier->Valeur() : nullptr;
        return Variant::text(v ? v : "");
    });
    method(u"TblSetName", 8, 1, 1, [this](Call& c) {
        libere();
        m_pTbl = CTbl::NewCTbl(c.text(0).c_str(), kDynamique, tri_CEDynamique_ASCII, "CTriTbl");
        return Variant(m_pTbl ? 1 : 0);
    });
    method(u"TblAttach", 9, 1, 1, [this](Call& c) {
        const std::string nom = c.text(0);
        CTbl* t = nom.empty() ? nullptr : CTbl::Localise(nom.c_str());
        if (!t) return Variant(0);
        // The table in use stays as it is: libere would delete an owned one just before it was
        // attached again.
        if (t == m_pTbl) return Variant(1);
        libere();
        m_pTbl = t;
        m_bAttache = 1;
        return Variant(1);
    });
}
