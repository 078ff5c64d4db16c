// AltiConvert: a grid of height differences between two altitude systems
// (for example a geoid grid from ellipsoidal heights to levelled altitudes),
// read from a .GRA or .MNT text file and kept in a process-wide list found by
// file name.
//   Values: whole millimetres from 1 to 64,999; 0 means no value (a value
//   outside that range in a file is not stored) and counts as 0 in the
//   interpolation. Row r (latitude, 0 the southernmost), column c
//   (longitude): entry m_NbLon·r + c.
//   Angles: geo (λ, φ) in radians; m_LonMin, m_LatMin, m_PasLon, m_PasLat in
//   radians. Heights in metres.
//   Files: a name holding '\' is tried as a path first; else, or when that
//   fails, DirRef + "INI\" + its name and extension. The format follows the
//   extension (".GRA" or ".MNT", any case); another extension reads nothing.
//   Failure: a file that cannot be opened prints "\nImpossible d'ouvrir
//   Fichier GRILLE:%s" (shown once per process in an error box) and is tried
//   again at the next use; a .MNT header whose latitude step lies outside
//   [0.01, 2] degrees, a damaged header or a grid too large to hold is
//   refused ("Fichier:%s Non Conforme", printed and shown in an error box).
//   Damaged value lines are reported ("\nFichier:%s ligne %d Non Conforme")
//   and the rest of the line skipped.
//   Copies: operator= copies every field; the copy shares the name and the
//   values and only one of the two may be destroyed. No copy constructor.
//   Threads: the list is process-wide and unguarded: one thread at a time.
#pragma once

#include "fundal/api.h"

class FUNDAL_API AltiConvert {
public:
    AltiConvert* m_pNext = nullptr;
    char* m_NomFichier = nullptr;          // owned, malloc'd
    unsigned short* m_pGrille = nullptr;   // owned; null until loaded
    int m_NbLon = 0;
    int m_NbLat = 0;
    double m_LonMin = 0;
    double m_LatMin = 0;
    double m_PasLon = 0;
    double m_PasLat = 0;

    static AltiConvert* g_FirstAltiConvert;

    // All fields cleared; not in the list.
    AltiConvert() {}
    // Frees the values and the name, leaves the list.
    ~AltiConvert();
    AltiConvert(const AltiConvert&) = delete;
    AltiConvert& operator=(const AltiConvert& other);

    // The grid of the list named name, ignoring case (a-z only); when none
    // and create is not 0, a new grid of that name (nothing loaded) pushed at
    // the head of the list; else null. Null for a null name.
    static AltiConvert* FindAltiConvert(const char* name, int create);
    // With a grid: deletes it, returns 1. With null: deletes every grid of
    // the list and returns how many.
    static int RemoveAltiConvert(AltiConvert* grid);

    // 1 the values were loaded before, 2 the file was read, 0 failure (see
    // above; also an empty name).
    int LoadGRID();
    // h plus (add != 0) or minus (add == 0) the grid's value at geo,
    // interpolated bilinearly in the cell holding geo; no correction for a
    // point outside the grid or in its last column or row. h unchanged when
    // the grid cannot be loaded or geo is null.
    double Convert(double h, const double* geo, int add);
};
