// The exchange formats of the survey tables (internal): readers called by
// CLinesBuf::LoadFromFile and writers called by CLinesBuf::SaveToFile.
// The readers empty the table first (once the file is accepted) and answer
// the number of records, 0 for a refused file; the writers build the whole
// text and count the record lines.
#pragma once

#include <string>
#include <map>
#include <vector>

class CDialExportTopo;
class CLineBuf;
class CLinesBuf;
class VAdudListCtrl;

namespace geomesure {

// Leica GSI-8 / GSI-16.
int lisGsi(CLinesBuf& table, const std::string& path, const std::string& texte, int flags);
// Psion OPL database; leaves a plain-text copy beside the file.
int lisOpl(CLinesBuf& table, const std::string& path, const std::string& octets, int flags);
// Semicolon-separated values with a head line.
int lisCsv(CLinesBuf& table, const std::string& path, const std::string& texte, int flags);
// The records to write: the table's, or the rows of the list in its order.
std::vector<CLineBuf*> lignesAEcrire(CLinesBuf& table, VAdudListCtrl* list);
// Through a list, its columns with codes, their titles and data types.
std::string ecritCsv(CLinesBuf& table, int& lignes, VAdudListCtrl* list = nullptr);
// The points as OPL records; false (with a message box) when a line does
// not fit one record.
bool ecritOpl(CLinesBuf& table, const std::string& path, std::string& octets, int& lignes,
              VAdudListCtrl* list = nullptr);
// One line per valid row with a name through the export definition (the
// shared one when null); false when the definition is not confirmed.
bool ecritAscii(CLinesBuf& table, CDialExportTopo* definition, std::string& texte, int& lignes,
                VAdudListCtrl* list = nullptr);

// Whether a field of code holds a number: coordinates, RMS, "10" to "12",
// and the code table's types R, A, D, C, I.
bool codeNumerique(int code);

// The fields of an import that are not numbers: each one a listing line
// (file line, code, text), one message box counting them at the end.
class ChampsRefuses {
public:
    void Note(int ligne, int code, const std::string& texte);
    void Fin(const std::string& path);
    int m_Nombre = 0;
};

// The points of one file replaced by a later namesake: each one a listing
// line with both file lines, one message box counting them at the end.
// The later point still wins.
class Homonymes {
public:
    explicit Homonymes(CLinesBuf& table);
    // Before the record of file line ligne is added.
    void Note(CLineBuf* record, int ligne);
    void Fin(const std::string& path);

private:
    bool m_Actif;
    std::map<std::string, int> m_Lus;  // name -> file line
    int m_Nombre = 0;
};

// The message box of an import that gave no record.
void aucunEnregistrement(const std::string& path, const char* pourquoi);

// The checks of a terrain .COD field book, record by record, with their
// log C:\TEMP\Pb_Import_Cod.txt.
class ControleCod {
public:
    ControleCod(CLinesBuf& table, bool actif);
    void Enregistrement(CLineBuf* record);
    void Fin();

private:
    CLinesBuf& m_Table;
    bool m_Actif;
    bool m_Journal = false;    // the log could be created
    std::string m_Lignes;      // lines of the log
    std::string m_Station;     // name of the last station
    std::string m_Hauteur;     // last target height given
};

}  // namespace geomesure
