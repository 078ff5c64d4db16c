// SRIMP ("Mise en Forme d'un Imprimé Modèle selon un Jeu de sélection"):
// land-consolidation forms printed through the control library's HTML
// object "tavik.Html" and a print model of its template folder, one form
// per farmer (a model whose upper-cased name begins with "E") or per owner
// account (any other), for the parcels of the centroid blocks selected.
//   On the main thread: the model name asked ("\nNom du Document (C.. ou
//   E.. : ", blanks allowed, 250 characters; Escape ends), echoed and
//   upper-cased; without a database file name of 3 characters or more
//   the box "Vous devez avoir une base de donnée remembrement en ligne";
//   the blocks "1PARC*,1S21*" selected ("\nBlocks Parcelles à Traiter : ")
//   and their keys collected there (kind 2 and 3 centroids: a farmer
//   number above or below 0 written "%6d", or a folio; 10 characters at
//   most; each once, sorted as texts). Then a worker thread prints them
//   (rememb_imprime) with its own copy of the model name, the database
//   name and the keys: the drawing may change or go meanwhile. One job at
//   a time: a SRIMP while one runs prints "\nImpression en cours :
//   attendez la fin" and starts nothing.
//   rememb_imprime (job): the control library registered (RegTavikOcx),
//   the object made on the worker thread; OpenDB of the database (an empty
//   "$DATABASE" then: the box "Probleme d'ouverture de la base de donnée
//   :\n%s", 0); the model opened and shown (CTavikHtml::OpenModele: an
//   unknown one gets its box, 0); "$Page1" 1, "$DETAILPNOV",
//   "$DETAILPANC", "$CCATEGORIE" "True", "Personne" -1; then the scripts
//   "INITGEN();", per key "IMPEXPLOITANT(%s);" (the "%6d" key) or
//   "IMPFOLIO('%s');" (the folio as a script string literal: backslash,
//   quotes and line ends escaped, "</" written "<\/"), "CLOSGEN();";
//   CloseW, CloseDB, IExplore of no file (the forms shown in the browser),
//   CloseDB. The job then counts as ended for SRIMP, while its thread
//   serves the browser window it made until the next job or the plug-in's
//   unload closes it (CloseModele 22). 1 after the run. An object that cannot be made, or a call of
//   it that fails: "\nSRIMP : Erreur %s" (its message) on the console, 0.
// Threads: SRIMP on the host's main thread, the job on its own thread.
#pragma once

#include <string>
#include <vector>

struct TravailImpression {
    std::string modele;              // upper case
    std::string base;                // the project's database file
    bool exploitants = false;        // farmer forms
    std::vector<std::string> cles;   // sorted, each once
};

void SRIMP();
int rememb_imprime(const TravailImpression& travail);
// The script text of a folio in IMPFOLIO('...').
std::string rememb_litteral_script(const std::string& texte);
// Ends the last job (its browser window closed) and waits for it (tests,
// unload): its exit code, -1 when none ran since the last wait.
int rememb_impression_attend();
