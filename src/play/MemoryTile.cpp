/*
 * Shows drawings on the two-faced cards of a memory tile, turns the cards and sorts out drags that
 * start on a tile. A drawing set on the tile goes to each of its cards, which looks up the child's
 * painting or the plain picture, shrinks it if large and fits it into the card. Flips set the
 * facing flag first and let the tweens catch up. A drag is judged once at its beginning and then
 * either forwarded to the delegates or reported through Dragged.
 */
#include "play/MemoryTile.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "projects/ProjectCoordinator.h"

namespace Tivolanti::UI {

using Mervanta::Utilities::Deprecated::Tweens::UITweener;

// A missing coordinator or a drawing without a valid project goes quietly to the drawing's
// picture; only a named project whose preview cannot be had is logged.
Platform::Texture2D* MemoryTileCard::GetPreviewTexture(Drawing* drawing) {
    if (!drawing) return nullptr;
    auto* projects = Drawings::ProjectCoordinator::SharedCoordinator();
    if (projects) {
        if (auto name = projects->GetValidProjectName(drawing); name && !name->empty()) {
            // A painting whose files are damaged falls back to the drawing's own picture.
            if (auto* preview = projects->GetPreviewTexture(*name)) return preview;
            Platform::Log("[Play] No readable painting for " + drawing->DrawingName() + ", showing the drawing");
        }
    }
    return drawing->CompleteOrHdDrawing();
}

// There is no check for the same drawing, so setting it again looks up its painting afresh.
void MemoryTileCard::SetTexture(Drawing* drawing) {
    texture = drawing;
    SetupImage();
}

namespace {
// Cards are small: a copy of at most this many pixels a side keeps every flip frame cheap.
constexpr int CardPictureSize = 256;

// Returns the source itself when its longest side is 256 or less, otherwise a shrunken copy: 1024
// by 768 becomes 256 by 192. Cards with the same picture share one copy, and the version in the
// key makes a changed source miss the cache.
Platform::Texture2D* CardPicture(Platform::Texture2D* source) {
    if (!source) return nullptr;
    const int w = source->width(), h = source->height();
    const int longest = std::max(w, h);
    if (longest <= CardPictureSize || w <= 0 || h <= 0) return source;
    struct Entry {
        Platform::Ref<Platform::Texture2D> from;
        uint64_t version;
        Platform::Ref<Platform::Texture2D> to;
    };
    static std::vector<Entry> cache;
    // Entries with an emptied reference go first, so the search below cannot return a null copy.
    std::erase_if(cache, [](const Entry& e) { return !e.from || !e.to; });
    for (const Entry& e : cache)
        if (e.from.Get() == source && e.version == source->Version()) return e.to.Get();
    // Integer division can reach zero for a very thin picture: 2000 by 4 would give a height of 0,
    // which is raised to 1.
    const int tw = std::max(1, w * CardPictureSize / longest), th = std::max(1, h * CardPictureSize / longest);
    auto* small = Platform::AssetRegistry::Create<Platform::Texture2D>(tw, th, source->Name() + "_card");
    const auto& src = source->GetPixels32();
    auto dst = small->Pixels();
    // Box filter: every target pixel averages the source pixels it covers.
    for (int y = 0; y < th; ++y) {
        // Neighbouring blocks meet without gaps: at 300 source and 256 target pixels, index 5
        // covers 5 and 6. The end lies at least one past the start, so n is never zero.
        const int y0 = y * h / th, y1 = std::max(y0 + 1, (y + 1) * h / th);
        for (int x = 0; x < tw; ++x) {
            const int x0 = x * w / tw, x1 = std::max(x0 + 1, (x + 1) * w / tw);
            uint32_t r = 0, g = 0, b = 0, a = 0, n = 0;
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    const auto& c = src[size_t(sy) * size_t(w) + size_t(sx)];
                    // Colours are weighted by alpha so that transparent pixels do not darken the
                    // edges. One opaque red and one clear black pixel average to full red at alpha
                    // 127.
                    r += c.r * c.a, g += c.g * c.a, b += c.b * c.a, a += c.a, ++n;
                }
            Platform::Color32& out = dst[size_t(y) * size_t(tw) + size_t(x)];
            out.a = uint8_t(a / n);
            // A fully transparent block has no weight to divide by and becomes clear black.
            out.r = a ? uint8_t(r / a) : 0, out.g = a ? uint8_t(g / a) : 0, out.b = a ? uint8_t(b / a) : 0;
        }
    }
    small->Apply();
    cache.push_back({source, source->Version(), small});
    return small;
}
}  // namespace

void MemoryTileCard::SetupImage() {
    if (auto* image = tileImage.Get()) {
        pictureSource_ = GetPreviewTexture(texture.Get());
        Platform::Texture2D* picture = CardPicture(pictureSource_.Get());
        image->texture = picture;
        // The picture keeps its shape inside the card.
        if (auto* rect = image->sceneObject().rectTransform()) {
            // The box is measured once, before any fitting. Measuring again would take the last
            // fitted size as the box and shrink the card picture after picture.
            if (pictureBox_.x <= 0) pictureBox_ = rect->sizeDelta();
            Platform::Vector2 size = pictureBox_;
            if (picture && picture->width() > 0 && picture->height() > 0) {
                const float aspect = float(picture->width()) / float(picture->height());
                // In a box of 100 by 100, a picture of 192 by 256 has aspect 0.75 and becomes 75
                // wide, while 256 by 192 becomes 75 high.
                if (aspect < pictureBox_.x / pictureBox_.y)
                    size.x = pictureBox_.y * aspect;
                else
                    size.y = pictureBox_.x / aspect;
            }
            rect->SetSizeDelta(size);
        }
    }
    sceneObject().SetActive(texture.Get() != nullptr);
}

// The flag changes at once, so during a turn IsFrontFacing already names the side being turned to.
void MemoryTileCard::SetIsFrontFacing(bool value) {
    if (value == isFrontFacing) return;
    isFrontFacing = value;
    // Both sides show while the card turns; the arriving side grows in as the leaving one shrinks.
    if (faceTransitionTweeners.empty()) {
        FinalLook();
        return;
    }
    UITweener::Play(faceTransitionTweeners, value, false);
}

// Has no early return for an unchanged value, so it also settles a card caught in the middle of a
// flip.
void MemoryTileCard::SetIsFrontFacingImmediately(bool value) {
    isFrontFacing = value;
    for (auto& t : faceTransitionTweeners)
        if (auto* tween = t.Get()) {
            // Factor 1 is the front and 0 the back. Sampling applies that end pose now, and
            // disabling keeps a running flip from moving on from it.
            tween->SetTweenFactor(value ? 1.0f : 0.0f);
            tween->Sample(value ? 1.0f : 0.0f, true);
            tween->SetEnabled(false);
        }
    FinalLook();
}

void MemoryTileCard::FinalLook() {
    // With flip tweens both faces stay active: the tweens' scale hides the side not shown, and
    // switching objects on and off for every card at once is what a big board's turn costs most.
    const bool keep = !faceTransitionTweeners.empty();
    if (auto* f = frontFace.Get()) f->SetActive(keep || isFrontFacing);
    if (auto* b = backFace.Get()) b->SetActive(keep || !isFrontFacing);
}

// Both callbacks may come in either order or twice, since FinalLook depends only on the current
// flag and the tween list.
void MemoryTileCard::FrontFaceTweenersFinished() { FinalLook(); }
void MemoryTileCard::BackFaceTweenersFinished() { FinalLook(); }

void MemoryTile::SetTexture(Drawing* drawing) {
    texture = drawing;
    SetupCards();
}

void MemoryTile::SetupCards() {
    for (auto& c : cards)
        if (auto* card = c.Get()) card->SetTexture(texture.Get());
}

// One front-facing card is enough for true; a tile without cards gives false.
bool MemoryTile::AreCardsFrontFacing() const {
    for (auto& c : cards)
        if (c && c->IsFrontFacing()) return true;
    return false;
}

// Each card is compared on its own, because a tile with mixed cards already reports true and would
// otherwise keep its hidden ones.
void MemoryTile::SetAreCardsFrontFacing(bool value) {
    for (auto& c : cards)
        if (auto* card = c.Get(); card && card->IsFrontFacing() != value) card->SetIsFrontFacing(value);
}

// Cards vanish from the slot during a drag, and afterwards only those with a drawing return.
void MemoryTile::SetIsDragged(bool value) {
    isDragged = value;
    for (auto& c : cards)
        if (auto* card = c.Get()) card->sceneObject().SetActive(!value && card->Texture());
}

template <class Handler, class Call>
void MemoryTile::ToDelegates(Call call) {
    for (auto& d : dragDelegates)
        if (Platform::SceneObject* o = d.Get())
            for (auto& c : o->Components())
                if (auto* h = dynamic_cast<Handler*>(c.get())) call(*h);
}

void MemoryTile::OnBeginDrag(Platform::UI::PointerEventData& e) {
    e.eligibleForClick = false;  // a swipe or a lift is not also a tap
    const Platform::Vector2 moved = e.position - e.pressPosition;
    // The whole movement since the press decides: 10 across and 4 up is forwarded, and so is an
    // exact tie. An already dragged tile is always lifted.
    dragUse_ = isDragged || std::fabs(moved.y) > std::fabs(moved.x) ? DragUse::Lifted : DragUse::Forwarded;
    if (dragUse_ == DragUse::Forwarded)
        ToDelegates<Platform::UI::IBeginDragHandler>([&](auto& h) { h.OnBeginDrag(e); });
}

void MemoryTile::OnDrag(Platform::UI::PointerEventData& e) {
    if (dragUse_ == DragUse::Forwarded) {
        ToDelegates<Platform::UI::IDragHandler>([&](auto& h) { h.OnDrag(e); });
        return;
    }
    // Until isDragged is set, only steps that are mainly vertical are reported; after that every
    // step is.
    if (isDragged || std::fabs(e.delta.y) > std::fabs(e.delta.x)) Platform::Events::Notify(Dragged, this, &e);
}

void MemoryTile::OnEndDrag(Platform::UI::PointerEventData& e) {
    // The end is forwarded only if the beginning was, so delegates get matching pairs.
    if (dragUse_ == DragUse::Forwarded) ToDelegates<Platform::UI::IEndDragHandler>([&](auto& h) { h.OnEndDrag(e); });
    dragUse_ = DragUse::None;
}

}  // namespace Tivolanti::UI
