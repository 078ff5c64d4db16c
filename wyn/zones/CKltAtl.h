// CKltAtl: plans exchanged with another surveying package as ".ATL" files,
// which the plug-in never reads or writes itself: two external converters
// turn an ATL file into a KLT ASCII file and back, and this object writes
// entity records as KLT objects and reads KLT objects back into drawing
// entities. insere_dwg merges a side database into the current drawing.
//
// Converters: "WAtlAsc.exe" (ATL to KLT) and "WAscAtl.exe" (KLT to ATL) in
// the converter folder, the setting "DIRATLAS" of [GENERAL] in "TAVIK"
// (local, then reference store; default "C:\ATLAS\"). They are run from
// there only, each with one argument, its input file, and write their
// output beside it under the same name with the other extension (".KLT",
// ".ATL"); a run ending with a status other than 0 is a failure. Nothing
// is copied from other folders. The work files are made in the converter
// folder under names of their own for each run ("KLT_<pid>_<n>.ATL" and
// ".KLT", made exclusively) and removed when the object closes.
//
// KLT ASCII file, lines ended by CR LF, numbers in the C format:
//   header "%8d%8d%16.4f%16.4f%16.4f": 41 0 min x y z, then 42 0 max x y z
//   object "%8d%8d%8d%8d%8d%8d%8d%8d": 20 f1 records+1 f3 f4 f5 f6 f7
//   point  "%8d%8d%16.4f%16.4f%16.4f": code sub-code x y z
//   text   "%8d%8d%8s%24s": 11 0 " " text
//   end    -999 0 0.0 0.0 0.0 (point format)
// f1 the plan code, f3 the line code, f5 the colour (0-254, above: 0), f6
// the symbol or text code (0 lines; 2000 + code modulo 1000 for the
// attributes after their symbol: any f6 of 1000 or more belongs to the
// previous object); an empty value (INDICE_VIDE) is written 997.
// Point codes: 0 first and 1 next point of a line, 2 (and 3 read) the end
// of an arc whose centre 4 set, 5 6 7 first, middle, last of a run of
// curve points, 8 a point object, 9 the points of a symbol or text
// (insertion, direction), 10 the size record, 11 the text. A line's
// sub-code above 1000 hides the segment that ends at its point; the writer
// uses 1313098056, which is wider than its 8 columns: a reader takes the
// code from the first 8 columns and the sub-code and point from the words
// that follow.
// The styles come from the style table "KltUlme.WAU": its element of a
// record's style gives the codes (its number, its plan codes, its colour
// as the symbols' size multiplier).
//
// Order of calls: write Ouvre(path, 1), EcritEntite for each entity,
// Ferme(1); read Ouvre(path, 0), LitFichier, Ferme(n).
//   Threads: the host's main thread only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "fundal/geometry/CPoint3d.h"
#include "widgal/mfc/afxtypes.h"

struct _UENT;
struct wau_jeu;
namespace cad {
class Database;
}

class CKltAtl {
public:
    CKltAtl();
    // Frees the record being filled, closes with Ferme(1), frees the
    // style table.
    ~CKltAtl();
    CKltAtl(const CKltAtl&) = delete;
    CKltAtl& operator=(const CKltAtl&) = delete;

    // Closes what is open, then prepares the work files: write mode (1) the
    // KLT work file with its two header lines as placeholders; read mode (0)
    // the user's file copied to the ATL work file and converted. 1 when the
    // stream is open, else 0 (converters missing, the file absent, the
    // conversion failed).
    int Ouvre(const char* atl, int mode);
    // No open stream: 0. Write mode and flag: the end record, the final
    // header lines, the conversion; the user's file is replaced (atomically)
    // only when the converter ended with status 0 and made its output:
    // else 0 and the user's file stays. Every way: the stream and the work
    // files go; 1 on success.
    int Ferme(int drapeau);
    // Appends a record (and the attributes of an insert) as KLT objects:
    // 1, or 0 when the record has no style name.
    int EcritEntite(_UENT* record);
    // Read mode: reads the whole work file, making the drawing entities;
    // their number (0 in write mode). A malformed object header stops the
    // reading with "\n KLT/ATL : entête d'objet invalide ligne %d": the
    // entities made stay and are counted.
    int LitFichier();
    // 1 when the ASCII-to-ATL converter is in the converter folder; else the
    // message box naming the folder, and 0.
    int ConvertisseursPrets();
    // Appends one point record; the length of its text.
    int AjouteRecord(int code, int sous_code, CPoint3d point);
    // Writes the object header and its records; their number (0: none).
    int EcritObjet();
    // Turns the record read into a drawing entity (e_make): true when made.
    bool CreeEntite();
    int ChargeWau();
    int LibereWau();

    // The converter folder, ending with "\".
    static std::string DossierConvertisseurs();

    int32_t compte_points = 0;
    CPoint3d point2;
    CPoint3d min, max;
    int32_t ecriture = 0;
    wau_jeu* wau = nullptr;
    CStringArray records;
    std::string fichier;
    std::FILE* flux = nullptr;
    int32_t f1 = 0, f2 = 0, f3 = 0, f4 = 0, f5 = 0, f6 = 0, f7 = 0;
    _UENT* entite = nullptr;

private:
    bool reserve();
    void retireTravail();
    bool lanceConvertisseur(const char* programme, const std::string& entree, const std::string& sortie);
    int crees_ = 0;
    bool wauPropre_ = false;  // the set was loaded here (not shared)
    std::string dossier_, travailAtl_, travailKlt_;
};

// Merges the side database *base into the current drawing, undo recording
// off and the world coordinate system set meanwhile (both restored).
// Flags: 1 a failure in a message box, 2 the side database deleted on the
// command route. The command route (a file whose name without extension
// ends with '_'): the database saved in the user's temporary folder under
// a name of its own, *base cleared, inserted at the origin by "_insert",
// exploded, its block purged by name, the file removed. Otherwise the
// database is inserted as it is (*base stays the caller's). The number of
// model-space entities merged, 0 on failure (with the message "Probleme de
// chargement du fichier :'%s' ; zone :'%s'").
int insere_dwg(cad::Database** base, int drapeaux, const char* fichier, const char* zone);
