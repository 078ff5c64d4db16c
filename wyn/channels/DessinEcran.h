// tavik_draw: the transient drawing entity (DXF name "TAVIKDRAW"), one per
// drawing, that keeps the plug-in's screen graphics (lines, crosses,
// circles, texts) and replays them whenever the host draws it. The buffer
// lives in memory only: a saved drawing keeps the bare entity, which
// becomes the drawing entity when the drawing is read again.
//   Buffer: a chain of 8,216-byte blocks (last-block and next-block
//   pointers, then 8,192 bytes of packed little-endian records, ended by a
//   16-bit zero). Point records hold 32-bit integers of 1/10,000 unit, x
//   and y around the origin set by the first point after a reset, z
//   absolute. A point whose encoding would not fit is not appended (one
//   line per reset says so); a block that cannot be allocated drops the
//   append and keeps the buffer whole.
//   Module state: the drawing entity (one for the module), the drawing
//   target (the drawing entity or none) and the ids of every known
//   tavik_draw.
//   Threads: the host's main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fundal/geometry/CPoint3d.h"
#include "platform/cad/Entity.h"
#include "platform/cad/ResBuf.h"

namespace cad {
class DrawContext;
class DwgFiler;
}  // namespace cad

class tavik_draw : public cad::Entity {
public:
    // Record kinds and sizes of the buffer.
    enum : uint8_t { K_MOVE = 0, K_DRAW = 1, K_COULEUR = 2, K_LARGEUR = 3, K_CROIX = 4, K_CERCLE = 5, K_TEXTE = 6 };
    static constexpr int kTailleBloc = 8216;   // bytes allocated per block
    static constexpr int kZone = 8192;         // record bytes per block
    static constexpr int kRecPoint = 15, kRecCouleur = 5, kRecLargeur = 11, kRecCroix = 31, kRecCercle = 23;
    static constexpr int kRecTexteFixe = 37;   // + the text's length
    static constexpr int kVide = 1000000;      // used bytes after a reset

    // One block of the buffer: header then the record area.
    struct Bloc {
        Bloc* dernier;   // the last block (first block only)
        Bloc* suivant;
        unsigned char zone[kZone + 8];
    };

    tavik_draw();
    ~tavik_draw() override;

    static const cad::ClassInfo* desc();
    const cad::ClassInfo* isA() const override;
    // Registers the class: 1; 0 when the name is held by another class
    // ("Class mismatch" printed; the plug-in must not start).
    static int rxInit();
    static void rxUninit();

    bool worldDraw(cad::DrawContext* ctx) const override;
    cad::ErrorStatus subErase(bool erasing) override;
    cad::ErrorStatus dwgInFields(cad::DwgFiler* filer) override;
    cad::ErrorStatus dwgOutFields(cad::DwgFiler* filer) const override;
    cad::ErrorStatus dxfInFields(cad::DxfFiler* filer) override;
    cad::ErrorStatus dxfOutFields(cad::DxfFiler* filer) const override;
    // Refused (eDegenerateGeometry, 30): never in the drawing's extents.
    cad::ErrorStatus getGeomExtents(cad::Extents3d& ext) const override;

    // --- Fields (the Part's order).
    cad::ObjectId propre;            // own id once in the database
    CPoint3d plume;                  // pen position: start of the next line
    int32_t couleur = -1;            // colour of the last colour record; -1 none
    uint8_t pointille = 0;           // dotted (highlighted) entities
    uint8_t fond = 0;                // draw the backdrop polygon first
    uint8_t modifie = 0;             // appended since the last refresh
    Bloc* blocs = nullptr;           // first block, or none
    int32_t affiche = 0;             // 1 once refreshed, 0 after a reset
    unsigned char* donnees = nullptr; // record area of the last block
    int32_t utilises = kVide;        // record bytes of the last block
    unsigned char* courant = nullptr; // the record last appended
    CPoint3d dernier_point;          // (-1.2345, 0, 0): every line is a move and a draw
    double origine_x = 0, origine_y = 0;  // 0.0: not set yet
    bool hors_signale = false;       // the out-of-range line printed since the reset

    // Encodes a point into three 32-bit integers (the origin set by the
    // first point after a reset); false when it does not fit.
    bool encode(const CPoint3d& p, int32_t out[3]);
    CPoint3d decode(const int32_t in[3]) const;
    // Number of blocks of the buffer.
    int nombreBlocs() const;
};

// --- Primitive operations (each marks the entity modified).
void sd_couleur(tavik_draw* e, int couleur);
// A move to the pen position and a draw to the end point.
void sd_ligne(tavik_draw* e, const CPoint3d& fin);
void sd_cercle(tavik_draw* e, const CPoint3d& centre, double rayon);
void sd_texte(tavik_draw* e, const CPoint3d& point, const char* texte, double hauteur, double rotation,
              double facteur_largeur, int horizontal, int vertical, double inclinaison);
// A cross: size > 0 drawing units, 0 ten pixels, -n n pixels. At once:
// two volatile vectors in the entity's colour; else a record.
void sd_croix(tavik_draw* e, const CPoint3d& point, double angle, double taille, int tout_de_suite);
// A record of that size reserved at the end of the buffer (its size
// written), made the current record; null when it cannot be had.
unsigned char* sd_enreg(tavik_draw* e, int taille);
// Tests: when set and answering true, the next block is not allocated.
extern bool (*sd_allocation_refusee)();
// The buffer emptied (pen, colour, origin, backdrop, shown flag).
void sd_vide(tavik_draw* e);
// The colour forgotten; the entity erased (erase 1) or its buffer reset,
// through an opening for write when it is in a database.
void sd_efface(tavik_draw* e, int erase);
// Whether the entity draws entities dotted.
int sd_mode(void* entite);

// --- The drawing entity of the module.
// Takes or makes the drawing entity and makes it the target (remove all 0),
// or erases every known tavik_draw and the unused layers "$TAVIK_DRAWNO",
// "$TAVIK_DRAWHI", "$DRAW" (remove all 1).
void sd_ini(int fond, int tout);
inline void sd_ini(std::nullptr_t, int tout) { sd_ini(0, tout); }
// At a drawing's unload: the drawing entity released.
void sd_remove();
// The drawing entity refreshed: 0 when there is none, else 1.
int sd_maj();
// The drawing entity made the target with its dotted flag; 1, 0 without.
int sd_cible(void* ignore, int pointille);
// The drawing target (null: none) and the drawing entity.
void* sd_cible_courante();
tavik_draw* sd_dessin();
// The id list purged of ids no longer valid; one id added.
void sd_purge();
void sd_liste_ajoute(cad::ObjectId id);
size_t sd_liste_taille();
// The selection prompt with every tavik_draw taken out; RTNIL (5019) when
// nothing else was chosen.
int sd_ssget(std::u16string_view mode, const cad::Point3* pt1, const cad::Point3* pt2,
             const std::vector<cad::Point3>* points, const cad::ResBuf* filtre, cad::AdsName ss);

// A cross at a world point in a colour through the drawing target: mode 0
// at once, else recorded (the host's own callers).
void sd_croix(double x, double y, double z, double angle, double taille, int mode, int couleur);
