// Where the entities of a bulk treatment come from: the whole drawing (A,
// or V without the layers that are off), the entities crossing the view
// (C), a selection (S, E), or a list of drawings (D) or DXF files (L),
// handed out file after file and entity after entity as entity records.
//   Threads: the host's main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/cad/Object.h"
#include "platform/cad/ResBuf.h"

struct _UENT;
class DListFich;

class CSourceInteg {
public:
    CSourceInteg();
    ~CSourceInteg();
    CSourceInteg(const CSourceInteg&) = delete;
    CSourceInteg& operator=(const CSourceInteg&) = delete;

    // The texts of the allowed letters ("AVCSEDL" when null) in the
    // combo's list, its edit text kept, the current letter's entry chosen.
    template <class Combo>
    void RemplitCombo(Combo& combo, char courante, const char* permises);
    // The texts of the allowed letters in order, and the index of the
    // current letter's (-1 none).
    static std::vector<std::string> Textes(char courante, const char* permises, int* choisi);
    // The number of entities or files; 0 when cancelled or nothing chosen.
    int Prepare(char lettre, const char* invite, const cad::ResBuf* filtre);
    void Ferme();
    int Rembobine();
    // The next file's full path (a selection: the pseudo name "\x01"
    // once), null at the end.
    const char* FichierSuivant();
    // Into the holder's record: positive when read, 0 at the end, -1 an
    // object that could not be read (the walk goes on).
    int EntiteSuivante(_UENT** porteur);
    int Compte();
    long Position();

    char mode = 0;
    int32_t nombre = 0;
    std::vector<cad::ObjectId> ids;
    DListFich* liste = nullptr;
    int32_t position = -2;
    int16_t canal = 0;

private:
    void fermeCanal();
    std::string chemin_;
};

template <class Combo>
void CSourceInteg::RemplitCombo(Combo& combo, char courante, const char* permises)
{
    const std::string edit = combo.texte();
    combo.vide();
    combo.poseTexte(edit);
    int choisi = -1;
    for (const std::string& t : Textes(courante, permises, &choisi)) combo.ajoute(t);
    if (choisi >= 0) combo.choisit(choisi);
}
