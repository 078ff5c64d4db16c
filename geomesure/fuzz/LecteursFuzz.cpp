// Arbitrary bytes read by one of the survey table readers (chosen when the
// program is compiled): GSI into a points table and a field book, OPL, CSV,
// a terrain .COD field book, the delimited text import of points. The
// tables are freed after each run: a fault, a leak or a read past a buffer
// ends the run.
#include <cstddef>
#include <cstdint>
#include <string>

#include "geomesure/formats/lecteurs.h"
#include "geomesure/tables/CLinesCarnet.h"
#include "geomesure/tables/CLinesPoints.h"
#include "platform/sys/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string octets(reinterpret_cast<const char*>(data), size);
#if defined(FUZZ_GSI)
    CLinesPoints p;
    geomesure::lisGsi(p, "f.GSI", octets, 3);
    CLinesCarnet c;
    geomesure::lisGsi(c, "f.GSI", octets, 1);
#elif defined(FUZZ_OPL)
    CLinesPoints p;
    geomesure::lisOpl(p, "C:\\f.T", octets, 3);
#elif defined(FUZZ_CSV)
    CLinesPoints p;
    geomesure::lisCsv(p, "f.CSV", octets, 3);
    CLinesCarnet c;
    geomesure::lisCsv(c, "f.CSV", octets, 1);
#elif defined(FUZZ_COD)
    sys::replaceFile("C:\\f.COD", octets);
    CLinesCarnet c;
    c.LoadFromFile("C:\\f.COD", 1);
#elif defined(FUZZ_TXT)
    sys::replaceFile("C:\\f.txt", octets);
    CLinesPoints p;
    p.Add("12", nullptr, nullptr);
    p.ImportPointsTxt("C:\\f.txt", size && data[0] & 1 ? "No,_X,_Y,_Z,04,mX" : "No;04;_X;;_Y", 0);
#endif
    return 0;
}
