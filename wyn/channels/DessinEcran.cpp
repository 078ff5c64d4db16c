// The transient drawing entity: its class, its buffer of packed records,
// its replay through the styled-line renderer, and the drawing entity of
// the module with the list of known ids.
#include "wyn/channels/DessinEcran.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "platform/cad/Database.h"
#include "platform/cad/Display.h"
#include "platform/cad/Object.h"
#include "platform/cad/Selection.h"
#include "platform/cad/SymbolTables.h"
#include "platform/sys/encoding.h"
#include "wyn/channels/Symboles.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Wyn.h"
#include "wyn/styles/gpr_acad.h"

// Screen graphics are appended as packed records to a chain of blocks owned by a tavik_draw, and
// worldDraw turns those records back into lines, crosses, circles and texts when the host displays
// the entity. sd_ini has to find or create the drawing entity first; the append functions then
// encode points, reserve room through sd_enreg and raise modifie, and sd_maj opens and closes the
// entity so that it is shown again. The current entity, the target and the id list are shared by
// the whole module, so erasing, destroying or releasing an entity also takes its id out of the
// list.
bool (*sd_allocation_refusee)() = nullptr;

namespace {

// Filled by rxInit, or by the first desc call that finds the name registered, and cleared by
// rxUninit; rxInit compares it to recognise its own registration.
const cad::ClassInfo* g_desc = nullptr;
tavik_draw* g_dessin = nullptr;  // the drawing entity
tavik_draw* g_cible = nullptr;   // the drawing target
std::vector<cad::ObjectId> g_ids;

// Its address doubles as a signature: rxInit accepts an already registered class only when the
// class creates its objects through this function.
cad::Object* fabrique() { return new tavik_draw(); }

// Record fields follow each other without padding, so a 32-bit x starts at byte 3 of its record;
// memcpy reads and writes at such odd addresses where a cast pointer must not.
void ecrit16(unsigned char* p, uint16_t v) { std::memcpy(p, &v, 2); }
void ecrit32(unsigned char* p, int32_t v) { std::memcpy(p, &v, 4); }
void ecritD(unsigned char* p, double v) { std::memcpy(p, &v, 8); }
uint16_t lit16(const unsigned char* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
int32_t lit32(const unsigned char* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
double litD(const unsigned char* p)
{
    double v;
    std::memcpy(&v, p, 8);
    return v;
}

// A value times 10,000 truncated, when it fits 32 bits.
bool entier(double v, int32_t& out)
{
    // Truncation is toward zero: 1.23456 becomes 12345. The largest value that fits is about
    // 214,748.3647.
    const double t = std::trunc(v * 10000.0);
    // The test is written as a negation so that a NaN, for which both comparisons are false, is
    // refused as well and never reaches the cast.
    if (!(t >= -2147483648.0 && t <= 2147483647.0)) return false;
    out = static_cast<int32_t>(t);
    return true;
}

// For sizes and angles of a text: a value out of range is stored as 0 and the record is kept,
// whereas encode refuses the whole point.
int32_t fois10000(double v)
{
    int32_t r = 0;
    return entier(v, r) ? r : 0;
}

// True while the name of the running command starts with GRIP; callers then skip
// assertWriteEnabled on the entity they have opened.
bool commandeGrip()
{
    std::string noms;
    return getvar_str(u"CMDNAMES", noms) == 5100 && noms.compare(0, 4, "GRIP") == 0;
}

void retireId(cad::ObjectId id)
{
    if (id.isNull()) return;
    g_ids.erase(std::remove(g_ids.begin(), g_ids.end(), id), g_ids.end());
}

void pointHors(tavik_draw* e, const CPoint3d& p)
{
    if (e->hors_signale) return;
    e->hors_signale = true;
    _print("\nDessin écran : point hors limites ignoré (%.4f %.4f %.4f)", p.x, p.y, p.z);
}

}  // namespace

// --- The class ----------------------------------------------------------------------------

tavik_draw::tavik_draw()
{
    // Safe on a new object only because blocs is already null from its member initialiser; the
    // call then gives dernier_point and the other buffer fields their reset values.
    sd_vide(this);
    setColorIndex(255);
}

tavik_draw::~tavik_draw()
{
    // The blocks belong to the entity and are freed with it. The module pointers are cleared as
    // well, otherwise sd_dessin and sd_cible_courante would hand out a destroyed object.
    sd_vide(this);
    sd_purge();
    retireId(propre);
    if (g_dessin == this) g_dessin = nullptr;
    if (g_cible == this) g_cible = nullptr;
}

const cad::ClassInfo* tavik_draw::desc()
{
    if (!g_desc) g_desc = cad::findClass("tavik_draw");
    return g_desc;
}

const cad::ClassInfo* tavik_draw::isA() const
{
    // Without a registered class the entity presents itself as a plain base entity, so the result
    // does not depend on rxInit having succeeded.
    const cad::ClassInfo* c = desc();
    return c ? c : cad::Entity::desc();
}

int tavik_draw::rxInit()
{
    if (const cad::ClassInfo* existante = cad::findClass("tavik_draw")) {
        // Calling rxInit twice is harmless: the name may be taken, provided it is by the cached
        // descriptor with this module's factory. Any other holder of the name gives 0.
        if (existante == g_desc && existante->create == &fabrique) return 1;
        dpri("Class mismatch");
        return 0;
    }
    g_desc = cad::registerClass("tavik_draw", "AcDbEntity", "TAVIKDRAW", "\"Tavik\"", 0, &fabrique, 21, 21);
    if (!g_desc) {
        dpri("Class mismatch");
        return 0;
    }
    return 1;
}

void tavik_draw::rxUninit()
{
    // The name is looked up again so that a class registered under it by somebody else is left in
    // place.
    if (g_desc && cad::findClass("tavik_draw") == g_desc) cad::unregisterClass("tavik_draw");
    g_desc = nullptr;
}

cad::ErrorStatus tavik_draw::subErase(bool erasing)
{
    // Erasing drops the records and the id before the base class is told; undo recording, switched
    // off by actualise, is switched on again first. An unerase goes straight to the base class and
    // brings no records back, and actualise puts the id back in the list.
    if (erasing) {
        disableUndoRecording(false);
        sd_purge();
        retireId(propre);
        sd_vide(this);
    }
    return cad::Entity::subErase(erasing);
}

namespace {
// What a read of the entity does beside the base fields.
void lu(tavik_draw* e)
{
    // The first entity read while the module has no drawing entity becomes that entity; later ones
    // are only listed, once each. An entity without an id yet stays out of both. affiche is 0
    // because the records are not part of what was read.
    e->propre = e->objectId();
    if (!e->propre.isNull()) {
        if (!g_dessin) g_dessin = e;
        if (std::find(g_ids.begin(), g_ids.end(), e->propre) == g_ids.end()) g_ids.push_back(e->propre);
    }
    e->affiche = 0;
}
}  // namespace

cad::ErrorStatus tavik_draw::dwgInFields(cad::DwgFiler* filer)
{
    const cad::ErrorStatus es = cad::Entity::dwgInFields(filer);
    lu(this);
    return es;
}

cad::ErrorStatus tavik_draw::dwgOutFields(cad::DwgFiler* filer) const
{
    cad::Entity::dwgOutFields(filer);
    return cad::eOk;
}

cad::ErrorStatus tavik_draw::dxfInFields(cad::DxfFiler* filer)
{
    const cad::ErrorStatus es = cad::Entity::dxfInFields(filer);
    lu(this);
    return es;
}

cad::ErrorStatus tavik_draw::dxfOutFields(cad::DxfFiler* filer) const
{
    cad::Entity::dxfOutFields(filer);
    return cad::eOk;
}

cad::ErrorStatus tavik_draw::getGeomExtents(cad::Extents3d&) const { return cad::eDegenerateGeometry; }

bool tavik_draw::encode(const CPoint3d& p, int32_t out[3])
{
    // A trial origin is used for the first point and stored only once all three coordinates fit,
    // so a refused point does not fix the origin. Both origins at 0.0 mean unset, hence the tiny
    // offset: a first point at (0, 0) gives the origin (0.0000001, 0), which counts as set, and
    // its own x still truncates to 0. A first x of 1,500,000 is accepted although it exceeds the
    // 32-bit range, because only the distance from the origin is encoded; z has no such origin.
    double ox = origine_x, oy = origine_y;
    const bool pose = origine_x != 0.0 || origine_y != 0.0;
    if (!pose) {
        ox = p.x + 0.0000001;
        oy = p.y;
    }
    if (!entier(p.x - ox, out[0]) || !entier(p.y - oy, out[1]) || !entier(p.z, out[2])) return false;
    if (!pose) {
        origine_x = ox;
        origine_y = oy;
    }
    return true;
}

CPoint3d tavik_draw::decode(const int32_t in[3]) const
{
    return CPoint3d(in[0] / 10000.0 + origine_x, in[1] / 10000.0 + origine_y, in[2] / 10000.0);
}

int tavik_draw::nombreBlocs() const
{
    int n = 0;
    for (const Bloc* b = blocs; b; b = b->suivant) ++n;
    return n;
}

// --- Replay -------------------------------------------------------------------------------

bool tavik_draw::worldDraw(cad::DrawContext* ctx) const
{
    wyn_trace.trace("\nsd_worldraw ");
    // Records are replayed for the standard display only; for other regeneration types, or when
    // the host aborts, nothing is drawn and the result is still true.
    if (ctx && !ctx->regenAbort() && ctx->regenType() == cad::RegenType::StandardDisplay) {
        try {
            gpr_acad r;
            r.set_draw(ctx);
            r.reinit();
            r.largeur(0);
            r.set_calque("0", 0);
            r.set_ltype(nullptr);
            if (fond) {
                cad::Database* db = cad::workingDatabase();
                if (db) {
                    cad::Point3 mini = db->headerPoint("$EXTMIN"), maxi = db->headerPoint("$EXTMAX");
                    // A drawing without computed extents has its minimum above its maximum. They
                    // are recomputed once, and the second test leaves the backdrop out if they are
                    // still inverted.
                    if (mini.x > maxi.x) {
                        db->updateExt();
                        mini = db->headerPoint("$EXTMIN");
                        maxi = db->headerPoint("$EXTMAX");
                    }
                    if (mini.x <= maxi.x) {
                        const cad::Point3 p[4] = {{mini.x, mini.y, mini.z},
                                                  {mini.x, maxi.y, mini.z},
                                                  {maxi.x, maxi.y, maxi.z},
                                                  {maxi.x, mini.y, maxi.z}};
                        r.set_couleur(250, 0);
                        r.mode_rendu = 2;
                        r.applique(nullptr);
                        ctx->geometry().polygon(4, p);
                    }
                }
            }
            // Sets the state back after the backdrop, and gives the colour of records that precede
            // the first colour record.
            r.set_couleur(5, 0);
            r.mode_rendu = 3;
            // Negative means not asked yet; the size is fetched at the first cross sized in pixels
            // and reused for the following ones.
            double pixel = -1;
            for (const Bloc* b = blocs; b; b = b->suivant) {
                const unsigned char* p = b->zone;
                const unsigned char* fin = b->zone + kZone;
                // Each block is walked by the sizes stored in its records. A zero size is the end
                // mark, and a size reaching past the zone also stops the block; the walk then goes
                // on with the next block.
                while (p + 2 <= fin) {
                    const int taille = lit16(p);
                    if (taille <= 0 || p + taille > fin) break;
                    const int genre = p[2];
                    int32_t ip[3] = {0, 0, 0};
                    // Only these kinds carry a point. A colour record has 5 bytes in all, so
                    // reading 12 bytes of coordinates from it would run into the next record.
                    if (genre == K_MOVE || genre == K_DRAW || genre == K_CROIX || genre == K_CERCLE ||
                        genre == K_TEXTE)
                        for (int k = 0; k < 3; ++k) ip[k] = lit32(p + 3 + 4 * k);
                    const CPoint3d q = decode(ip);
                    const cad::Point3 pt{q.x, q.y, q.z};
                    switch (genre) {
                    case K_MOVE:
                    case K_DRAW: r.ajoute_point(genre, &pt); break;
                    // The colour was stored as 16 unsigned bits; the cast gives a negative one its
                    // sign back.
                    case K_COULEUR: r.set_couleur(static_cast<int16_t>(lit16(p + 3)), 0); break;
                    case K_LARGEUR: r.largeur(litD(p + 3)); break;
                    case K_CROIX: {
                        const double angle = litD(p + 15);
                        double t = litD(p + 23);
                        // The size in pixels is resolved at replay, not when recorded, so the
                        // cross follows the zoom in force. With a pixel of 0.5 unit, a size of -6
                        // gives 3 units, that is arms of 1.5 on each side of the point.
                        if (t <= 0) {
                            if (pixel < 0) pixel = taille_pixel();
                            t = (t == 0 ? 10 : -t) * pixel;
                        }
                        // The second arm is the first turned by a right angle, (dy, -dx), so one
                        // cosine and one sine serve both.
                        const double demi = t * 0.5, dx = std::cos(angle) * demi, dy = std::sin(angle) * demi;
                        const cad::Point3 a{q.x + dx, q.y + dy, q.z}, bb{q.x - dx, q.y - dy, q.z},
                            c{q.x + dy, q.y - dx, q.z}, d{q.x - dy, q.y + dx, q.z};
                        r.ajoute_point(0, &a);
                        r.ajoute_point(1, &bb);
                        r.ajoute_point(0, &c);
                        r.ajoute_point(1, &d);
                        break;
                    }
                    case K_CERCLE:
                        r.ajoute_point(0, nullptr);
                        r.cercle(&pt, litD(p + 15));
                        break;
                    case K_TEXTE: {
                        r.ajoute_point(0, nullptr);
                        // These offsets mirror sd_texte: three scaled integers at 15, 19 and 23,
                        // two 16-bit alignments at 27 and 29, the slant at 31 and the text from
                        // 35. Any change must be made on both sides.
                        const double h = lit32(p + 15) / 10000.0, rot = lit32(p + 19) / 10000.0,
                                     fl = lit32(p + 23) / 10000.0;
                        const int hm = lit16(p + 27), vm = lit16(p + 29);
                        const double obl = lit32(p + 31) / 10000.0;
                        // The text is passed straight from the block, without a copy, and relies
                        // on the ending zero that sd_texte stores.
                        r.texte(pt, reinterpret_cast<const char*>(p + 35), "standard", nullptr, h, rot, fl, hm, vm,
                                obl);
                        break;
                    }
                    default: break;
                    }
                    p += taille;
                }
            }
            r.ajoute_point(0, nullptr);
        } catch (...) {
            const std::string lt = sys::fromUtf16(linetype());
            _print("\nProbleme tavik_draw::worldDraw sans carto Linetype=%s ", lt.c_str());
        }
    }
    wyn_trace.trace(" sd_worldraw_fin ");
    return true;
}

// --- Buffer -------------------------------------------------------------------------------

void sd_vide(tavik_draw* e)
{
    if (!e) return;
    // The next pointer is read before the block is freed. Blocks come from the raw operator new in
    // sd_enreg and have to go back through the raw operator delete.
    for (tavik_draw::Bloc* b = e->blocs; b;) {
        tavik_draw::Bloc* s = b->suivant;
        ::operator delete(b);
        b = s;
    }
    e->blocs = nullptr;
    e->affiche = 0;
    e->plume = CPoint3d();
    e->fond = 0;
    e->origine_x = e->origine_y = 0.0;
    e->couleur = -1;
    e->dernier_point = CPoint3d(-1.2345, 0, 0);
    e->donnees = nullptr;
    // With 1,000,000 bytes counted as used, the next sd_enreg finds no room and allocates a first
    // block, so an empty chain needs no test of its own.
    e->utilises = tavik_draw::kVide;
    e->courant = nullptr;
    e->hors_signale = false;
}

unsigned char* sd_enreg(tavik_draw* e, int taille)
{
    if (!e || taille <= 0 || taille > tavik_draw::kZone) return nullptr;
    // A record never straddles two blocks. 546 point records of 15 bytes fill 8,190 bytes; the
    // next would end at 8,205, so it opens a new block and the last 2 bytes hold the end mark.
    if (e->utilises + taille > tavik_draw::kZone) {
        void* m = sd_allocation_refusee && sd_allocation_refusee()
                      ? nullptr
                      : ::operator new(sizeof(tavik_draw::Bloc), std::nothrow);
        // Returning before any field has changed keeps the existing chain and its counters usable
        // after a failed allocation.
        if (!m) return nullptr;
        auto* b = static_cast<tavik_draw::Bloc*>(m);
        b->dernier = b;
        b->suivant = nullptr;
        // The end mark goes in at once, so that a block is readable before its first record.
        std::memset(b->zone, 0, 2);
        if (!e->blocs) {
            e->blocs = b;
        } else {
            // The first block remembers the last one, which makes an append independent of the
            // chain's length.
            e->blocs->dernier->suivant = b;
            e->blocs->dernier = b;
        }
        e->donnees = b->zone;
        e->utilises = 0;
    }
    unsigned char* r = e->donnees + e->utilises;
    ecrit16(r, static_cast<uint16_t>(taille));
    e->utilises += taille;
    // The end mark is rewritten after each record and overwritten by the next one. When the zone
    // is exactly full it lands in the 8 spare bytes behind it.
    ecrit16(e->donnees + e->utilises, 0);
    e->courant = r;
    return r;
}

// Two 8-byte pointers plus 8,200 bytes make 8,216, so a build with 32-bit pointers stops here.
static_assert(sizeof(tavik_draw::Bloc) == tavik_draw::kTailleBloc);

namespace {
// Common head of the records with a point: size in bytes 0-1, kind in byte 2, coordinates in bytes
// 3-14. The caller fills what follows from byte 15.
unsigned char* enregPoint(tavik_draw* e, int genre, const int32_t ip[3], int taille)
{
    unsigned char* r = sd_enreg(e, taille);
    if (!r) return nullptr;
    r[2] = static_cast<unsigned char>(genre);
    for (int k = 0; k < 3; ++k) ecrit32(r + 3 + 4 * k, ip[k]);
    return r;
}
}  // namespace

void sd_couleur(tavik_draw* e, int couleur)
{
    if (!e) return;
    e->modifie = 1;
    // Repeating the current colour costs no record. The field is updated only after the record was
    // obtained, so a failed append is tried again at the next call.
    if (couleur == e->couleur) return;
    unsigned char* r = sd_enreg(e, tavik_draw::kRecCouleur);
    if (!r) return;
    e->couleur = couleur;
    r[2] = tavik_draw::K_COULEUR;
    ecrit16(r + 3, static_cast<uint16_t>(couleur));
}

void sd_ligne(tavik_draw* e, const CPoint3d& fin)
{
    if (!e) return;
    e->modifie = 1;
    int32_t a[3], b[3];
    // Both ends are encoded before anything is appended, so an end out of range does not leave a
    // lone move. The pen is not advanced here; the caller sets plume before each line.
    if (!e->encode(e->plume, a)) return pointHors(e, e->plume);
    if (!e->encode(fin, b)) return pointHors(e, fin);
    if (!enregPoint(e, tavik_draw::K_MOVE, a, tavik_draw::kRecPoint)) return;
    enregPoint(e, tavik_draw::K_DRAW, b, tavik_draw::kRecPoint);
}

void sd_cercle(tavik_draw* e, const CPoint3d& centre, double rayon)
{
    if (!e) return;
    e->modifie = 1;
    int32_t c[3];
    if (!e->encode(centre, c)) return pointHors(e, centre);
    // The radius is kept as a full double, bytes 15 to 22, so it has no 32-bit limit as the centre
    // has.
    if (unsigned char* r = enregPoint(e, tavik_draw::K_CERCLE, c, tavik_draw::kRecCercle)) ecritD(r + 15, rayon);
}

void sd_texte(tavik_draw* e, const CPoint3d& point, const char* texte, double hauteur, double rotation,
              double facteur_largeur, int horizontal, int vertical, double inclinaison)
{
    if (!e) return;
    e->modifie = 1;
    if (!texte) texte = "";
    const size_t n = std::strlen(texte);
    // The longest text is 8,155 bytes, since a record has to fit in one block; a longer one is
    // dropped.
    if (n + tavik_draw::kRecTexteFixe > static_cast<size_t>(tavik_draw::kZone)) return;
    int32_t c[3];
    if (!e->encode(point, c)) return pointHors(e, point);
    unsigned char* r = enregPoint(e, tavik_draw::K_TEXTE, c, static_cast<int>(n) + tavik_draw::kRecTexteFixe);
    if (!r) return;
    ecrit32(r + 15, fois10000(hauteur));
    ecrit32(r + 19, fois10000(rotation));
    ecrit32(r + 23, fois10000(facteur_largeur));
    ecrit16(r + 27, static_cast<uint16_t>(horizontal));
    ecrit16(r + 29, static_cast<uint16_t>(vertical));
    ecrit32(r + 31, fois10000(inclinaison));
    // The text goes in with its ending zero and one more zero follows: a text of 5 characters
    // takes 5 + 37 = 42 bytes.
    std::memcpy(r + 35, texte, n + 1);
    r[35 + n + 1] = 0;
}

void sd_croix(tavik_draw* e, const CPoint3d& point, double angle, double taille, int tout_de_suite)
{
    if (!e) return;
    e->modifie = 1;
    if (tout_de_suite) {
        double t = taille;
        if (t <= 0) t = (t == 0 ? 10 : -t) * taille_pixel();
        double p[3] = {point.x, point.y, point.z};
        // grDraw expects coordinates of the user system, so the centre is converted first and the
        // angle then applies in that system. Nothing is recorded for such a cross.
        pt_wcs_vers_ucs(p);
        const double demi = t * 0.5, dx = std::cos(angle) * demi, dy = std::sin(angle) * demi;
        const int c = e->couleur;
        cad::grDraw({p[0] + dx, p[1] + dy, p[2]}, {p[0] - dx, p[1] - dy, p[2]}, c, false);
        cad::grDraw({p[0] + dy, p[1] - dx, p[2]}, {p[0] - dy, p[1] + dx, p[2]}, c, false);
        return;
    }
    int32_t c[3];
    if (!e->encode(point, c)) return pointHors(e, point);
    if (unsigned char* r = enregPoint(e, tavik_draw::K_CROIX, c, tavik_draw::kRecCroix)) {
        ecritD(r + 15, angle);
        ecritD(r + 23, taille);
    }
}

int sd_mode(void* entite) { return entite ? static_cast<tavik_draw*>(entite)->pointille : 0; }

void sd_efface(tavik_draw* e, int efface)
{
    if (!e) return;
    e->couleur = -1;
    // The entity is opened even if erased. Without an id, when already open for write, or when the
    // opening fails, only the buffer is reset, whatever efface asks.
    if (!e->propre.isNull() && !e->isWriteEnabled()) {
        cad::Object* o = nullptr;
        if (cad::openObject(o, e->propre, cad::OpenMode::Write, true) == cad::eOk) {
            if (!commandeGrip()) o->assertWriteEnabled();
            // Both branches empty the buffer, since erasing goes through subErase.
            if (efface) o->erase(true);
            else sd_vide(e);
            o->close();
            return;
        }
    }
    sd_vide(e);
}

// --- The drawing entity ---------------------------------------------------------------------

void sd_purge()
{
    // Going backwards keeps the indexes still to visit unchanged when an id is removed. An id
    // whose check throws is treated as no longer valid.
    for (size_t k = g_ids.size(); k-- > 0;) {
        bool garde = false;
        try {
            garde = g_ids[k].isValid();
        } catch (...) {
            garde = false;
        }
        if (!garde) g_ids.erase(g_ids.begin() + static_cast<long>(k));
    }
}

void sd_liste_ajoute(cad::ObjectId id)
{
    sd_purge();
    if (id.isValid() && std::find(g_ids.begin(), g_ids.end(), id) == g_ids.end()) g_ids.push_back(id);
}

size_t sd_liste_taille() { return g_ids.size(); }

tavik_draw* sd_dessin() { return g_dessin; }
void* sd_cible_courante() { return g_cible; }

int sd_cible(void*, int pointille)
{
    g_cible = g_dessin;
    if (!g_cible) return 0;
    g_cible->pointille = pointille != 0;
    return 1;
}

namespace {

// A layer of the working database erased when nothing uses it.
void effaceCalqueLibre(const char* nom)
{
    cad::ObjectId id;
    if (tbl_layer_id(nom, &id, 0) != 0 || id.isNull()) return;
    cad::Database* db = id.database();
    if (!db) return;
    std::vector<cad::ObjectId> ids{id};
    // purge only takes the ids still referenced out of the list; the layer itself goes through the
    // explicit erase below.
    db->purge(ids);
    if (ids.empty()) return;  // in use: kept
    cad::Object* o = nullptr;
    if (cad::openObject(o, id, cad::OpenMode::Write) != cad::eOk) return;
    o->erase(true);
    o->close();
}

}  // namespace

void sd_ini(int fond, int tout)
{
    wyn_trace.trace("\nsd_ini ");
    if (tout) {
        sd_purge();
        for (size_t k = 0; k < g_ids.size();) {
            const size_t avant = g_ids.size();
            cad::Object* o = nullptr;
            if (cad::openObject(o, g_ids[k], cad::OpenMode::Write, true) == cad::eOk) {
                if (!o->isErased()) o->erase(true);
                o->close();
            }
            // The erase takes its id out of the list; anything else moves on.
            if (g_ids.size() == avant) ++k;
        }
        // The layers come after the entities, because an entity still on one of them would keep it
        // in use.
        for (const char* nom : {"$TAVIK_DRAWNO", "$TAVIK_DRAWHI", "$DRAW"}) effaceCalqueLibre(nom);
        wyn_trace.trace("sd_ini Fin");
        return;
    }
    cad::Database* db = cad::workingDatabase();
    if (!db) return;
    if (!g_dessin) {
        sd_purge();
        tavik_draw* trouve = nullptr;
        // Another drawing's entity may be listed, so the database is compared. The match stays
        // open for write until its layer is set; the others are closed at once.
        for (cad::ObjectId id : g_ids) {
            tavik_draw* e = nullptr;
            if (cad::openObject(e, id, cad::OpenMode::Write) != cad::eOk) continue;
            if (e->database() == db) {
                trouve = e;
                break;
            }
            e->close();
        }
        if (trouve) {
            g_dessin = trouve;
            trouve->setLayer(u"0");
            trouve->close();
        } else {
            auto* e = new tavik_draw();
            e->setLayer(u"0");
            cad::ObjectId id;
            // Once added, the new entity belongs to the database and must be closed; if the
            // addition fails it is still owned here and is deleted.
            if (espace_ajoute(id, e, 1, db) && !id.isNull()) {
                e->propre = id;
                g_dessin = e;
                sd_liste_ajoute(id);
                e->close();
            } else {
                delete e;
            }
        }
    }
    g_cible = g_dessin;
    if (g_dessin) {
        if (g_dessin->blocs || g_dessin->affiche) sd_efface(g_dessin, 0);
        // The backdrop flag is set after the reset, which would clear it. modifie is raised so
        // that sd_maj refreshes even with no record appended.
        if (fond) {
            g_dessin->fond = 1;
            g_dessin->modifie = 1;
        }
    }
    wyn_trace.trace("sd_ini Fin");
}

void sd_remove()
{
    wyn_trace.trace("\nsd_remove ");
    sd_purge();
    if (!g_dessin) g_cible = nullptr;
    if (g_dessin) {
        tavik_draw* e = g_dessin;
        g_dessin = nullptr;
        g_cible = nullptr;
        // An entity without an id is in no database and is deleted here. Otherwise the database
        // owns it: only the module's links go, and the id is nulled so that the destructor has
        // none to retire.
        if (e->objectId().isNull()) {
            delete e;
        } else {
            retireId(e->propre);
            e->propre = cad::ObjectId();
        }
    }
    g_dessin = nullptr;
    g_cible = nullptr;
}

namespace {

void actualise(tavik_draw* e)
{
    if (!e->modifie) return;
    e->modifie = 0;
    cad::Object* o = nullptr;
    // An entity not yet in the database is added to the space and is then already open, so it
    // serves directly as the object to close.
    if (e->propre.isNull()) {
        cad::ObjectId id;
        if (!espace_ajoute(id, e, 1, nullptr) || id.isNull()) return;
        e->propre = id;
        o = e;
    } else if (cad::openObject(o, e->propre, cad::OpenMode::Write, true) != cad::eOk) {
        return;
    }
    sd_liste_ajoute(e->propre);
    // Undo recording is switched off so that refreshing screen graphics leaves no undo step; an
    // entity erased meanwhile is brought back.
    o->disableUndoRecording(true);
    if (o->isErased()) o->erase(false);
    e->affiche = 1;
    if (!commandeGrip()) o->assertWriteEnabled();
    o->close();
    // With a backdrop and at least one record the entity stays marked, so each later sd_maj
    // refreshes it although nothing was appended.
    if (e == g_dessin && e->fond && e->blocs) e->modifie = 1;
}

}  // namespace

int sd_maj()
{
    wyn_trace.trace("\nsd_maj ");
    if (!g_dessin) return 0;
    actualise(g_dessin);
    return 1;
}

int sd_ssget(std::u16string_view mode, const cad::Point3* pt1, const cad::Point3* pt2,
             const std::vector<cad::Point3>* points, const cad::ResBuf* filtre, cad::AdsName ss)
{
    const int r = cad::ssGet(mode, pt1, pt2, points, filtre, ss);
    if (r != cad::RTNORM) return r;
    int32_t n = 0;
    if (cad::ssLength(ss, n) != cad::RTNORM || n == 0) return r;
    for (cad::ObjectId id : g_ids) {
        cad::AdsName nom;
        if (cad::getAdsName(nom, id) == cad::eOk) cad::ssDel(nom, ss);
    }
    // A set left empty is freed here, so on RTNIL the caller has nothing to release.
    if (cad::ssLength(ss, n) == cad::RTNORM && n == 0) {
        cad::ssFree(ss);
        return cad::RTNIL;
    }
    return r;
}

void sd_croix(double x, double y, double z, double angle, double taille, int mode, int couleur)
{
    tavik_draw* e = g_cible;
    if (!e) return;
    // The colour goes first because an immediate cross is drawn in the entity's current colour.
    sd_couleur(e, couleur);
    sd_croix(e, CPoint3d(x, y, z), angle, taille, mode == 0);
}
