// Album and drawing names come from files (albums/albums.json, user drawing
// file names, later content bundles). Feeds arbitrary bytes to the name
// decoder and to the albums file reader.
//
// Checked: a decoded name is valid UTF-8; a name never reaches outside the
// folder it is joined to; the reader answers none or a catalogue, never
// more entries than the text can hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "catalogue/Album.h"
#include "catalogue/BuiltinAlbumsReader.h"
#include "platform/storage/Paths.h"

namespace {

bool IsUtf8(const std::string& s) {
    size_t i = 0;
    const auto* b = reinterpret_cast<const unsigned char*>(s.data());
    while (i < s.size()) {
        const unsigned char c = b[i];
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size()) return false;
        uint32_t cp = len == 1 ? c : c & (0xFF >> (len + 1));
        for (size_t k = 1; k < len; ++k) {
            if ((b[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (b[i + k] & 0x3F);
        }
        static const uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

void CheckName(std::string_view stored) {
    const std::string name = Tivolanti::Drawings::Album::UrlDecode(stored);
    if (!IsUtf8(name) || name.size() > 3 * stored.size()) std::abort();
    if (auto joined = Platform::Paths::SafeJoin("/base/folder", name))
        if (joined->rfind("/base/folder/", 0) != 0 || joined->find("/../") != std::string::npos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckName(text);
    if (auto content = Tivolanti::Drawings::BuiltinAlbumsReader::Parse(text)) {
        if (content->albums.size() > size) std::abort();
        for (const auto& album : content->albums) {
            CheckName(album.albumName);
            for (const auto& drawing : album.drawings) {
                CheckName(drawing.drawingName);
                CheckName(drawing.textureNamePrefix);
            }
        }
    }
    return 0;
}
