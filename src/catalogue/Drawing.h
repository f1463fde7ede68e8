#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Math.h"
#include "platform/graphics/Texture2D.h"
#include "platform/scene/Component.h"

#include "catalogue/Album.h"

// A drawing of an album: a unique name and the names of its pictures, which
// come from the drawing texture cache on demand.
class Drawing : public Platform::Component {
public:
    static inline const std::string CompleteDrawingAffix = "_col";
    static inline const std::string HighDefDrawingAffix = "_hd";
    static inline const std::string ColorSuggestionDrawingAffix = "_bol";
    static inline const std::string ProcessingDrawingAffix = "";

    enum class SuggestionCategory { None = 0, Hint = 1, Complete = 2, Count = 3 };
    using Suggestion = std::pair<SuggestionCategory, Platform::Ref<Platform::Texture2D>>;

    Drawing();

    Tivolanti::Drawings::Album* Album() const { return album.Get(); }
    void SetAlbum(Tivolanti::Drawings::Album* value) { album = value; }

    // The stored name, or (when empty) the prefix, which is then stored.
    const std::string& DrawingName();
    void SetDrawingName(std::string value) {
        drawingName = std::move(value);
        drawingNameDecoded = false;
    }
    // The album decodes a stored (URL-escaped) name once; a name is never
    // decoded twice, so "a%2541" reads "a%41" however often the list is rebuilt.
    void DecodeDrawingNameOnce();
    const std::string& TextureNamePrefix() const { return textureNamePrefix; }
    void SetTextureNamePrefix(std::string value) { textureNamePrefix = std::move(value); }
    bool MadeByUser() const { return madeByUser; }
    void SetMadeByUser(bool value) { madeByUser = value; }

    std::string ImageForProcessingName() const { return textureNamePrefix + ProcessingDrawingAffix; }
    std::string CompleteDrawingName() const { return textureNamePrefix + CompleteDrawingAffix; }
    std::string HighDefDrawingName() const { return textureNamePrefix + HighDefDrawingAffix; }
    std::string ColorSuggestionDrawingName() const { return textureNamePrefix + ColorSuggestionDrawingAffix; }

    // Each is none when the cache has no such picture.
    Platform::Texture2D* ImageForProcessing() const;
    Platform::Texture2D* CompleteDrawing() const;  // the processing image for a user drawing
    Platform::Texture2D* HighDefDrawing() const;
    Platform::Texture2D* ColorSuggestionDrawing() const;  // the processing image for a user drawing
    // The high-definition picture for a user drawing or one without a complete picture.
    Platform::Texture2D* CompleteOrHdDrawing() const;

    // Height / width of the processing image; 1 without one.
    float AspectRatio() const;
    // (1/r, 1, 1) when r > 1, otherwise (1, r, 1).
    Platform::Vector3 AspectRatioScale() const;

    bool IsTile() const;
    // (None, no picture) first; for a content drawing then Hint and Complete where they exist.
    const std::vector<Suggestion>& Suggestions();

    // Deletes the drawing's projects and, when made by the user, its files and
    // its object; the user album reloads a moment later.
    void DeleteUserData();

    // Scene values.
    std::string drawingName;
    std::string textureNamePrefix;
    bool madeByUser = false;

private:
    Platform::Texture2D* Lookup(const std::string& name) const;

    Platform::Ref<Tivolanti::Drawings::Album> album;
    std::optional<std::vector<Suggestion>> suggestions;
    bool drawingNameDecoded = false;
};
