#pragma once
#include "catalogue/Album.h"

namespace Tivolanti::Drawings {

// The child's own drawings (one per line-art file in the user drawings
// folder), then the drawings of the saved projects, newest first.
class UserAlbum : public Album {
public:
    const std::vector<Drawing*>& LoadDrawings() override;
    bool MadeByUser() override { return true; }

    // Keeps one child drawing per line-art file; drawings whose file is gone
    // are parked under the coordinator's invalid-drawings container and destroyed.
    void SetupUserDrawingsAlbum();
};

}  // namespace Tivolanti::Drawings
