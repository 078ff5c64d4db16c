/*
 * Supplies a bulk treatment with entities, taken either from the open drawing or from files picked
 * in a dialog. Prepare fills ids for a selection or liste for files, and the walking methods
 * choose their path by whether liste is null. The caller asks FichierSuivant for a source, calls
 * EntiteSuivante until it answers 0, and repeats until FichierSuivant answers null. Rembobine
 * starts that walk again; position and canal hold where it stands.
 */
#include "wyn/vectorbase/SourceInteg.h"

#include <cstring>

#include "fundal/console/console.h"
#include "platform/cad/Application.h"
#include "platform/cad/Entity.h"
#include "platform/cad/Selection.h"
#include "platform/cad/SymbolTables.h"
#include "wyn/channels/Canaux.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Objets.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Cresbuf.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/zones/DListFich.h"

namespace {

struct Source {
    char lettre;
    const char* texte;
};
const Source kSources[] = {
    {'A', "A-TOUT LE DESSIN (Sauf Gelé)"},      {'V', "V-TOUT LE DESSIN Actifs&libérés"},
    {'C', "C-Capture Auto Visibles Ecran"},      {'S', "S-ENTITES à Sélectioner"},
    {'E', "E-ENTITES Sélection+EFFACEMENT"},     {'D', "D-LISTE de FICHIERS --.DWG"},
    {'L', "L-LISTE de DXF (Zones VEK)"},
};
const char kPseudo[2] = {1, 0};

// A layer that cannot be opened counts as not off, so its entities are kept.
bool calqueEteint(const cad::Entity* e)
{
    cad::LayerTableRecord* l = nullptr;
    if (cad::openObject(l, e->layerId(), cad::OpenMode::Read) != cad::eOk || !l) return false;
    const bool off = l->isOff();
    l->close();
    return off;
}

}  // namespace

CSourceInteg::CSourceInteg() = default;

CSourceInteg::~CSourceInteg()
{
    Ferme();
    ids.clear();
}

// The order is that of permises, and a letter without an entry in kSources is skipped. The index
// counts in the returned list: with "SDL" and 'D' current, one text is already there when D is
// met, so choisi becomes 1.
std::vector<std::string> CSourceInteg::Textes(char courante, const char* permises, int* choisi)
{
    std::vector<std::string> t;
    if (choisi) *choisi = -1;
    for (const char* p = permises ? permises : "AVCSEDL"; *p; ++p)
        for (const Source& s : kSources)
            if (s.lettre == *p) {
                if (choisi && s.lettre == courante) *choisi = static_cast<int>(t.size());
                t.push_back(s.texte);
            }
    return t;
}

void CSourceInteg::fermeCanal()
{
    if (canal > 0) d_rclose(canal);
    canal = 0;
}

// Leaves ids, nombre and position as they are; Prepare clears the first two itself.
void CSourceInteg::Ferme()
{
    fermeCanal();
    delete liste;
    liste = nullptr;
}

int CSourceInteg::Rembobine()
{
    fermeCanal();
    // -2 lets FichierSuivant hand out the pseudo name again; -1 would mean it has been given.
    position = -2;
    if (liste) liste->Rembobine();
    return 1;
}

// Position is not touched here, so an object already walked needs Rembobine before its new content
// is read.
int CSourceInteg::Prepare(char lettre, const char* invite, const cad::ResBuf* filtre)
{
    mode = lettre;
    if (mode_acad) MyForegroundWindow(static_cast<sys::Hwnd>(cad::mainWindow()));
    if (lettre == 'D' || lettre == 'L') {
        Ferme();
        ids.clear();
        liste = new DListFich("Liste des fichiers à convertir", lettre == 'L' ? "Fichiers DXF VEK|*.DXF|Tous|*.*||" : nullptr,
                              nullptr, nullptr);
        liste->m_TypeCharge = 0;
        std::intptr_t r = liste->DoModal();
        // The dialog is shown again as long as it leaves m_Mode set; the result of the last
        // showing decides.
        while (liste->m_Mode) {
            liste->SelectionMep();
            r = liste->DoModal();
        }
        // A cancelled list counts 0 but liste stays set, so the walk still takes the file path
        // until the next Ferme.
        nombre = r == 1 ? liste->MajCompte(0) : 0;
        return nombre;
    }
    // strchr also finds the terminating zero, hence the separate test. An unknown letter keeps the
    // earlier selection and its count.
    if (!std::strchr("AVCSE", lettre) || lettre == 0) return nombre;
    Ferme();
    ids.clear();
    nombre = 0;
    db_source_fixe(nullptr);
    cad::AdsName ss = {0, 0};
    int r = cad::RTERROR;
    // A and V select alike; V drops the entities of layers that are off in the loop below.
    if (lettre == 'A' || lettre == 'V') {
        r = cad::ssGet(u"_A", nullptr, nullptr, nullptr, filtre, ss);
    } else if (lettre == 'C') {
        Cresbuf coins;
        vue_coins(coins);
        std::vector<cad::Point3> pts;
        // The corners of the view become the polygon of a crossing selection.
        for (const cad::ResBuf* n = coins.head; n; n = n->rbnext)
            pts.push_back({n->resval.rpoint[0], n->resval.rpoint[1], n->resval.rpoint[2]});
        r = cad::ssGet(u"_CP", nullptr, nullptr, &pts, filtre, ss);
    } else {
        _print("%s", invite ? invite : "\nEntités à traiter ");
        r = cad::ssGet(u"", nullptr, nullptr, nullptr, filtre, ss);
    }
    if (r != cad::RTNORM) return 0;
    int32_t n = 0;
    cad::ssLength(ss, n);
    ids.reserve(static_cast<size_t>(n) + 1);
    const cad::ObjectId modele = espace_id(1);
    for (int32_t i = 0; i < n; ++i) {
        cad::AdsName nom;
        cad::ObjectId id;
        // An entity that cannot be resolved or opened is passed over, so nombre may be smaller
        // than n.
        if (cad::ssName(ss, i, nom) != cad::RTNORM || cad::getObjectId(id, nom) != cad::eOk) continue;
        cad::Entity* e = nullptr;
        if (cad::openObject(e, id, cad::OpenMode::Read) != cad::eOk || !e) continue;
        const std::string& dxf = e->isA()->dxfName;
        // When espace_id gives a null id the owner test is dropped, otherwise entities of another
        // owner are left out.
        const bool garde = !(lettre == 'V' && calqueEteint(e)) && dxf != "TAVIKDRAW" && dxf != "VIEWPORT" &&
                           (modele.isNull() || e->ownerId() == modele);
        e->close();
        if (garde) ids.push_back(id);
    }
    cad::ssFree(ss);
    nombre = static_cast<int32_t>(ids.size());
    return nombre;
}

const char* CSourceInteg::FichierSuivant()
{
    if (!liste) {
        if (position != -2) return nullptr;
        position = -1;
        return kPseudo;
    }
    fermeCanal();
    for (;;) {
        std::string chemin;
        const int r = liste->FichierSuivant(chemin);
        if (r == 0) return nullptr;
        if (r == 'f') continue;
        const int c = d_libre(0, 20);
        // Without a free channel the walk ends as if the list were finished, whereas a file that
        // does not open is merely skipped.
        if (c <= 0) return nullptr;
        if (d_ropen(c, chemin.c_str(), nullptr) <= 0) continue;
        canal = static_cast<int16_t>(c);
        // The returned pointer needs storage that outlives this call; it holds until a later call
        // opens another file.
        chemin_ = chemin;
        return chemin_.c_str();
    }
}

int CSourceInteg::EntiteSuivante(_UENT** porteur)
{
    if (liste) {
        if (canal <= 0) return 0;
        const int r = DGETES(canal, porteur);
        return r < 0 ? 0 : r;
    }
    if (position < 0) position = -1;
    // With nombre 3 and position 2 the walk is over; position becomes 3, so further calls answer 0
    // again.
    if (position + 1 >= nombre) {
        position = nombre;
        return 0;
    }
    // Advanced before the opening, so an object that fails is not tried again.
    ++position;
    cad::Object* o = nullptr;
    if (cad::openObject(o, ids[static_cast<size_t>(position)], cad::OpenMode::Write) != cad::eOk || !o)
        return -1;
    const int r = c_entget(o, porteur, 1);
    o->close();
    // A 0 from c_entget would read as the end of the walk, so it is turned into -1.
    return r == 0 ? -1 : r;
}

// For a list, each file that opens is counted on a channel of its own. This closes the current
// file and rewinds the list, so a walk in progress starts over at the first file.
int CSourceInteg::Compte()
{
    if (!liste) return static_cast<int>(ids.size());
    fermeCanal();
    const int c = d_libre(0, 20);
    if (c <= 0) return 0;
    liste->Rembobine();
    long somme = 0;
    for (;;) {
        std::string chemin;
        const int r = liste->FichierSuivant(chemin);
        if (r == 0) break;
        if (r == 'f') continue;
        if (d_ropen(c, chemin.c_str(), nullptr) <= 0) continue;
        somme += d_compte(c);
        d_rclose(c);
    }
    liste->Rembobine();
    return static_cast<int>(somme);
}

long CSourceInteg::Position() { return liste ? d_rpos(canal) : 1; }
