/*
 * Works out where the drawing screen's controls and drawing go, and builds the textures, materials
 * and scene objects behind them. LayoutFor takes the band height that NavigationBarBand returns
 * and measures in world units of a view 10.8 high. MakeRegions builds the region engine over a
 * line drawing; its peeled filler is then handed to ProjectObjects together with the paint
 * surfaces, so surfaces and regions have to exist before the project objects. Textures and
 * materials come from AssetRegistry and objects from SceneObject::Create, and callers receive
 * plain pointers and references to them.
 */
#include "scenes/DrawingSceneParts.h"

#include <algorithm>
#include <cmath>

#include "painting/SandBrushTextures.h"
#include "painting/TexturePaintPlaneMesh.h"
#include "painting/TexturePaintProxy.h"
#include "painting/TexturePaintShaders.h"
#include "platform/core/Assets.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/MeshFilter.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/graphics/Shader.h"
#include "platform/graphics/Texture2D.h"
#include "platform/scene/SceneObject.h"
#include "projects/ProjectCoordinator.h"
#include "projects/ProjectTextureRenderer.h"
#include "projects/ProjectUndoController.h"
#include "regions/ImageRegionFiller.h"
#include "regions/ImageRegionPicker.h"
#include "regions/ImageRegionProcessor.h"

using namespace Platform;
using namespace Tivolanti::Drawings;

namespace Tivolanti::Scenes::DrawingParts {

// Converts the bar's pixel height to world units as a share of the screen height, which stands for
// 2 * ViewHalfHeight = 10.8 units. At 1280 x 800 the scale is 1, so 116 / 800 * 10.8 gives about
// 1.57; at 840 x 1120 it gives about 1.12. A screen without a size yields 0, which LayoutFor reads
// as no bar.
float NavigationBarBand(Vector2Int screen) {
    if (screen.x <= 0 || screen.y <= 0) return 0;
    // The bar's canvas expands its design (1280 x 800 wide, 840 x 1120 tall)
    // to the screen; only its corner buttons stay (the drawing screen shows
    // no title upright, where the plate would go under them).
    const bool portrait = screen.y > screen.x;
    // The smaller ratio wins, so the whole design fits on the screen and the other direction has
    // room to spare.
    const float scale = portrait ? std::min(float(screen.x) / 840.0f, float(screen.y) / 1120.0f)
                                 : std::min(float(screen.x) / 1280.0f, float(screen.y) / 800.0f);
    const float pixels = 116.0f * scale;
    return pixels / float(screen.y) * 2 * ViewHalfHeight;
}

// Places the wheels and buttons first and gives the drawing the rectangle left between them.
// wheelScale has to be set before any hub, because PensOuter and SettingsOuter multiply by it. At
// aspect 1.6 with a band of 1.57 and a home button, top is about 3.78, the wheels keep scale 1,
// and the drawing gets x from -6.99 to 2.79 and z from -4.6 to 3.78.
Layout LayoutFor(float aspect, float band, bool home, int imageWidth, int imageHeight) {
    Layout l;
    l.halfWidth = ViewHalfHeight * aspect;
    const float bottom = -ViewHalfHeight + Margin;
    float left = 0, right = 0, drawingBottom = 0;
    if (aspect >= 1) {
        // A missing or very thin bar still leaves at least Margin free at the top.
        l.top = ViewHalfHeight - std::max(band, Margin) - 0.05f;
        // Both wheels stacked on the right, as large as the height allows.
        const float full = 2 * (PensRadius + SettingsRadius + WheelButtonSize) + 0.2f;
        // At full size the two wheels need 5.35 + 3.25 plus a gap of 0.2, that is 8.8 units. A
        // lower space shrinks both by the same factor; a higher one never enlarges them beyond 1.
        l.wheelScale = std::min(1.0f, (l.top - bottom) / full);
        l.pensHub = {l.halfWidth - Margin - l.PensOuter(), l.top - l.PensOuter()};
        l.settingsHub = {l.pensHub.x, l.pensHub.y - l.PensOuter() - 0.2f - l.SettingsOuter()};
        const float x = -l.halfWidth + Margin + ButtonSize / 2;
        const int rows = home ? 3 : 2;
        // A step of 1.35 is ButtonSize plus a gap of 0.2. The order is fixed as home, undo, redo,
        // so without home the first entry is undo.
        for (int i = 0; i < rows; ++i) l.leftButtons.push_back({x, l.top - ButtonSize / 2 - 1.35f * float(i)});
        left = x + ButtonSize / 2 + 0.3f;
        right = l.pensHub.x - l.PensOuter() - 0.3f;
        drawingBottom = -ViewHalfHeight + 0.8f;
        l.gaugeZ = -ViewHalfHeight + 0.4f;
    } else {
        // Without a bar, home sits alone in the top-left corner.
        l.top = ViewHalfHeight - (band > 0 ? band : (home ? ButtonSize + 2 * Margin : Margin)) - 0.05f;
        const float width = 2 * (l.halfWidth - Margin);
        // Side by side the wheels need 8.6 units plus a gap of 0.3. At aspect 0.75 the width is
        // 7.7, and 7.7 / 8.9 = 0.87 is then capped at 0.8.
        const float full = 2 * (PensRadius + SettingsRadius + WheelButtonSize) + 0.3f;
        // Small enough that the drawing keeps a fair share of a tall screen.
        l.wheelScale = std::min(0.8f, width / full);
        l.pensHub = {l.halfWidth - Margin - l.PensOuter(), bottom + l.PensOuter()};
        l.settingsHub = {-l.halfWidth + Margin + l.SettingsOuter(), bottom + l.SettingsOuter()};
        if (home) l.leftButtons.push_back({-l.halfWidth + Margin + ButtonSize / 2, ViewHalfHeight - Margin - ButtonSize / 2});
        // Undo and redo sit just above the settings wheel, so the row height depends on that
        // wheel's scaled radius.
        const float rowZ = l.settingsHub.y + l.SettingsOuter() + 0.15f + ButtonSize / 2;
        // The pair stands 1.3 apart at most. On a narrow screen, where the pens wheel's edge comes
        // close, half the distance from the settings hub to that edge, less 0.05, takes over and
        // draws the buttons together.
        const float spread = std::min(0.65f, (l.pensHub.x - l.PensOuter() - l.settingsHub.x) / 2 - 0.05f);
        for (float dx : {-spread, spread}) l.leftButtons.push_back({l.settingsHub.x + dx, rowZ});
        left = -l.halfWidth + Margin;
        right = l.halfWidth - Margin;
        // Either the pens wheel or the button row can reach higher, so the gauge and the drawing
        // start above the taller of the two.
        const float controlsTop = std::max(l.pensHub.y + l.PensOuter(), rowZ + ButtonSize / 2);
        l.gaugeZ = controlsTop + 0.4f;
        drawingBottom = controlsTop + 0.8f;
    }
    // One scale for both directions keeps the picture's proportions. The floor of 0.5 keeps the
    // scale positive when the controls leave no room, and the floor of 1 avoids dividing by an
    // empty image size. With 9.78 x 8.38 units free, a 1024 x 768 picture is limited by its width
    // and becomes 9.78 x 7.34.
    const float scale = std::min(std::max(0.5f, right - left) / float(std::max(1, imageWidth)),
                                 std::max(0.5f, l.top - drawingBottom) / float(std::max(1, imageHeight)));
    l.drawingWidth = scale * float(imageWidth);
    l.drawingHeight = scale * float(imageHeight);
    l.drawingX = (left + right) / 2;
    l.drawingZ = (l.top + drawingBottom) / 2;
    return l;
}

// Registers the shader once; later calls find it by name and return. Multiplying leaves what lies
// below unchanged under white paper and darkens it under the lines, so the line picture needs no
// transparency of its own.
void RegisterLineShader() {
    if (Shader::Find("DrawingScene/LineMultiply")) return;
    ShaderDescription d;
    d.name = "DrawingScene/LineMultiply";
    d.properties = {{"_MainTex", ShaderPropertyType::Texture, {0, 0, 0, 0}}};
    d.fragment = [](const Material& m, const Texture* source) -> FragmentProgram {
        TextureSampler sampler = TextureSampler::Main(m, source);
        // The sampler is captured by value, because the returned program outlives this call.
        return [sampler](const FragmentSpan& span, Color32* out) { sampler.SampleSpan(span.uv, span.count, out); };
    };
    // Describes the same picture as a plain textured quad. Image, mode, offset and scale come from
    // the same sampler as in the fragment program; a change to one has to be made in both for them
    // to agree.
    d.quad = [](const Material& m, const Texture* source) {
        const TextureSampler sampler = TextureSampler::Main(m, source);
        TexturedQuad q;
        q.image = sampler.image;
        q.sample = sampler.mode;
        q.offset = sampler.offset;
        q.scale = sampler.scale;
        return q;
    };
    d.blend = BlendMode::Multiply;
    d.renderQueue = RenderQueue::Transparent;
    Shader::Register(std::move(d));
}

Texture2D* BlankLineArt(int width, int height) {
    auto* t = AssetRegistry::Create<Texture2D>(width, height, "BlankLineArt");
    const float cx = width * 0.5f, cy = height * 0.5f;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            bool line = x < 6 || y < 6 || x >= width - 6 || y >= height - 6;
            line |= std::fabs(std::hypot(x - cx, y - cy) - std::min(cx, cy) * 0.6f) < 4.0f;
            t->SetPixel32(x, y, line ? Color32{24, 24, 28, 255} : Color32{255, 255, 255, 255});
        }
    t->Apply();
    return t;
}

// Distances are measured in the 64-texel design, so innerRadius and the outer radius 31 keep their
// meaning whatever N is.
Texture2D* SolidDisc(Color color, float innerRadius) {
    // Drawn at twice its 64-texel design with edges one texel soft: stretched
    // over a big button (the pens wheel's hub) a hard 64-texel disc shows steps.
    constexpr int N = 128;
    constexpr float k = N / 64.0f;
    const Color ring(0.95f, 0.95f, 0.97f, 1);
    auto* t = AssetRegistry::Create<Texture2D>(N, N, "DrawingDisc");
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            const float d = std::hypot(x + 0.5f - N / 2.0f, y + 0.5f - N / 2.0f) / k;
            // Multiplying by k makes the blend one real texel wide. With innerRadius 28 the fill
            // is pure up to 27.75 and the ring is pure from 28.25 on.
            const float inside = std::clamp((innerRadius - d) * k + 0.5f, 0.0f, 1.0f);
            const float cover = std::clamp((31 - d) * k + 0.5f, 0.0f, 1.0f);
            Color c = Color::Lerp(ring, color, inside);
            // Only alpha fades at the rim; the colour outside stays the ring's, so filtering the
            // edge does not mix in a dark fringe.
            c.a *= cover;
            t->SetPixel(x, y, c);
        }
    t->Apply();
    return t;
}

// Both fillers read the same processor but paint into masks of their own. The returned struct
// holds references to components on the "Regions" object and its children, so it must not be used
// after those are destroyed.
Regions MakeRegions(Texture2D* lineArt) {
    SceneObject& regions = SceneObject::Create("Regions");
    auto& processor = regions.AddComponent<ImageRegionProcessor>();
    processor.minRegionSize = 64;
    processor.SetImage(lineArt);
    auto makeFiller = [&](const char* name) -> ImageRegionFiller& {
        auto& filler = SceneObject::Create(name, &regions).AddComponent<ImageRegionFiller>();
        filler.processor = &processor;
        filler.filledRegionColor = Color::White();
        filler.maxBorderSize = 3;
        // The mask has the line drawing's size, so a texel in one is the same spot in the other.
        auto* mask = AssetRegistry::Create<Texture2D>(lineArt->width(), lineArt->height(), name);
        mask->wrapMode = TextureWrapMode::Clamp;
        filler.targetTexture = mask;
        return filler;
    };
    ImageRegionFiller& peeled = makeFiller("PeeledRegions");
    ImageRegionFiller& lastPeeled = makeFiller("LastPeeledRegion");
    auto& picker = regions.AddComponent<ImageRegionPicker>();
    picker.processor = &processor;
    picker.filler = &peeled;
    picker.peeledRegionFiller = &lastPeeled;
    picker.pickerPixelSize = 16;
    return {processor, peeled, lastPeeled, picker};
}

// Without a texture the material keeps what the shader gives it, and the colour is dropped when
// the shader has no "_Color" property.
Material* MakeMaterial(const char* shader, Texture* texture, Color color) {
    auto* m = AssetRegistry::Create<Material>(Shader::Find(shader));
    if (texture) m->SetMainTexture(texture);
    if (m->HasProperty("_Color")) m->SetColor(color);
    return m;
}

// The height argument is the quad's local y, towards the top-down camera, while width and depth
// span the drawing's plane.
SceneObject& MakeQuad(const std::string& name, SceneObject* parent, float width, float depth, float height,
                      Material* material, int order) {
    SceneObject& o = SceneObject::Create(name, parent);
    o.transform().SetLocalPosition({0, height, 0});
    o.transform().SetLocalRotation(EulerDegrees(0, 180, 0));
    o.AddComponent<MeshFilter>().mesh = TexturePaintPlaneMesh::Create(width, depth);
    auto& renderer = o.AddComponent<MeshRenderer>();
    renderer.SetSharedMaterial(material);
    renderer.sortingOrder = order;
    return o;
}

Material* SandMaterial(float width, float height, int resolution) {
    auto* grain = SandBrushTextures::CreateGrainTexture(256, 11);
    auto* specular = AssetRegistry::Create<Texture2D>(256, 256, "SandSpecular");
    auto* normal = AssetRegistry::Create<Texture2D>(256, 256, "SandNormal");
    for (Texture2D* t : {specular, normal}) t->filterMode = FilterMode::Point;
    auto* m = AssetRegistry::Create<Material>(Shader::Find(TexturePaintShaders::SandSurfaceShader));
    // The maps repeat every 256 texels, with resolution counted along the height. The horizontal
    // repeat follows the aspect so the grain stays square: 1024 over an 8 x 6 surface gives 5.33
    // by 4 repeats. All three maps share the scale and so stay aligned.
    const float tiling = static_cast<float>(resolution) / 256.0f;
    const Vector2 scale{tiling * width / height, tiling};
    m->SetTexture("_GrainTex", grain);
    m->SetTextureScale("_GrainTex", scale);
    m->SetTexture("_SpecularMap", specular);
    m->SetTextureScale("_SpecularMap", scale);
    m->SetTexture("_NormalMap", normal);
    m->SetTextureScale("_NormalMap", scale);
    return m;
}

void UseDrawingProjectSurfaces() {
    // Does nothing while there is no shared coordinator or it has no undo controller, so the call
    // has to come after those exist.
    if (auto* projects = ProjectCoordinator::SharedCoordinator())
        if (ProjectUndoController* own = projects->UndoController()) own->serializedSurfaceCount = ProjectSurfaceCount;
}

ProjectUndoController& ProjectObjects(TexturePaintScript& surface, ImageRegionFiller& peeled, Texture* lines) {
    return ProjectObjects(std::vector<TexturePaintScript*>{&surface}, peeled, lines);
}

ProjectUndoController& ProjectObjects(const std::vector<TexturePaintScript*>& surfaces, ImageRegionFiller& peeled,
                                      Texture* lines) {
    // The preview: the sand over white paper at the drawing's size, drawn by its own camera far from the screen.
    auto& project = SceneObject::Create("Project").AddComponent<Project>();
    SceneObject& previewObject = SceneObject::Create("ProjectPreview");
    previewObject.transform().SetPosition({500, 20, 0});
    previewObject.transform().SetRotation(EulerDegrees(90, 0, 0));
    auto& preview = previewObject.AddComponent<ProjectTextureRenderer>();
    preview.project = &project;
    auto& previewCamera = previewObject.AddComponent<Camera>();
    previewCamera.orthographic = true;
    // Half a unit up and down shows a height of exactly 1, the size of the 1 x 1 layers below.
    previewCamera.orthographicSize = 0.5f;
    previewCamera.backgroundColor = Color(1, 1, 1, 1);
    // The camera is switched off as a screen camera and handed to the preview renderer as its
    // textureCamera.
    previewCamera.SetEnabled(false);
    preview.textureCamera = &previewCamera;
    SceneObject& arrangement = SceneObject::Create("Arrangement", &previewObject);
    // A world position, although the object is a child of the camera's: it lies 20 units straight
    // below the camera. As a local position it would be turned and shifted by the parent.
    arrangement.transform().SetPosition({500, 0, 0});
    // Level again under the camera's turn: the camera looks straight down on the flat sand plane,
    // which would otherwise stand on its edge and leave only the paper.
    arrangement.transform().SetRotation(EulerDegrees(0, 0, 0));
    preview.aspectRatioTransform = &arrangement.transform();
    for (size_t i = 0; i < surfaces.size(); ++i) {
        SceneObject& layer =
            SceneObject::Create(i == 0 ? std::string("Sand") : "Sand" + std::to_string(i), &arrangement);
        // Each further surface a little further from the camera, under the ones before it.
        layer.transform().SetLocalPosition({0, -0.1f * float(i), 0});
        layer.transform().SetLocalRotation(EulerDegrees(0, 180, 0));
        layer.AddComponent<MeshFilter>().mesh = TexturePaintPlaneMesh::Create(1, 1);
        // Transparent, so lower surfaces and the camera's white background show where this one has
        // no sand. The texture is left to the proxy, which links the surface to "_MainTex".
        layer.AddComponent<MeshRenderer>().SetSharedMaterial(
            AssetRegistry::Create<Material>(Shader::Find("Unlit/Transparent")));
        auto& proxy = layer.AddComponent<TexturePaintProxy>();
        proxy.texturePaint = surfaces[i];
        proxy.shaderTextureProperty = "_MainTex";
    }
    if (lines) {
        // Over the sand (nearer the camera), laid out like the surfaces so the lines meet their sand.
        RegisterLineShader();
        SceneObject& layer = SceneObject::Create("Lines", &arrangement);
        layer.transform().SetLocalPosition({0, 0.1f, 0});
        layer.transform().SetLocalRotation(EulerDegrees(0, 180, 0));
        layer.AddComponent<MeshFilter>().mesh = TexturePaintPlaneMesh::Create(1, 1);
        layer.AddComponent<MeshRenderer>().SetSharedMaterial(MakeMaterial("DrawingScene/LineMultiply", lines));
    }

    auto& undo = SceneObject::Create("ProjectUndo").AddComponent<ProjectUndoController>();
    undo.projectTextureRenderer = &preview;
    // Same order as the preview layers. The line picture is left out, as it is not part of the
    // painting.
    for (auto* surface : surfaces) undo.texturePaintScripts.emplace_back(surface);
    // The peeled mask goes in both as a texture and through its filler, and the two must belong to
    // the same filler.
    undo.peeledRegionsTexture = peeled.TargetTexture();
    undo.filler = &peeled;
    undo.maxNumberOfSteps = 50;
    return undo;
}

}  // namespace Tivolanti::Scenes::DrawingParts
