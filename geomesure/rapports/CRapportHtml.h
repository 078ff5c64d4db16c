// CRapportHtml: the HTML reports of the survey computations. A page with a
// standard header (the user's firm, the page number, the chantier, the
// date, the computer, the library's version, the file name, a title) and a
// body of headings, paragraphs and tables, written once to a file and
// opened in the browser.
//   Every text given to the headings, paragraphs, captions, headers and
//   cells, and every value of the header's placeholders, is escaped (& < >
//   " ' become entities), so a name cannot change the page. Ajoute alone
//   appends its text as it is: it is the way to add markup.
//   Cell formats (AjouteLigne, AjouteCelluleCouleur), one letter a cell:
//     ".N?" a double with N decimals (one digit; the caller writes 'f'
//     as ?), "f" a double as "%f", "d" an int, "s" a text. A double equal to
//     _RVIDE, or not finite, is shown "/".
//   The append operations answer the text they appended (a reference to a
//   text of the object, valid until the next append).
//   Files: Windows-1252, CR LF line ends, written whole through a
//   temporary file. A large page may be written as it is made
//   (EcrireAuFil): the same bytes, the body then holding only what is not
//   written yet.
//   Threads: one thread.
#pragma once

#include <cstdarg>
#include <memory>

#include "geomesure/api.h"
#include "widgal/mfc/afxtypes.h"

namespace sys {
class AtomicWriter;
}

class GEOMESURE_API CRapportHtml {
public:
    // The page template with its placeholders replaced (#PAGE# when
    // written); an empty title leaves no level-1 heading.
    CRapportHtml(const char* path, const char* title);
    // Five empty texts.
    CRapportHtml();
    ~CRapportHtml();
    // A copy is not written as it is made.
    CRapportHtml(const CRapportHtml& other);
    CRapportHtml& operator=(const CRapportHtml& other);

    // The text as it is (markup); 1.
    int Ajoute(const char* text);
    const CString& Titre2(const char* text);
    const CString& Titre3(const char* text);
    // Line feeds become "<br>".
    const CString& Paragraphe(const char* text);
    // n headers; n becomes the column count.
    const CString& DebutTable(int n, const char* const* headers, const char* caption);
    const CString& DebutLigne();
    // One row of cells, one format and one value each (see above); flags
    // bit 1 puts the row's start and end around them. An unknown format
    // letter ends the row there.
    const CString& AjouteLigne(int flags, const char* format, ...);
    // One cell; the format's first letter reads the value through the
    // pointer; a value shown "/" has no colour.
    const CString& AjouteCelluleCouleur(const char* format, const void* value,
                                        const char* colour);
    // n cells in a row as AjouteCelluleCouleur writes them, in one append;
    // for long reports, the text is not kept for an answer.
    struct Cellule {
        const char* format;
        const void* value;
        const char* colour;
    };
    void AjouteCellulesCouleur(const Cellule* cells, int n);
    // AjouteLigne for long reports: the text is not kept for an answer.
    void AjouteRangee(int flags, const char* format, ...);
    const CString& FinLigne();
    const CString& FinTable();
    // Empties everything but the path; 1. A page written as it is made and
    // not ended by Ecrire is dropped (the old file stays).
    int Vider();
    // From now on the page goes to its file as it is made: the folder (one
    // level) and the temporary are made, the header and page number 1
    // written, then the body each time it has grown past a few hundred
    // kilobytes; Ecrire writes the rest and puts the file in place. The
    // header and the body's earlier text must no longer change. 1, or 0 when
    // the file cannot be started (the page is then made in memory as
    // before).
    int EcrireAuFil();
    // Creates the file's folder (one level) and writes the page with page
    // number 1: 1, or 0 when the file cannot be written (the old one then
    // stays whole).
    int Ecrire();
    // Opens the file with "iexplore.exe" (the platform's browser); 1.
    int Afficher();

    // Text with & < > " ' as entities.
    static CString Echappe(const char* text);

    CString m_Entete;
    CString m_EnTetePage;
    CString m_Corps;
    CString m_Pied;
    CString m_Chemin;
    int m_NbColonnes = 0;

private:
    const CString& ajouteCorps(CString texte);
    void ecritLigne(int flags, const char* format, va_list args);
    void ecritCellules(const Cellule* cells, int n);
    // Writes the body out once it is large enough (written as it is made).
    void deverse(bool tout);
    CString m_Dernier;
    std::unique_ptr<sys::AtomicWriter> m_Flux;
    bool m_FluxEnEchec = false;
};
