// Fuzz target of the workbook readers: each input is written to a file and
// opened as a workbook (OOXML through the package reader and the scanner,
// BIFF through the compound file reader, the record checks and libfreexl,
// by its content). XLS_FUZZ_BIFF: an input without the compound file's
// signature becomes the workbook stream of a compound file, so that its
// records reach the checks and libfreexl.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "platform/db/Error.h"
#include "platform/db/workbook/Biff.h"
#include "platform/db/workbook/Book.h"
#include "platform/sys/files.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char root[] = "/tmp/tavik-fuzz.XXXXXX";
    if (!::mkdtemp(root)) std::abort();
    ::setenv("TAVIK_ROOT", root, 1);
    sys::createDirectories("C:\\F");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
#ifdef XLS_FUZZ_BIFF
    static const char kMagic[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    if (bytes.compare(0, 8, std::string(kMagic, 8)) != 0) bytes = db::xl::compoundFile(bytes);
#endif
    const char* path = "C:\\F\\entree.xlsx";
    if (!sys::replaceFile(path, bytes)) return 0;
    for (bool header : {true, false}) {
        try {
            auto book = db::xl::Book::loadForTest(path, header);
        } catch (const db::Error&) {
            // A refusal with its message is the expected end of a bad file.
        }
    }
    return 0;
}
