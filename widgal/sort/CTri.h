// CTri: the suite's sorted index, a B+ tree of untyped record pointers.
//   Records belong to the caller; the tree never looks inside one except
//   through the compare function, and never frees one.
//   Compare function (record, key, param): negative when the record sorts
//   before the key, 0 equal, positive after; the key is a record-shaped
//   value built by the caller; param is the tree's `param`, passed as is.
//   Nodes hold up to 128 entries; leaves are chained both ways; the walk
//   position (noeud, pos, courant) lives in the tree, and Find, Insert,
//   Next, Back, Erase and FindPtr all move it: after Insert the cursor is
//   on the new record, after Erase before the erased record's successor.
//   Equal keys are kept, in the order their placement gives (Insert).
//   Memory: a node that cannot be allocated makes Insert return null, the
//   tree unchanged. Nothing throws.
//   Threads: one thread per tree; even two walks of one tree interfere.
#pragma once

#include <cstddef>
#include <cstdint>

#include "widgal/api.h"

// Compare function of the sort engine.
typedef int (*FctTri)(const void* record, const void* cle, const void* param);

// Reserved pointers, never stored as records: the start and end marks
// (32-bit values, zero-extended) and the wild-card key (-2) to which every
// function of FonctionsTriGeneral answers 0.
inline void* const TRI_DEBUT = reinterpret_cast<void*>(std::uintptr_t{0xFFFDFBF9u});
inline void* const TRI_FIN = reinterpret_cast<void*>(std::uintptr_t{0xFEFCFAF8u});
inline void* const TRI_JOKER = reinterpret_cast<void*>(~std::uintptr_t{1});

// One named compare function; a table ends at the first record whose fct
// is null.
struct TableFminmax {
    const char* nom;
    FctTri fct;
    char texte[60];
};
static_assert(offsetof(TableFminmax, texte) == 16);

// The general table: LONG, 2LONG, DOUBLE, BINAIRE (param -> int length),
// B_OFFSET (param -> int offset, int length), ASCII, TEXTE, WCHAR,
// WCHAR_INV, TEXTE_INV, POINT2D (x, y doubles, tolerance 0.00005), then
// the end record.
WIDGAL_C const TableFminmax FonctionsTriGeneral[];

// Zero-terminated texts, bytes compared as unsigned: -1, 0 or 1; 0 when
// either pointer is null or the key is TRI_JOKER.
WIDGAL_C int triFctTexte(const void* record, const void* cle, const void* param);
// Names of two dynamic elements (CEDynamique.h): as texts, and as bytes
// over the larger of the two name lengths.
WIDGAL_C int tri_CEDynamique_ASCII(const void* record, const void* cle, const void* param);
WIDGAL_C int tri_CEDynamique_binaire(const void* record, const void* cle, const void* param);
// The 32-character names of two style elements (CTbl.h, nomCWau), as
// strncmp over at most 32 characters.
WIDGAL_C int tri_CWauElement(const void* record, const void* cle, const void* param);


// A node: entries are records in a leaf ('Y'), child nodes in an inner
// node ('V'). Behind the last used entry stand TRI_FIN and a copy of suiv,
// so the array reads prec, TRI_DEBUT, entries, TRI_FIN, next node; in a
// full node those two words are fin and suiv themselves.
// An inner node's block goes on behind suiv with the first and the last
// record under each of its entries, kept by the tree.
struct NoeudTri {
    std::uint8_t type;
    std::uint8_t marque;  // 254
    NoeudTri* pere;
    std::int16_t nb;
    NoeudTri* prec;
    void* debut;  // TRI_DEBUT
    void* e[128];
    void* fin;
    NoeudTri* suiv;
};
static_assert(offsetof(NoeudTri, e) == offsetof(NoeudTri, debut) + 8);
static_assert(offsetof(NoeudTri, fin) == offsetof(NoeudTri, e) + 128 * 8);
static_assert(offsetof(NoeudTri, suiv) == offsetof(NoeudTri, fin) + 8);

// The header fields follow one another with no padding.
#pragma pack(push, 1)

class WIDGAL_API CTri {
public:
    // A null compare function selects triFctTexte.
    explicit CTri(FctTri f = nullptr);
    ~CTri();
    // Copies the header only: both trees then share the nodes, and only one
    // of them may be cleared or destroyed.
    CTri(const CTri&) = default;
    CTri& operator=(const CTri&) = default;

    // Inserts a record. unique non-zero refuses an equal key (null, nb
    // unchanged); placement among equal keys: 0 just after the first, above
    // 0 after the last, below 0 before the first. The record, or null.
    void* Insert(void* record, int unique, int placement);
    // mode 0: the first equal record; 1: the last equal, else the nearest
    // above; -1: the first equal, else the nearest below; above 1 the last
    // equal, below -1 the first equal; null when there is none. The cursor
    // stands on the record returned. A null key, TRI_DEBUT or TRI_FIN give
    // null and leave the cursor.
    void* Find(const void* cle, int mode);
    // The very pointer when that record is in the tree, else null.
    void* FindPtr(const void* record);
    // The record after record (null: after the cursor, or the first when no
    // walk is under way; TRI_DEBUT: the first). Null at the end, or when
    // record is not in the tree.
    void* Next(const void* record);
    // Mirror of Next (TRI_FIN: the last record).
    void* Back(const void* record);
    // The next Next(null) starts at the first record.
    void Rewind() { noeud = nullptr; }
    // 1 when that very record was removed, else 0.
    int Erase(const void* record);
    // Frees every node; returns the former record count.
    unsigned Clear();
    // Chooses the compare function by name (case ignored) in table; 1, or
    // 0 for an empty name, a null table or an unknown name (then with the
    // message "Fonction Tri :%s NON Trouvée Voir Vormanel ").
    int SetFunc(const char* nom, const TableFminmax* table);

    std::uint8_t type = 'U';
    std::uint8_t marque = 254;
    FctTri fct;
    const void* param = nullptr;
    NoeudTri* racine = nullptr;
    NoeudTri* noeud = nullptr;  // cursor node, null when no walk is under way
    std::int16_t pos = -1;      // cursor entry in noeud
    void* courant = nullptr;    // record at the cursor
    std::uint32_t nb = 0;

private:
    int cmp(const void* record, const void* cle) const { return fct(record, cle, param); }
    int chercheNoeud(const NoeudTri* n, const void* cle) const;
    bool placeSur(const void* record);
    void* pas();
    void* pasArriere();
    bool insereApres(NoeudTri* n, int p, void* entree, NoeudTri** ou, int* indice);
    void retire(NoeudTri* n, int i);
    static void libere(NoeudTri* n);
};
static_assert(sizeof(CTri) == 48);

#pragma pack(pop)
