// FenetreGeom: the state of a geometry window that the fit driver fills
// and that a geometry table (".Geom") carries — the kind of object, the
// Helmert and scale modes, the object holding the result, the working set
// of the fits, the final points of a Helmert fit, the points table and its
// column layout, the summary — with the parts of opening and saving a
// ".Geom" file that need no dialog. The window layer derives its geometry
// window from it and draws it in Montre and Rafraichit.
//   Ownership: the window owns its set (and through it the set's objects
//   and DXF trace), its final points, its points table (records included)
//   and an object read from a file.
//   Windows the driver opens belong to the library's list of open geometry
//   windows until Ferme; the current geometry window is the one the driver
//   filled last (null when it is closed).
//   Threads: one thread (the user interface's).
#pragma once

#include <cstdint>
#include <memory>

#include "geomesure/api.h"
#include "geomesure/tables/EnteteGeom.h"
#include "widgal/mfc/afxtypes.h"

class CLinePoint;
class CLinesPoints;
class CObjetGeom;
class sObjetsGeom;

class GEOMESURE_API FenetreGeom : public EnteteGeom {
public:
    // Kind and modes from the current geometry window, else 1, 3 and 1.
    explicit FenetreGeom(void* parent = nullptr);
    ~FenetreGeom() override;
    FenetreGeom(const FenetreGeom&) = delete;
    FenetreGeom& operator=(const FenetreGeom&) = delete;

    // "%d;%d;%d": kind, Helmert mode, scale mode.
    CString GetParamGeom() override;
    // The object's unknowns and result values ("" without an object).
    CString GetResultat() override;
    CString GetResEmq() override;
    int SetParamGeom(const char* text) override;
    // The first eight ";" fields into the object's unknowns (missing ones
    // 0); ignored without an object.
    int SetResultat(const char* text) override;
    // The first four fields to the object's SetEmq.
    int SetResEmq(const char* text) override;

    // A new object of the window's own of the kind, in its default state (a
    // line along Z through the origin); none for another kind.
    void NewObjetGeom();
    // "Calcul : <kind> Moindres Carrés", the free Helmert parameters, then
    // the object's report.
    void MajResume();
    // "Calcul géométrique : <kind>".
    void MajTitre();
    // The Helmert option bits of the modes: 0x16 "2D", 0x17 "2D+1", 0x77
    // "3D", plus 0x08 with the scale free.
    int OptionsHelmert() const;

    // Reads a ".Geom" file into the table: the header gives the kind and the
    // object, weight classes come back from the RMS (-1 when no class has
    // them exactly). The number of points, 0 when the file cannot be read.
    int OuvrirGeom(const char* path);
    // Writes the table with the geometry header: the writer's answer.
    int SauverGeom(const char* path);

    // What the window layer shows: a new window created and shown, or an
    // existing one's columns rebuilt from m_Affichage; then the refresh.
    virtual void Montre(bool nouvelle);
    virtual void Rafraichit();

    static FenetreGeom* Courante();
    // A new geometry window for the driver, through the window layer's
    // maker when it installed one (s_Nouvelle), else kept in the list of
    // open windows.
    static FenetreGeom* Nouvelle(void* parent);
    static FenetreGeom* (*s_Nouvelle)(void* parent);
    // Closes a window of the list of open windows (deletes it).
    static void Ferme(FenetreGeom* fenetre);

    bool m_bFonctionGlobale = true;
    CString m_Resume;
    CString m_Titre;
    std::int32_t m_TypeObjet = 1;
    CObjetGeom* m_pObjet = nullptr;
    std::int32_t m_Resultat = 0;
    sObjetsGeom* m_pObjets = nullptr;
    CLinesPoints* m_pPointsFinaux = nullptr;
    void* m_pParent;
    std::int32_t m_ModeHelmert = 3;
    std::int32_t m_ModeEchelle = 1;
    CLinesPoints* m_pLines;
    CString m_Affichage;  // column layout of the points list
    CString m_NomFichier;

private:
    std::unique_ptr<CObjetGeom> m_pObjetPropre;
};

// The text of a geometric column of a point ("G-EP", "G-ED", "G-EC",
// "G-ES", "G-EE" residuals with the distance decimals; "G-HX", "G-HY",
// "G-HZ" the Helmert-transformed point with the coordinate decimals;
// "G-EH", "G-EX", "G-EY", "G-EZ" its gap to the point of the same name in
// the final points of the current geometry window). Empty for a
// devalidated point, an object of another kind or without result, or a
// point without the coordinates the column needs.
GEOMESURE_API void ColonneGeom(CObjetGeom& objet, CLinePoint& point, int code, CString& value);

// The fit driver: fits the points (the initial points of a Helmert
// transformation) to an object of the kind (1 plane, 2 circle, 3
// cylinder, 4 sphere, 5 ellipse, 6 Helmert, 7 line) and fills the window
// (a new one when null).
//   Weight classes: a point of class 0 or more takes the RMS of the first
//   of the project's ten classes of that number (the caller's records,
//   final points included; the only change made to them). The fit runs on
//   copies of the valid points, empty coordinates as 0 and RMS + the set's
//   addend (0.0001 m); cylinders from the best of 20 x 6 start directions.
//   A line, or any kind with m_bFonctionGlobale, goes to the generic fit.
//   1 when the run went to its end (the fit's own result in set->m_Resultat
//   and the window; a failed fit leaves the window's object with no
//   result and says "Le calcul des Moindres Carrés a échoué"), 0 when it
//   stopped early: a valid point with an empty RMS ("erreur EMQ vide") or
//   a Helmert transformation without final points.
GEOMESURE_API int C_MCarreGeom(sObjetsGeom* set, int kind, CLinesPoints* points,
                               CLinesPoints* finalPoints, FenetreGeom* window, int options);
