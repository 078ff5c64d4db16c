// EDIGEO cadastral exchange sets: the field reader shared by the set's
// files and the reader of its vector files.
//
// An EDIGEO line is "CODEttt:value": the first four characters are the
// field code (packed into an int, first character in the most significant
// byte), the value everything after the first ':' (a ':' in first place
// does not count). Text is Windows-1252 with CR LF.
//
// Records and relations are kept as joined entries: texts whose fields
// each end with '\r'. Values of the files themselves are ';'-separated
// (edi_champ).
//
// Threads: the host's main thread only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "fundal/geometry/CPoint3d.h"
#include "widgal/db/adotypes.h"
#include "widgal/mfc/afxtypes.h"
#include "wyn/styles/CWauUserTraite.h"

constexpr char EDI_SEP = '\r';

// The packed code of a four-character field name.
constexpr int32_t edi_code(const char (&c)[5])
{
    return (int32_t)((uint32_t)(unsigned char)c[0] << 24 | (uint32_t)(unsigned char)c[1] << 16 |
                     (uint32_t)(unsigned char)c[2] << 8 | (uint32_t)(unsigned char)c[3]);
}

// Field n (0 is the first) of a ';'-separated text into cible; bit 8 of n
// (0x100) removes a trailing "_id". The field's length, or -1 (cible
// emptied) when the text has fewer fields.
int edi_champ(std::string_view texte, int n, std::string& cible);
// The joined entry past its first n fields (its end when it has fewer).
const char* edi_saute_champs(const char* entree, int n);
// The field at p up to its separator (or the end) into cible; the length.
int edi_copie_champ(const char* p, std::string& cible);
// The first field of a joined entry.
std::string edi_premier_champ(const char* entree);

// A list of joined entries with an index from the first field to the
// live entries holding it, in list order: Cherche answers as a linear
// search from the start would, without one. Entries change only through
// the methods, which keep the index in step.
class CtesProj;

class CEdiStringArray {
public:
    CEdiStringArray() = default;
    CEdiStringArray(const CEdiStringArray&) = delete;
    CEdiStringArray& operator=(const CEdiStringArray&) = delete;
    virtual ~CEdiStringArray() = default;

    int GetSize() const { return (int)entrees_.size(); }
    const std::string& operator[](int i) const { return entrees_[i]; }
    int Add(std::string entree);
    // Replaces entry i.
    void SetAt(int i, std::string entree);
    // Entry i becomes empty (kept in place).
    void Vide(int i) { SetAt(i, std::string()); }
    // Drops the empty entries, keeping the others' order.
    void RetireVides();
    void RemoveAll();
    // The first entry whose first field equals field n of the key (joined),
    // or -1.
    int Cherche(const char* cle, int n) const;
    // The same by the field's text.
    int ChercheChamp(std::string_view champ) const;
    // Every live entry whose first field is champ, in list order.
    std::vector<int> Toutes(std::string_view champ) const;

private:
    void indexe(int i);
    void desindexe(int i);
    // The index is an open-addressed table of slots (linear probing, a
    // power-of-two size): a slot holds its first field's hash and the first
    // entry holding it, whose text is the key. Most fields name one entry;
    // the others' later entries are in a list of suites_, in list order.
    // Node-based maps spent most of a large set's import in cache misses.
    struct Case {
        std::uint32_t h = 0;
        std::uint32_t longueur = 0;  // of the first field
        int premier = -1;  // -1: an empty slot
        int suite = -1;    // index in suites_, or -1
    };
    static constexpr size_t npos = size_t(-1);
    static std::uint32_t hache(std::string_view cle);
    bool meme_cle(const Case& c, std::string_view cle) const;
    size_t trouve(std::string_view cle, std::uint32_t h) const;
    void agrandit(size_t pour);
    void retire_case(size_t i);
    std::vector<int>& suite_de(Case& c);
    void vide_index();
    std::vector<std::string> entrees_;
    std::vector<Case> cases_;
    size_t pleines_ = 0;
    std::vector<std::vector<int>> suites_;
    std::vector<int> suites_libres_;
};

// The import worker: reads an exchange set's files and runs the mapping
// table's user texts on what it draws.
class CEdigeo : public CWauUserTraite {
public:
    CEdigeo() = default;
    CEdigeo(const CEdigeo&) = delete;
    CEdigeo& operator=(const CEdigeo&) = delete;
    ~CEdigeo() override;

    // Opens a file to read fields from (closing the previous one); false
    // when it cannot be opened.
    bool Ouvre(const std::string& chemin);
    void FermeFichier();
    // The next field, or the next one of code voulu (0: any): its code;
    // 0 at the end of the file; -1 when the record ended ("QACS") first.
    int LitChamp(int32_t voulu);
    // "x;y;" as a point (z 0); widens min/max when extent tracking is on.
    CPoint3d LitPoint(std::string_view texte);
    // Reads the records of prefixe + suffixe + ".VEC" into the lists and
    // resolves the arcs' faces: false when the file cannot be opened.
    bool LitEnregistrements(const char* suffixe);

    // Reads prefixe + suffixe + ".VEC" and draws its objects: nb_entites
    // after the file, 0 when it cannot be opened.
    int LitVec(const char* suffixe);
    // Hands the entity being built to the mapping table and makes it: 1
    // when an entity was made.
    int EcritObjet();

    // Imports the set of a header file (mode: 1 the set's own projection,
    // 2 the department searched, 4 the set's files moved beside the
    // output): the entities made for it; 0 no set named; -1 a projection
    // problem, -2 no department (both told in rapport).
    int LitJeu(const char* entete, int mode);
    // LitJeu's first steps: the header read (set prefix, section found and
    // normalised; false without a set name), then the commune's code and
    // name and a sample point from the S1 file.
    bool LitEntete(const char* entete);
    void LitCommune(CPoint3d& exemple);
    // Loads the mapping table (null: "EdigeoToUlme.WAU"): 1 when loaded.
    int ChargeWau(const char* nom);
    // 1 when a table was freed.
    int LibereWau();
    void VideListes();
    // Closes the file being read and the cadastre connection: 1.
    int Ferme();
    // "AC" and "EA"; the other keys go to the base interpreter.
    int Commande() override;

    // Value and code of the last field read.
    std::string champ;
    int32_t code_champ = 0;
    int32_t type_record = 0;
    // Path prefix of the exchange set's files (folder and set name).
    std::string prefixe_jeu;
    std::string commune = "000", nom_commune = "Inconnue", section;
    // "<dep><commune>=<number>;" answered to EA, and the highest number.
    std::string communes_access;
    int dernier_no_commune = 0;
    // Output path pattern; the cadastre base folder (ends with '\').
    std::string modele_sortie, base_cadastre;
    // Projection asked for, then the set's own name of it.
    std::string projection;
    std::string rapport;
    int options = 0;  // 1 centroids, 2 sheet extents, 4 extent tracking (T files)
    CPoint3d min{1e8, 1e8, 0}, max{-1e8, -1e8, 0};
    _ConnectionPtr connexion;

    _UENT* entite = nullptr;
    std::string objet_courant;
    int arcs_fusionnes = 0;
    std::vector<CPoint3d> points_sym31;
    int nb_entites = 0;
    wau_jeu* table_wau = nullptr;
    cad::Database* db_sortie = nullptr;
    std::string types_inconnus, symboles_inconnus, departement;

    CEdiStringArray arcs, objets, liens_arc_face, liens_objet_face, liens_objet_arc, liens_z122, liens_iww,
        liens_objet_noeud, noeuds;

private:
    void litPno(const std::string& id);
    void litLnk();
    void litPar(const std::string& id);
    void litFea(const std::string& id);
    void resoutFaces();
    void construitLignes(const char* suffixe);
    void construitSymbolesNoeuds();
    void construitSymbolesTextes();
    int lance(int type, const std::string& nom, std::string& connus, const char* debut);
    int commandeAC();
    int commandeEA();
    // Steps of LitJeu.
    std::string sortiePour(const char* entete) const;
    bool sauve(const std::string& sortie);
    void majMinMax(const std::string& sortie, CtesProj* proj);
    void deplace(const char* entete, const std::string& sortie);
    FILE* fichier_ = nullptr;
    std::string ligne_;
    bool table_partagee_ = false;
};
