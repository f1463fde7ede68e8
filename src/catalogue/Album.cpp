/*
 * Manages the drawings below an album's root object and decodes URL-encoded text into valid UTF-8.
 * The drawing list is collected on first request and then kept as references, from which each
 * later request rebuilds a plain pointer view without the destroyed entries. Reloading discards
 * both and collects the children again; on start the album announces itself through the
 * notification center.
 */
#include "catalogue/Album.h"

#include "catalogue/AgeGroupList.h"
#include "catalogue/Drawing.h"
#include "foundation/ChildComponentList.h"
#include "foundation/NotificationCenter.h"

namespace Tivolanti::Drawings {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void AppendReplacement(std::string& out) { out += "\xEF\xBF\xBD"; }

// Copies valid UTF-8 and replaces each maximal invalid subpart by U+FFFD,
// as the Unicode standard recommends.
std::string SanitizeUtf8(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            out += char(c);
            ++i;
            continue;
        }
        size_t len = 0;
        // The narrowed ranges reject overlong forms after E0 and F0, surrogates after ED, and
        // values above U+10FFFF after F4.
        unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
        if (c >= 0xC2 && c <= 0xDF) len = 2;
        else if (c == 0xE0) len = 3, lo = 0xA0;
        else if (c == 0xED) len = 3, hi = 0x9F;
        else if (c >= 0xE1 && c <= 0xEF) len = 3;
        else if (c == 0xF0) len = 4, lo = 0x90;
        else if (c == 0xF4) len = 4, hi = 0x8F;
        else if (c >= 0xF1 && c <= 0xF3) len = 4;
        // No length was set, so this byte cannot start a sequence: a stray continuation byte, C0,
        // C1, or F5 and above.
        if (len == 0) {
            AppendReplacement(out);
            ++i;
            continue;
        }
        size_t k = 1;
        for (; k < len && i + k < n; ++k) {
            const unsigned char b = s[i + k];
            const bool fits = k == 1 ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xBF);
            if (!fits) break;
        }
        if (k < len) {
            AppendReplacement(out);
            // Only the bytes that fitted are skipped; the one that broke the sequence is examined
            // afresh. For E2 82 41, k stops at 2, giving one replacement and then "A".
            i += k;
            continue;
        }
        out.append(bytes, i, len);
        i += len;
    }
    return out;
}

}  // namespace

Album::Album() { RegisterMessage("ReloadDrawings", &Album::ReloadDrawings); }

std::string Album::UrlDecode(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            bytes += ' ';
        } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            bytes += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            bytes += c;
        }
    }
    // Repair must wait until all escapes are decoded, because one character can span several:
    // "%C3%A9" becomes the bytes C3 A9, a single "é".
    return SanitizeUtf8(bytes);
}

const ::AgeGroup* Album::AgeGroup() const {
    AgeGroupList* list = AgeGroupList::DefaultList();
    return list ? list->GetAgeGroup(ageGroupIndex) : nullptr;
}

// The returned reference is to a member that the next call refills, so callers must not keep it or
// iterate over it across another call.
const std::vector<Drawing*>& Album::Drawings() {
    if (!drawingsLoaded) return LoadDrawings();
    // Drop drawings destroyed since the list was built.
    drawingsView.clear();
    for (auto& r : drawingRefs)
        if (auto* d = static_cast<Drawing*>(r.Get())) drawingsView.push_back(d);
    return drawingsView;
}

std::vector<Drawing*> Album::ChildDrawings() {
    Mervanta::Utilities::Collections::ChildComponentList<Drawing> children(drawingsRoot.Get(), true, true);
    std::vector<Drawing*> list = children.Components();
    for (Drawing* d : list) {
        d->SetAlbum(this);
        d->DecodeDrawingNameOnce();
    }
    return list;
}

void Album::SetDrawings(std::vector<Drawing*> list) {
    drawingRefs.clear();
    // The references are taken before the list is moved into the view, which leaves it unusable
    // here.
    for (Drawing* d : list) drawingRefs.emplace_back(d);
    drawingsView = std::move(list);
    drawingsLoaded = true;
}

const std::vector<Drawing*>& Album::LoadDrawings() {
    SetDrawings(ChildDrawings());
    return drawingsView;
}

void Album::ReloadDrawings() {
    drawingsLoaded = false;
    drawingRefs.clear();
    drawingsView.clear();
    LoadDrawings();
}

bool Album::MadeByUser() {
    for (Drawing* d : Drawings())
        if (d && d->MadeByUser()) return true;
    return false;
}

void Album::Start() {
    // The notification lives on the stack, so subscribers must not keep its pointer after
    // publishing returns.
    Mervanta::Utilities::Notification notification(this, CreationNotificationName);
    if (auto* center = Mervanta::Utilities::NotificationCenter::DefaultCenter())
        center->PublishNotification(&notification);
}

}  // namespace Tivolanti::Drawings
