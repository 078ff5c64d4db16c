// The exchange formats of the survey tables (internal): readers called by
// CLinesBuf::LoadFromFile and writers called by CLinesBuf::SaveToFile.
// The readers empty the table first (once the file is accepted) and answer
// the number of records, 0 for a refused file; the writers build the whole
// text and count the record lines.
#pragma once

#include <string>

class CDialExportTopo;
class CLineBuf;
class CLinesBuf;

namespace geomesure {

// Leica GSI-8 / GSI-16.
int lisGsi(CLinesBuf& table, const std::string& path, const std::string& texte, int flags);
// Psion OPL database; leaves a plain-text copy beside the file.
int lisOpl(CLinesBuf& table, const std::string& path, const std::string& octets, int flags);
// Semicolon-separated values with a head line.
int lisCsv(CLinesBuf& table, const std::string& path, const std::string& texte, int flags);
std::string ecritCsv(CLinesBuf& table, int& lignes);
// The points as OPL records; false (with a message box) when a line does
// not fit one record.
bool ecritOpl(CLinesBuf& table, const std::string& path, std::string& octets, int& lignes);
// One line per valid row with a name through the export definition (the
// shared one when null); false when the definition is not confirmed.
bool ecritAscii(CLinesBuf& table, CDialExportTopo* definition, std::string& texte, int& lignes);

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
