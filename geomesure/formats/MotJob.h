// MotJob: the words of the code line of a JOB field-book file (the file an
// outside CAD program reads), made from the pieces of a line's remarks and
// code list.
//   A piece "12" gives S00012_0; "12." S00012_2; "12.0" S00012_1;
//   "12..,x,y" S00012_4 ("12.." alone S00012_3); "12..." S00012_5. A line
//   piece "L3" gives L00003@1 and closes line L3; "L3." opens it
//   (L00003@0) or, once open, continues it (L00003@1); "A3" counts from 4
//   (L00003@5); "L3/B" gives L00003@1/B; a piece "L#3" takes "#" as its
//   link character. Any other piece is its own word.
//   The open lines live for one file: one MotJob per file.
#pragma once

#include <string>
#include <vector>

#include "geomesure/api.h"

class GEOMESURE_API MotJob {
public:
    // The word of one piece (trimmed by the caller).
    std::string Mot(const std::string& piece);
    // The code line of an attribute text (items each followed by "|"):
    // "4=" and the non-empty words joined by "|", or empty when none.
    std::string LigneCodes(const std::string& attributs);

private:
    std::vector<std::string> m_Ouvertes;  // open lines, most recent first
};
