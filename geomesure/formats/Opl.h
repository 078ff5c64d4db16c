// Psion Workabout OPL database files (internal): a 25-byte header
// ("OPLDatabaseFile" and 10 fixed bytes), then records of one text each:
// a length byte (n + 1), the type byte 0x10, n, and n single-byte
// characters. A text holds at most 254 characters.
#pragma once

#include <string>
#include <vector>

namespace geomesure::opl {

constexpr std::size_t kTexteMax = 254;

// The 25 header bytes as written.
std::string entete();
// Appends one record; false (nothing appended) for a text too long for its
// length byte.
bool ajouteEnregistrement(std::string& octets, const std::string& texte);
// The texts of the records of type 0x10, others skipped; reading stops at
// a record cut short. false when the header does not begin with
// "OPLDatabaseFile".
bool lis(const std::string& octets, std::vector<std::string>& textes);

}  // namespace geomesure::opl
