/*
 * Drops the step's references to its tiles and frees the vector's own storage.
 */
#include "projects/ProjectUndoStep.h"

namespace Tivolanti::Drawings {

void ProjectUndoStep::Clear() {
    for (auto& s : surfaces_) s.Clear();
    surfaces_.clear();
    surfaces_.shrink_to_fit();
    mask_.Clear();
}

}  // namespace Tivolanti::Drawings
