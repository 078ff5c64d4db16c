// Drawing objects made from entity records, or updated from them: one
// builder per type and the finishing step they all end in.
#include <strings.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "fundal/geometry/angles.h"
#include "platform/cad/Annotative.h"
#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Field.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/Objects.h"
#include "platform/cad/Selection.h"
#include "platform/cad/SymbolTables.h"
#include "wyn/channels/Attributs.h"
#include "wyn/channels/Canaux.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/CreationInterne.h"
#include "wyn/channels/Listes.h"
#include "wyn/channels/Objets.h"
#include "wyn/channels/Symboles.h"
#include "wyn/channels/SymbolesDemande.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/Erreurs.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/CPolyArc3D.h"
#include "wyn/vectorbase/Base.h"
#include "wyn/vectorbase/Variables.h"
#include "wyn/vectorbase/XData.h"

// Turns an entity record into a drawing object, or writes it back into an existing one. cree and
// modifie choose a builder by the record's type; the builder allocates or casts the object, sets
// its geometry and passes it to e_finit, which gives it the common properties, adds it to its
// space if new, then writes extended data. Texts and inserts stay open past that step, because
// their fields and attributes need an object with an id. A running cree shares its id mapping
// through g_ids. Polylines built from vertices need poly_fabrique set, unless the existing object
// is already a CPolyArc3D.
CPolyArc3D* (*poly_fabrique)() = nullptr;
// Set by e_finit for new and updated objects alike, before extended data is written.
cad::ObjectId e_dernier_id;
// While nonzero, e_finit adds each new object it places to ss_entites_creees.
int ss_entites_collecte = 0;
cad::AdsName ss_entites_creees = {0, 0};
int attributs_calque_0 = 0;

namespace {

// The id mapping of the running e_make, null otherwise.
cad::IdMapping* g_ids = nullptr;

// Compares with the marker for an absent value, which keeps a missing real apart from a real 0.
bool vide(double v)
{
    return v == _RVIDE;
}

double ou(double v, double defaut)
{
    return vide(v) ? defaut : v;
}

// Looks at x alone: a point counts as absent as a whole.
bool ptVide(const _UENT* r, int i)
{
    return vide(r->e.pts[i][0]);
}

cad::Point3 pt(const _UENT* r, int i)
{
    return {r->e.pts[i][0], r->e.pts[i][1], r->e.pts[i][2]};
}

cad::Vector3 vec(const _UENT* r, int i)
{
    return {r->e.pts[i][0], r->e.pts[i][1], r->e.pts[i][2]};
}

// Text group 1 after its first byte 1 (the field code) when it has one.
std::u16string texte1(const _UENT* r)
{
    const char* t = r->e.texte ? r->e.texte : "";
    // The part after the first byte 1 replaces the whole text; without that byte the text is used
    // as it stands.
    if (const char* u = std::strchr(t, '\1')) t = u + 1;
    return large(t);
}

bool aChamps(const std::u16string& t)
{
    return t.find(u"%<") != std::u16string::npos;
}

// The lookup's status is not passed on, so a failed one shows up as whatever id it left.
cad::ObjectId styleId(const char* nom, cad::Database* db)
{
    cad::ObjectId id;
    tbl_style_id(nom && *nom ? nom : "STANDARD", &id, 1, db);
    return id;
}

template <class T>
T* prend(cad::Entity* existant)
{
    // An existing object of another class gives null and the builder returns 0. A new one belongs
    // to the builder until finir, which adds or deletes it.
    return existant ? cad::objectCast<T>(existant) : new T;
}

// The finishing step of a builder and the deletion of a new object that
// could not be added.
int finir(cad::Entity* e, _UENT* r, cad::Database* db, bool nouveau, int options)
{
    return e_finit(e, r, db, options | (nouveau ? 2 : 0), 1);
}

// Extended data of the record as the object takes it: per application
// 1001, its raw groups (a 1003 ends the block's output), its keys.
cad::ResBuf* xdataChaine(_UENT* r)
{
    cad::ResBuf* tete = nullptr;
    const char separateur = variables_generales.XDS;
    for (XdAppli* a = r->e.applis; a; a = a->suivant) {
        char nom[22];
        // The name is copied with its own terminator because the 21 bytes may all be in use.
        std::memcpy(nom, a->nom, 21);
        nom[21] = 0;
        tete = cad::rbAppend(tete, cad::newRbString(1001, large(nom)));
        bool fini = false;
        for (cad::ResBuf* x = liste_tete(a->brut); x; x = x->rbnext) {
            if (x->restype == CODE_FIN_LISTE) continue;
            // Neither the remaining raw groups nor the keys of this application are written after
            // a 1003.
            if (x->restype == 1003) {
                fini = true;
                break;
            }
            // The copy is cut from its successors so that rbCopy receives this one group and not
            // the rest of the list.
            cad::ResBuf seul = *x;
            seul.rbnext = nullptr;
            tete = cad::rbAppend(tete, cad::rbCopy(&seul));
        }
        if (fini) continue;
        for (XdCle* k = a->premiere; k; k = k->suivant) {
            // Each key becomes one string: with XDS set to '=', key H and value 12 give H=12.
            std::string t = k->cle;
            t += separateur;
            t += k->valeur;
            tete = cad::rbAppend(tete, cad::newRbString(1000, large(t.c_str())));
        }
    }
    return tete;
}

// Adds the missing application names, since setXData refuses a name absent from the table. A
// record the table takes is closed; one it refuses is still ours and is deleted.
void enregistreApplis(const cad::ResBuf* chaine, cad::Database* db)
{
    if (!db) return;
    cad::ObjectPtr<cad::SymbolTable> t(db->regAppTableId(), cad::OpenMode::Write);
    if (!t) return;
    for (const cad::ResBuf* x = chaine; x; x = x->rbnext) {
        if (x->restype != 1001 || !x->resval.rstring) continue;
        const std::u16string nom = x->resval.rstring;
        cad::ObjectId id;
        if (t->getAt(nom, id) == cad::eOk) continue;
        auto* a = new cad::RegAppTableRecord;
        a->setName(nom);
        if (t->add(id, a) == cad::eOk)
            a->close();
        else
            delete a;
    }
}

}  // namespace

// Returns 0 when there is nothing to write, when the record is not a principal one, or when the
// object refuses the data twice.
int e_xdata_pose(cad::Object* o, _UENT* r)
{
    if (!o || !creation::estPrincipal(r)) return 0;
    // The record's WYN block removed: the application's name alone clears
    // the object's WYN data.
    const bool wynEfface = xd_wyn_parti && !xd_appli_cherche(r, "WYN");
    if (!r->e.applis && !wynEfface) return 0;
    cad::ResBuf* chaine = xdataChaine(r);
    if (wynEfface) chaine = cad::rbAppend(chaine, cad::newRbString(1001, u"WYN"));
    int fait = 1;
    // The names are registered after a first refusal, which spares the table a write opening when
    // they are already known.
    if (chaine && o->setXData(chaine) != cad::eOk) {
        enregistreApplis(chaine, o->database() ? o->database() : db_courante(0));
        if (o->setXData(chaine) != cad::eOk) fait = 0;
    }
    cad::relRb(chaine);
    return fait;
}

// Bits of options: 1 closes the object at the end, 2 marks it as new, 4 leaves out extended data,
// 8 leaves out layer, linetype and lineweight. A new object that cannot be added is deleted here,
// so after a 0 the caller must not touch it. A property that fails is reported in a message and
// does not change the result.
int e_finit(cad::Entity* e, _UENT* r, cad::Database* db, int options, int espace)
{
    if (!e || !creation::estPrincipal(r)) return 0;
    if (!db) db = db_courante(0);
    std::vector<std::string> manques;
    int couleur = r->e.c62;
    bool reconstruit = false;
    // Colours 1000 to 1256 carry a request to rebuild attributes on top of the colour: 1007 gives
    // 7, 1256 gives 256, and 1100 gives 0 through the special case.
    if (couleur >= 1000 && couleur <= 1256) {
        reconstruit = true;
        couleur -= 1000;
        if (couleur == 100) couleur = 0;
    }
    if (!(options & 8)) {
        // A plain 0 becomes 256, by layer; a 0 that came from the rebuild range is kept as by
        // block.
        if (e->setColorIndex(couleur == 0 && !reconstruit ? 256 : couleur) != cad::eOk)
            manques.push_back("couleur");
        cad::ObjectId id;
        if (tbl_layer_id(r->e.calque[0] ? r->e.calque : "0", &id, 1, db) != 0 || e->setLayer(id) != cad::eOk)
            manques.push_back(std::string("calque '") + r->e.calque + "'");
        if (tbl_ltype_id(r->e.ltype, &id, 1, db) != 0 || e->setLinetype(id) != cad::eOk)
            manques.push_back(std::string("type de ligne '") + r->e.ltype + "'");
        // A lineweight of 0 is not written, so an existing object keeps its own.
        if (r->e.epaisseur_ligne != 0 && e->setLineWeight(r->e.epaisseur_ligne) != cad::eOk)
            manques.push_back("épaisseur de ligne");
    } else if (reconstruit) {
        e->setColorIndex(couleur);
    }
    cad::ObjectId id = e->objectId();
    // The id test keeps an object that already lives in a database from being added twice.
    if ((options & 2) && id.isNull()) {
        if (!espace_ajoute(id, e, espace, db) || id.isNull()) {
            delete e;
            return 0;
        }
        // The source is tied to its new object so that cloning under the same mapping can find the
        // pair.
        if (g_ids) {
            cad::ObjectId source;
            if (creation::idSource(r, source)) g_ids->assign(source, id);
        }
    }
    e_dernier_id = id;
    // Done after the object is added, so that its own database is the one where application names
    // get registered.
    if (!(options & 4) && (r->e.applis || xd_wyn_parti) && !e_xdata_pose(e, r)) manques.push_back("données étendues");
    if (reconstruit)
        if (auto* b = cad::objectCast<cad::BlockReference>(e)) acad_attributs_maj(b);
    if ((options & 2) && ss_entites_collecte) {
        cad::AdsName nom;
        if (cad::getAdsName(nom, id) == cad::eOk) cad::ssAdd(nom, ss_entites_creees, ss_entites_creees);
    }
    for (const std::string& m : manques) _print("\nPropriété non posée : %s ", m.c_str());
    if (options & 1) e->close();
    return cad::RTNORM;
}

// Makes e annotative when its source, a text style or a block, is. Returns 0 when the source is
// not, so that is no error to a caller.
int acad_annotatif(cad::ObjectId source, cad::Entity* e)
{
    if (!e || source.isNull()) return 0;
    {
        // The inner block closes the source before e is upgraded or changed.
        cad::ObjectPtr<cad::Object> s(source, cad::OpenMode::Read);
        if (!s || !cad::isAnnotative(s.get())) return 0;
    }
    if (e->openMode() == 1 && e->upgradeOpen() != cad::eOk) return 0;
    if (!cad::isAnnotative(e) && cad::setAnnotative(e, true) != cad::eOk) return 0;
    if (cad::Database* db = e->database()) cad::addAnnotationScale(e, cad::currentAnnotationScale(db));
    return 1;
}

// Replaces the attributes by new ones made from the block's definitions and puts the old values
// back by tag. The result is 0 on failure, otherwise 1, plus 2 when an ordinary attribute was
// handled and 4 when an ALTI one was. The reference stays open.
int acad_attributs_maj(cad::BlockReference* ref)
{
    if (!ref) return 0;
    cad::ObjectPtr<cad::BlockTableRecord> bloc(ref->blockTableRecord(), cad::OpenMode::Read);
    if (!bloc) return 0;
    // Open for read: upgraded; a new object not yet closed is writable.
    if (ref->openMode() == 1 && ref->upgradeOpen() != cad::eOk) return 0;
    // Every earlier value, by tag.
    std::vector<std::pair<std::u16string, std::u16string>> anciens;
    for (const cad::ObjectId id : ref->attributeIds()) {
        cad::ObjectPtr<cad::Attribute> a(id, cad::OpenMode::Write);
        if (!a) continue;
        // Value saved before the erase; the new attributes look it up further down.
        anciens.emplace_back(a->tag(), a->textString());
        a->erase();
    }
    int resultat = 1;
    const cad::Point3 base = ref->position();
    const cad::Matrix3d transforme = ref->blockTransform();
    // An annotative block's definitions are at paper size: brought to the
    // current annotation scale around the insertion point.
    double echelle = 0;
    // Stays 0 for a block that is not annotative, and the test below then keeps rapporte from
    // dividing by it.
    if (cad::isAnnotative(bloc.get()) && ref->database())
        echelle = cad::annotationScaleFactor(cad::currentAnnotationScale(ref->database()));
    // With a scale of 0.01 and the insertion point at x 100, a point at 102 moves to 2 / 0.01 +
    // 100 = 300.
    auto rapporte = [&](cad::Point3 p) {
        p.x = (p.x - base.x) / echelle + base.x;
        p.y = (p.y - base.y) / echelle + base.y;
        p.z = (p.z - base.z) / echelle + base.z;
        return p;
    };
    for (const cad::ObjectId id : bloc->entityIds()) {
        cad::ObjectPtr<cad::AttributeDefinition> d(id, cad::OpenMode::Read);
        // Constant definitions belong to the block's own drawing and get no attribute on the
        // reference.
        if (!d || d->isConstant() || d->tag().empty()) continue;
        auto* a = new cad::Attribute;
        a->setPropertiesFrom(ref);
        a->setAttributeFromBlock(d.get(), transforme);
        if (echelle > 0) {
            a->setPosition(rapporte(a->position()));
            // The alignment point counts when the text is justified; otherwise the position alone
            // places it.
            if (a->horizontalMode() != 0 || a->verticalMode() != 0) a->setAlignmentPoint(rapporte(a->alignmentPoint()));
        }
        std::u16string champs;
        if (cad::fieldCodes(id, champs) && !champs.empty()) {
            char t[64];
            snprintf_c(t, sizeof t, "%%<\\_ObjId %lld>%%",
                       static_cast<long long>(ref->objectId().isNull() ? 0 : ref->handle().value()));
            const std::u16string remplace = large(t), cherche = u"?BlockRefId,1";
            // The loop ends because the replacement does not contain the text it looks for.
            for (size_t p; (p = champs.find(cherche)) != std::u16string::npos;)
                champs.replace(p, cherche.size(), remplace);
            a->setTextString(champs);
        } else if (d->tag().size() >= 4 && strncasecmp(etroit(d->tag().c_str()).c_str(), "ALTI", 4) == 0) {
            char t[300];
            snprintf_c(t, sizeof t, "%s", etroit(d->textString().c_str()).c_str());
            texte_nombre_maj(t, base.z, -1, '.');
            a->setTextString(large(t));
            resultat |= 4;
        } else {
            resultat |= 2;
            const std::string tag = etroit(d->tag().c_str());
            // Tags are compared without regard to case and the first match wins, so two old
            // attributes with one tag give the first one's value to both. Without a match the
            // definition's text stays.
            for (const auto& [ancien_tag, valeur] : anciens)
                if (strcasecmp(etroit(ancien_tag.c_str()).c_str(), tag.c_str()) == 0) {
                    a->setTextString(valeur);
                    break;
                }
        }
        cad::ObjectId nouveau;
        // A refused attribute is still owned here and must be deleted; the others go on.
        if (ref->appendAttribute(nouveau, a) != cad::eOk) {
            delete a;
            continue;
        }
        a->close();
    }
    return resultat;
}

namespace {

int creeLigne(_UENT* r, cad::Database* db, cad::Entity* existant, int options)
{
    auto* l = prend<cad::Line>(existant);
    if (!l) return 0;
    l->setStartPoint(pt(r, 0));
    l->setEndPoint(pt(r, 1));
    // An existing line keeps its thickness when the record gives none or 0; the other builders
    // with this test do the same.
    if (!vide(r->e.reels[1]) && r->e.reels[1] != 0) l->setThickness(r->e.reels[1]);
    return finir(l, r, db, !existant, options);
}

int creePoint(_UENT* r, cad::Database* db, cad::Entity* existant, int options)
{
    auto* p = prend<cad::PointEntity>(existant);
    if (!p) return 0;
    p->setPosition(pt(r, 0));
    if (!vide(r->e.reels[1]) && r->e.reels[1] != 0) p->setThickness(r->e.reels[1]);
    return finir(p, r, db, !existant, options);
}

int creeCercle(_UENT* r, cad::Database* db, cad::Entity* existant, int options)
{
    auto* c = prend<cad::Circle>(existant);
    if (!c) return 0;
    // The normal is forced to Z, so an existing circle lying in another plane is laid flat.
    c->setNormal({0, 0, 1});
    c->setCenter(pt(r, 0));
    c->setRadius(ou(r->e.reels[2], 0));
    if (!vide(r->e.reels[1]) && r->e.reels[1] != 0) c->setThickness(r->e.reels[1]);
    return finir(c, r, db, !existant, options);
}

int creeArc(_UENT* r, cad::Database* db, cad::Entity* existant, int options)
{
    auto* a = prend<cad::Arc>(existant);
    if (!a) return 0;
    a->setNormal({0, 0, 1});
    a->setCenter(pt(r, 0));
    // A missing radius becomes 0.01 here, not 0 as for a circle.
    a->setRadius(ou(r->e.reels[2], 0.01));
    a->setStartAngle(ou(r->e.angles[0], 0));
    a->setEndAngle(ou(r->e.angles[1], 0));
    if (!vide(r->e.reels[1]) && r->e.reels[1] != 0) a->setThickness(r->e.reels[1]);
    return finir(a, r, db, !existant, options);
}

int creeFace(_UENT* r, cad::Database* db, cad::Entity* existant, int options)
{
    auto* f = prend<cad::Face>(existant);
    if (!f) return 0;
    int n = 0;
    cad::Point3 dernier;
    // Absent corners are skipped and the last one present fills the rest: A, B, C are stored as A,
    // B, C, C.
    for (int i = 0; i < 4; ++i)
        if (!ptVide(r, i)) {
            dernier = pt(r, i);
            f->setVertexAt(n++, dernier);
        }
    for (; n < 4; ++n) f->setVertexAt(n, dernier);
    // A set bit hides its edge: 5 hides edges 0 and 2.
    for (int i = 0; i < 4; ++i) f->setEdgeVisibleAt(i, !(r->e.c70[0] & (1 << i)));
    return finir(f, r, db, !existant, options);
}

int modifieEllipse(_UENT* r, cad::Database* db, cad::Entity* existant, int options)
{
    auto* e = cad::objectCast<cad::Ellipse>(existant);
    if (!e) return 0;
    // The parameters run over the full turn, so the result is a closed ellipse. Point 1 is the
    // major axis as a vector and a missing ratio becomes 1, a circle.
    e->set(pt(r, 0), {0, 0, 1}, vec(r, 1), ou(r->e.reels[2], 1), 0, 2 * cad::kPi);
    return finir(e, r, db, false, options);
}

int modifieImage(_UENT* r, cad::Database* db, cad::Entity* existant, int options)
{
    auto* im = cad::objectCast<cad::RasterImage>(existant);
    if (!im) return 0;
    if (r->e.texte && *r->e.texte) {
        // The file name belongs to the definition, so other images that use the same definition
        // change with it.
        cad::ObjectPtr<cad::RasterImageDef> d(im->imageDefId(), cad::OpenMode::Write);
        if (d) d->setSourceFileName(large(r->e.texte));
    }
    im->setOrientation(pt(r, 0), vec(r, 1), vec(r, 2));
    return finir(im, r, db, false, options);
}

int creeMTexte(_UENT* r, cad::Database* db, cad::Entity* existant, int options)
{
    auto* m = prend<cad::MText>(existant);
    if (!m) return 0;
    m->setLocation(pt(r, 0));
    if (r->e.c70[1]) m->setAttachment(r->e.c70[1]);
    const std::u16string t = texte1(r);
    m->setContents(t);
    m->setTextStyle(styleId(r->e.style, db));
    m->setTextHeight(ou(r->e.reels[2], 0));
    m->setWidth(ou(r->e.reels[3], 0));
    m->setRotation(ou(r->e.angles[0], 0));
    // Both groups at 0 switch the background off. Otherwise a group 90 above 1 gives flag 3 and
    // the rest flag 1, with the current scale kept until group 45 is handled below.
    if (r->e.c90[0] == 0 && r->e.c63 == 0)
        m->setBackground(0, m->backgroundColor(), m->backgroundScale());
    else
        m->setBackground(r->e.c90[0] > 1 ? 3 : 1, r->e.c63, m->backgroundScale());
    // Absent and empty values both come out as 0, which the lines below read as leave this
    // property alone.
    auto reelCode = [&](int code) {
        const void* v = e_read(r, code);
        double d = 0;
        if (v) std::memcpy(&d, v, sizeof d);
        return vide(d) ? 0.0 : d;
    };
    const double espacement = reelCode(44), echelle = reelCode(45), hauteur = reelCode(46);
    // A style without a spacing keeps the current factor, and a spacing without a style keeps the
    // current style.
    if (r->e.c70[3]) m->setLineSpacing(r->e.c70[3], espacement != 0 ? espacement : m->lineSpacingFactor());
    else if (espacement != 0) m->setLineSpacing(m->lineSpacingStyle(), espacement);
    if (echelle != 0) m->setBackground(m->backgroundFlags(), m->backgroundColor(), echelle);
    if (hauteur != 0) m->setDefinedHeight(hauteur);
    const void* v47 = e_read(r, 47);
    const void* v48 = e_read(r, 48);
    double largeur = 0, goutiere = 0;
    if (v47) std::memcpy(&largeur, v47, sizeof largeur);
    if (v48) std::memcpy(&goutiere, v48, sizeof goutiere);
    // Columns need both width and gutter. Type 1 gives fixed columns, at least one whatever the
    // count; for type 2 the same group serves as a yes or no.
    if (v47 && v48 && !vide(largeur) && !vide(goutiere)) {
        if (r->e.c70[5] == 1)
            m->setStaticColumns(largeur, goutiere, r->e.c70[4] < 1 ? 1 : r->e.c70[4]);
        else if (r->e.c70[5] == 2)
            m->setDynamicColumns(largeur, goutiere, r->e.c70[4] != 0);
    }
    // The close bit is held back because the id is read after this step; fields are set once the
    // object is in the database.
    const int resultat = finir(m, r, db, !existant, options & ~1);
    if (resultat && aChamps(t) && !m->objectId().isNull()) cad::setTextWithFields(m->objectId(), t);
    if (resultat && (options & 1)) m->close();
    return resultat;
}

int creeTexte(_UENT* r, cad::Database* db, cad::Entity* existant, int options)
{
    // A style beginning with \M; asks for an MTEXT. The prefix is cut from the record itself,
    // \M;ROMANS becoming ROMANS, and memmove is needed because the two ranges overlap.
    if (strncasecmp(r->e.style, "\\M;", 3) == 0) {
        std::memmove(r->e.style, r->e.style + 3, std::strlen(r->e.style + 3) + 1);
        e_texte_mtexte(r, 1);
        return creeMTexte(r, db, existant, options);
    }
    auto* t = prend<cad::Text>(existant);
    if (!t) return 0;
    t->setTextStyle(styleId(r->e.style, db));
    const std::u16string texte = texte1(r);
    t->setTextString(texte);
    t->setHeight(ou(r->e.reels[2], 0));
    t->setRotation(ou(r->e.angles[0], 0));
    if (!vide(r->e.reels[3])) t->setWidthFactor(r->e.reels[3]);
    if (!vide(r->e.angles[1])) t->setOblique(r->e.angles[1]);
    t->setHorizontalMode(r->e.c70[2]);
    t->setVerticalMode(r->e.c70[3]);
    if (!vide(r->e.reels[1]) && r->e.reels[1] != 0) t->setThickness(r->e.reels[1]);
    t->setPosition(pt(r, 0));
    // Justified text needs its position recomputed from the alignment point. That is done with the
    // working database, then again with the target when the two differ.
    if (!ptVide(r, 1)) {
        t->setAlignmentPoint(pt(r, 1));
        cad::Database* travail = cad::workingDatabase();
        t->adjustAlignment(travail);
        if (db && db != travail) t->adjustAlignment(db);
    }
    const int resultat = finir(t, r, db, !existant, options & ~1);
    if (resultat && aChamps(texte) && !t->objectId().isNull()) cad::setTextWithFields(t->objectId(), texte);
    // The text follows its style: an annotative style makes it annotative.
    if (resultat) acad_annotatif(t->textStyle(), t);
    if (resultat && (options & 1)) t->close();
    return resultat;
}

// The sub-records of a chain of that type, in order.
std::vector<_UENT*> sousRecords(_UENT* r, int type)
{
    std::vector<_UENT*> v;
    // The chain may close on itself, so the walk stops when it returns to r, at a record that is
    // not live, or after the one proprio names, which is still included.
    for (_UENT* s = r->suivant; s && s != r && s->marque == MARQUE_VIVANT && s->genre != 0; s = s->suivant) {
        if (s->type == type) v.push_back(s);
        if (s == r->proprio) break;
    }
    return v;
}

// Used for new and reused attributes alike; a size or angle missing from the record leaves the
// attribute's own.
void remplitAttribut(cad::Attribute* a, _UENT* s, cad::Database* db)
{
    a->setTextStyle(styleId(s->e.style, db));
    bool calque = false;
    // Layer 0 takes over when the switch is on, when the record names no other layer, or when that
    // layer cannot be set.
    if (!attributs_calque_0 && s->e.calque[0] && std::strcmp(s->e.calque, "0") != 0) {
        cad::ObjectId id;
        calque = tbl_layer_id(s->e.calque, &id, 1, db) == 0 && a->setLayer(id) == cad::eOk;
    }
    if (!calque) {
        cad::ObjectId id;
        if (tbl_layer_id("0", &id, 1, db) == 0) a->setLayer(id);
    }
    // Anything outside 1 to 256 becomes by layer, 0 included.
    a->setColorIndex(s->e.c62 >= 1 && s->e.c62 <= 256 ? s->e.c62 : 256);
    a->setPosition(pt(s, 0));
    if (!vide(s->e.reels[2])) a->setHeight(s->e.reels[2]);
    if (!vide(s->e.reels[3])) a->setWidthFactor(s->e.reels[3]);
    if (!vide(s->e.angles[0])) a->setRotation(s->e.angles[0]);
    if (!vide(s->e.angles[1])) a->setOblique(s->e.angles[1]);
    a->setHorizontalMode(s->e.c70[2]);
    // Vertical mode is in c70[4] for an attribute, while creeTexte reads it from c70[3].
    a->setVerticalMode(s->e.c70[4]);
    a->setInvisible(s->e.c70[0] & 1);
    if (!ptVide(s, 1)) a->setAlignmentPoint(pt(s, 1));
    a->setTag(large(s->e.bloc));
    a->setTextString(texte1(s));
}

// Places the reference first and writes its attributes afterwards, once it is in the database.
// Without sous the existing attributes are left alone.
int creeInsert(_UENT* r, cad::Database* db, cad::Entity* existant, int sous, int options)
{
    auto* b = prend<cad::BlockReference>(existant);
    if (!b) return 0;
    const bool nouveau = !existant;
    // The block's attributes are reused in order; those left over are
    // erased once the new ones are written (erasing all of them first and
    // bringing the reused back recorded each twice for undo).
    std::vector<cad::ObjectId> anciens;
    if (existant && sous) anciens = b->attributeIds();
    auto efface = [&anciens](size_t depuis) {
        for (size_t k = depuis; k < anciens.size(); ++k) {
            cad::ObjectPtr<cad::Entity> a(anciens[k], cad::OpenMode::Write);
            if (a) a->erase();
        }
    };
    cad::ObjectId bloc;
    if (const int statut = tbl_block_id(r->e.bloc, &bloc, 0, db); statut != 0) {
        // The mark is looked for after the first '$' of the layer name, or from its start when
        // there is none.
        const char* apres = std::strchr(r->e.calque, '$');
        apres = apres ? apres + 1 : r->e.calque;
        int fait;
        if (nouveau && strncasecmp(apres, "0ECRP", 5) == 0) {
            // The screen-mark blocks are built from the record itself.
            fait = tbl_bloc_cree(r->e.bloc, &bloc, r, db);
        } else {
            const bool travail = db == cad::workingDatabase();
            if (travail) dpri("\nBloc :'%s' Inconnu err=%d ", r->e.bloc, statut);
            fait = tbl_bloc_cree(r->e.bloc, &bloc, nullptr, db);
            if (fait == 0 && travail) dpri(" CREE");
        }
        // No block, no reference: a new one has not been added anywhere yet and is deleted here,
        // an existing one loses its attributes.
        if (fait != 0) {
            if (nouveau) delete b;
            efface(0);
            return 0;
        }
    }
    b->setPosition(pt(r, 0));
    b->setBlockTableRecord(bloc);
    if (!vide(r->e.angles[0])) b->setRotation(r->e.angles[0]);
    // A missing or zero x scale becomes 1, and y and z then follow x: 2, empty, 0 gives 2, 2, 2.
    const double x = vide(r->e.reels[3]) || r->e.reels[3] == 0 ? 1.0 : r->e.reels[3];
    const double y = vide(r->e.reels[4]) || r->e.reels[4] == 0 ? x : r->e.reels[4];
    const double z = vide(r->e.reels[5]) || r->e.reels[5] == 0 ? x : r->e.reels[5];
    b->setScaleFactors({x, y, z});
    const bool reconstruit = r->e.c62 >= 1000 && r->e.c62 <= 1256;
    const int resultat = finir(b, r, db, nouveau, options & ~1);
    // e_finit has already deleted a new reference at this point, so b must not be used.
    if (!resultat) {
        efface(0);
        return 0;
    }
    acad_annotatif(bloc, b);
    // e_finit has just rebuilt the attributes from the block's definitions. The ids listed
    // beforehand are the old set, and the record's own attributes are not written.
    if (reconstruit) efface(0);
    if (sous && !reconstruit) {
        size_t i = 0;
        for (_UENT* s : sousRecords(r, T_ATTRIB)) {
            cad::Attribute* a = nullptr;
            bool ajoute = false;
            if (i < anciens.size()) {
                // Opened even if erased, then revived, so an attribute keeps its id when it is
                // reused. One that cannot be opened is replaced by a new one.
                if (cad::openObject(a, anciens[i++], cad::OpenMode::Write, true) == cad::eOk) {
                    if (a->isErased()) a->erase(false);
                } else {
                    a = nullptr;
                }
            }
            if (!a) {
                a = new cad::Attribute;
                ajoute = true;
            }
            remplitAttribut(a, s, db);
            if (ajoute && b->appendAttribute(a) != cad::eOk) {
                delete a;
                continue;
            }
            if (ajoute && aChamps(texte1(s))) {
                const cad::ObjectId id = a->objectId();
                // Closed before its fields are set, because setTextWithFields works from the id.
                a->close();
                cad::setTextWithFields(id, texte1(s));
            } else {
                a->close();
            }
        }
        // i counts the old attributes used up, so those from i on have no record left: four old
        // and three records erase the last.
        efface(i);
    }
    // Overrides the linetype e_finit took from the record.
    b->setLinetype(u"BYLAYER");
    if (!b->objectId().isNull()) cad::updateFields(b->objectId());
    if (options & 1) b->close();
    return cad::RTNORM;
}

// Vertices of a POLYLINE record.
int nbVertex(_UENT* r)
{
    return static_cast<int>(sousRecords(r, T_VERTEX).size());
}

int creePolyligne(_UENT* r, cad::Database* db, cad::Entity* existant, int sous, int options)
{
    // Fewer than two vertices make no polyline, and an existing object is then erased.
    if (sous && nbVertex(r) < 2) {
        if (existant) existant->erase();
        return 0;
    }
    auto* propre = dynamic_cast<CPolyArc3D*>(existant);
    // Without sub-records the vertices stay untouched and the header's values alone are written,
    // each class taking those it knows.
    if (!sous) {
        if (!existant) return 0;
        const double l42 = ou(r->e.reels[4], 0), l43 = ou(r->e.reels[5], 0), e39 = ou(r->e.reels[1], 0);
        // A record read with its vertices ends with a closing vertex, its
        // closed bit moved to bit 4 of group 72: the object stays closed.
        const bool ferme = (r->e.c70[0] & 1) || (r->e.c70[2] & 4);
        if (propre) {
            propre->setEpaisseur(e39);
            propre->setFlags(static_cast<uint16_t>(r->e.c70[0] | (ferme ? 1 : 0)));
            propre->setMode(static_cast<uint16_t>(r->e.c70[1]));
        } else if (auto* p2 = cad::objectCast<cad::Polyline2d>(existant)) {
            p2->setDefaultWidths(l42, l43);
            // The elevation travels in the x slot of point 1.
            if (!ptVide(r, 1)) p2->setElevation(r->e.pts[1][0]);
            p2->setClosed(ferme);
            p2->setThickness(e39);
        } else if (auto* p3 = cad::objectCast<cad::Polyline3d>(existant)) {
            p3->setClosed(ferme);
        } else if (auto* lw = cad::objectCast<cad::LwPolyline>(existant)) {
            lw->setClosed(ferme);
            lw->setConstantWidth(!vide(r->e.reels[4]) ? r->e.reels[4] : l43);
            lw->setThickness(e39);
            if (!ptVide(r, 1)) lw->setElevation(r->e.pts[1][0]);
            lw->setPlinegen(true);
        } else {
            return 0;
        }
        return finir(existant, r, db, false, options);
    }
    CPolyArc3D* objet = propre;
    if (objet) {
        // Emptied first, or the record's vertices would be added to the old ones.
        objet->videVertex();
    } else {
        objet = poly_fabrique ? poly_fabrique() : nullptr;
        if (!objet) return 0;
    }
    e_contexte_poly c{};
    e_poly_ouvre(&c, r, 3, objet, db);
    e_poly_garde(&c, 0);
    e_poly_ferme(&c);
    const int origine = r->e.type_origine;
    cad::Entity* resultat = objet;
    // These two origins go back to a standard polyline; for 8, bit 8 of group 70 chooses the 3D
    // kind. Other origins stay CPolyArc3D.
    if (origine == 8 || origine == 20) {
        if (origine == 20)
            resultat = objet->versPolyline(4);
        else if (r->e.c70[0] & 8)
            resultat = objet->versPolyline3d(4, 0);
        else
            resultat = objet->versPolyline2d(4);
        // The object from the factory was a mere intermediate here; an existing one is still
        // needed for the hand-over.
        if (!propre) delete objet;
        if (!resultat) return 0;
    }
    if (existant && resultat != existant) {
        // The result takes over the identity of the existing object, so references to it stay
        // valid. The old object is freed when the database says it no longer owns it.
        if (existant->handOverTo(resultat, true, true) == cad::eObjectToBeDeleted) delete existant;
    }
    // Tested after the hand-over, which gives the result an id; it is then not added a second
    // time.
    const bool nouveau = resultat->objectId().isNull();
    // Bit 8 keeps e_finit from setting layer, linetype and lineweight on the result.
    return finir(resultat, r, db, nouveau, options | 8);
}

// For types without a builder: an existing object gets the common properties, a new one is a clone
// of the record's source and fails without it.
int creeAutre(_UENT* r, cad::Database* db, cad::Entity* existant, int options)
{
    if (existant) return finir(existant, r, db, false, options);
    cad::ObjectId source;
    if (!creation::idSource(r, source)) return 0;
    cad::IdMapping local;
    cad::IdMapping& m = g_ids ? *g_ids : local;
    const cad::ObjectId espace = db->modelSpaceId();
    cad::ErrorStatus es;
    cad::Database* origine = source.database();
    if (!origine) return 0;
    // deepCloneObjects works inside one database; between two of them wblockCloneObjects is
    // needed.
    if (origine == db)
        es = db->deepCloneObjects({source}, espace, m);
    else
        es = origine->wblockCloneObjects({source}, espace, m);
    cad::ObjectId copie;
    if (es != cad::eOk || !m.compute(source, copie)) return 0;
    cad::Entity* e = nullptr;
    if (cad::openObject(e, copie, cad::OpenMode::Write) != cad::eOk) return 0;
    // Passed as not new because cloning has already put it in model space. e_finit therefore
    // neither adds it nor puts it in the created set.
    return finir(e, r, db, false, options);
}

}  // namespace

namespace creation {

// False when the record has no source name or the name no longer resolves.
bool idSource(const _UENT* r, cad::ObjectId& id)
{
    cad::AdsName nom;
    std::memcpy(nom, reinterpret_cast<const char*>(r) + offsetof(_UENT, source), sizeof nom);
    return nom[0] && cad::getObjectId(id, nom) == cad::eOk;
}

int cree(_UENT* r, cad::Database* db, cad::Entity* existant, int sous, cad::IdMapping* ids)
{
    // Resets the mapping on every way out, so g_ids cannot point to one that has gone.
    struct Garde {
        explicit Garde(cad::IdMapping* m) { g_ids = m; }
        ~Garde() { g_ids = nullptr; }
    } garde(ids);
    const int options = 1;
    switch (r->type) {
    case T_LINE: return creeLigne(r, db, existant, options);
    case T_POINT: return creePoint(r, db, existant, options);
    case T_CIRCLE: return creeCercle(r, db, existant, options);
    case T_ARC: return creeArc(r, db, existant, options);
    case T_TEXT: return creeTexte(r, db, existant, options);
    case T_INSERT: return creeInsert(r, db, existant, sous, options);
    case T_POLYLINE: return creePolyligne(r, db, existant, sous, options);
    case T_3DFACE: return creeFace(r, db, existant, options);
    case T_MTEXT: return creeMTexte(r, db, existant, options);
    case T_AUTRE: return creeAutre(r, db, existant, options);
    default: return 0;
    }
}

// Takes an open object, and ellipses and images are handled here alone: cree has no case for them
// and returns 0. No id mapping is in force during an update.
int modifie(_UENT* r, cad::Database* db, cad::Entity* e, int sous)
{
    if (!e) return 0;
    // The builders close the object they finish.
    switch (r->type) {
    case T_ELLIPSE: return modifieEllipse(r, db, e, 1);
    case T_DIMAGEREF: return modifieImage(r, db, e, 1);
    case T_LINE: case T_POINT: case T_CIRCLE: case T_ARC: case T_TEXT: case T_INSERT: case T_POLYLINE:
    case T_3DFACE: case T_MTEXT: case T_AUTRE:
        return cree(r, db, e, sous, nullptr);
    default: return 0;
    }
}

}  // namespace creation

namespace {

// The LISP variable atrib_0 above 0.
bool atrib0()
{
    cad::ResBuf* v = nullptr;
    bool oui = false;
    if (cad::getSym(u"atrib_0", &v) == cad::RTNORM && v)
        oui = (v->restype == cad::RTSHORT && v->resval.rint > 0) || (v->restype == cad::RTLONG && v->resval.rlong > 0);
    cad::relRb(v);
    return oui;
}

int mauvaisArgumentDmake()
{
    char genre[] = "A";
    return ads_erreur_paramW(u"S_DMAKE", genre, 0);
}

}  // namespace

// Takes a channel from 1 to 10, then a layer name or nil for no filter, and returns the count from
// d_make. Bad arguments go through mauvaisArgumentDmake before anything is made.
int S_DMAKE()
{
    void* v = nullptr;
    int t = arg_suivant(&v);
    int canal = 0;
    if (t == cad::RTSHORT && v) canal = *static_cast<const int16_t*>(v);
    else if (t == cad::RTLONG && v) canal = *static_cast<const int32_t*>(v);
    else return mauvaisArgumentDmake();
    if (canal < 1 || canal > 10) return mauvaisArgumentDmake();
    std::string couche;
    bool filtre = false;
    t = arg_suivant(&v);
    if (t == cad::RTENAME && v) {
        int64_t h[2];
        std::memcpy(h, v, sizeof h);
        // The name must decode to a record of type Q or R; its nom becomes the filter.
        const auto* item = eh_decode(h, nullptr, nullptr) > 0 ? static_cast<const ItemBase*>(eh_record(h)) : nullptr;
        if (!item || (item->type != 'Q' && item->type != 'R')) return mauvaisArgumentDmake();
        couche = item->nom;
        filtre = true;
    } else if (t != cad::RTNIL) {
        return mauvaisArgumentDmake();
    }
    // The switch never outlives the call, whatever happens in it.
    struct Interrupteur {
        ~Interrupteur() { attributs_calque_0 = 0; }
    } interrupteur;
    int n = 0;
    try {
        attributs_calque_0 = atrib0() ? 1 : 0;
        n = d_make(canal, filtre ? couche.c_str() : nullptr, nullptr);
    } catch (...) {
        // No exception leaves the function; LISP gets nil instead of a count.
        return cad::retNil();
    }
    return cad::retInt(n);
}
