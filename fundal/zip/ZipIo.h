// minizip's file access through the system layer (library-internal): the
// archives are opened by their Windows paths with sys::File, read through
// a buffer, and reachable by offset for what minizip does not do itself.
#pragma once

#include <cstdint>
#include <string>

namespace fundal::zip {

struct Flux;

// One archive's access. lectureEcriture opens even a reader's file for
// reading and writing; flux is the open file while minizip holds it.
struct ContexteIo {
    bool lectureEcriture = false;
    Flux* flux = nullptr;
};

// minizip's reader and writer handles, opened through ctx (which must
// outlive them); null on failure. append: add to an existing archive.
void* ouvreLecture(const std::string& chemin, ContexteIo& ctx);
void* ouvreEcriture(const std::string& chemin, bool append, ContexteIo& ctx);

// Reads or writes bytes at an absolute offset of the open file; false on
// failure or a short read. A write is seen by the reads that follow.
bool litA(ContexteIo& ctx, std::uint64_t offset, void* data, std::size_t n);
bool ecritA(ContexteIo& ctx, std::uint64_t offset, const void* data, std::size_t n);
// Size of the open file, -1 when none is open.
long long taille(ContexteIo& ctx);

}  // namespace fundal::zip
