#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/AgeGroup.h"
#include "platform/scene/Component.h"

class Drawing;

namespace Tivolanti::Drawings {

// An album: a scene object whose drawing objects sit below `drawingsRoot`.
// When it starts it announces itself with "AlbumCreatedNotification".
class Album : public Platform::Component {
public:
    static inline const std::string CreationNotificationName = "AlbumCreatedNotification";

    Album();

    // The URL-decoded name; the setter stores the text as given.
    std::string AlbumName() const { return UrlDecode(albumName); }
    void SetAlbumName(std::string value) { albumName = std::move(value); }
    Platform::SceneObject* DrawingsRoot() const { return drawingsRoot.Get(); }
    int AgeGroupIndex() const { return ageGroupIndex; }
    void SetAgeGroupIndex(int value) { ageGroupIndex = value; }
    // The default age-group list's group for the index; none without groups.
    const ::AgeGroup* AgeGroup() const;

    // Built on first access, cached until ReloadDrawings.
    const std::vector<Drawing*>& Drawings();
    virtual const std::vector<Drawing*>& LoadDrawings();
    virtual void ReloadDrawings();
    virtual bool MadeByUser();
    virtual bool ContainsTiles() const { return false; }

    // "%" and two hexadecimal digits become that byte, "+" a space; the
    // bytes read as UTF-8. A "%" without two hexadecimal digits stays as it
    // is, and a byte sequence that is not UTF-8 becomes U+FFFD.
    static std::string UrlDecode(std::string_view text);

    // Scene values.
    std::string albumName;
    Platform::Ref<Platform::SceneObject> drawingsRoot;
    int ageGroupIndex = 0;

protected:
    void Start() override;
    // The base list: the drawings on the immediate children of drawingsRoot,
    // in child order, each given this album and its decoded name.
    std::vector<Drawing*> ChildDrawings();
    // Live drawings only: one destroyed since the list was built drops out.
    void SetDrawings(std::vector<Drawing*> list);

private:
    std::vector<Platform::Ref<Platform::Component>> drawingRefs;  // Drawings
    std::vector<Drawing*> drawingsView;
    bool drawingsLoaded = false;
};

}  // namespace Tivolanti::Drawings
