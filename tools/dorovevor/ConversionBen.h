// The launcher's converter of plotter label files: .BEN files (HP-GL whose
// labels use an alternate character set) to HP-GL .PLT files.
//
//   Walk, from the first byte, one command word (two bytes) at a time:
//     SD  writes "SD1,5,6,9999,7,3;AD1,38,6,9999,7,3;", its parameters
//         skipped (every byte up to the next one in A to Z or the next 0);
//     AD  skipped with its parameters;
//     SI  two numbers "w,h" (1 each when missing) written "SI%.4f,%.4f;"
//         times 1.26, its parameters skipped;
//     LB  "LB" and the label's characters, up to a byte 3 or 0 (copied by
//         the walk's next step): 0x0E c 0x0F is an alternate-set
//         character ('V' becomes 03 'SALB' 9B 03 'SSLB', a character of the
//         first table the byte at its place in the second), '^' 0x08 v a
//         vowel with a circumflex (a C0, e C1, i D1, o C2, u C3);
//     any other byte is copied.
//   Every line feed written becomes CR LF (a text file). The walk is bounded
//   by the input's length: a command, a label or a parameter run that
//   reaches the end stops there. Any bytes convert.
// Threads: any.
#pragma once

#include <string>
#include <string_view>

namespace dorovevor {

// The .PLT bytes of a .BEN file's bytes.
std::string ConvertitBen(std::string_view ben);

// Converts one file (Windows paths). The output, unless given, is
// "c:\Temp\PLT\" (made with its parents) + the input's name + ".PLT", and
// its path goes to *sortie. false when the input cannot be read (nothing
// written); an output that cannot be created shows "Impossible de créer
// '%s'" and writes nothing (true: the input was read). The output is
// opened for the user, then its folder (s_Ouvre).
bool ConvertitFichierBen(const std::string& entree, std::string sortie = {}, std::string* ecrit = nullptr);

// Where the converted file and its folder are handed to the system
// (sys::openDocument when null); tests put a recorder here.
extern bool (*s_Ouvre)(const std::string& chemin);

}  // namespace dorovevor
