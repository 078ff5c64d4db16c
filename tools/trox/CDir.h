// The directory walker of Trox and the commands built on it: DIR (CDir,
// list), XCOPY and XMOVE (CXCopy), COMPACTMDB (CCompact), SQLCMD (CSQLCmd).
//   The walk lists a directory for the pattern, acts on each file, then,
//   with /S, walks the subdirectories. Directories that cannot be listed
//   count as incomplete, are named in an error line and the walk goes on.
//   Copies go through the system layer's atomic copy (a temporary beside
//   the destination, then the rename), retried 5 times 200 ms apart.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/sys/attributes.h"
#include "tools/trox/Trox.h"

namespace trox {

class CDir {
public:
    CDir() = default;
    virtual ~CDir() = default;

    // The action on one file of directory (which ends with a separator);
    // 1 when processed.
    virtual int TraiteFile(const WStr& repertoire, const sys::FindEntry& entree, int& commence);
    // The walk of a directory at depth: the sum of the actions, or -1.
    virtual int TraiteDir(const WStr& repertoire, int profondeur);
    virtual int NouveauRep(const WStr& repertoire);
    virtual bool EstExclu(WView chemin);
    virtual int EffaceDel(const WStr& chemin, const sys::FindEntry& entree);
    virtual WStr CheminRelatif(const WStr& repertoire);
    // Whether the actions need each file's size and times.
    virtual bool BesoinDates() const;

    void PoseSource(const WStr& source);

    WStr source, racine, motif;
    std::size_t lRacine = 0;
    int profondeur = 0;
    int nbParametres = 1;
    int nbRep = 0;
    int nbFichiers = 0;
    std::vector<WStr> AStrDir;
};

class CXCopy : public CDir {
public:
    explicit CXCopy(int deplace) : bDeplace(deplace) { nbParametres = 2; }
    int TraiteFile(const WStr& repertoire, const sys::FindEntry& entree, int& commence) override;
    bool BesoinDates() const override { return true; }
    void PoseDestination(const WStr& parametre);

    WStr destination;
    std::size_t lDestination = 0;
    int bDeplace = 0;

private:
    // The entries of the destination folder being filled, read once per
    // folder (names upper-cased): the decisions need no look-up per file.
    const sys::FindEntry* Destination(const WStr& dossier, const std::string& nom);
    WStr m_DossierLu;
    std::unordered_map<std::string, sys::FindEntry> m_Lus;
};

class CCompact : public CDir {
public:
    int TraiteFile(const WStr& repertoire, const sys::FindEntry& entree, int& commence) override;
};

class CSQLCmd : public CDir {};

int LitParametres(CDir& objet, int argc, const std::vector<WStr>& argv);
int LitParametresCopie(CXCopy& objet, int argc, const std::vector<WStr>& argv);
// entree: the file's listing entry (its times go to the copy), or null.
int CopieFichier(const WStr& source, const WStr& destination, const sys::FindEntry* entree, int deplace);
int ExecuteSql(CSQLCmd& objet);

// DIR, XCOPY, XMOVE, COMPACTMDB, SQLCMD.
int CommandeDir(int argc, const std::vector<WStr>& argv);
int CommandeCopie(int argc, const std::vector<WStr>& argv, int deplace);
int CommandeCompact(int argc, const std::vector<WStr>& argv);
int CommandeSql(int argc, const std::vector<WStr>& argv);

// RESTORE and FUSION.
int Restaure();
int Fusionne(int argc, const std::vector<WStr>& argv);

// Folder helpers of the walks: the directory part of a path (up to and
// including its last separator), and the deletion of a tree.
WStr RepertoireDe(WView chemin);
bool EffaceArbre(const WStr& repertoire);

}  // namespace trox
