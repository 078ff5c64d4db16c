// What this platform does not do (library-internal).
#pragma once

namespace fundal {

// Writes the one line that says the platform does not do what fonction
// asks (machine-wide changes: access rights, services, the machine's PATH,
// privileges, elevation) into $TAVIK_ROOT/trace/fundal.log, after the
// process id.
void pasIci(const char* fonction);

}  // namespace fundal
