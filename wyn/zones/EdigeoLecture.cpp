// EDIGEO field reader, joined entries and the records of a vector file.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "fundal/strings/NumText.h"
#include "platform/sys/paths.h"
#include "wyn/host/Wyn.h"
#include "wyn/zones/Edigeo.h"

namespace {

constexpr int32_t RTYS = edi_code("RTYS"), RIDS = edi_code("RIDS"), SCPC = edi_code("SCPC"), CORC = edi_code("CORC"),
                  FTPC = edi_code("FTPC"), ATPC = edi_code("ATPC"), ATVC = edi_code("ATVC"), TEXT = edi_code("TEXT"),
                  QACS = edi_code("QACS");

constexpr int32_t type3(const char (&c)[4])
{
    return (int32_t)((uint32_t)(unsigned char)c[0] << 16 | (uint32_t)(unsigned char)c[1] << 8 | (unsigned char)c[2]);
}

int32_t pack(std::string_view t, int n)
{
    uint32_t c = 0;
    for (int i = 0; i < n; ++i) c = c << 8 | (i < (int)t.size() ? (unsigned char)t[i] : 0u);
    return (int32_t)c;
}

bool commence(std::string_view t, std::string_view p) { return t.substr(0, p.size()) == p; }

void joint(std::string& e, std::string_view champ)
{
    e.append(champ);
    e += EDI_SEP;
}

}  // namespace

int edi_champ(std::string_view texte, int n, std::string& cible)
{
    cible.clear();
    const int numero = n & 0xff;
    size_t debut = 0;
    for (int i = 0; i < numero; ++i) {
        size_t p = texte.find(';', debut);
        if (p == std::string_view::npos) return -1;
        debut = p + 1;
    }
    size_t fin = texte.find(';', debut);
    if (fin == std::string_view::npos) fin = texte.size();
    cible.assign(texte.substr(debut, fin - debut));
    if ((n & 0x100) && cible.size() >= 3 && cible.compare(cible.size() - 3, 3, "_id") == 0)
        cible.resize(cible.size() - 3);
    return (int)cible.size();
}

const char* edi_saute_champs(const char* entree, int n)
{
    const char* p = entree;
    for (int i = 0; i < n; ++i) {
        const char* s = std::strchr(p, EDI_SEP);
        if (!s) return p + std::strlen(p);
        p = s + 1;
    }
    return p;
}

int edi_copie_champ(const char* p, std::string& cible)
{
    const char* s = std::strchr(p, EDI_SEP);
    size_t n = s ? (size_t)(s - p) : std::strlen(p);
    cible.assign(p, n);
    return (int)n;
}

std::string edi_premier_champ(const char* entree)
{
    std::string t;
    edi_copie_champ(entree, t);
    return t;
}

// --- CEdiStringArray

void CEdiStringArray::indexe(int i)
{
    const std::string& e = entrees_[i];
    size_t s = e.find(EDI_SEP);
    if (s == std::string::npos) return;  // a search needs the separator after the field
    auto& v = index_[e.substr(0, s)];
    v.insert(std::lower_bound(v.begin(), v.end(), i), i);
}

void CEdiStringArray::desindexe(int i)
{
    const std::string& e = entrees_[i];
    size_t s = e.find(EDI_SEP);
    if (s == std::string::npos) return;
    auto it = index_.find(e.substr(0, s));
    if (it == index_.end()) return;
    auto& v = it->second;
    auto p = std::lower_bound(v.begin(), v.end(), i);
    if (p != v.end() && *p == i) v.erase(p);
    if (v.empty()) index_.erase(it);
}

int CEdiStringArray::Add(std::string entree)
{
    entrees_.push_back(std::move(entree));
    indexe((int)entrees_.size() - 1);
    return (int)entrees_.size() - 1;
}

void CEdiStringArray::SetAt(int i, std::string entree)
{
    desindexe(i);
    entrees_[i] = std::move(entree);
    indexe(i);
}

void CEdiStringArray::RetireVides()
{
    entrees_.erase(std::remove_if(entrees_.begin(), entrees_.end(), [](const std::string& e) { return e.empty(); }),
                   entrees_.end());
    index_.clear();
    for (int i = 0; i < (int)entrees_.size(); ++i) indexe(i);
}

void CEdiStringArray::RemoveAll()
{
    entrees_.clear();
    index_.clear();
}

int CEdiStringArray::ChercheChamp(std::string_view champ) const
{
    auto it = index_.find(std::string(champ));
    return it == index_.end() || it->second.empty() ? -1 : it->second.front();
}

int CEdiStringArray::Cherche(const char* cle, int n) const
{
    std::string champ;
    edi_copie_champ(edi_saute_champs(cle, n), champ);
    return ChercheChamp(champ);
}

// --- Field reader

CEdigeo::~CEdigeo() { Ferme(); }

bool CEdigeo::Ouvre(const std::string& chemin)
{
    Ferme();
    fichier_ = std::fopen(sys::hostPath(chemin).c_str(), "rb");
    return fichier_ != nullptr;
}

void CEdigeo::Ferme()
{
    if (fichier_) std::fclose(fichier_);
    fichier_ = nullptr;
}

int CEdigeo::LitChamp(int32_t voulu)
{
    if (!fichier_) return 0;
    char tampon[4096];
    for (;;) {
        ligne_.clear();
        bool lu = false;
        while (std::fgets(tampon, sizeof tampon, fichier_)) {
            lu = true;
            ligne_ += tampon;
            if (!ligne_.empty() && ligne_.back() == '\n') break;
        }
        if (!lu) return 0;
        while (!ligne_.empty() && (ligne_.back() == '\n' || ligne_.back() == '\r')) ligne_.pop_back();
        size_t deux_points = ligne_.find(':');
        if (deux_points == std::string::npos || deux_points == 0) continue;
        code_champ = pack(ligne_, 4);
        if (voulu == 0 || code_champ == voulu) {
            champ.assign(ligne_, deux_points + 1);
            return code_champ;
        }
        // The record's last field: what was searched for is not in it.
        if (code_champ == QACS) return -1;
    }
}

CPoint3d CEdigeo::LitPoint(std::string_view texte)
{
    CPoint3d p{0, 0, 0};
    size_t s = texte.find(';');
    if (s == std::string_view::npos) return p;
    std::string x(texte.substr(0, s)), y(texte.substr(s + 1));
    p.x = fundal::atofC(x.c_str());
    p.y = fundal::atofC(y.c_str());
    if (options & 16) {
        min.x = std::min(min.x, p.x);
        min.y = std::min(min.y, p.y);
        max.x = std::max(max.x, p.x);
        max.y = std::max(max.y, p.y);
    }
    return p;
}

// --- Records of a vector file

void CEdigeo::litPno(const std::string& id)
{
    if (LitChamp(SCPC) <= 0) return;
    std::string genre;
    edi_champ(champ, 3 | 0x100, genre);
    if (genre.empty() || LitChamp(CORC) <= 0) return;
    if (genre != "ID_S_PRI_NOD") {
        _print("\n PNO :'%s' non Traité", genre.c_str());
        return;
    }
    std::string e;
    joint(e, id);
    joint(e, genre);
    joint(e, champ);
    noeuds.Add(std::move(e));
}

void CEdigeo::litLnk()
{
    if (LitChamp(SCPC) <= 0) return;
    std::string nom, type1, id1, type2, id2;
    edi_champ(champ, 3, nom);
    if (LitChamp(FTPC) <= 0) return;
    edi_champ(champ, 2, type1);
    edi_champ(champ, 3, id1);
    if (LitChamp(FTPC) <= 0) return;
    edi_champ(champ, 2, type2);
    edi_champ(champ, 3, id2);
    if (commence(nom, "ID_S_RCO_")) nom.erase(0, 9);
    if (commence(nom, "NOD")) return;
    auto ajoute = [&](CEdiStringArray& liste, const std::string& a, const std::string& b) {
        std::string e;
        joint(e, a);
        joint(e, b);
        joint(e, nom);
        liste.Add(std::move(e));
    };
    // Further pointers of the record name more ends of the same object.
    auto suivants = [&](CEdiStringArray& liste) {
        std::string id;
        while (LitChamp(FTPC) > 0) {
            edi_champ(champ, 3, id);
            ajoute(liste, id, id1);
        }
    };
    if (nom == "Z_1_2_2")
        ajoute(liens_z122, id1, id2);
    else if (nom == "IS_S_REL_IWW")
        ajoute(liens_iww, id2, id1);
    else if (type1 == "FEA" && type2 == "FEA")
        return;
    else if (type1 == "PAR" && type2 == "PFE") {
        std::string e;
        joint(e, id1);
        joint(e, id2);
        liens_arc_face.Add(std::move(e));
    } else if (type1 == "FEA" && type2 == "PFE") {
        ajoute(liens_objet_face, id2, id1);
        suivants(liens_objet_face);
    } else if (type1 == "FEA" && type2 == "PNO")
        ajoute(liens_objet_noeud, id2, id1);
    else if (type1 == "FEA" && type2 == "PAR") {
        ajoute(liens_objet_arc, id2, id1);
        suivants(liens_objet_arc);
    } else
        _print("\n REL LNK :'%s' non Traité", nom.c_str());
}

void CEdigeo::litPar(const std::string& id)
{
    std::string e;
    joint(e, id);
    while (LitChamp(CORC) > 0) joint(e, champ);
    arcs.Add(std::move(e));
}

void CEdigeo::litFea(const std::string& id)
{
    std::string e, genre, nom, valeur;
    joint(e, id);
    if (LitChamp(SCPC) <= 0) return;
    edi_champ(champ, 3, genre);
    joint(e, genre);
    if (genre == "SECTION_id" && nom_commune.size() > 1) joint(e, "NomC=" + nom_commune);
    while (LitChamp(ATPC) > 0) {
        edi_champ(champ, 3, nom);
        int c = LitChamp(0);
        if (c == TEXT) c = LitChamp(0);
        if (c <= 0 || c == QACS) break;
        valeur = champ;
        if (commence(nom, "ID_S_ATT_")) {
            nom.erase(0, 9);
            if (nom.size() >= 3 && nom.compare(nom.size() - 3, 3, "_id") == 0) nom.resize(nom.size() - 3);
            if (c == ATVC) {
                std::string v;
                edi_champ(valeur, 3, v);
                valeur = v;
            }
        }
        joint(e, nom + "=" + valeur);
    }
    objets.Add(std::move(e));
}

void CEdigeo::resoutFaces()
{
    std::string objet, relation;
    for (int i = 0; i < liens_arc_face.GetSize(); ++i) {
        const std::string& e = liens_arc_face[i];
        int j = liens_objet_face.Cherche(e.c_str(), 1);
        if (j < 0) {
            liens_arc_face.Vide(i);
            continue;
        }
        const char* f = liens_objet_face[j].c_str();
        edi_copie_champ(edi_saute_champs(f, 1), objet);
        edi_copie_champ(edi_saute_champs(f, 2), relation);
        std::string n;
        joint(n, edi_premier_champ(e.c_str()));
        joint(n, objet);
        joint(n, relation);
        liens_arc_face.SetAt(i, std::move(n));
    }
    liens_arc_face.RetireVides();
    liens_objet_face.RemoveAll();
}

bool CEdigeo::LitEnregistrements(const char* suffixe)
{
    if (!Ouvre(prefixe + suffixe + ".VEC")) return false;
    int c = LitChamp(0);
    while (c > 0) {
        if (c != RTYS) {
            c = LitChamp(0);
            continue;
        }
        type_record = pack(champ, 3);
        c = LitChamp(0);
        // A record without its identifier is not read; its next field is.
        if (c != RIDS) continue;
        std::string id = champ;
        if (type_record == type3("PFE")) {
        } else if (type_record == type3("PNO"))
            litPno(id);
        else if (type_record == type3("LNK"))
            litLnk();
        else if (type_record == type3("PAR"))
            litPar(id);
        else if (type_record == type3("FEA"))
            litFea(id);
        else
            _print("\n Objet :'%s' non Traité", id.c_str());
        c = LitChamp(0);
    }
    Ferme();
    resoutFaces();
    return true;
}
