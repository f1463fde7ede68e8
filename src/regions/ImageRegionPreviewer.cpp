/*
 * Paints the processor's labelling into a texture, one base colour per region index, and puts it
 * on the object's material when the component starts. Asking for the texture can trigger the
 * labelling run. Colours are first worked out per region into a table, then copied pixel by pixel.
 */
#include "regions/ImageRegionPreviewer.h"

#include "platform/core/Assets.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/MeshRenderer.h"
#include "regions/ImageRegionProcessor.h"

void ImageRegionPreviewer::Start() {
    auto* renderer = GetComponent<Platform::MeshRenderer>();
    Platform::Material* material = renderer ? renderer->material() : nullptr;
    if (material) material->SetMainTexture(GetImageRegionPreviewTexture());
}

Platform::Texture2D* ImageRegionPreviewer::GetImageRegionPreviewTexture() {
    ImageRegionProcessor* p = processor.Get();
    if (!p || regionBaseColors.empty()) return nullptr;
    const RegionLabeling* labeling = p->Labeling();
    if (!labeling) return nullptr;
    auto* texture = Platform::AssetRegistry::Create<Platform::Texture2D>(labeling->Width(), labeling->Height(),
                                                                         "ImageRegionPreview");
    // Point filtering keeps region edges hard; blending would show colours that belong to no
    // region.
    texture->filterMode = Platform::FilterMode::Point;
    texture->wrapMode = Platform::TextureWrapMode::Clamp;
    // One colour lookup per region rather than per pixel.
    std::vector<Platform::Color32> colors(labeling->RegionSizes().size());
    // No pixel carries an index of size 0, so its entry is not read below and needs no colour.
    for (size_t r = 0; r < colors.size(); ++r)
        if (labeling->RegionSizes()[r] > 0) colors[r] = GetRegionColor(int(r)).ToColor32();
    std::span<Platform::Color32> out = texture->Pixels();
    std::span<const int32_t> regions = labeling->PixelRegions();
    for (size_t i = 0; i < regions.size() && i < out.size(); ++i) out[i] = colors[size_t(regions[i])];
    texture->Apply();
    return texture;
}

Platform::Color ImageRegionPreviewer::GetRegionColor(int regionIndex) {
    if (auto it = regionColors.find(regionIndex); it != regionColors.end()) return it->second;
    // Returned without caching, so base colours added later still take effect.
    if (regionBaseColors.empty()) return Platform::Color::Clear();
    const int n = int(regionBaseColors.size());
    // The second modulo brings negative indices into range: with 4 colours, -1 gives -1, then 3.
    const Platform::Color base = regionBaseColors[size_t(((regionIndex % n) + n) % n)];
    using Platform::Mathf::Clamp01;
    const Platform::Color color(Clamp01(base.r), Clamp01(base.g), Clamp01(base.b), Clamp01(base.a));
    regionColors[regionIndex] = color;
    return color;
}
