#include "wyn/channels/SymbolesDemande.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fundal/geometry/angles.h"
#include "fundal/system/DOS.h"
#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/SymbolTables.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/tables/CTbl.h"
#include "wyn/channels/Attributs.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Symboles.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Services.h"
#include "wyn/styles/CWauStyle.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/styles/wau_jeu.h"
#include "wyn/vectorbase/Variables.h"

namespace {

constexpr int kPasDeBase = cad::eInvalidInput;

cad::Database* cible(cad::Database* db) { return db ? db : cad::workingDatabase(); }

// A record of the source database copied into the target's table (one
// already there is kept); false when the source has none of that name.
bool copieSource(int table, const std::string& nom, cad::Database* db, cad::Database* source, cad::ObjectId& id)
{
    if (!source) source = db_source();
    if (!source || source == db) return false;
    const std::u16string n = sys::toUtf16(nom);
    const cad::ObjectId src = source->recordId(table, n);
    if (!src) return false;
    cad::IdMapping map;
    if (source->wblockCloneObjects({src}, db->symbolTableId(table), map) != cad::eOk) return false;
    id = db->recordId(table, n);
    return !id.isNull();
}

int ajoute(cad::Database* db, int table, cad::SymbolTableRecord* r, cad::ObjectId& id)
{
    cad::ObjectPtr<cad::SymbolTable> t(db->symbolTableId(table), cad::OpenMode::Write);
    const int st = t ? t->add(id, r) : cad::eNoDatabase;
    if (st != cad::eOk) {
        delete r;
        return st;
    }
    r->close();
    return 0;
}

std::string avecSeparateur(std::string dossier)
{
    if (!dossier.empty() && dossier.back() != '\\' && dossier.back() != '/') dossier += '\\';
    return dossier;
}

// A name that would leave the symbol folders or name another drive.
bool nomDeChemin(const std::string& nom)
{
    return nom.empty() || nom.find_first_of("\\/:") != std::string::npos || nom.find("..") != std::string::npos;
}

double facteurCarto() { return dialcarto_ecran ? dialcarto_ecran->facteur : 0.1; }

// A drawing read into a temporary database, '1' symbols scaled.
std::unique_ptr<cad::Database> dessinSymbole(const std::string& fichier, const std::string& nom)
{
    auto tmp = std::make_unique<cad::Database>(false);
    if (db_lit_dwg(tmp.get(), fichier.c_str(), 1, 0) != 0) return nullptr;
    const double f = facteurCarto();
    if (nom[0] == '1' && std::fabs(f - 0.1) > 1e-12) {
        const cad::Matrix3d m = cad::Matrix3d::scaling(f * 10, cad::Point3{0, 0, 0});
        cad::ObjectPtr<cad::BlockTableRecord> ms(tmp->modelSpaceId(), cad::OpenMode::Read);
        if (ms)
            for (const cad::ObjectId& e : ms->entityIds()) {
                cad::ObjectPtr<cad::Entity> ent(e, cad::OpenMode::Write);
                if (ent) ent->transformBy(m);
            }
    }
    return tmp;
}

double reel(_UENT* r, int code, bool& pose)
{
    const auto* v = static_cast<const double*>(e_read(r, code));
    pose = v && *v != _RVIDE;
    return pose ? *v : 0;
}

int16_t court(_UENT* r, int code)
{
    const auto* v = static_cast<const int16_t*>(e_read(r, code));
    return v ? *v : 0;
}

const char* texte(_UENT* r, int code)
{
    const auto* v = static_cast<const char*>(e_read(r, code));
    return v ? v : "";
}

// The block made from a record's ATTRIB sub-records, or the default point.
int construitBloc(cad::Database* db, const std::string& nom, const _UENT* record, cad::ObjectId& id)
{
    auto* b = new cad::BlockTableRecord;
    if (b->setName(sys::toUtf16(nom)) != cad::eOk) {
        delete b;
        return kPasDeBase;
    }
    int st = ajoute(db, cad::kBlockTable, b, id);
    if (st != 0) return st;
    cad::ObjectPtr<cad::BlockTableRecord> bloc(id, cad::OpenMode::Write);
    if (!bloc) return cad::eNoDatabase;
    if (!record) {
        cad::ObjectId erreur;
        tbl_layer_id("$ERROR", &erreur, 1, db);
        auto* p = new cad::PointEntity(cad::Point3{0, 0, 0});
        p->setColorIndex(0);
        if (erreur) p->setLayer(erreur);
        if (bloc->appendEntity(p) != cad::eOk) delete p;
        else p->close();
        return 0;
    }
    auto* r = const_cast<_UENT*>(record);
    bool attributs = false;
    for (_UENT* s = r->suivant; s && rec_type(s, 0); s = s->suivant) {
        if (s->type != T_ATTRIB || s->genre != 1) continue;
        auto* a = new cad::AttributeDefinition;
        a->setPosition(cad::Point3{0, 0, 0});
        a->setTextString(sys::toUtf16(texte(s, 1)));
        a->setTag(sys::toUtf16(texte(s, 2)));
        a->setPrompt(sys::toUtf16(texte(s, 6)));
        cad::ObjectId style;
        if (tbl_style_id(texte(s, 7), &style, 1, db) == 0) a->setTextStyle(style);
        a->setAttributeFlags(court(s, 70) & 15);
        bool pose = false;
        if (double h = reel(s, 40, pose); pose) a->setHeight(h);
        if (double w = reel(s, 41, pose); pose) a->setWidthFactor(w);
        if (double o = reel(s, 51, pose); pose) a->setOblique(o);
        a->setHorizontalMode(court(s, 72));
        a->setVerticalMode(court(s, 73));
        if (bloc->appendEntity(a) != cad::eOk) {
            delete a;
            continue;
        }
        a->close();
        attributs = true;
    }
    if (attributs) bloc->setHasAttributeDefinitions(true);
    return 0;
}

}  // namespace

std::string bloc_fichier(const char* nom_bloc)
{
    if (!nom_bloc || nomDeChemin(nom_bloc)) return {};
    const std::string nom = nom_bloc;
    const std::string relatif = "INSERTS\\" + nom + ".DWG";
    CStringArray champs;
    if (chtdef.Getvar("$VARCHT", "DIRSYMBOLE", 10, champs) > 0)
        for (size_t i = 2; i < champs.size(); ++i)
            if (!champs[i].empty() && sys::fileExists(avecSeparateur(champs[i]) + relatif))
                return avecSeparateur(champs[i]) + relatif;
    std::string dossier = chtdef.m_NomCht;
    size_t fin = dossier.find_last_of('\\');
    if (fin != std::string::npos) {
        dossier.resize(fin + 1);
        for (;;) {
            if (sys::fileExists(dossier + relatif)) return dossier + relatif;
            const size_t p = dossier.find_last_of('\\', dossier.size() >= 2 ? dossier.size() - 2 : 0);
            if (p == std::string::npos) break;
            const size_t coupe = dossier.size() - (p + 1);
            if (p + 1 <= 6 || coupe < 5) break;
            dossier.resize(p + 1);
        }
    }
    char liste[1024] = {};
    if (DOS::Gets_ini("TAVIK", "GENERAL", "LR", "DIRSYMBOLE", liste, sizeof liste) >= 6) {
        char trouve[260] = {};
        if (DOS::Localise_fichier(trouve, (nom + ".DWG").c_str(), liste, 1)) return trouve;
    }
    return {};
}

int tbl_bloc_cree(const char* nom, cad::ObjectId* id, const _UENT* record, cad::Database* db, int cree,
                  cad::Database* source)
{
    db = cible(db);
    if (!db || !nom) return kPasDeBase;
    const std::string n = nom;
    cad::ObjectId fait;
    if (copieSource(cad::kBlockTable, n, db, source, fait)) {
        if (id) *id = fait;
        return 0;
    }
    const std::string fichier = bloc_fichier(nom);
    if (!fichier.empty())
        if (auto dessin = dessinSymbole(fichier, n)) {
            const int st = db->insert(fait, sys::toUtf16(n), dessin.get());
            if (st != cad::eOk) return st;
            if (id) *id = fait;
            return 0;
        }
    if (!cree) return kPasDeBase;
    const int st = construitBloc(db, n, record, fait);
    if (st == 0 && id) *id = fait;
    return st;
}

int tbl_ltype_cree(const char* nom, cad::ObjectId* id, cad::Database* db, cad::Database* source)
{
    db = cible(db);
    if (!db || !nom || !*nom) return kPasDeBase;
    cad::ObjectId fait;
    if (!copieSource(cad::kLinetypeTable, nom, db, source, fait)) {
        auto* lt = new cad::LinetypeTableRecord;
        if (lt->setName(sys::toUtf16(nom)) != cad::eOk) {
            delete lt;
            return kPasDeBase;
        }
        lt->setComments(sys::toUtf16("***Ligne Non Définie***"));
        if (const int st = ajoute(db, cad::kLinetypeTable, lt, fait)) return st;
    }
    if (id) *id = fait;
    return 0;
}

int tbl_style_cree(const char* nom, cad::ObjectId* id, cad::Database* db, const char* police, cad::Database* source)
{
    db = cible(db);
    if (!db || !nom || !*nom) return kPasDeBase;
    cad::ObjectId fait;
    if (!copieSource(cad::kTextStyleTable, nom, db, source, fait)) {
        auto* s = new cad::TextStyleTableRecord;
        if (s->setName(sys::toUtf16(nom)) != cad::eOk) {
            delete s;
            return kPasDeBase;
        }
        s->setFileName(sys::toUtf16(police && *police ? police : "TXT"));
        if (std::strlen(nom) >= 5 && sys::equalsNoCase(std::string(nom, 5), "Shape")) s->setIsShapeFile(true);
        const auto* jeu = static_cast<const wau_jeu*>(variables_generales.WAU);
        if (CTbl* t = jeu ? wau_table(jeu, WAU_STYLE) : nullptr) {
            std::string cle = nom;
            for (char& c : cle) c = static_cast<char>(sys::upperCp1252(static_cast<unsigned char>(c)));
            if (CElement* e = t->FindCWauElement(cle.c_str(), 0); e && e->typeElement == WAU_STYLE) {
                const auto* w = static_cast<const CWauStyle*>(e);
                if (w->police[0]) s->setFileName(sys::toUtf16(std::string(w->police, ::strnlen(w->police, 32))));
                if (w->hc > 0) s->setTextSize(w->hc * facteurCarto() * 10);
                if (w->lc > 0) s->setXScale(w->lc);
                if (w->ic != 0) s->setObliquingAngle(-(w->ic * grade_en_radian));
            }
        }
        if (const int st = ajoute(db, cad::kTextStyleTable, s, fait)) return st;
    }
    if (id) *id = fait;
    return 0;
}

cad::ObjectId acad_insert_bloc(const char* nom, const double point[3], double rotation, double ex, double ey,
                               double ez, int couleur, const char* calque)
{
    cad::Database* db = cad::workingDatabase();
    cad::ObjectId bloc;
    if (!db || !nom || !point || tbl_block_id(nom, &bloc, 1, db) != 0) return {};
    const cad::Point3 p{point[0], point[1], point[2]};
    auto* ref = new cad::BlockReference(p, bloc);
    ref->setRotation(rotation);
    ref->setScaleFactors(cad::Vector3{ex, ey, ez});
    if (couleur >= 0 && couleur < 256) ref->setColorIndex(couleur);
    if (calque) {
        cad::ObjectId c;
        if (tbl_layer_id(calque, &c, 1, db) == 0) ref->setLayer(c);
    }
    cad::ObjectId id;
    {
        cad::ObjectPtr<cad::BlockTableRecord> ms(db->modelSpaceId(), cad::OpenMode::Write);
        if (!ms || ms->appendEntity(id, ref) != cad::eOk) {
            delete ref;
            return {};
        }
    }
    const cad::Matrix3d m = ref->blockTransform();
    cad::ObjectPtr<cad::BlockTableRecord> b(bloc, cad::OpenMode::Read);
    if (b)
        for (const cad::ObjectId& e : b->entityIds()) {
            cad::ObjectPtr<cad::AttributeDefinition> def(e, cad::OpenMode::Read);
            if (!def || def->isConstant()) continue;
            auto* a = new cad::Attribute;
            a->setAttributeFromBlock(def.get(), m);
            const std::string tag = sys::fromUtf16(def->tag());
            if (tag.size() >= 4 && sys::equalsNoCase(tag.substr(0, 4), "ALTI")) {
                char t[300];
                snprintf_c(t, sizeof t, "%s", sys::fromUtf16(def->textString()).c_str());
                texte_nombre_maj(t, point[2], -1, '.');
                a->setTextString(sys::toUtf16(t));
            } else {
                a->setTextString(def->textString());
            }
            if (ref->appendAttribute(a) != cad::eOk) delete a;
            else a->close();
        }
    ref->close();
    return id;
}

cad::Attribute* acad_attrib_cherche(cad::BlockReference* reference, const char* etiquette)
{
    if (!reference || !etiquette) return nullptr;
    for (const cad::ObjectId& id : reference->attributeIds()) {
        cad::Attribute* a = nullptr;
        if (cad::openObject(a, id, cad::OpenMode::Write) != cad::eOk) continue;
        if (sys::equalsNoCase(sys::fromUtf16(a->tag()), etiquette)) return a;
        a->close();
    }
    return nullptr;
}

char* acad_nom_bloc(const cad::BlockReference* reference)
{
    if (!reference) return nullptr;
    cad::ObjectPtr<cad::BlockTableRecord> b(reference->blockTableRecord(), cad::OpenMode::Read);
    if (!b) return nullptr;
    const std::string n = sys::fromUtf16(b->name());
    char* copie = static_cast<char*>(std::malloc(n.size() + 1));
    if (copie) std::memcpy(copie, n.c_str(), n.size() + 1);
    return copie;
}
