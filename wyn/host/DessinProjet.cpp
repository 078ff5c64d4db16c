#include "wyn/host/DessinProjet.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/cad/Application.h"
#include "platform/cad/Database.h"
#include "platform/cad/Entity.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/SysVars.h"
#include "platform/sys/encoding.h"
#include "wyn/host/Reacteurs.h"
#include "wyn/host/Services.h"

namespace {

// A path in one form for comparing: backslashes, lower case.
std::string forme(std::string chemin)
{
    for (char& c : chemin) c = c == '/' ? '\\' : static_cast<char>(sys::lowerCp1252(static_cast<unsigned char>(c)));
    return chemin;
}

int nombre_entites(cad::Database* db)
{
    int n = 0;
    for (cad::ObjectId espace : {db->modelSpaceId(), db->paperSpaceId()}) {
        cad::ObjectPtr<cad::BlockTableRecord> b(espace, cad::OpenMode::Read);
        if (b) n += static_cast<int>(b->entityIds().size());
    }
    return n;
}

}  // namespace

int dessin_vide_cree(const char* chemin)
{
    if (!chemin || !*chemin) return 0;
    const int avant = editeur_reacteur ? editeur_reacteur->drapeaux : 0;
    if (editeur_reacteur) editeur_reacteur->drapeaux |= 4;
    struct Retablit {
        int valeur;
        ~Retablit()
        {
            if (editeur_reacteur) editeur_reacteur->drapeaux = valeur;
        }
    } retablit{avant};

    std::u16string prefixe, nom;
    cad::getVarString(u"DWGPREFIX", prefixe);
    cad::getVarString(u"DWGNAME", nom);
    const std::string courant = sys::fromUtf16(prefixe + nom);
    cad::Database* db = nullptr;
    std::unique_ptr<cad::Database> lu;
    int resultat = 1;
    cad::Document* doc = cad::curDocument();
    if (doc && !nom.empty() && forme(courant) == forme(chemin)) {
        db = doc->database();
        if (nombre_entites(db) > 4) a_dwg_sauve_version(db, chemin, 0);
        resultat = 2;
    } else {
        lu = std::make_unique<cad::Database>(false, true);
        if (db_lit_dwg(lu.get(), chemin, 3, 0) != 0) return 0;
        db = lu.get();
    }
    db->disableUndoRecording(true);
    bool efface = false;
    for (cad::ObjectId espace : {db->paperSpaceId(), db->modelSpaceId()}) {
        cad::ObjectPtr<cad::BlockTableRecord> b(espace, cad::OpenMode::Read);
        if (!b) continue;
        for (const cad::ObjectId& id : b->entityIds()) {
            cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Write);
            if (e && e->erase() == cad::eOk) efface = true;
        }
    }
    if (!zones_couches_gardees(db)) {
        std::vector<cad::ObjectId> couches;
        {
            cad::ObjectPtr<cad::LayerTable> t(db->layerTableId(), cad::OpenMode::Read);
            if (t)
                for (const cad::ObjectId& id : t->recordIds()) {
                    cad::ObjectPtr<cad::LayerTableRecord> c(id, cad::OpenMode::Read);
                    if (c && sys::fromUtf16(c->name()).find('$', 1) != std::string::npos) couches.push_back(id);
                }
        }
        db->purge(couches);
        for (const cad::ObjectId& id : couches) {
            cad::ObjectPtr<cad::LayerTableRecord> c(id, cad::OpenMode::Write);
            if (c && c->erase() == cad::eOk) efface = true;
        }
    }
    zones_liste_vide(db);
    db->disableUndoRecording(false);
    if (efface) {
        if (doc) cad::lockDocument(doc);
        a_dwg_sauve_version(db, chemin, 0);
        if (doc) cad::unlockDocument(doc);
    }
    return resultat;
}
