// CPolyArc3D: the plug-in's own curve entity, a 2D or 3D polyline whose
// segments are straight or circular arcs, whose vertices carry a surveying
// form, a width, a thickness and a free integer, and which may lie in a
// plane of its own (its spatial frame).
//   Classes: CPolyArc3D itself is never registered (isA answers the host's
//   curve class; such bare objects serve as temporaries); its leaf classes
//   are the registered "tavik_poly" (kind 1, DXF name "TAVIKPOLY") and the
//   companion product's class (kind 2, "QUORZPOLY"). A leaf overrides isA
//   and nouveau.
//   Units: drawing units; bearings in radians counter-clockwise from +x;
//   angleLissage in grads; areas of plan figures positive clockwise.
//   Coordinates: the stored points of a framed polyline are frame
//   coordinates (Mat3D::ApplyToPtInv gives the world); the curve protocol
//   takes and answers world points.
//   Statuses: the host's where its protocol asks (eOk, eNotImplementedYet,
//   eInvalidInput), counts or pointers elsewhere. Nothing is thrown out of
//   an operation: a fault is printed through dpri with the operation's name
//   and the operation answers what it had.
//   Changes of the vertex chain are preceded by the modification notice
//   avantModif (write access asserted with undo recording); the caller
//   holds a database-resident polyline open (for write where it changes).
//   Threads: the host's main thread only; the pool, the current kind, the
//   cached classes, the filing switches and the last-polyline record are
//   process-wide and unguarded.
#pragma once

#include <cstdint>
#include <vector>

#include "fundal/geometry/CArc3d.h"
#include "fundal/geometry/CPoint3d.h"
#include "fundal/geometry/CPoint3dArray.h"
#include "fundal/geometry/Mat3D.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Entity.h"
#include "wyn/polyline/CPolyVertex.h"

class cartolgn;

class CPolyArc3D : public cad::Curve {
public:
    CPolyArc3D();
    ~CPolyArc3D() override;

    // --- Entity fields.
    uint32_t kind() const { return m_kind; }
    int64_t pieceTag() const { return m_piece; }
    void setPieceTag(int64_t t) { m_piece = t; }
    int nbVertex() const { return m_count; }
    // n, or the chain's own count when n is 0.
    void setNbVertex(int n);
    CPolyVertex* head() const { return m_head; }
    CPolyVertex* tail() const { return m_tail; }
    double epaisseur() const { return m_epaisseur; }
    void setEpaisseur(double e);
    uint16_t flags() const { return m_flags; }
    void setFlags(uint16_t f);
    uint16_t mode() const { return m_mode; }
    void setMode(uint16_t m);
    double angleLissage() const { return m_angleLissage; }
    void setAngleLissage(double grades);
    double largeurDefaut() const { return m_largeurDefaut; }
    void setLargeurDefaut(double l);
    const Mat3D* repere() const { return m_repere; }
    double thickness() const override { return m_epaisseur; }
    cad::Vector3 normal() const override;

    // --- Vertex chain.
    // The vertex of a 0-based index, null outside 0 .. count - 1 (walking
    // from the nearer end); a damaged chain is reported and gives the vertex
    // reached.
    CPolyVertex* GetIndex(int index) const;
    // -1 for a vertex not in the chain.
    int indexVertex(const CPolyVertex* v) const;
    // A new vertex at the tail, a copy of the source's data (zeroed
    // without one).
    CPolyVertex* ajouteVertex(const CPolyVertex* source = nullptr);
    // A new vertex after apres (null: at the head).
    CPolyVertex* insereVertex(CPolyVertex* apres, const CPolyVertex* source = nullptr);
    // Removes v (null: the tail); with d not 0 goes on with the soft
    // vertices that follow (d > 0, or after the head) or precede (d < 0).
    // The last vertex removed as a mark only (it is back in the pool), null
    // for an empty chain.
    CPolyVertex* supprimeVertex(CPolyVertex* v, int d = 0);
    // Removal that keeps the forms on the successor; the successor.
    CPolyVertex* supprimeVertexForme(CPolyVertex* v);
    // Every vertex back to the pool; the entity flags cleared (not for an
    // empty chain). No modification notice.
    void videVertex();
    CPolyVertex* suivant(const CPolyVertex* v) const;
    CPolyVertex* precedent(const CPolyVertex* v) const;
    CPolyVertex* suivantDur(const CPolyVertex* v) const;
    CPolyVertex* precedentDur(const CPolyVertex* v) const;
    // Links both ways, head, tail and count agree (walks at most count + 1
    // vertices).
    bool chaineValide() const;

    // --- Closure.
    // The closed bit, or three vertices and more with the ends closer than
    // _ecpt in plan.
    bool fermeEffectif() const;
    // The curve query: the closed bit, or three vertices and more whose
    // ends are equal.
    bool isClosed() const override;
    // The normalisation (same name, not const): a repeated end point within
    // 5e-5 removed and the closed bit set; the end normalisation; the
    // closed bit.
    bool isClosed();
    bool setClosed(bool ferme);
    // Head never soft; tail never soft unless closed.
    void normaliseExtremites();

    // --- Own virtual operations, in slot order.
    virtual CPolyArc3D* nouveau() const;
    // 0 done, 3 the source cannot be imported.
    virtual int importeCourbe(cad::Entity* source, int options);
    // Conversion options: 1 appended to the current space, 2 takes this
    // polyline's place (wins over 1), 4 no extended data, 8 no properties.
    virtual cad::LwPolyline* versPolyline(int options, cad::ObjectId* id = nullptr);
    virtual cad::Polyline2d* versPolyline2d(int options, cad::ObjectId* id = nullptr);
    virtual cad::Polyline3d* versPolyline3d(int options, double fleche, cad::ObjectId* id = nullptr);
    virtual double surface3D(double facteurPlan);
    virtual cad::ErrorStatus explode(std::vector<cad::Entity*>& entites, cartolgn* dessinateur) const;
    // The number of entities made.
    virtual int convertit(char lettre, cad::Database* db, int espace, cartolgn* dessinateur, double fleche);
    virtual void avantModif();
    virtual int lisse(CPolyVertex* premier, CPolyVertex* dernier, double tangenteDebut,
                      double tangenteFin);
    virtual int EDelParc(double tolerance, int options, CPolyVertex* premier, CPolyVertex* dernier);
    virtual bool einvsens(int talus, CPolyVertex* arret, CPolyVertex* debut);
    virtual int joind(CPolyArc3D* cible, std::vector<cad::Entity*>& entites, int options);
    virtual int marqueExtremites(double taille, int mode);

    // --- Geometry.
    // Signed plan area (positive clockwise), the plan length into *longueur.
    double getArea(double* longueur = nullptr) const;
    double getLen(int en3D, int purge, int sansRenflement, double* aire = nullptr);
    int epolyZ(double zBas, double zHaut);
    int maj(int options, double ecartMax, double dzMax);
    // First and last: null or the address 1 for the whole polyline.
    int majVertex(CPolyVertex* premier, CPolyVertex* dernier);
    CPolyVertex* ptAtdist(CPolyVertex* depuis, double distance, double tolerance, int options,
                          CPoint3d* point, double* distSegment);
    CPolyVertex* ptAtpoint(CPolyVertex* depuis, const CPoint3d& point, double tolerance, int options,
                           CPoint3d* pied, double* distSegment, double* decalage, double* distDepuis);
    CPolyArc3D* coupe(CPolyVertex* a, CPolyVertex* b, int options);
    int copyVertexFrom(const CPolyArc3D* source);
    int eclate(std::vector<CPolyArc3D*>& pieces, int regleTypeLigne) const;
    CPolyArc3D* decale(double distance, double facteurLargeur) const;
    CPoint3d& normale(CPoint3d& v) const;
    int setNormale(const double n[3], int porter);
    int setMatrice(const Mat3D* m, int porter);
    int pointsSpatial(CPoint3dArray& points) const;
    const CPoint3d& vertexSpatial(const CPolyVertex* v) const;
    const CPoint3d& ptSpatial(const CPoint3d& p) const;
    void interpoleInsere(CPolyVertex* avant, CPolyVertex* insere, int options);
    int arcSurVertex(double& bulge, CPolyVertex* premier, double tolerance, CPolyVertex* dernier,
                     int mode);
    int divise_arcs(double fleche);
    int listePoints(CPoint3dArray& points, double fleche) const;

    // --- Host protocol.
    // Lines and arcs of the segments, world coordinates (what the host's
    // point, window and fence selections look at).
    void pieces(std::vector<Piece>& out) const override;
    bool worldDraw(cad::DrawContext* ctx) const override;
    cad::ErrorStatus explode(std::vector<cad::Entity*>& out) const override;
    cad::ErrorStatus subClose() override;
    // Without audit information: 0x12345, the mark poly_type looks for.
    virtual int audit(void* informations);
    cad::ErrorStatus applyPartialUndo(cad::DwgFiler* filer, const cad::ClassInfo* cls) override;

    cad::ErrorStatus dwgOutFields(cad::DwgFiler* filer) const override;
    cad::ErrorStatus dwgInFields(cad::DwgFiler* filer) override;
    cad::ErrorStatus dxfOutFields(cad::DxfFiler* filer) const override;
    cad::ErrorStatus dxfInFields(cad::DxfFiler* filer) override;

    // --- Curve protocol (world points).
    bool isPlanar() const override { return m_count > 0; }
    cad::ErrorStatus getPlane(cad::Point3& origine, cad::Vector3& normale) const override;
    cad::ErrorStatus getStartParam(double& p) const override;
    cad::ErrorStatus getEndParam(double& p) const override;
    cad::ErrorStatus getStartPoint(cad::Point3& p) const override;
    cad::ErrorStatus getEndPoint(cad::Point3& p) const override;
    cad::ErrorStatus getPointAtParam(double param, cad::Point3& p) const override;
    cad::ErrorStatus getParamAtPoint(const cad::Point3& p, double& param) const override;
    cad::ErrorStatus getDistAtParam(double param, double& dist) const override;
    cad::ErrorStatus getParamAtDist(double dist, double& param) const override;
    cad::ErrorStatus getDistAtPoint(const cad::Point3& p, double& dist) const override;
    cad::ErrorStatus getPointAtDist(double dist, cad::Point3& p) const override;
    cad::ErrorStatus getFirstDeriv(double param, cad::Vector3& d) const override;
    cad::ErrorStatus getFirstDeriv(const cad::Point3& p, cad::Vector3& d) const override;
    cad::ErrorStatus getSecondDeriv(double param, cad::Vector3& d) const override;
    cad::ErrorStatus getSecondDeriv(const cad::Point3& p, cad::Vector3& d) const override;
    cad::ErrorStatus getClosestPointTo(const cad::Point3& given, cad::Point3& closest,
                                       bool extend = false) const override;
    cad::ErrorStatus getClosestPointTo(const cad::Point3& given, const cad::Vector3& direction,
                                       cad::Point3& closest, bool extend = false) const override;
    cad::ErrorStatus getOrthoProjectedCurve(const cad::Point3& origine, const cad::Vector3& normale,
                                            cad::Curve*& projetee) const override;
    cad::ErrorStatus getProjectedCurve() const;
    cad::ErrorStatus getSpline() const;
    cad::ErrorStatus getSplitCurves(const std::vector<double>& params,
                                    std::vector<cad::Entity*>& courbes) const override;
    cad::ErrorStatus getSplitCurves(const std::vector<cad::Point3>& points,
                                    std::vector<cad::Entity*>& courbes) const override;
    cad::ErrorStatus extend(double nouveauParam) override;
    cad::ErrorStatus extend(bool auDebut, const cad::Point3& point) override;
    cad::ErrorStatus getArea(double& aire) const override;

protected:
    uint32_t m_kind = 0;

private:
    CPolyVertex* prendVertex(CPolyVertex* apres);
    // Unlinked from the chain (count - 1), links cleared.
    void detache(CPolyVertex* v);
    void rendVertex(CPolyVertex* v);
    // Moved from this chain to the head or the tail of another's.
    void transfere(CPolyVertex* v, CPolyArc3D* vers, bool enTete);
    // The segment at a parameter: its vertex and the fraction; null when
    // the walk runs off the chain.
    CPolyVertex* segmentParam(double param, double& fraction) const;
    int eclatePiece(CPolyArc3D* piece, std::vector<CPolyArc3D*>& pieces) const;
    void derivee(CPolyVertex* v, double fraction, int ordre, cad::Vector3& d) const;
    void lisseSommet(CPolyVertex* S, CPolyVertex* P, CPolyVertex* N, const CPolyVertex* premier,
                     const CPolyVertex* dernier, double tDebut, double tFin, double limite);

    int64_t m_piece = 0;
    int m_count = 0;
    CPolyVertex* m_head = nullptr;
    CPolyVertex* m_tail = nullptr;
    double m_epaisseur = 0;
    uint16_t m_mode = 0;
    uint16_t m_flags = 0;
    double m_angleLissage = 0;
    double m_largeurDefaut = 0;
    Mat3D* m_repere = nullptr;
};

// --- Recognition of the two classes.
// 0 null or not a polyline of this kind; 1 tavik_poly, 2 the companion's;
// 10 a bare CPolyArc3D.
int poly_type(const cad::Object* objet);
// The cached class of kind 1, else of kind 2, else null.
const cad::ClassInfo* poly_classe();
CPolyArc3D* cast(cad::Object* objet);

// --- Process-wide state.
// The kind of the polyline modified last (1 at load).
extern int poly_classe_courante;
// Live polyline objects.
extern int poly_instances;
// The DWG writer's header-only switch: 0.0 makes the next dwgOutFields
// write the header without vertices and sets it back to 1.0.
extern double poly_dwg_complet;
// DXF output control word: bit 28 the header groups, 29 the vertex
// groups, 30 the vertex groups of kind 1 in entity lists too.
extern uint32_t poly_dxf_options;
// The last point getClosestPointTo answered.
extern CPoint3d poly_point_proche;

// The last-polyline record: a polyline, the extension state (flags: 1 an
// extension asked, 2 a two-vertex polyline split for it; the start and
// end extended markers) and points with a value in their z.
struct DernierPoly {
    const CPolyArc3D* poly = nullptr;
    int32_t drapeaux = 0;
    int32_t debutEtendu = 0, finEtendu = 0;
    std::vector<CPoint3d> points;
};
extern DernierPoly dernier_poly;
void dernier_poly_vide(DernierPoly& r = dernier_poly);
void dernier_poly_ajoute(DernierPoly& r, const CPolyArc3D* poly, const CPoint3d& point, double valeur);

// --- Free functions of the geometry.
// ApplyToPtInv on every point; 1, or 0 for a null matrix.
int mat_applique_points(const Mat3D* m, CPoint3dArray& points);
int mat_applique_tableau(const Mat3D* m, CPoint3d* points, int n);
// The chord points of the arc appended; their number.
int arc_vers_points(CArc3d& arc, std::vector<cad::Point3>& points, double fleche);
// A join temporary deleted and its source returned; any other entity
// returned as it is.
cad::Entity* poly_temp_libere(cad::Entity* entite);

// Conversions between the host's points and the base library's.
inline CPoint3d pt_base(const cad::Point3& p) { return {p.x, p.y, p.z}; }
inline cad::Point3 pt_hote(const CPoint3d& p) { return {p.x, p.y, p.z}; }
