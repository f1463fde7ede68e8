#pragma once
#include "catalogue/Album.h"

namespace Tivolanti::Drawings {

// Tiles for the mini-games; they never enter the user album.
class TileAlbum : public Album {
public:
    bool ContainsTiles() const override { return true; }
};

}  // namespace Tivolanti::Drawings
