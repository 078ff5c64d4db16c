// Text files of the survey library (internal): what text mode did on the
// original platform, over the system layer.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace sys {
class AtomicWriter;
}

namespace geomesure {

// Writes text whole (line feeds as CR LF) through a temporary file and a
// rename; with creeDossier, the file's folder is made first (one level).
// false leaves the old file whole.
bool ecritTexte(const std::string& path, const std::string& text, int creeDossier);
// The same for a text given in pieces, written one after the other.
bool ecritTextes(const std::string& path, std::initializer_list<std::string_view> morceaux, int creeDossier);

// Writes text to w, its line feeds as CR LF; false with errno when a write
// failed (the writer has then dropped its temporary).
bool ecritTexteAuFil(sys::AtomicWriter& w, std::string_view texte);

// Reads a text file: CR LF as line feeds, ended at a byte 26. false when
// it cannot be read.
bool litTexte(const std::string& path, std::string& text);

// What text mode reads and writes: CR LF as a line feed, a byte 26 ending
// the text; a line feed written as CR LF.
std::string texteDeFichier(const std::string& octets);
std::string octetsDeTexte(const std::string& texte);

}  // namespace geomesure
