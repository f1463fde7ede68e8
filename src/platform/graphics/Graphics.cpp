/*
 * Fills, copies and filters rectangles of pixels on the CPU. A source texture becomes a
 * RasterImage to read from and a destination becomes a RasterTarget to write to; both then go to
 * the Raster functions, to a shader's quad or fragment function, or to its passes. Blits set the
 * active render target before they check their input, so even a blit that draws nothing changes
 * it. After writing, the destination is told of its new pixels through MarkModified or Apply.
 */
#include "platform/graphics/Graphics.h"

#include <cstring>
#include <vector>

#include "platform/core/Log.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/graphics/Renderer.h"
#include "platform/graphics/Texture2D.h"

namespace Platform {

namespace {

RenderTexture* Destination(RenderTexture* dest) { return dest ? dest : &Renderer::ScreenTarget(); }

// Rectangles that do not overlap give a size of zero, not a negative one, so Empty() can be tested
// on the result. Example: {-5, 0, 20, 10} with {0, 0, 16, 16} gives x from 0 to 15 and y from 0 to
// 10, so {0, 0, 15, 10}.
RectInt Intersect(const RectInt& a, const RectInt& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// Runs a fragment function over the rectangle, one row span at a time.
void DrawFragment(const Shader& shader, const Material& material, const Texture* source, const RasterTarget& target,
                  const RectInt& rect) {
    DrawState state;
    state.blend = shader.Blend();
    state.clip = rect;
    // A quad function reduces the shader to one tinted image, which skips the per-pixel program.
    // The quad spans the full target and only the clip limits it to `rect`, so a partial blit
    // shows the same pixels as that part of a full one.
    if (shader.Quad()) {
        TexturedQuad q = shader.Quad()(material, source);
        state.tint = q.tint;
        state.sample = q.sample;
        const Rect full(0, 0, static_cast<float>(target.width), static_cast<float>(target.height));
        if (q.image.Valid())
            Raster::DrawQuad(target, full, q.image, Rect(q.offset.x, q.offset.y, q.scale.x, q.scale.y), state);
        else
            Raster::Fill(target, full, Color::White(), state);
        return;
    }
    // The shader is asked once per draw for its program, which then runs for one span after
    // another.
    FragmentProgram program = shader.Fragment()(material, source);
    if (!program) return;
    Vector2 uv[Raster::MaxSpan];
    Color colors[Raster::MaxSpan];
    Color32 out[Raster::MaxSpan];
    std::fill_n(colors, Raster::MaxSpan, Color::White());
    // Coordinates are taken at pixel centres and relative to the whole target, not to `rect`. On a
    // target 4 wide, x = 0 gives u = 0.125 and x = 3 gives 0.875.
    const float iw = 1.0f / static_cast<float>(target.width), ih = 1.0f / static_cast<float>(target.height);
    for (int y = rect.y; y < rect.yMax(); ++y) {
        for (int x = rect.x; x < rect.xMax(); x += Raster::MaxSpan) {
            // The last span of a row may be shorter than MaxSpan, the size of the stack buffers.
            const int n = std::min(Raster::MaxSpan, rect.xMax() - x);
            for (int i = 0; i < n; ++i)
                uv[i] = {(static_cast<float>(x + i) + 0.5f) * iw, (static_cast<float>(y) + 0.5f) * ih};
            program(FragmentSpan{x, y, n, uv, colors}, out);
            Raster::BlendSpan(target.Row(y) + x, out, n, state);
        }
    }
}

}  // namespace

RasterImage ImageOf(const Texture* texture) {
    RasterImage img;
    if (!texture) return img;
    if (auto* t2 = dynamic_cast<const Texture2D*>(texture)) {
        img.pixels = t2->GetPixels32().data();
    } else if (auto* rt = dynamic_cast<const RenderTexture*>(texture)) {
        if (!rt->IsCreated()) return img;
        img.pixels = rt->Pixels().data();
    } else {
        return img;
    }
    img.width = texture->width();
    img.height = texture->height();
    img.stride = texture->width();
    // Wrap modes other than Repeat are treated as Clamp, and both axes share the one setting.
    const RasterWrap wrap = texture->wrapMode == TextureWrapMode::Repeat ? RasterWrap::Repeat : RasterWrap::Clamp;
    img.wrapU = img.wrapV = wrap;
    return img;
}

SampleMode SampleModeOf(const Texture* texture) {
    // A null texture and filter modes other than Point fall back to bilinear.
    return texture && texture->filterMode == FilterMode::Point ? SampleMode::Point : SampleMode::Bilinear;
}

RasterTarget Graphics::TargetOf(RenderTexture& target) {
    // A render target gets its pixels on first use. If that fails the result is empty, which the
    // callers here detect with Valid().
    if (!target.IsCreated() && !target.Create()) return {};
    return {target.Pixels().data(), target.width(), target.height(), target.width()};
}

RasterTarget Graphics::TargetOf(Texture2D& texture) {
    return {texture.Pixels().data(), texture.width(), texture.height(), texture.width()};
}

void Graphics::Blit(Texture* source, RenderTexture* dest) {
    RenderTexture* target = Destination(dest);
    RenderTexture::SetActive(dest);
    // Compared with the resolved target, so blitting the screen target to a null destination also
    // counts as a copy onto itself and ends here.
    if (!source || source == target) return;
    RasterTarget t = TargetOf(*target);
    RasterImage img = ImageOf(source);
    if (!t.Valid() || !img.Valid()) return;
    DrawState state;
    state.blend = BlendMode::Copy;
    state.sample = SampleModeOf(source);
    Raster::DrawQuad(t, Rect(0, 0, static_cast<float>(t.width), static_cast<float>(t.height)), img, Rect(0, 0, 1, 1),
                     state);
    target->MarkModified();
}

void Graphics::Blit(Texture* source, RenderTexture* dest, Material* material, int pass) {
    RenderTexture* target = Destination(dest);
    // The rectangle uses the target's nominal size; the overload below creates the target if
    // needed and clips to it.
    Blit(source, dest, material, pass, RectInt{0, 0, target->width(), target->height()});
}

void Graphics::Blit(Texture* source, RenderTexture* dest, Material* material, int pass, const RectInt& rect) {
    RenderTexture* target = Destination(dest);
    RenderTexture::SetActive(dest);
    Shader* shader = material ? material->shader() : nullptr;
    if (!shader) {
        LogError(material ? "Graphics.Blit: the material " + material->Name() + " has no shader"
                          : std::string("Graphics.Blit: no material"));
        return;
    }
    RasterTarget t = TargetOf(*target);
    if (!t.Valid()) {
        LogError("Graphics.Blit: the destination " + target->Name() + " cannot be created");
        return;
    }
    const RectInt area = Intersect(rect, RectInt{0, 0, t.width, t.height});
    // Nothing to draw is not an error, and this comes before the pass check, so a wrong pass
    // number with an empty area is not logged.
    if (area.Empty()) return;
    // A shader without passes counts as having one, so that pass 0 selects its fragment function.
    // With two passes, -1, 0 and 1 are accepted, while 2 and -2 are refused.
    const bool passExists = pass == -1 || (pass >= 0 && pass < std::max(1, shader->passCount()));
    if (!passExists) {
        LogError("Graphics.Blit: the shader " + shader->Name() + " has no pass " + std::to_string(pass));
        return;
    }

    // Reading and writing one target: the passes read a copy of it.
    std::vector<Color32> copy;
    RasterImage sourceImage = ImageOf(source);
    if (source == target && sourceImage.Valid()) {
        copy.assign(sourceImage.pixels,
                    sourceImage.pixels + static_cast<size_t>(sourceImage.stride) * sourceImage.height);
        // Only the pointer moves to the copy; size, stride and wrap mode stay those of the source.
        sourceImage.pixels = copy.data();
    }

    if (shader->passCount() == 0) {
        if (!shader->Fragment() && !shader->Quad()) {
            LogError("Graphics.Blit: the shader " + shader->Name() + " has no pass and no fragment function");
            return;
        }
        if (copy.empty()) {
            DrawFragment(*shader, *material, source, t, area);
        } else {
            // Stand-in texture over the copy, so that "_MainTex" reads the old pixels.
            Texture2D snapshot(source->width(), source->height());
            snapshot.SetPixels32(copy);
            snapshot.filterMode = source->filterMode;
            snapshot.wrapMode = source->wrapMode;
            DrawFragment(*shader, *material, &snapshot, t, area);
        }
        target->MarkModified(area);
        return;
    }

    TextureSampler sampler = TextureSampler::Main(*material, source);
    // Replaces the image so that the sampler reads the copy when source and target are the same.
    sampler.image = sourceImage;
    BlitContext ctx{*material, source, sampler, t, area};
    // With three passes, -1 runs 0, 1 and 2, while 1 runs just that one. The copy is taken once,
    // before the loop, so in a blit onto itself later passes sample the old pixels too, not the
    // output of the pass before.
    const int first = pass < 0 ? 0 : pass, last = pass < 0 ? shader->passCount() - 1 : pass;
    for (int p = first; p <= last; ++p) (*shader->Pass(p))(ctx);
    target->MarkModified(area);
}

bool Graphics::CopyTexture(Texture* source, Texture* dest) {
    if (!source || !dest) {
        LogError("Graphics.CopyTexture: missing texture");
        return false;
    }
    if (source->width() != dest->width() || source->height() != dest->height()) {
        LogError("Graphics.CopyTexture: sizes differ (" + std::to_string(source->width()) + "x" +
                 std::to_string(source->height()) + " and " + std::to_string(dest->width()) + "x" +
                 std::to_string(dest->height()) + ")");
        return false;
    }
    RasterImage from = ImageOf(source);
    if (!from.Valid()) {
        LogError("Graphics.CopyTexture: the source " + source->Name() + " has no pixels");
        return false;
    }
    // Stays empty when the destination is neither a render target nor a 2D texture, which the
    // check below reports.
    RasterTarget to;
    if (auto* rt = dynamic_cast<RenderTexture*>(dest))
        to = TargetOf(*rt);
    else if (auto* t2 = dynamic_cast<Texture2D*>(dest))
        to = TargetOf(*t2);
    if (!to.Valid()) {
        LogError("Graphics.CopyTexture: the destination " + dest->Name() + " cannot be written");
        return false;
    }
    // Copying a texture onto itself is skipped because memcpy must not get overlapping memory. One
    // call covers all rows, since both sides have a stride equal to their width.
    if (to.pixels != from.pixels)
        std::memcpy(to.pixels, from.pixels, static_cast<size_t>(from.width) * from.height * sizeof(Color32));
    if (auto* rt = dynamic_cast<RenderTexture*>(dest))
        rt->MarkModified();
    else if (auto* t2 = dynamic_cast<Texture2D*>(dest))
        t2->Apply();
    return true;
}

}  // namespace Platform
