// Helpers of the CAD host's tests: a drawing with one entity of each kind,
// files under the test's root, and the Python oracles.
#pragma once

#include <string>
#include <vector>

#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Objects.h"
#include "platform/cad/SymbolTables.h"

namespace cadtest {

// Windows path of a file of the test and its host path.
std::string winPath(const std::string& name);
std::string hostPath(const std::string& name);

// Copies files of the sample installation (samples/TAVIK_32) into the
// test's C:\TAVIK_32\, the default support folder.
void installSamples(const std::vector<std::string>& files);

// Appends an entity to model space (or to block) and returns its id.
cad::ObjectId append(cad::Database* db, cad::Entity* e, cad::ObjectId block = {});

// A drawing holding every entity kind the host knows, with layers,
// linetypes, a block with attributes, extended data and a dictionary.
void fillSample(cad::Database* db);

// Runs a shell command; its standard output and error, and the exit
// status in status.
std::string shell(const std::string& command, int* status);

// Runs /usr/bin/python3 on a script of tests/data with arguments; its
// standard output, and the exit status in status.
std::string python(const std::string& script, const std::vector<std::string>& args, int* status);

// The groups of an object as the entity list gives them (for comparisons).
std::string dump(const cad::Object* o);

}  // namespace cadtest
