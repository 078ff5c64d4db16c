// Fuzz target of the workbook readers: each input is written to a file and
// opened as a workbook (OOXML through the package reader and the scanner,
// BIFF through the compound file reader and the record walk, or the record
// walk alone for a bare stream, by its content).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "platform/db/Error.h"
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
