/*
 * Resolves a drawing's pictures by name and derives its shape, its colour suggestions and its
 * clean-up from them. Picture getters go through Lookup, which asks the shared texture cache on
 * each call and gives null when there is no cache, so callers must expect null. The madeByUser
 * flag redirects the complete and suggestion pictures to the processing image, and it decides
 * whether deletion also removes files and the object.
 */
#include "catalogue/Drawing.h"

#include "catalogue/Album.h"
#include "catalogue/AlbumCoordinator.h"
#include "catalogue/DrawingTextureCache.h"
#include "catalogue/ProjectLink.h"
#include "platform/storage/File.h"
#include "platform/storage/Paths.h"

using Tivolanti::Drawings::AlbumCoordinator;
using Tivolanti::Drawings::DrawingTextureCache;
using Tivolanti::Drawings::ProjectLink;

Drawing::Drawing() {}

const std::string& Drawing::DrawingName() {
    if (drawingName.empty()) drawingName = textureNamePrefix;
    return drawingName;
}

void Drawing::DecodeDrawingNameOnce() {
    if (drawingNameDecoded) return;
    // SetDrawingName clears the decoded flag, so the flag has to be set after this call; the other
    // way round, the next call would decode the name again.
    SetDrawingName(Tivolanti::Drawings::Album::UrlDecode(DrawingName()));
    drawingNameDecoded = true;
}

Platform::Texture2D* Drawing::Lookup(const std::string& name) const {
    DrawingTextureCache* cache = DrawingTextureCache::SharedCache();
    return cache ? cache->GetTexture(name) : nullptr;
}

Platform::Texture2D* Drawing::ImageForProcessing() const { return Lookup(ImageForProcessingName()); }
Platform::Texture2D* Drawing::CompleteDrawing() const {
    return madeByUser ? ImageForProcessing() : Lookup(CompleteDrawingName());
}
Platform::Texture2D* Drawing::HighDefDrawing() const { return Lookup(HighDefDrawingName()); }
Platform::Texture2D* Drawing::ColorSuggestionDrawing() const {
    return madeByUser ? ImageForProcessing() : Lookup(ColorSuggestionDrawingName());
}

Platform::Texture2D* Drawing::CompleteOrHdDrawing() const {
    if (madeByUser) return HighDefDrawing();
    Platform::Texture2D* complete = CompleteDrawing();
    return complete ? complete : HighDefDrawing();
}

float Drawing::AspectRatio() const {
    const Platform::Texture2D* image = ImageForProcessing();
    if (!image || image->width() <= 0) return 1.0f;
    return static_cast<float>(image->height()) / static_cast<float>(image->width());
}

Platform::Vector3 Drawing::AspectRatioScale() const {
    const float r = AspectRatio();
    // The longer side keeps scale 1. An image 400 wide and 800 high has r = 2 and gives (0.5, 1,
    // 1); one 800 wide and 400 high has r = 0.5 and gives (1, 0.5, 1).
    return r > 1 ? Platform::Vector3(1 / r, 1, 1) : Platform::Vector3(1, r, 1);
}

bool Drawing::IsTile() const {
    auto* a = album.Get();
    return a && a->ContainsTiles();
}

const std::vector<Drawing::Suggestion>& Drawing::Suggestions() {
    // The list is built on the first call and kept, so pictures that reach the cache later do not
    // join it.
    if (suggestions) return *suggestions;
    suggestions.emplace();
    suggestions->emplace_back(SuggestionCategory::None, nullptr);
    if (!madeByUser) {
        if (auto* hint = ColorSuggestionDrawing()) suggestions->emplace_back(SuggestionCategory::Hint, hint);
        if (auto* complete = CompleteDrawing()) suggestions->emplace_back(SuggestionCategory::Complete, complete);
    }
    return *suggestions;
}

void Drawing::DeleteUserData() {
    const std::string name = DrawingName();
    if (ProjectLink* link = ProjectLink::Current()) link->DeleteProjects(name);
    if (madeByUser && !name.empty()) {
        const std::string folder = ProjectLink::UserDrawingsPath();
        // The name came from a file name; it still becomes a path only through SafeJoin.
        for (const std::string& file : {name + ".png", name + HighDefDrawingAffix + ".png"})
            if (auto path = Platform::Paths::SafeJoin(folder, file); path && !folder.empty() && Platform::File::Exists(*path))
                Platform::File::Delete(*path);
        Platform::Object::Destroy(&sceneObject());
    }
    // This runs for content drawings as well, not just for those made by the user.
    if (AlbumCoordinator* coordinator = AlbumCoordinator::SharedAlbumCoordinator())
        if (auto* userAlbum = coordinator->UserDrawingsAlbum()) userAlbum->Invoke("ReloadDrawings", 0.1f);
}
