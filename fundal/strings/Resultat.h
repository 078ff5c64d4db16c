// The shared result buffer of the string and file helpers (library-internal).
#pragma once

#include <cstddef>

namespace fundal {

// A buffer of at least max(size, 261) bytes, the same one for every caller;
// grown when asked for more, never shrunk. What an earlier caller left in
// it is kept up to the old size. Throws std::bad_alloc when it cannot grow.
char* resultat(std::size_t size);

// Copies text (cut to size - 1 bytes) into resultat(size) and returns it.
char* resultatCopie(const char* text, std::size_t size);

}  // namespace fundal
