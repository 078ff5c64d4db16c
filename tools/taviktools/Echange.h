// The parts of TavikTools' exchange that read outside input: the incoming
// chunks, the command's word and value, the "n;m" and "n;id" values, and
// a palette's state kept in the registry.
#pragma once

#include <cstddef>
#include <string>

#include "platform/sys/screen.h"

// An incoming chunk (zone: at most taille bytes, zero-terminated) added to
// the command; false while more chunks follow (a negative length).
bool echange_morceau(std::string& accumule, const char* zone, std::size_t taille, int longueur);
// The command split at its first byte 0x02 (no 0x02: an empty value).
void echange_decoupe(const std::string& commande, std::string& mot, std::string& valeur);
// "n;m": two decimal integers (m 0 without ";"); false when n is not one.
bool lit_deux_entiers(const std::string& texte, int& n, int& m);
// "n;id": false without ";" or without id.
bool lit_entier_id(const std::string& texte, int& n, std::string& id);
// The state "b,l,r,t,b,l,r,t|EtatTbl=..." read back: false when malformed
// (nothing changed then).
bool palette_lit_etat(const std::string& texte, sys::Rect& plie, sys::Rect& ouvert, std::string& tbl);
