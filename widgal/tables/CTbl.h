// CTbl: elements (CElement.h) held at 32-bit indexes and, at once, in a
// sorted name index (a CTri), so that an element is reached by its number
// and by its key. Named tables form one process-wide list headed by
// CTbl::PremierCTbl.
//   Integer index: a four-level radix tree of 256-pointer blocks (bits
//   31-24, 23-16, 15-8, 7-0), blocks made on the way down when an element
//   is stored and freed only by Clear. Valid indexes 0 to 0x7FFFFFFD.
//   Elements belong to the table once stored: it deletes them when they are
//   replaced, erased, cleared or when the table dies.
//   Assigning a CTbl copies every field: both then share the elements,
//   blocks and name index, and only one may be cleared or destroyed.
//   Memory: a block that cannot be had makes Add delete the element and
//   return null, and At return null; only the constructor (and NewCTbl)
//   throws, std::bad_alloc for its name index.
//   Threads: one thread at a time; the list of named tables has no lock.
#pragma once

#include <cstdint>

#include "widgal/api.h"
#include "widgal/sort/CTri.h"
#include "widgal/tables/CElement.h"

// The name of a style element (kind 2): 32 characters, zero-padded,
// directly behind the CElement fields. Its first character is a variant
// digit '1', '2' or '3' in tables of kind 2.
inline const char* nomCWau(const CElement* e)
{
    return reinterpret_cast<const char*>(e) + sizeof(CElement);
}

// A key for the style-element look-ups: an element whose name is copied
// from a text (at most 32 characters).
class WIDGAL_API CleCWau : public CElement {
public:
    explicit CleCWau(const char* texte);
    char nom[32] = {};
};

#pragma pack(push, 1)

class WIDGAL_API CTbl {
public:
    static const int iBOF;  // -1: before the first index
    static const int iEOF;  // -0x7FFFFFFF: after the last; also "not found"
    static constexpr int iNUL = CElement::iNUL;

    // Reads the variant slot of digit (1 to 3) of a style element: the
    // element index it holds, or iNUL. The style tables set it; while it is
    // null no variant is accepted.
    static int (*SlotVariante)(const CElement* element, int chiffre);

    // An empty table of kind; a null compare function selects
    // tri_CEDynamique_binaire for kind 1000 and triFctTexte otherwise. The
    // description (at most 511 characters) gives lgCle and lgValeur as its
    // first two tokens (cut at commas, blanks and '|'); further tokens are
    // ignored.
    CTbl(TypeElement kind, FctTri f, const char* description);
    // Unlinks the table from the named list, deletes its elements, frees
    // its blocks and its name index.
    ~CTbl();
    CTbl(const CTbl&) = default;
    CTbl& operator=(const CTbl&) = default;

    // Stores element at index (negative: the first free one from
    // dernierLibre), replacing and deleting the element there. A null
    // element only empties the slot. The element, or null (also for an
    // index above 0x7FFFFFFD, the element then deleted). With unique and an
    // equal name already indexed it is stored but not found by name.
    CElement* Add(int index, CElement* element, int unique, int placement);
    CElement* Add(int index, CElement* element) { return Add(index, element, 0, placement); }
    // The element at index (null when none); create makes the missing
    // blocks; slot, when given, receives the slot's address (a store there
    // bypasses the counts and the name index).
    CElement* At(int index, int create = 0, CElement*** slot = nullptr);
    // true when an element was there and has been deleted.
    bool Erase(int index);
    // CTri::Find on the name index; in a table of kind 2 a missing key
    // whose name starts with a variant digit d is looked for under the two
    // other digits, and a variant counts when its slot d holds an index.
    CElement* Find(const CElement* cle, int mode);
    int iFind(const CElement* cle, int mode);
    // The same with a name text as the key (compared over 32 characters;
    // the text is not changed).
    CElement* FindCWauElement(const char* nom, int mode);
    int iFindCWauElement(const char* nom, int mode);
    // The next occupied index after index (iBOF: the first), written back;
    // null and iEOF at the end. iBack mirrors it (iEOF: the last; null and
    // iBOF at the start).
    CElement* iNext(int& index);
    CElement* iBack(int& index);
    // The first free index from debut (below 1: from dernierLibre, or 1),
    // kept in dernierLibre.
    int iLibre(int debut);
    // Occupied indexes, counted over the blocks.
    int iCount() const;
    // Deletes every element and frees the blocks; the number deleted.
    int Clear();

    // A new table, entered at the head of the named list when it has a
    // name (normalised: '/' to '\', upper case); a table of that name is
    // deleted first.
    static CTbl* NewCTbl(const char* nom, TypeElement kind, FctTri f, const char* description);
    // The named table (any kind), or null; names longer than 282
    // characters find nothing. With a kind the name is compared up to its
    // first '=' and the kind must match.
    static CTbl* Localise(const char* nom);
    static CTbl* Localise(const char* nom, TypeElement kind);
    // 1 when a table was given (or found) and deleted, else 0.
    static int DeleteCTbl(CTbl*& table);
    static int DeleteCTbl(const char* nom);

    static CTbl* PremierCTbl;

    std::uint8_t type = 'W';
    std::uint8_t marque = 254;
    CTbl* prec = nullptr;
    CTbl* suiv = nullptr;
    char nom[283] = {};
    CTri* tri = nullptr;
    void** radix = nullptr;
    TypeElement typeElement;
    std::int32_t nbElements = 0;
    std::int32_t dernierLibre = 0;
    std::int32_t placement = 1;
    std::uint16_t lgCle = 0;
    std::uint16_t lgValeur = 0;

private:
    void** bloc(int index, bool creer);
    void retireElement(CElement** slot);
    void delie();
    CElement* varianteWau(CElement* cle, int mode);
};

#pragma pack(pop)
