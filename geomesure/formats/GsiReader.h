// GsiReader: the state of one reading of a Leica GSI measurement file.
//   A line is a run of words of 16 characters (GSI-8: 15 and a blank) or
//   24 (GSI-16: 23 and a blank); a leading "*" is dropped. A word: index
//   (characters 1-2), information (3-5), unit digit (6), sign (7), data
//   (8 to the end: 8 or 16 characters).
//   Value: the signed data over 10^d, written with d decimals, d = 3 for
//   the units 0 and 1, 5 for 2, 3, 4 and 8, else 4; made from the digits
//   themselves, so sixteen digits stay exact.
//   Threads: one reading at a time per object.
#pragma once

#include <string>

#include "geomesure/api.h"

class GEOMESURE_API GsiReader {
public:
    // Takes the file's text (CR, LF or CR LF line ends). Decides the word
    // width from the first usable line: its 16th character a blank gives
    // 16, else its 24th a blank 24. 1, or 0 with the message box "Ce
    // fichier n'est pas conforme au Format GSI" when neither is, or when no
    // line is usable. Sets the client variant when the settings "TAVIK",
    // [GENERAL], CLIENT (stores L then R) name "Brevane" (any case).
    int Open(const std::string& text);
    // The next line at least width - 1 characters long; false at the end.
    bool NextLine();
    // Cuts the next word off the line; false when fewer than width - 1
    // characters are left. Sets m_Mot, m_Index, m_Data.
    bool NextWord();
    // The current word's number as text (see above).
    const std::string& Value();
    // The current word's number in the table's units: grads for the angle
    // words 21 and 22 (unit 2 as read; 3 degrees; 4 DDD.MMSSs; 5 mils), metres
    // for the length words 31 and 81 to 88 (0, 6, 8 as read; 1 and 7 the
    // international foot, 0.3048 m), with the decimals that keep the word's
    // last digit; any other word as Value(). false, with the reason, for a
    // unit the format does not define or that does not fit the word's kind,
    // and for minutes or seconds of 60 or more.
    bool Converted(std::string& value, std::string& reason);

    int m_Largeur = 16;     // word width, blank included
    std::string m_Ligne;    // rest of the current line
    std::string m_Mot;      // current word (width - 1 characters)
    int m_Index = 0;        // word index
    std::string m_Data;     // characters from the eighth on, leading zeros removed
    std::string m_Valeur;   // text of Value()
    bool m_Client = false;  // the client firm's variant
    int m_NumLigne = 0;     // file line of the current line, from 1
    int m_NumMot = 0;       // rank of the current word in its line, from 1

private:
    std::string m_Texte;
    std::size_t m_Pos = 0;
    int m_LignesLues = 0;
    bool ligneSuivante(std::string& ligne);
};
