// The DMPC export files of the client-firm module, without the drawing or
// the database: the lines, the commune headers, the file names and the
// writing of a commune's text.
//   Line (";"-separated, ended by a line feed, Windows-1252 as read):
//   INSEE code; the section's numeric start as "%03d" or empty; the
//   section without it; the mother number without its leading "0" and "+"
//   ("DP" in front when it began with "+": +0012 gives DP12, 0045 gives
//   45); "*"; the relic letter; the new number; one character of the
//   relic's assignment; the surface "%.0f"; the mother's DMPC number and
//   date; the three issuer fields.
//   Header: "%3d_%5s" of the commune number and its INSEE code, the code
//   reduced to a file-name token (separators, "..", ':' and control
//   characters become "_"), blank padding kept: it names the file
//   "DMPC_<header>_NN.TXT" in "<database path without extension>_DMPC",
//   NN the first free number from 01; past 99 the text is refused
//   ("\nFichier DMPC : plus de 99 fichiers pour %s") and nothing is
//   overwritten (each name is created exclusively).
//   Threads: the host's main thread (files of the host's paths).
#pragma once

#include <string>
#include <string_view>

// What a file name may hold of a text: separators, "..", ':' and control
// characters become "_".
std::string dmpc_jeton_fichier(std::string_view texte);
// The mother number as the export writes it.
std::string dmpc_numero_mere(std::string_view numero);
// The section split in its numeric start ("%03d", empty without one) and
// the rest.
void dmpc_section_export(std::string_view section, std::string& tete, std::string& reste);
// The commune header "%3d_%5s" (the code made a token).
std::string dmpc_entete_commune(int commune, std::string_view insee);

struct ligne_export_dmpc {
    std::string insee, section, mere, releve, dmpc_no, dmpc_date;
    std::string emetteur1, emetteur2, emetteur_no;
    int nouveau = 0;
    char affectation = ' ';
    double surface = 0;
};
// One line, its line feed included.
std::string dmpc_ligne_export(const ligne_export_dmpc& l);
// The folder of the export files of a database path.
std::string dmpc_dossier_export(std::string_view base);
// Writes the text under the first free name of the header in the folder
// (made when missing). The path written, "" on a refusal (printed).
std::string dmpc_ecrit_export(const std::string& dossier, const std::string& entete, std::string_view texte);
// The RAYE text that strikes a label's text: "=" repeated over the text's
// length less k, k the length of its numeric start when 3 or less, else
// that length less 3.
std::string dmpc_texte_raye(std::string_view texte);
