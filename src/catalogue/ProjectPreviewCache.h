#pragma once
#include <chrono>
#include <cstdint>
#include <list>
#include <optional>
#include <string>

#include "platform/graphics/Texture2D.h"
#include "platform/core/Object.h"

namespace Tivolanti::UI {

// The saved paintings the selection screens show, decoded once and kept while
// the preview file keeps its modification time and size: opening an album again
// costs a file check per painting instead of a decode. A new save of the
// painting changes the file and so decodes it again.
class ProjectPreviewCache {
public:
    // How many previews stay decoded (the most recently used ones).
    static constexpr size_t Capacity = 48;

    // The preview of the project, from the project coordinator on a miss;
    // none when the project has no preview.
    static Platform::Texture2D* GetPreviewTexture(const std::string& projectName);
    // The file the projects keep their preview in; none for an unsafe name.
    static std::optional<std::string> PreviewPath(const std::string& projectName);
    static void Clear();
    // Decodes done since the start (for checks and measurements).
    static uint64_t Decodes();

private:
    struct Entry {
        std::string path;
        std::chrono::system_clock::time_point written;
        uintmax_t size = 0;
        Platform::Ref<Platform::Texture2D> texture;
    };
    static std::list<Entry>& Entries();
};

}  // namespace Tivolanti::UI
