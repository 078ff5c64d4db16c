#include "wyn/host/Gesulme.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fundal/geodesy/CtesProj.h"
#include "fundal/strings/NumText.h"
#include "fundal/state/fVar.h"
#include "platform/cad/Application.h"
#include "platform/cad/Commands.h"
#include "platform/cad/Database.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Entities.h"
#include "platform/cad/EntityList.h"
#include "platform/cad/Objects.h"
#include "platform/cad/Selection.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/SysVars.h"
#include "platform/sys/encoding.h"
#include "fundal/console/console.h"
#include "wyn/channels/DessinEcran.h"
#include "wyn/channels/SymbolesDemande.h"
#include "wyn/drafting/Utilitaires.h"
#include "platform/web/Cache.h"
#include "tavikgen/frame/CTavikgenApp.h"
#include "tavikgen/html/CGeolocDlg.h"
#include "tavikgen/office/CDialGesUlme.h"
#include "tavikgen/office/CGesUlme.h"
#include "tavikgen/office/Geofoncier.h"
#include "tavikgen/office/GesUlme.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/mfc/ModuleState.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/EnvoiMenus.h"
#include "wyn/host/GesulmeTextes.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/CPolyArc3D.h"
#include "wyn/polyline/CPolyVertex.h"
#include "wyn/polyline/tavik_poly.h"

namespace {

constexpr const char* kAppli = "GESULME";

// ----------------------------------------------------------- projections

CtesProj* projChantier()
{
    CtesProj::InitProjections(0);
    return chtdef.m_Projection.empty() ? nullptr : CtesProj::GetProjection(chtdef.m_Projection.c_str());
}

CtesProj* projNommee(const char* nom)
{
    CtesProj::InitProjections(0);
    return nom && *nom ? CtesProj::GetProjection(nom) : nullptr;
}

// In place from one projection to another; unchanged when either is missing.
void convertit(double* p, CtesProj* de, CtesProj* vers)
{
    if (!p || !de || !vers || de == vers) return;
    double q[3] = {p[0], p[1], p[2]};
    if (chtdef.Lambert(q, de, vers, nullptr)) {
        p[0] = q[0];
        p[1] = q[1];
        p[2] = q[2];
    }
}

void versChantier(double* p, const char* projection) { convertit(p, projNommee(projection), projChantier()); }
void bureauVersChantier(double* p)
{
    CtesProj::InitProjections(0);
    convertit(p, CtesProj::g_pProjDefGesulme, projChantier());
}
void chantierVersBureau(double* p)
{
    CtesProj::InitProjections(0);
    convertit(p, projChantier(), CtesProj::g_pProjDefGesulme);
}

// The chantier's projection, else the office's.
CtesProj* projDessin()
{
    CtesProj* p = projChantier();
    return p ? p : (CtesProj::InitProjections(0), CtesProj::g_pProjDefGesulme);
}

// Web-map plane to the drawing, in place.
void carteVersDessin(double* p)
{
    CtesProj* cible = projDessin();
    if (!cible) return;
    double g[3] = {p[0], p[1], 0};
    if (!CtesProj::HTCToGeo(g)) return;
    chtdef.DatumShift(g, nullptr, cible->m_pEllipsoide);
    double xy[3] = {0, 0, 0};
    if (!cible->GeoToXy(g, xy)) return;
    p[0] = xy[0];
    p[1] = xy[1];
    p[2] = 0;
}

// The drawing to the web-map plane, in place.
void dessinVersCarte(double* p)
{
    CtesProj* source = projDessin();
    if (!source) return;
    const double xy[3] = {p[0], p[1], 0};
    double g[3] = {0, 0, 0};
    if (!source->XyToGeo(xy, g)) return;
    chtdef.DatumShift(g, source->m_pEllipsoide, nullptr);
    CtesProj::GeoToHTC(g);
    p[0] = g[0];
    p[1] = g[1];
    p[2] = 0;
}

// ----------------------------------------------------------- drawing

// The layer, made with colour 6 when missing.
cad::ObjectId calqueGesulme(const char* nom)
{
    cad::ObjectId id;
    if (tbl_layer_id(nom, &id, 0) == 0) return id;
    if (tbl_layer_id(nom, &id, 1) != 0) return {};
    cad::ObjectPtr<cad::LayerTableRecord> l(id, cad::OpenMode::Write);
    if (l) l->setColorIndex(6);
    return id;
}

// The link text as the entity's "GESULME" data (an empty list removes it).
void lienPose(cad::Object* o, const char* lien)
{
    cad::regApp(u"GESULME");
    cad::ResBuf* l = cad::newRbString(1001, u"GESULME");
    if (lien) cad::rbAppend(l, cad::newRbString(1000, sys::toUtf16(lien)));
    o->setXData(l);
    cad::relRb(l);
}

// The link text of an entity, "" when it has none.
std::string lienLit(const cad::Object* o)
{
    std::string texte;
    cad::ResBuf* x = o->xData(u"GESULME");
    for (cad::ResBuf* r = x; r; r = r->rbnext)
        if (r->restype == 1000) {
            texte = etroit(r->resval.rstring);
            break;
        }
    cad::relRb(x);
    return texte;
}

// A block of the office (box or centroid) with its text.
int blocGesulme(const char* bloc, const char* calque, double* point, double sx, double sy, const char* lien,
                const char* texte, const char* projection)
{
    if (!point) return 0;
    double p[3] = {point[0], point[1], 0};
    versChantier(p, projection);
    calqueGesulme(calque);
    cad::ObjectPtr<cad::BlockReference> ref(acad_insert_bloc(bloc, p, 0, 1, 1, 1, 256, calque), cad::OpenMode::Write);
    if (!ref) return 0;
    lienPose(ref.get(), lien ? lien : "");
    ref->setScaleFactors({sx, sy, 1});
    ref->setColorIndex(9);
    if (texte && *texte) {
        for (cad::ObjectId a : ref->attributeIds()) {
            cad::ObjectPtr<cad::Attribute> att(a, cad::OpenMode::Write);
            if (att && sys::equalsNoCase(sys::fromUtf16(att->tag()), "TEXTE")) att->setTextString(sys::toUtf16(texte));
        }
    }
    return 1;
}

// Asks a selection (the transient drawing entities left out) and calls fn for
// each entity of it opened in mode (the entities that cannot be opened are
// skipped); the host's status.
template <class F>
int selectionParcourt(const char16_t* mode, const cad::ResBuf* filtre, cad::OpenMode ouverture, F fn)
{
    cad::AdsName ss{};
    const int r = sd_ssget(mode ? mode : u"", nullptr, nullptr, nullptr, filtre, ss);
    if (r != cad::RTNORM) return r;
    int32_t n = 0;
    cad::ssLength(ss, n);
    for (int32_t i = 0; i < n; ++i) {
        cad::AdsName nom;
        cad::ObjectId id;
        if (cad::ssName(ss, i, nom) != cad::RTNORM || cad::getObjectId(id, nom) != cad::eOk) continue;
        cad::ObjectPtr<cad::Entity> e(id, ouverture);
        if (e) fn(e.get());
    }
    cad::ssFree(ss);
    return r;
}

void pretAcad()
{
    if (isInArxFunction == 0) commande_interrompt();
}

int pendingRun(const char* verbe, const char* lien)
{
    gesulme_requete() = verbe;
    gesulme_lien() = lien ? lien : "";
    return SendMenuCommand("^C^CSGEOSEND", 0);
}

// A GAcadObj text of a polyline: kind, linetype, colour, link, vertices.
std::string textePolyligne(const cad::Entity* e, bool ferme, const std::vector<cad::Point3>& sommets)
{
    std::string s = ferme ? "C," : "L,";
    char tampon[120];
    std::snprintf(tampon, sizeof tampon, "%s,%d", sys::fromUtf16(e->linetype()).c_str(), e->colorIndex());
    s += tampon;
    const std::string lien = lienLit(e);
    if (!lien.empty()) {
        s += ',';
        s += lien.substr(0, lien.find('}'));
        s[0] = 'M';
    }
    s += ';';
    for (const cad::Point3& v : sommets) {
        double p[3] = {v.x, v.y, 0};
        chantierVersBureau(p);
        std::snprintf(tampon, sizeof tampon, "%d,%d;", static_cast<int>(std::trunc(p[0])),
                      static_cast<int>(std::trunc(p[1])));
        s += tampon;
    }
    return s;
}

// A GAcadObj text of a page frame "MEP".
std::string texteCadre(cad::BlockReference* ref)
{
    std::string etiquette;
    for (cad::ObjectId a : ref->attributeIds()) {
        cad::ObjectPtr<cad::Attribute> att(a, cad::OpenMode::Read);
        if (!att) continue;
        const std::string tag = sys::fromUtf16(att->tag());
        const std::string valeur = sys::fromUtf16(att->textString());
        if (sys::equalsNoCase(tag, "NOM")) etiquette = valeur;
        else if (sys::equalsNoCase(tag, "ECH")) etiquette = valeur + "_" + etiquette;
    }
    std::string s = "M,_TL_,0," + etiquette + ";";
    const cad::Point3 ins = ref->position();
    double o[3] = {ins.x, ins.y, 0};
    chantierVersBureau(o);
    const double r = ref->rotation(), sx = ref->scaleFactors().x, sy = ref->scaleFactors().y;
    const double c = std::cos(r), sn = std::sin(r);
    const double coins[4][2] = {{o[0], o[1]},
                                {o[0] - sy * sn, o[1] + sy * c},
                                {o[0] + sx * c - sy * sn, o[1] + sx * sn + sy * c},
                                {o[0] + sx * c, o[1] + sx * sn}};
    for (const auto& k : coins) s += fundal::formatC("%.0f,%.0f;", k[0], k[1]);
    return s;
}

// The callback object of the process (kept reachable here).
CAcadFunctionsDef* rappel = nullptr;

// Runs fn under the business library's module state with the callback
// object made.
template <class F>
void sousBureau(F fn)
{
    AFX_MANAGE_STATE(TavikgenModuleState());
    gesulme_rappel_cree();
    fn();
}

HWND fenetreAcad() { return static_cast<HWND>(cad::mainWindow()); }

void ouvreGeoportail()
{
    cad::removeOnIdle(ouvreGeoportail);
    sousBureau([] {
        cad::regApp(u"GESULME");
        CGesUlme::DeleteCGeoPortailDlg();
        void* ancien = vfVar.pGeoportail;
        vfVar.pGeoportail = nullptr;
        CGesUlme::CGeoPortailDlg(static_cast<HWND>(cad::documentWindow()), -1);
        if (ancien && ancien != vfVar.pGeoportail) delete static_cast<CGeoPortailDlg*>(ancien);
    });
}

}  // namespace

// ----------------------------------------------------------- state

int& gesulme_options()
{
    static int options = 0;
    return options;
}

std::string& gesulme_requete()
{
    static std::string r;
    return r;
}

std::string& gesulme_lien()
{
    static std::string r;
    return r;
}

std::string gesulme_filtre_reference(const std::string& reference)
{
    std::string f = "WHERE REF_ARC='";
    for (char c : reference) {
        f += c;
        if (c == '\'') f += '\'';
    }
    return f + "'";
}

std::string gesulme_reference_lien(const std::string& lien)
{
    std::string t = lien.substr(0, lien.find('|'));
    const size_t a = t.find('}');
    return a == std::string::npos ? t : t.substr(a + 1);
}

bool gesulme_rappel_cree()
{
    if (vfVar.pAcadFunctions) return false;
    rappel = new CAcadFunctionsDef;  // registers itself; lives to the end of the process
    if (!g_GeofConnexion.login) InstalleConnexionGeofoncier();  // the map dialogs' portal login
    etape_chargement |= 8;
    return true;
}

void gesulme_dialogues_supprime()
{
    AFX_MANAGE_STATE(TavikgenModuleState());
    CGesUlme::DeleteCGeoFoncierDlg();
    CGesUlme::DeleteCGeoPortailDlg();
    CGesUlme::DeleteCDialGesUlme();
}

// ----------------------------------------------------------- slots

int CAcadFunctionsDef::GAcadGetPoint(double* base, const char* prompt, double* point)
{
    MyForegroundWindow(static_cast<sys::Hwnd>(cad::mainWindow()));
    double b[3] = {0, 0, 0};
    if (base) {
        b[0] = base[0];
        b[1] = base[1];
        bureauVersChantier(b);
    }
    double p[3] = {0, 0, 0};
    const int r = get_point_wcs(base ? b : nullptr, sys::toUtf16(prompt ? prompt : "").c_str(), p);
    ut_saut_ligne();
    if (r != cad::RTNORM) return 0;
    chantierVersBureau(p);
    if (point) {
        point[0] = p[0];
        point[1] = p[1];
        point[2] = p[2];
    }
    return 1;
}

int CAcadFunctionsDef::GAcadGetCircle(double* centre, const char* prompt, double* centreOut, double& radius)
{
    double c[3] = {0, 0, 0};
    std::u16string invite = u"\nRayon désiré ? : ";
    if (centre) {
        c[0] = centre[0];
        c[1] = centre[1];
        bureauVersChantier(c);
        invite = sys::toUtf16(prompt ? prompt : "");
    } else if (get_point_wcs(nullptr, sys::toUtf16(prompt ? prompt : "").c_str(), c) != cad::RTNORM) {
        return 0;
    }
    c[2] = 0;
    double r = 0;
    const int s = get_rayon_jig(c, invite.c_str(), r);
    cad::commandList(nullptr);
    if (s != cad::RTNORM) return 0;
    chantierVersBureau(c);
    if (centreOut) {
        centreOut[0] = c[0];
        centreOut[1] = c[1];
        centreOut[2] = 0;
    }
    radius = r;
    return 1;
}

int CAcadFunctionsDef::GAcadGetCorner(double* first, const char* prompt, double* opposite)
{
    double c[3] = {0, 0, 0};
    std::u16string invite = sys::toUtf16(prompt ? prompt : "");
    if (first && first[0] != 0) {
        c[0] = first[0];
        c[1] = first[1];
        bureauVersChantier(c);
    } else {
        if (get_point_wcs(nullptr, invite.c_str(), c) != cad::RTNORM) return 0;
        if (first) {
            double b[3] = {c[0], c[1], 0};
            chantierVersBureau(b);
            first[0] = b[0];
            first[1] = b[1];
            first[2] = 0;
        }
        invite = u"\nCoin Haut Droite ? : ";
    }
    c[2] = 0;
    double o[3] = {0, 0, 0};
    if (get_rectangle_jig(c, invite.c_str(), o) != cad::RTNORM) return 0;
    chantierVersBureau(o);
    if (opposite) {
        opposite[0] = o[0];
        opposite[1] = o[1];
        opposite[2] = 0;
    }
    return 1;
}

int CAcadFunctionsDef::GAcadObj(const char* prompt, CStringArray& result)
{
    pretAcad();
    _print("%s", prompt ? prompt : "");
    cad::ResBuf* filtre = cad::newRbString(0, u"TAVIKPOLY,LWPOLYLINE,INSERT");
    selectionParcourt(u"_:n", filtre, cad::OpenMode::Read, [&](cad::Entity* e) {
        std::string s;
        if (auto* lw = dynamic_cast<cad::LwPolyline*>(e)) {
            std::vector<cad::Point3> sommets;
            for (int k = 0; k < lw->numVerts(); ++k) sommets.push_back(lw->pointAt(k));
            s = textePolyligne(lw, lw->isClosed(), sommets);
        } else if (auto* tp = dynamic_cast<CPolyArc3D*>(e)) {
            std::vector<cad::Point3> sommets;
            for (int k = 0; k < tp->nbVertex(); ++k)
                if (const CPolyVertex* v = tp->GetIndex(k)) sommets.push_back({v->point()->x, v->point()->y, v->point()->z});
            s = textePolyligne(tp, tp->isClosed(), sommets);
        } else if (auto* ref = dynamic_cast<cad::BlockReference*>(e)) {
            if (sys::equalsNoCase(sys::fromUtf16(ref->blockName()), "MEP")) s = texteCadre(ref);
        }
        result.push_back(s);
    });
    cad::relRb(filtre);
    _print("\n");
    return static_cast<int>(result.size());
}

int CAcadFunctionsDef::GAcadZoomC(double* point, const char* projection, double size)
{
    if (!point) return 0;
    double p[3] = {point[0], point[1], 0};
    if (projection && std::strcmp(projection, "$GEO") == 0) carteVersDessin(p);
    else versChantier(p, projection);
    double facteur = 0;
    if (size != 0 && !std::isnan(size)) {
        double vue = 1;
        cad::getVarReal(u"VIEWSIZE", vue);
        facteur = size / std::max(1.0, vue);
    }
    ut_zoom_point(p, nullptr, facteur);
    return 0;
}

int CAcadFunctionsDef::GAcadDrawBox(double* lowerLeft, double* upperRight, const char* link, const char* text,
                                    const char* projection)
{
    if (!lowerLeft) return 0;
    pretAcad();
    const double dx = upperRight ? upperRight[0] - lowerLeft[0] : 1;
    const double dy = upperRight ? upperRight[1] - lowerLeft[1] : 1;
    return blocGesulme("3GCHT", "$GESULME_C", lowerLeft, dx, dy, link, text, projection);
}

int CAcadFunctionsDef::GAcadDrawCentro(double* centre, double radius, const char* link, const char* text,
                                       const char* projection)
{
    if (!centre) return 0;
    pretAcad();
    return blocGesulme("2GCENTRO", "$GESULME_B", centre, radius, radius, link, text, projection);
}

int CAcadFunctionsDef::GAcadDrawObj(const char* objects, const char* suffix, const char*, const char* projection,
                                    long*)
{
    if (!objects) return 0;
    CtesProj* de = projNommee(projection);
    CtesProj* vers = projChantier();
    return gesulme_objets(objects, suffix, [&](const ObjetGesulme& o) {
        const cad::ObjectId calque = calqueGesulme("$GESULME_OBJ");
        auto* pl = new tavik_poly;
        pl->setLayer(calque);
        cad::ObjectId lt;
        if (!o.ltype.empty() && tbl_ltype_id(o.ltype.c_str(), &lt, 1) == 0) pl->setLinetype(lt);
        pl->setColorIndex(o.couleur);
        for (const auto& [x, y] : o.points) {
            double pt[3] = {x, y, 0};
            convertit(pt, de, vers);
            pl->ajouteVertex()->set(CPoint3d(pt[0], pt[1], 0), 0, 0, 0, 0, 0, 0, 0);
        }
        pl->setClosed(o.ferme);
        cad::ObjectId id;
        if (!espace_ajoute(id, pl, -1, nullptr)) {
            delete pl;
            return;
        }
        lienPose(pl, o.lien.c_str());
        pl->close();
    });
}

int CAcadFunctionsDef::GAcadSendMenuCommand(const char* command)
{
    return SendMenuCommand(command ? command : "^C^C", 0);
}

int CAcadFunctionsDef::GAcadCmde(const char* command)
{
    cad::ResBuf* l = command ? cad::newRbString(cad::RTSTR, sys::toUtf16(command)) : nullptr;
    const int r = cad::commandList(l);
    cad::relRb(l);
    return r;
}

int CAcadFunctionsDef::GAcadPrint(const char* text) { return _print("%s", text ? text : ""); }

int CAcadFunctionsDef::GAcadLinkEntity(const char* key) { return pendingRun("LinkEntity", key); }
int CAcadFunctionsDef::GAcadUnLinkEntity() { return pendingRun("UnLinkEntity", nullptr); }
int CAcadFunctionsDef::GAcadLinkInfo() { return pendingRun("LinkInfo", nullptr); }

int CAcadFunctionsDef::GAcadInsertImage(const char* request, int flag)
{
    if (!request) return 0;
    AdresseImage a;
    gesulme_adresse_image(request, a);
    std::string fichier;
    if (!web::cachedFile(a.cle, fichier) || !a.boite) return 0;
    cad::RasterImage* image = ut_image_attache(fichier.c_str());
    if (!image) return 0;
    double o[3] = {a.b[0], a.b[1], 0}, u[3] = {a.b[2], a.b[1], 0}, v[3] = {a.b[0], a.b[3], 0};
    carteVersDessin(o);
    carteVersDessin(u);
    carteVersDessin(v);
    // The image keeps one pixel's vectors: the edges divided by its size.
    const cad::Point3 px = image->imageSize();
    const double w = px.x > 0 ? px.x : 1, h = px.y > 0 ? px.y : 1;
    image->setOrientation({o[0], o[1], 0}, {(u[0] - o[0]) / w, (u[1] - o[1]) / w, 0},
                          {(v[0] - o[0]) / h, (v[1] - o[1]) / h, 0});
    char nom[40];
    std::snprintf(nom, sizeof nom, "GEOP%03d_", a.op);
    std::string calque = std::string(nom) + a.calque;
    if (gesulme_options() & 1) calque = std::string(vfVar.ZoneCourante) + calque;
    cad::ObjectId idc;
    if (tbl_layer_id(calque.c_str(), &idc, 1) == 0) image->setLayer(idc);
    image->close();
    if (flag & 1) {
        // The middle of the diagonal from the lower-left to the upper-right corner (u + v - o).
        double m[3] = {(u[0] + v[0]) / 2, (u[1] + v[1]) / 2, 0};
        ut_zoom_point(m, nullptr, 0);
        MyForegroundWindow(static_cast<sys::Hwnd>(cad::mainWindow()));
    }
    return 1;
}

// ----------------------------------------------------------- commands

void SG()
{
    sousBureau([] {
        CGesUlme::DeleteCDialGesUlme();
        if (!g_FirstCDialGesUlme) {
            cad::regApp(u"GESULME");
            CDialGesUlme* d = CGesUlme::CDialGesUlme(fenetreAcad(), 0);
            if (!d) return;
            d->m_Filtre = gesulme_filtre_reference(chtdef.m_RefAffaire);
            if (!d->isWindow()) d->createModeless(fenetreAcad(), false);
        }
        if (g_FirstCDialGesUlme && g_FirstCDialGesUlme->isWindow() && !g_FirstCDialGesUlme->isVisible()) {
            g_InitGesUlme();
            g_FirstCDialGesUlme->show(sys::SW_SHOW);
        }
    });
}

void SGEO()
{
    sousBureau([] { cad::registerOnIdle(ouvreGeoportail); });
}

void SGEOF()
{
    sousBureau([] {
        cad::regApp(u"GESULME");
        CGesUlme::DeleteCGeoFoncierDlg();
        void* ancien = vfVar.pGeofoncier;
        vfVar.pGeofoncier = nullptr;
        CGesUlme::CGeoFoncierDlg(0, -1);
        if (ancien && ancien != vfVar.pGeofoncier) delete static_cast<CGeoFoncierDlg*>(ancien);
    });
}

void SGEOZ()
{
    sousBureau([] {
        if (!vfVar.pGeoportail && !vfVar.pGeofoncier) {
            cad::registerOnIdle(ouvreGeoportail);
            return;
        }
        cad::Point3 c;
        if (!cad::getVarPoint(u"VIEWCTR", c)) return;
        double p[3] = {c.x, c.y, 0};
        dessinVersCarte(p);
        CGesUlme::ZoomCGeop(p);
    });
}

void SGEOMAKE()
{
    if (!g_FirstCDialGesUlme) {
        SG();
        return;
    }
    sousBureau([] {
        _print("\nTypes d'objets à dessiner\n");
        cad::initGet(0, u"P R C I T");
        std::u16string mot;
        const int r = cad::getKword(u"\n(C)entroides;(P)olygones;(R)ectangles;(T)out;(I)nfos < I > : ", mot);
        if (r != cad::RTNORM && r != cad::RTNONE) return;
        const char k = mot.empty() ? 'I' : static_cast<char>(mot[0]);
        int genre = 0;
        switch (k) {
        case 'C': genre = 1; break;
        case 'R': genre = 2; break;
        case 'P': genre = 4; break;
        case 'T': genre = 7; break;
        default: break;
        }
        if (!genre) {
            if (vfVar.pAcadFunctions) vfVar.pAcadFunctions->GAcadLinkInfo();
            return;
        }
        cad::Point3 c;
        double taille = 0;
        cad::getVarPoint(u"VIEWCTR", c);
        cad::getVarReal(u"VIEWSIZE", taille);
        double m[3] = {c.x, c.y, 0};
        chantierVersBureau(m);
        double boite[4] = {m[0] - taille, m[1] - taille, m[0] + taille, m[1] + taille};
        isInArxFunction = 1;
        CGesUlme::DrawAffaires(1, genre, boite);
        isInArxFunction = 0;
    });
}

void SGEOSEND()
{
    const std::string verbe = gesulme_requete();
    if (verbe.empty()) return;
    MyForegroundWindow(static_cast<sys::Hwnd>(cad::mainWindow()));
    AFX_MANAGE_STATE(TavikgenModuleState());
    gesulme_rappel_cree();
    if (verbe == "LinkEntity" || verbe == "UnLinkEntity") {
        const bool lie = verbe == "LinkEntity";
        const std::string lien = gesulme_lien();
        if (lie) _print("\nEntités à linker au dossier '%s' :", lien.c_str());
        else _print("\nSuppression du lien GESULME sur les Entités : ");
        cad::regApp(u"GESULME");
        int compte = 0;
        selectionParcourt(u"", nullptr, cad::OpenMode::Write, [&](cad::Entity* e) {
            lienPose(e, lie ? lien.c_str() : nullptr);
            ++compte;
        });
        _print(lie ? "\n%d Entiteés Linkées \n" : "\n%d Entiteés Libérées \n", compte);
        return;
    }
    if (verbe != "LinkInfo") return;
    for (;;) {
        cad::AdsName nom;
        cad::Point3 pt;
        if (cad::entSel(u"\nEntité GESULME à visualiser : ", nom, pt) != cad::RTNORM) break;
        cad::ObjectId id;
        if (cad::getObjectId(id, nom) != cad::eOk) continue;
        cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Read);
        if (!e) continue;
        const std::string texte = lienLit(e.get());
        if (texte.empty()) continue;
        _print("\n Trouvé :%s", texte.c_str());
        if (g_FirstCDialGesUlme && g_FirstCDialGesUlme->isWindow() && g_FirstCDialGesUlme->isVisible()) {
            g_FirstCDialGesUlme->m_Filtre = gesulme_filtre_reference(gesulme_reference_lien(texte));
            CGesUlme::UpdateListAffaires();
        }
    }
    _print("\n");
    cad::commandList(nullptr);
}

void SGEOOPT()
{
    int v = gesulme_options() & 1;
    if (get_int_defaut(u"\nCreer les images dans la Zone courante (0=Non;1=Oui)", v) != cad::RTNORM) return;
    if (v) gesulme_options() |= 1;
    else gesulme_options() &= ~1;
}
