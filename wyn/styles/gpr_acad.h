// gpr_acad: the styled-line renderer, the one output device of the carto
// drawing. Its users set pen attributes, add points to a pending path and
// ask for circles, symbols and texts; it draws them through the display
// context of an entity being drawn. gpr_acad_entity (entities made
// instead) and gpr_acad_V12 (wide paths as polylines with widths) share
// its interface.
//   Each point of the path carries the attributes in force when it was
//   added; a piece of the path is drawn with the attributes of its start
//   point. Circles, symbols and texts go out at once; a circle draws the
//   pending path first. The destructor draws what remains.
//   Threads: the host's main thread; a renderer lives for one drawing pass.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/cad/Geometry.h"
#include "platform/cad/Object.h"

class Mat3D;
class dialcarto;
namespace cad {
class Database;
class DrawContext;
class Entity;
class SubEntityTraits;
class WorldGeometry;
}  // namespace cad

// One point of the pending path with its pen attributes.
struct S_ptgpr {
    double x = 0, y = 0, z = 0;
    double arc = 0;      // included angle of the arc to the next point (radians)
    double largeur = 0;  // pen width (0: the parameters' thickness when zero)
    double hauteur = 0;  // pen height (extrusion along z)
    std::int32_t marqueur = 0;
    std::int16_t couleur = 256;
    std::int16_t rang = 100;  // rank of the colour's kind
    cad::ObjectId ltype;
    cad::ObjectId calque;
    bool operator==(const S_ptgpr&) const = default;
};

// One run of the path for output: rangs rows of colonnes points (output
// coordinates, rows one after the other) and, per column, the path point
// it comes from.
struct gpr_passage {
    int rangs = 1;
    int colonnes = 0;
    std::vector<cad::Point3> points;
    std::vector<const S_ptgpr*> sources;
};

class gpr_acad {
public:
    gpr_acad();
    virtual ~gpr_acad();
    gpr_acad(const gpr_acad&) = delete;
    gpr_acad& operator=(const gpr_acad&) = delete;

    // Draws and empties the pending path.
    virtual void trace_chemin();
    // A circle (centre null: the previous state's point); a ring with the
    // pen's width when option bit 0 is set.
    virtual void cercle(const cad::Point3* centre, double rayon);
    // A block reference: 1 drawn, 0 not (block missing, no context).
    virtual int symbole(const char* nom, const cad::Point3& point, double rotation, double sx, double sy,
                        double sz);
    virtual double texte_ajuste(const cad::Point3& p1, const cad::Point3& p2, const char* texte, const char* police,
                                const char* nom2, double hauteur, int vertical, double inclinaison);
    // A text; its width. Horizontal: 0 left, 1 centred, 2 right (4: centred
    // and middle); vertical: below 2 base line, 2 middle, above 2 top.
    virtual double texte(const cad::Point3& point, const char* texte, const char* police, const char* nom2,
                         double hauteur, double direction, double facteur_largeur, int horizontal, int vertical,
                         double inclinaison);
    virtual void set_marqueur(std::int32_t marqueur);
    // 1 found, 3 created, -1 not found (the current linetype kept).
    virtual int set_ltype(const char* nom);
    virtual void set_ltscale(double echelle);
    // kind 0: the colour with the lowest rank; 1: the colour alone; a
    // letter: ranked by the parameters' colour order. The colour in force.
    virtual int set_couleur(int couleur, int genre);
    virtual int couleur();
    virtual void largeur(double l);
    virtual void hauteur(double h);
    virtual void set_calque(const char* nom, int option);
    virtual void applique(const S_ptgpr* point);
    virtual void reinit();
    virtual void ajoute_entite(cad::Entity* entite);
    virtual void sortie(const gpr_passage& passage);
    virtual double ltscale();

    // Binds a display context (null: none).
    void set_draw(cad::DrawContext* contexte);
    // Pen 0 moves, 1 draws; bit 1 draws in the high pen colour (2) or the
    // masking colour (6). A null point draws the path.
    void ajoute_point(int plume, const cad::Point3* point, double arc = 0);

    cad::Database* base = nullptr;
    std::int32_t entite = 0;
    cad::DrawContext* contexte = nullptr;
    cad::SubEntityTraits* traits = nullptr;
    cad::WorldGeometry* geometrie = nullptr;
    S_ptgpr courant;
    std::uint8_t lisible = 1;
    std::int32_t mode_rendu = 2;
    std::uint8_t options = 0;
    std::int32_t attributs_changes = 0;
    dialcarto* carto = nullptr;
    double echelle_lt = 1.0;
    const Mat3D* repere = nullptr;
    std::vector<S_ptgpr> chemin;
    std::int32_t donne_marqueur = -1;
    std::int32_t donne_couleur = -1;
    cad::ObjectId donne_ltype, donne_calque;
    S_ptgpr precedent;
    std::int32_t ouvert = 0;
    std::int32_t nb_points = 0;

private:
    struct NomConnu {
        int (*cherche)(const char*, cad::ObjectId*, int, cad::Database*, cad::Database*);
        std::string nom;
        cad::Database* base;
        cad::ObjectId id;
    };
    std::vector<NomConnu> noms_connus_;
    std::vector<S_ptgpr> trace_points_;
    gpr_passage trace_passage_;

protected:
    // The database names are looked up in.
    cad::Database* baseNoms() const;
    // A table's lookup by name (tbl_ltype_id, tbl_block_id …).
    using Cherche = int (*)(const char* nom, cad::ObjectId* id, int cree, cad::Database* db, cad::Database* source);
    // A record's id by name through cherche, made when missing: 1 found,
    // 3 made, -1 neither. The answers are kept until reinit, as a line asks
    // for the same few names at every segment and dash.
    int idTable(Cherche cherche, const char* nom, cad::Database* db, cad::ObjectId& id);
    // Output coordinates of a path point (through the frame).
    cad::Point3 sortant(const cad::Point3& p) const;
    cad::Vector3 normale() const;
    // The effective width of a point.
    double largeurEffective(const S_ptgpr& p) const;
    // A lightweight polyline of a one-row run (bulges; widths with option
    // bit 0, or the outline widths when largeurs is given).
    cad::Entity* lwpolyline(const gpr_passage& passage, const std::vector<double>* largeurs) const;
    // What every circle does first: nothing for a radius not above 0;
    // else the pending path drawn, the current state applied, the centre
    // (null: the previous state's point) and the ring width (0: a circle).
    bool debutCercle(const cad::Point3* centre, double rayon, cad::Point3& c, double& largeur);
    // A closed ring polyline (two vertices of bulge 1).
    cad::Entity* anneau(const cad::Point3& centre, double rayon, double largeur) const;
    void textePlace(const cad::Point3& point, const char* texte, const char* police, double hauteur,
                    double direction, double facteur_largeur, int horizontal, int vertical, double inclinaison,
                    cad::Point3& insertion, double& angle, double& largeur_texte, bool& tourne) const;
};

// What render mode 3 of the entity renderer makes of a run (the plug-in's
// polyline); null until its class is registered.
extern cad::Entity* (*gpr_fabrique_poly)(const gpr_passage& passage, const Mat3D* repere, bool largeurs);
