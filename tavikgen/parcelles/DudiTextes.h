// The texts of the cadastral web service ("DUDI"): the identification of a
// parcel as the service's forms want it, the record lines made from its
// answer pages (PARC:, LOTS:, PROP:, PROL:) and their unpacking, and the
// split of an owner's name into surname and first names. They stand alone
// (no window, no page), so that they can be fuzzed and measured alone.
//
//   DudiNormalise: INSEE = last 5 of "000000" + insee; of the last 5 of
//   "000000" + section, the first 3 are the prefix and the last 2 the
//   section, upper case, a leading '0' or blank dropped from the section;
//   number = last 4 of "0000" + number.
//   Cell values (the text of one <td>, as the element scan gives it):
//     parcel row: a cell opening with a tag holding "<INPUT" ... "value="
//     gives that value (quoted: up to the next '"'; else up to a blank;
//     never past '>'); any other cell holding '<' its text before the
//     first '<'; trimmed.
//     unit row: the same, except that a cell opening with a tag and
//     holding "Titulaires(" gives "$CLE=%04d_%.3d" (unit, division) read
//     two characters after the fourth and the third comma of the call's
//     arguments; nothing when either is not above 0.
//     owner row: a cell opening with "<FONT" is its FONT element's text;
//     each "<br/>" becomes '|' (then " |" and "| " become '|'); trimmed.
//   Rows: the element scan of GetXmlValue (first closing tag ends an
//   element; nothing nested).
//   Depack: the kind of the line (1 PARC:, 2 PROP:, 3 LOTS:, 4 PROL:, 0
//   other or fewer than 2 fields; members unchanged on 0), fields cut by
//   STR::Separe (at most 50, blanks around fields dropped).
//   SeparePrenoms: the first names split off a name (see the .cpp); the
//   style switch g_DudiPrenoms bit 0 writes them in lower case with a
//   capital at the start and after ' ', ',' and ';'.
//   DudiPersonne: the fields of an owner as the exports write them, from
//   the unpacked owner line (workbook form, or land-consolidation form).
//   DudiPremierPrenom: the first given name ends at the first blank that
//   ends a word of at least 3 characters; the rest, trimmed, is the other
//   given names (no such blank: all of them are the first).
// Threads: any; g_DudiPrenoms is set by the user-interface thread.
#pragma once

#include <string>
#include <vector>

#include "tavikgen/api.h"

struct TAVIKGEN_API DudiIdent {
    std::string insee, prefixe, section, numero;
};

TAVIKGEN_API DudiIdent DudiNormalise(const char* insee, const char* section, const char* numero);

TAVIKGEN_API std::string DudiValeurParcelle(const std::string& cellule);
TAVIKGEN_API std::string DudiValeurLot(const std::string& cellule);
TAVIKGEN_API std::string DudiValeurTitulaire(const std::string& cellule);

// "PARC:" + INSEE + section + number + ";" + INSEE + ";" + cell value for
// each cell of the row but the first (the cell of index 5 as the integer
// of its digits).
TAVIKGEN_API std::string DudiLigneParcelle(const DudiIdent& id, const std::string& rangee);
// One "LOTS:%04d" line per row of the unit table after its header row.
TAVIKGEN_API void DudiLignesLots(const std::string& table, std::vector<std::string>& lignes);
// The owner lines (tete + ";" + value per cell + ";") of an owners page;
// false when its markers ("frmTitulaires" in double quotes, then "Adresse
// des titulaires de droit") are missing.
TAVIKGEN_API bool DudiLignesTitulaires(const std::string& page, const std::string& tete,
                                       std::vector<std::string>& lignes);
// The unit key of a "LOTS:" line holding "$CLE=": 1 with the 8-character
// key, the unit number and the division number, else 0.
TAVIKGEN_API int DudiCleLot(const std::string& ligne, std::string& cle, int& lot, int& division);

// The first-name style switch (setting "PrenomMinuscules").
extern TAVIKGEN_API int g_DudiPrenoms;
// Splits name: the first names are returned, the surname stays in nom.
TAVIKGEN_API std::string SeparePrenoms(std::string& nom);

// Splits the given names: the first is returned, the others go to autres.
TAVIKGEN_API std::string DudiPremierPrenom(const std::string& prenoms, std::string& autres);
class TAVIKGEN_API CDudiChamps {
public:
    int Depack(const char* ligne);

    std::string m_CleParc;
    std::string m_Insee;
    std::string m_Section;
    std::string m_NoParc;
    std::string m_Nature;
    std::string m_LieuDit;
    double m_SurfCad = 0;
    std::string m_CleProp;
    std::string m_Nom;
    std::string m_Titre;
    std::string m_DateNais;
    std::string m_LieuNais;
    std::string m_NomConjoint;
    std::string m_Droit;
    std::string m_Adresse;
    std::string m_CleLot;
    std::string m_NoLot;
    std::string m_LotCellule4;
    std::string m_InfosLot;
    std::string m_Tantiemes;
    std::string m_NomPropLot;
};

// An owner's fields. Workbook form: titre "M", "F" or the company code,
// civilite "Madame", "Monsieur" or "Madame, Monsieur", ville unused.
// Land-consolidation form: titre "Mme", "Mr", "*" for a company (its code,
// a title of more than 7 characters, in siren), the postcode split from
// the town when the last address part holds its first blank at 5.
struct TAVIKGEN_API DudiPersonne {
    std::string titre, nom, prenom, autresPrenoms, dateNais, depNais, lieuNais, nomConjoint, prenomsConjoint,
        civilite, nomUsage, prenomUsage, adresse1, adresse2, adresseCp, ville, siren;
};
TAVIKGEN_API DudiPersonne DudiFaitPersonne(const CDudiChamps& champs, bool remembrement);
