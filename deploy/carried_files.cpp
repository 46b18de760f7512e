#include "deploy/carried_files.h"

#include <utility>

namespace {

// A function-local static, because the registration runs from another object's static
// initialiser and must not depend on the order in which those run.
TCarriedFileSet& EmbeddedSet() {
  static TCarriedFileSet files;
  return files;
}

}  // namespace

const TCarriedFileSet& EmbeddedCarriedFiles() { return EmbeddedSet(); }

void RegisterEmbeddedCarriedFiles(TCarriedFileSet files) { EmbeddedSet() = std::move(files); }
