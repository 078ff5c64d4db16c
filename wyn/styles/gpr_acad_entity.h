// gpr_acad_entity: the styled-line renderer that makes database entities
// (lightweight polylines, 3D polylines, polygon meshes, the plug-in's
// polylines, circles, block references, texts) and hands them to its
// caller's list instead of drawing them. The entities belong to the caller.
#pragma once

#include <vector>

#include "wyn/styles/gpr_acad.h"

class gpr_acad_entity : public gpr_acad {
public:
    // The target database (null: the working one) and its LTSCALE.
    explicit gpr_acad_entity(cad::Database* cible = nullptr);
    ~gpr_acad_entity() override;

    void cercle(const cad::Point3* centre, double rayon) override;
    int symbole(const char* nom, const cad::Point3& point, double rotation, double sx, double sy,
                double sz) override;
    double texte_ajuste(const cad::Point3& p1, const cad::Point3& p2, const char* texte, const char* police,
                        const char* nom2, double hauteur, int vertical, double inclinaison) override;
    double texte(const cad::Point3& point, const char* texte, const char* police, const char* nom2,
                 double hauteur, double direction, double facteur_largeur, int horizontal, int vertical,
                 double inclinaison) override;
    void set_marqueur(std::int32_t marqueur) override;
    int set_ltype(const char* nom) override;
    void set_ltscale(double echelle) override;
    void set_calque(const char* nom, int option) override;
    void applique(const S_ptgpr* point) override;
    void reinit() override;
    void ajoute_entite(cad::Entity* e) override;
    void sortie(const gpr_passage& passage) override;
    double ltscale() override;

    std::vector<cad::Entity*>* entites = nullptr;  // the caller's list
    S_ptgpr attributs;
    double ltscale_base = 1.0;
};
