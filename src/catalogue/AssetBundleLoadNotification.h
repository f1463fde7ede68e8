#pragma once
#include <memory>
#include <string>

#include "catalogue/Album.h"
#include "foundation/Notification.h"
#include "platform/bundles/Bundle.h"

namespace Tivolanti::Drawings {

// An album was made from a content bundle; carries the album and the bundle,
// which is still loaded while the notification is delivered (subscribers may
// keep it to take pictures later).
class AssetBundleLoadNotification : public Mervanta::Utilities::Notification {
public:
    AssetBundleLoadNotification(Platform::Component* publisher, Tivolanti::Drawings::Album* album,
                                std::shared_ptr<Platform::Bundle> assetBundle, std::string name)
        : Notification(publisher, std::move(name)), album_(album), assetBundle_(std::move(assetBundle)) {}

    Tivolanti::Drawings::Album* Album() const { return album_.Get(); }
    const std::shared_ptr<Platform::Bundle>& AssetBundle() const { return assetBundle_; }

private:
    Platform::Ref<Tivolanti::Drawings::Album> album_;
    std::shared_ptr<Platform::Bundle> assetBundle_;
};

}  // namespace Tivolanti::Drawings
