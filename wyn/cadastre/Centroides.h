// Parcel centroid records: what a centroid block (an INSERT whose block
// name gives the kind of parcel, followed by its ATTRIB records) says once
// read, the divisions of a parcel-modification document (DMPC), the sort
// element of centroids by parcel reference, the kind of a block by its name
// and the small parsers of parcel references, numbers and folios.
//   Records: entity records of wyn/channels/Entites.h. An INSERT is followed
//   through its next links by its ATTRIBs; a record of kind 0 or of another
//   type ends the attributes. Tags are group 2, texts group 1 (may be null).
//   Parcel reference: [commune][section]&[folio:][indice.]number, each part
//   optional. "12AB&0045" commune 12, section AB, number 0045; "45123AB&7"
//   commune 45 (a value above 1000 keeps its last three digits with the
//   section), section 123AB, number 0007; "3AB&123:2.15" folio 123, indice 2,
//   number 0015.
//   Numbers: at least four characters, zeros in front (45 -> 0045, 123A ->
//   0123A), "+" in front kept for public domain (+12 -> +012), a text
//   without leading digits as it is (AB). Folios: at most 11 characters,
//   upper case, digits-only folios padded to five (123 -> 00123).
//   The parsers never fail: what a text lacks stays at its cleared value.
//   Ownership: bloc and the attr_ pointers point into records the caller
//   owns and keeps alive while the centroid is used; contour, each division
//   and each division's contour belong to the centroid and go with Init.
//   Threads: the host's main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "fundal/geometry/CPoint3d.h"
#include "widgal/mfc/afxtypes.h"
#include "widgal/tables/CElement.h"

struct _UENT;

// Kinds of centroid blocks (centro_type).
enum : int {
    CENTRO_AUCUN = 0,    // not a centroid block
    CENTRO_CLASSE = 1,   // "1S215", "1CLASS..."
    CENTRO_PARC = 2,     // "1S212", "1PARC", "1PARCA...", "1PARCDA..."
    CENTRO_PARCN = 3,    // "1S213", "1S214", "1PARCN..."
    CENTRO_DMPC = 4,     // "1PARDMPC"
    CENTRO_TER = 5       // "1TER..."
};

// A parcel read from a centroid block (CParc::LitCentro, wyn/cadastre/Parc.h).
class CCentroParc {
public:
    // Empty (point, bloc and contour zero), then Init with the reference.
    explicit CCentroParc(const char* reference = nullptr);
    // Does not release contour: owners run Init first.
    virtual ~CCentroParc();
    CCentroParc(const CCentroParc&) = delete;
    CCentroParc& operator=(const CCentroParc&) = delete;

    // Cleared: bloc null, contour released, type, indice, index_admin,
    // folio_source 0, commune 1, attribute pointers null, surfaces and
    // echelle 0, texts empty; point kept. Then, with a reference text,
    // centro_lit_reference on it (the text is not changed).
    virtual void Init(const char* reference = nullptr);

    CString libelle;            // FOL text after its folio, or the whole FOL text
    int32_t type = 0;           // kind of the block (CENTRO_...)
    CPoint3d point;             // insertion point of the block
    _UENT* bloc = nullptr;      // the INSERT record
    _UENT* contour = nullptr;   // closed contour around point (owned)
    _UENT* attr_par = nullptr;  // PAR attribute
    int32_t commune = 1;        // commune number
    char section[10] = {};      // upper case, at most 9 characters
    char numero[10] = {};       // at most 9 characters
    int32_t indice = 0;         // integer before "." in the reference
    int32_t index_admin = 0;    // AIndex of the parcel database, 0 until looked up
    _UENT* attr_fol = nullptr;  // FOL attribute
    char folio[12] = {};        // at most 11 characters
    int32_t folio_source = 0;   // 0 none or normalised, 1 the reference, 2 FOL
    _UENT* attr_sca = nullptr;  // SCA attribute
    _UENT* attr_sur = nullptr;  // SUR attribute
    double surf_cadastre = 0;   // m2, from SCA
    double surface = 0;         // from SUR
    double echelle = 0;         // key "ECHELLE" of the block's "WYN" data
    _UENT* attr_obs = nullptr;  // OBS attribute
};

// One division of a DMPC parcel: one R attribute and its SR, PR, IR.
struct division_dmpc {
    uint8_t etat = 0;            // 1 letter A to Z, 2 letter holds "." (the computation sets them)
    char lettre[10] = {};        // R text, at most 9 characters
    _UENT* attr_r = nullptr;
    _UENT* attr_sr = nullptr;    // surface of the division
    _UENT* attr_pr = nullptr;
    _UENT* attr_ir = nullptr;
    double surf_calculee = 0;    // contour around the division point
    double surf_retenue = 0;     // after adjustment
    double surf_attribut = 0;    // SR value
    _UENT* contour = nullptr;    // owned
};

// A DMPC parcel ("1PARDMPC" or "1TER...") read by CDMPC::LitCentroDMPC.
class CCentroDMPC : public CCentroParc {
public:
    static constexpr int DIVISIONS_MAX = 250;

    explicit CCentroDMPC(const char* reference = nullptr);
    ~CCentroDMPC() override;

    // The divisions and their contours freed, CCentroParc::Init, then the
    // DMPC fields cleared.
    void Init(const char* reference = nullptr) override;

    division_dmpc* divisions[DIVISIONS_MAX] = {};  // in R order, owned
    int32_t nb_divisions = 0;
    int32_t nb_etats = 0;       // rows of the parcel in the state table before the last computation
    _UENT* attr_npar = nullptr;
    char npar[8] = {};          // NPAR text, at most 7 characters
    _UENT* attr_nter = nullptr;
    char nter[8] = {};          // NTER text, at most 7 characters
};

// The sort element of centroids by parcel reference (tri_no_parc), in
// keyed tables (widgal/tables/CTbl.h). Zero-filled by CElement's allocator.
// The element owns bloc: its destructor frees it; a user that keeps the
// record takes it (sets bloc null) first, and e_libere(&element->bloc)
// frees it early.
class CETriNoParc : public CElement {
public:
    CETriNoParc() = default;
    ~CETriNoParc() override;

    int32_t commune = 0;
    char section[11] = {};  // section, or a sort key of the client-firm module
    char numero[10] = {};
    char extra[12] = {};    // a further text of the client-firm module
    _UENT* bloc = nullptr;  // the INSERT record
};

// The kind of a block reference record by its block name (CENTRO_...); 0
// for a null record or anything but an INSERT.
int centro_type(const _UENT* record);
// The relic kind of a division letter: E 1, X 4, R or P 2, an empty letter
// 2, anything else 0.
int centro_type_code(const division_dmpc* division);
// A new zero-filled division stored at nb_divisions (a negative count made
// 0 first); null when the 250 entries are used.
division_dmpc* centro_ajoute_division(CCentroDMPC* centroide);
// Reads commune, section, folio and indice from a parcel reference; the rest
// of the text (the number), a pointer into texte; null for a null text.
const char* centro_lit_reference(CCentroParc* centroide, const char* texte);
// numero from a parcel number, a reference read first when the text holds
// "&"; 1 (0 for a null text).
int centro_lit_numero(CCentroParc* centroide, const char* texte);
// attr_par = the attribute, then centro_lit_numero on its text; 0 without
// a text.
int centro_attache(CCentroParc* centroide, _UENT* attribut);
// attr_fol = the attribute; its text (blanks trimmed and reduced, a leading
// "_" skipped) gives folio (a first word of at most 11 characters holding a
// digit, ended by ":" or a blank; folio_source 2) and libelle (what
// follows, else the whole text). 0 without a text, else 1.
int centro_lit_folio(CCentroParc* centroide, _UENT* attribut);
// Nothing (0) when folio_source is 0 and force is 0. Otherwise folio cut to
// 11 characters, upper case, ended at a control or non-ASCII character or
// (after its first) at one of " !:;,|", digits-only below 5 characters
// padded with zeros to 5; folio_source 0; 1.
int centro_normalise_folio(CCentroParc* centroide, int force);
// The parcel-number part of an attribute's text (at most 99 characters):
// an SR attribute's text up to its first "=", any other up to the first
// blank, control, "(", ".", "=" or non-ASCII character. With sans_zero a
// result of two characters ending with "0" loses it (A0 -> A). "" for a
// null record or text.
std::string parc_numero_texte(const _UENT* attribut, int sans_zero);
// Compare function of CETriNoParc for CTri/CTbl: commune, then section and
// numero byte-wise; -1, 0, 1.
int tri_no_parc(const void* a, const void* b, const void* parametre = nullptr);

// A chain of raw blocks, each a header of two pointers (the first block's
// first pointer: the last block; every block's second: the next) and a
// zero-filled data area of nombre x taille bytes behind it. The new block
// (the chain's head when *tete is null); null when out of memory or for a
// size that overflows.
void* bloc_chaine_ajoute(void** tete, size_t nombre, size_t taille);
// The data area of a block.
inline void* bloc_chaine_donnees(void* bloc) { return static_cast<void**>(bloc) + 2; }
// Frees the block and every block after it; a null block does nothing.
void bloc_chaine_libere(void* premier);
