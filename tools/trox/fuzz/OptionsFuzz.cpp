// Fuzz target of Trox's arguments: any bytes as an argument list (one a
// line; the first byte chooses the run): the option pass, the expansion
// of variables, and RESTORE's reading of listing lines. Names of output
// files are taken out, and RESTORE copies from and into an unmapped drive,
// so that a run writes nothing but its listing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sys/files.h"
#include "tools/trox/Trox.h"

using namespace trox;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const WStr douze = u"12";
    EcritVariable(u"A", &douze);
    sys::createDirectories("C:\\FUZZ");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    const int mode = data[0] % 3;
    const std::string octets(reinterpret_cast<const char*>(data + 1), size - 1);
    etat().console = [](std::string_view) {};
    if (mode == 2) {
        // A listing: the first line is the reference.
        const size_t fin = octets.find('\n');
        const std::string ref = octets.substr(0, fin == std::string::npos ? octets.size() : fin);
        sys::replaceFile("C:\\FUZZ\\liste.txt", fin == std::string::npos ? std::string() : octets.substr(fin + 1));
        std::vector<WStr> args{u"RESTORE", u"C:\\FUZZ\\liste.txt", fromOctets(ref), u"Q:\\SOURCE", u"Q:\\DEST"};
        if (data[0] & 8) args.push_back(u"/R");
        if (data[0] & 16) args.push_back(u"/D");
        if (data[0] & 32) args.push_back(u"/NU");
        Trox(args);
        return 0;
    }
    std::vector<WStr> args;
    size_t i = 0;
    while (i <= octets.size() && args.size() < 300) {
        size_t j = octets.find('\n', i);
        if (j == std::string::npos) j = octets.size();
        WStr a = fromUtf8(octets.substr(i, j - i));
        const WStr u = majuscules(a);
        // Output files would be written anywhere under the root.
        if (commencePar(u, u"/OUT:") || commencePar(u, u"/ERR:") || commencePar(u, u"/INF:")) a.insert(1, u"X");
        args.push_back(std::move(a));
        i = j + 1;
    }
    if (mode == 0) {
        LitOptions(static_cast<int>(args.size()), args);
    } else {
        for (WStr& a : args) ExpandeVariables(a);
    }
    etat().tampon.clear();
    return 0;
}
