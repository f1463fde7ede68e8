#pragma once
#include <cstddef>
#include <vector>

#include "platform/core/Math.h"
#include "projects/TiledPixelSnapshot.h"

namespace Tivolanti::Drawings {

// One snapshot of a painting: every paint surface and the peeled-regions
// mask. The pixels are kept as tiled, compressed snapshots that share the
// tiles they have in common with other steps; what comes back out is
// exactly what went in.
class ProjectUndoStep {
public:
    ProjectUndoStep() = default;
    ProjectUndoStep(std::vector<TiledPixelSnapshot> projectTargetTextures, TiledPixelSnapshot peeledRegionsColors)
        : surfaces_(std::move(projectTargetTextures)), mask_(std::move(peeledRegionsColors)) {}

    // One snapshot per paint surface, in surface order.
    const std::vector<TiledPixelSnapshot>& ProjectTargetTextures() const { return surfaces_; }
    // The mask (empty when the step holds none).
    const TiledPixelSnapshot& PeeledRegionsSnapshot() const { return mask_; }
    // A decoded copy of the mask's pixels (empty when the step holds none).
    std::vector<Platform::Color32> PeeledRegionsColors() const { return mask_.Pixels(); }
    bool HasPeeledRegionsColors() const { return !mask_.Empty(); }

    // Releases the pixel memory at once (blocks shared with other steps live on there).
    void Clear();
    bool IsCleared() const { return surfaces_.empty() && mask_.Empty(); }

private:
    std::vector<TiledPixelSnapshot> surfaces_;
    TiledPixelSnapshot mask_;
};

}  // namespace Tivolanti::Drawings
