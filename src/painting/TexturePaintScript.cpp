/*
 * Paints brushes onto a surface's texture. The connector supplies an ordered brush list; each
 * cycle turns brush positions into texture coordinates and runs stamp materials over the painting,
 * textured brushes one by one and plain ones in batches. The painting is a pair of render targets,
 * or a CPU texture run through the same kernels when targets cannot be created. Start builds the
 * resources and then sets owned_.started, without which stamps and fade ticks do nothing. Each
 * pass leaves its result in the source texture, so materials showing the painting need no
 * rebinding.
 */
#include "painting/TexturePaintScript.h"

#include <algorithm>
#include <cmath>

#define GLM_FORCE_XYZW_ONLY
#include <glm/gtc/matrix_transform.hpp>

#include "painting/TexturePaintShaders.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/MeshFilter.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/graphics/Shader.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Ray.h"
#include "platform/physics/RaycastHit.h"
#include "platform/scene/SceneObject.h"

using namespace Platform;

namespace {

constexpr float FirstTimerDelay = 0.13f;
constexpr float DissipationInterval = 0.05f;
constexpr float HalfStorageRDX = 0.03125f;

const char* const UpdateMessage = "UpdateColor";
const char* const UpdateCpuMessage = "UpdateColorCPU";
const char* const DissipateMessage = "DissipateColor";
const char* const DissipateTexMessage = "DissipateColorTex";
const char* const DissipateCpuMessage = "DissipateColorCPU";

// A fade this small moves no 8-bit channel (every change stays below half a
// level), so the passes can be skipped without changing a pixel.
bool FadeChangesNothing(float amount) { return !(std::fabs(amount) * 255.0f >= 0.5f); }

// Gives an unsigned angle from 0 to 180 degrees; the caller adds the sign. A vector of almost no
// length gives 0 instead of a division by zero, and the clamp keeps a rounded cosine just above 1
// from making acos return NaN.
float AngleDegrees(Vector3 a, Vector3 b) {
    const float la = glm::length(a), lb = glm::length(b);
    if (la < 1e-15f || lb < 1e-15f) return 0;
    return std::acos(std::clamp(glm::dot(a, b) / (la * lb), -1.0f, 1.0f)) * Mathf::Rad2Deg;
}

}  // namespace

TexturePaintScript::TexturePaintScript() {
    // Invoke and InvokeRepeating refer to methods by these names, so each timer needs its name
    // registered here first.
    RegisterMessage(UpdateMessage, &TexturePaintScript::UpdateColor);
    RegisterMessage(UpdateCpuMessage, &TexturePaintScript::UpdateColorCPU);
    RegisterMessage(DissipateMessage, &TexturePaintScript::DissipateColor);
    RegisterMessage(DissipateTexMessage, &TexturePaintScript::DissipateColorTex);
    RegisterMessage(DissipateCpuMessage, &TexturePaintScript::DissipateColorCPU);
}

// ---- start ----------------------------------------------------------------------------

void TexturePaintScript::Awake() {
    // Registering in Awake comes before Start builds the textures; the connector at once copies
    // its latest brush list into this surface.
    TexturePaintConnector* connector = TexturePaintConnector::FindOrCreate();
    colorConnectorObject = connector ? &connector->sceneObject() : nullptr;
    if (!colorConnectorObject) {
        LogError(
            "TexturePaintScript failed to find or create a TexturePaintConnector object.  Make sure the "
            "TexturePaintConnector script exists and can by found by the TexturePaintScript.");
        return;
    }
    colorConnectorScript = connector;
    if (!colorConnectorScript) {
        LogError(
            "TexturePaintScript failed to find or create a TexturePaintConnector script.  Make sure the "
            "TexturePaintConnector script exists and can by found by the TexturePaintScript.");
        return;
    }
    connector->RegisterColorSimActor(this);
}

// The order matters: the probe settles GPU or CPU before resources are made, shaders are
// registered before materials look them up, and the painting exists before the display and the
// kernels bind it. The started flag comes last, so nothing stamps or fades on half-built
// resources.
void TexturePaintScript::Start() {
    colorRenderTextureSource = colorRenderTextureDestination = nullptr;
    cpuColorTexture = nullptr;
    myTransform = &transform();
    myPosition = transform().position();
    myScale = transform().lossyScale();
    if (auto* filter = GetComponent<MeshFilter>()) myMesh = filter->mesh;

    if (useGpuMethod) {
        // A small trial target. If it cannot be created, useGpuMethod is switched off here, and
        // the branches below build and schedule the CPU path.
        RenderTexture probe(4, 4, "TexturePaintProbe");
        if (!probe.Create()) {
            useGpuMethod = false;
            LogWarning("TexturePaint cannot create render textures on this device; painting falls back to the CPU.");
        } else {
            probe.Release();
        }
    }
    TexturePaintShaders::Register();
    if (useGpuMethod)
        CreateGpuResources();
    else
        CreateCpuResources();
    CreateMaterials();

    rememberedColorDissipation_ = colorDissipation;
    currentDissipation_ = useColorDissipation ? colorDissipation : 0.0f;

    // The engine has no terrains, so isTerrain stays false.
    BindDisplayMaterial();
    RefreshTransformCache();
    InitializeContent();
    BindConstantShaderInputs();

    // The test for a rate above zero also protects the division; 20 updates per second give an
    // interval of 0.05 s. With syncWithUpdate, Update drives the stamping instead of a timer.
    if (colorUpdateFPS > 0 && !syncWithUpdate)
        InvokeRepeating(useGpuMethod ? UpdateMessage : UpdateCpuMessage, FirstTimerDelay, 1.0f / colorUpdateFPS);
    ScheduleFading();
    owned_.started = true;
}

void TexturePaintScript::CreateGpuResources() {
    // A resolution of 0 or less still yields a 1 x 1 target.
    const int side = std::max(1, resolution);
    auto target = [&](const char* name) {
        auto* rt = AssetRegistry::Create<RenderTexture>(side, side, name);
        rt->filterMode = FilterMode::Point;
        rt->wrapMode = TextureWrapMode::Clamp;
        rt->Create();
        // Entered in owned_ so that ReleaseResources deletes it with the surface.
        owned_.assets.emplace_back(rt);
        return rt;
    };
    colorRenderTextureSource = target("TexturePaintColorSource");
    colorRenderTextureDestination = target("TexturePaintColorDestination");
}

void TexturePaintScript::CreateCpuResources() {
    const int side = std::max(1, resolution);
    auto* texture = AssetRegistry::Create<Texture2D>(side, side, "TexturePaintColorCPU");
    texture->filterMode = FilterMode::Point;
    texture->wrapMode = TextureWrapMode::Clamp;
    owned_.assets.emplace_back(texture);
    cpuColorTexture = texture;
}

// Returns null after logging when the shader is missing. Code that uses these materials tests for
// null, so only the passes that need that shader drop out.
Material* TexturePaintScript::MakeMaterial(const std::string& shaderName) {
    Shader* shader = Shader::Find(shaderName);
    if (!shader) {
        LogError(shaderName + " could not be found.  TexturePaint cannot be simulated without this shader.");
        return nullptr;
    }
    auto* material = AssetRegistry::Create<Material>(shader, shaderName);
    owned_.assets.emplace_back(material);
    return material;
}

// Both paths use the kernels: the fallback runs them in place on the CPU texture.
void TexturePaintScript::CreateMaterials() {
    impulseLocationMat = MakeMaterial(TexturePaintShaders::ImpulseLocationShader);
    impulseLocation4Mat = MakeMaterial(TexturePaintShaders::ImpulseLocation4Shader);
    impulseLocation8Mat = MakeMaterial(TexturePaintShaders::ImpulseLocation8Shader);
    impulseLocationTexMat = MakeMaterial(impulseTextureShaderName);
    initializeToValueMat = MakeMaterial(TexturePaintShaders::InitializeToValueShader);
    initializeToTextureMat = MakeMaterial(TexturePaintShaders::InitializeToTextureShader);
    colorDissipationMat = MakeMaterial(TexturePaintShaders::ColorDissipationShader);
    colorDissipationTexMat = MakeMaterial(TexturePaintShaders::ColorDissipationTexShader);
    blitMaterial = MakeMaterial(TexturePaintShaders::BlitShader);

    auto* buffer = AssetRegistry::Create<Texture2D>(BatchSize, BatchRows, "TexturePaintBatchBuffer");
    buffer->filterMode = FilterMode::Point;
    buffer->wrapMode = TextureWrapMode::Clamp;
    owned_.assets.emplace_back(buffer);
    tempStorageBufferTexture = buffer;
}

Material* TexturePaintScript::SimpleMaterial() {
    // One material shared by the surfaces that find none of their own. It is left out of owned_,
    // so destroying one surface does not delete it for the others.
    static Ref<Material> simple;
    if (!simple) {
        TexturePaintShaders::Register();
        Shader* shader = Shader::Find(TexturePaintShaders::SandSurfaceShader);
        auto* material = AssetRegistry::Create<Material>(shader, SimpleMaterialName);
        AssetRegistry::SetPinned(material, true);
        simple = material;
    }
    return simple.Get();
}

void TexturePaintScript::BindDisplayMaterial() {
    // Tried in this order: the renderer's own material when useMyMaterial is set, then
    // materialTarget, then the shared simple material.
    Material* material = nullptr;
    if (useMyMaterial)
        if (auto* renderer = GetComponent<MeshRenderer>()) material = renderer->material();
    if (!material) material = materialTarget.Get();
    if (!material) material = SimpleMaterial();
    if (!material) return;
    if (!material->HasProperty(materialTextureSlot))
        LogError(
            "The Material Texture Slot entered in TexturePaint could not be found in the material TexturePaint is "
            "currently trying to use.  Make sure the texture slot name is correct and the material being used has "
            "that slot name.");
    material->SetTexture(materialTextureSlot, PaintTexture());
}

void TexturePaintScript::InitializeContent() {
    // A requested start texture that is not assigned falls back to the starting colour.
    const bool fromTexture = useStartColorTexture && startingColorTextureSource;
    if (!useGpuMethod) {
        if (fromTexture)
            ClearColorBufferToTexture(startingColorTextureSource.Get());
        else if (Texture2D* cpu = cpuColorTexture.Get()) {
            std::ranges::fill(cpu->Pixels(), startingColor.ToColor32());
            cpu->Apply();
        }
        return;
    }
    if (fromTexture) {
        if (Material* m = initializeToTextureMat.Get()) {
            m->SetTexture("initialTexture", startingColorTextureSource.Get());
            RunFullPass(m);
        }
    } else if (Material* m = initializeToValueMat.Get()) {
        m->SetColor("initialValue", startingColor);
        RunFullPass(m);
    }
}

void TexturePaintScript::BindConstantShaderInputs() {
    // Binding once is enough, because each pass ends with its result back in this same texture.
    // The strength and fade values are copies, however, so the Change methods have to write them
    // into the materials again.
    Texture* painting = PaintTexture();
    for (Material* m : {impulseLocationMat.Get(), impulseLocation4Mat.Get(), impulseLocation8Mat.Get(),
                        impulseLocationTexMat.Get()}) {
        if (!m) continue;
        m->SetTexture("fluidTex", painting);
        m->SetFloat("globalStrength", colorStrength);
    }
    for (Material* m : {impulseLocationMat.Get(), impulseLocation4Mat.Get(), impulseLocation8Mat.Get()}) {
        if (!m) continue;
        m->SetTexture("tempStorageBuffer", tempStorageBufferTexture.Get());
        m->SetFloat("halfStorageRDX", HalfStorageRDX);
    }
    for (Material* m : {colorDissipationMat.Get(), colorDissipationTexMat.Get()}) {
        if (!m) continue;
        m->SetTexture("fluidTex", painting);
        m->SetFloat("dissipation", currentDissipation_);
        m->SetColor("dissipationColor", colorDissipateTo);
    }
    if (Material* m = colorDissipationTexMat.Get())
        m->SetTexture("dissipationTex", colorDissipationTextureSource.Get());
}

void TexturePaintScript::ScheduleFading() {
    // On render targets the textured fade takes precedence over the plain one, and only one of
    // them is scheduled. The CPU path has the plain fade only.
    if (useGpuMethod) {
        if (useColorDissipationTexture)
            InvokeRepeating(DissipateTexMessage, FirstTimerDelay, DissipationInterval);
        else if (useColorDissipation)
            InvokeRepeating(DissipateMessage, FirstTimerDelay, DissipationInterval);
    } else if (useColorDissipation) {
        InvokeRepeating(DissipateCpuMessage, FirstTimerDelay, DissipationInterval);
    }
}

void TexturePaintScript::OnDestroy() { ReleaseResources(); }

void TexturePaintScript::ReleaseResources() {
    // Empty references are skipped. Clearing the list leaves a second call nothing to delete, and
    // resetting the started flag turns later stamps and fade ticks into no-ops.
    for (auto& asset : owned_.assets)
        if (Object* object = asset.Get()) AssetRegistry::Delete(object);
    owned_.assets.clear();
    owned_.started = false;
}

Texture* TexturePaintScript::PaintTexture() const {
    if (useGpuMethod) return colorRenderTextureSource.Get();
    return cpuColorTexture.Get();
}

// ---- updates --------------------------------------------------------------------------

void TexturePaintScript::Update() {
    if (syncWithUpdate) ForceColorUpdate();
}

// Still subject to updateDelay, unlike StampNow, which stamps on each call once the surface has
// started.
void TexturePaintScript::ForceColorUpdate() {
    if (useGpuMethod)
        UpdateColor();
    else
        UpdateColorCPU();
}

void TexturePaintScript::StampNow() {
    if (!owned_.started) return;
    RefreshTransformCache();
    StampCycle();
}

bool TexturePaintScript::AccumulateUpdateDelay() {
    // The remainder carries over to keep the average rate: with a delay of 0.1 s, 0.12 s elapsed
    // lets this cycle run and leaves 0.02 s towards the next.
    updateDelayElapsed += Time::deltaTime();
    if (updateDelayElapsed < updateDelay) return false;
    updateDelayElapsed -= updateDelay;
    return true;
}

void TexturePaintScript::UpdateColor() {
    if (!owned_.started) return;
    // The timer keeps the message name chosen at start, so each update method hands over to the
    // other when the mode differs. The flag does not change on the way, so there is one hop at
    // most.
    if (!useGpuMethod) {
        UpdateColorCPU();
        return;
    }
    if (!AccumulateUpdateDelay()) return;
    RefreshTransformCache();
    StampCycle();
}

void TexturePaintScript::UpdateColorCPU() {
    if (!owned_.started) return;
    if (useGpuMethod) {
        UpdateColor();
        return;
    }
    if (!AccumulateUpdateDelay()) return;
    RefreshTransformCache();
    StampCycle();
}

void TexturePaintScript::RefreshTransformCache() {
    if (!myTransform) return;
    // Refreshed before each cycle because the surface may have moved or been rescaled. A mesh of
    // 10 x 0 x 10 at scale 2 gives a size of 20 x 0 x 20 and a magnitude of about 28.3; without a
    // mesh the size is 0.
    myPosition = myTransform->position();
    myScale = myTransform->lossyScale();
    if (isTerrain) return;
    const Vector3 meshSize = myMesh ? myMesh->bounds().size() : Vector3(0, 0, 0);
    myBoundsSize = meshSize * myScale;
    myBoundsMagnitude = glm::length(myBoundsSize);
}

void TexturePaintScript::StampCycle() {
    Transform* surface = myTransform.Get();
    if (!surface) return;
    tempColorStorageCounter = 0;
    // The connector writes the length from outside, so it is capped to keep the index inside the
    // array.
    const int count = std::min(dynamicInputArrayLength, TexturePaintConnector::colorActorArraySize);
    for (int n = 0; n < count; ++n) {
        const colorInfluenceClass* brush = colorActorDynamicArray[static_cast<size_t>(n)].Get();
        Transform* actor = brush ? brush->myTransform.Get() : nullptr;
        if (!actor) {
            // A slot whose brush or transform is gone means the list is out of date; the end of
            // the cycle asks for a new one.
            updateInfluenceArray = true;
            continue;
        }
        if (!brush->addColor) continue;
        float size = brush->colorSize;
        // The factor is close to 1 / sqrt(3), which turns the length of a uniform scale vector
        // back into the scale: (2, 2, 2) has length 3.46 and gives about 2.
        if (brush->multiplySizeByScale) size *= 0.577f * glm::length(actor->lossyScale());
        const Vector3 actorPosition = actor->position();
        // A cheap sphere test before the exact mapping. The factor lies slightly above half the
        // diagonal: a 10 x 10 plane has magnitude 14.14 and reach 7.42, so a brush of size 1 is
        // skipped from a distance of about 8.42 on.
        if (!(myBoundsMagnitude * 0.525f + size > glm::distance(actorPosition, myPosition))) continue;

        float u = 0, v = 0;
        const bool textured = brush->useColorMaskTexture && brush->colorMaskTexture;
        float angle = 0;
        if (use3DPaint) {
            const Collider* collider = GetComponent<Collider>();
            if (!collider) continue;
            // Starts one brush size above the actor along its own up axis and runs two sizes down,
            // so it finds the surface up to one size away on either side. Without a collider or a
            // hit the brush is skipped.
            const Ray ray(actorPosition + actor->up() * size, -actor->up());
            RaycastHit hit;
            if (!collider->Raycast(ray, hit, 2.0f * size)) continue;
            // Maps the hit's 0 ... 1 to 0.25 ... 0.75, the range in which both paint modes place
            // the surface: 1 gives 1.25 / 2 + 0.125 = 0.75.
            u = (hit.textureCoord.x + 0.25f) / 2.0f + 0.125f;
            v = (hit.textureCoord.y + 0.25f) / 2.0f + 0.125f;
            angle = actor->localEulerAngles().y;
        } else {
            const Vector3 local = surface->InverseTransformPoint(actorPosition);
            // Gives the same range, falling along +x and +z: on a plane 10 wide at scale 1, x = -5
            // gives 0.75, x = 0 gives 0.5 and x = 5 gives 0.25. The value leaves 0 ... 1 only
            // beyond a full width from the centre.
            u = (1.0f - local.x * myScale.x / myBoundsSize.x) / 2.0f;
            v = (1.0f - local.z * myScale.z / myBoundsSize.z) / 2.0f;
            if (textured) {
                const Vector3 forward = actor->forward();
                // The angle itself has no sign, so the surface's right axis supplies it: a brush
                // whose forward points to the left of the surface's forward gets a negative angle.
                angle = AngleDegrees(forward, surface->forward());
                if (glm::dot(forward, surface->right()) < 0) angle = -angle;
            }
        }

        if (textured) {
            // Past the edge (or without a usable surface size) the cycle ends;
            // the actors after this one wait for the next cycle.
            if (!(u >= 0 && u < 1 && v >= 0 && v < 1)) break;
            // Sent once for each textured stamp, before its material is filled in; batched brushes
            // do not send it.
            Events::Notify(WillUpdateColorActor, this);
            StampBrushTexture(*brush, u, v, angle, size);
        } else {
            AddToBatch(*brush, u, v, size);
        }
    }
    // Also runs after the break above, so brushes queued earlier in the cycle are still stamped.
    // Queued brushes land after the textured ones met in the meantime, whatever their place in the
    // list.
    FlushBatch(true);

    if (updateInfluenceArray) {
        // The sort runs later on the connector's timer and then pushes its result here; the copy
        // taken now only brings this surface up to the last finished sort.
        if (TexturePaintConnector* connector = colorConnectorScript.Get()) {
            connector->SortActorArray();
            connector->GetActorArrayUpdate(this);
        }
        updateInfluenceArray = false;
    }
}

void TexturePaintScript::StampBrushTexture(const colorInfluenceClass& brush, float u, float v, float angle,
                                           float size) {
    Material* m = impulseLocationTexMat.Get();
    if (!m) return;
    m->SetVector("textureData", {u, v, brush.colorValue.a, 0});
    m->SetTexture("colorTexMask", brush.colorMaskTexture.Get());
    m->SetColor("modColor", brush.colorValue);
    // The extents enter the matrix as reciprocals, so a larger brush gives smaller factors: size 1
    // on a width of 10 with uvScaleBias 1 gives kx = 0.18 and a factor of about 5.56. Using x and
    // z separately allows for surfaces that are not square.
    const float kx = uvScaleBias * 1.8f * size / myBoundsSize.x;
    const float kz = uvScaleBias * 1.8f * size / myBoundsSize.z;
    const Matrix4x4 rotation = glm::rotate(Matrix4x4(1.0f), angle * Mathf::Deg2Rad, Vector3(0, 0, 1));
    // glm::scale multiplies on the right, so for a column vector the scaling acts before the
    // rotation. Swapping the two would skew turned stamps where kx and kz differ.
    m->SetMatrix("rotationMatrix", glm::scale(rotation, Vector3(1.0f / kx, 1.0f / kz, 0.0f)));
    m->SetTextureOffset("stickyMask", stickyMaskOffset);
    m->SetTextureScale("stickyMask", stickyMaskScale);
    RunStamp(m);
}

void TexturePaintScript::AddToBatch(const colorInfluenceClass& brush, float u, float v, float size) {
    // Each brush takes one column of the buffer: row 0 holds u and v, two channels each, row 1 the
    // colour, row 2 the size in two channels and the falloff, and row 3 zeros.
    const size_t column = static_cast<size_t>(tempColorStorageCounter);
    const Vector2 eu = EncodeFloatRG(u), ev = EncodeFloatRG(v);
    // The 0.5 fits the surface's half share of the coordinate range: size 1 on a width of 10 with
    // uvScaleBias 1 gives 0.05, the same as the change of u when a brush moves by 1.
    const Vector2 es = EncodeFloatRG(size / myBoundsSize.x * uvScaleBias * 0.5f);
    tempStorageArray[column] = {eu.x, eu.y, ev.x, ev.y};
    tempStorageArray[BatchSize + column] = brush.colorValue;
    tempStorageArray[2 * BatchSize + column] = {es.x, es.y, brush.colorFalloff, 0};
    tempStorageArray[3 * BatchSize + column] = {0, 0, 0, 0};
    // A full buffer is stamped at once and the column count restarts, so a cycle can take more
    // brushes than one batch holds.
    if (++tempColorStorageCounter == BatchSize) FlushBatch(false);
}

void TexturePaintScript::FlushBatch(bool partial) {
    const int used = tempColorStorageCounter;
    // Reset before the early returns, so a batch that cannot be drawn is dropped rather than mixed
    // into the next one.
    tempColorStorageCounter = 0;
    if (used == 0) return;
    // Unused columns may still hold brushes of an earlier batch and would stamp them again. Three
    // rows are enough, since AddToBatch writes only zeros to the fourth.
    if (partial)
        for (int row = 0; row < 3; ++row)
            for (int column = used; column < BatchSize; ++column)
                tempStorageArray[static_cast<size_t>(row * BatchSize + column)] = {0, 0, 0, 0};
    Texture2D* buffer = tempStorageBufferTexture.Get();
    if (!buffer) return;
    std::span<Color32> pixels = buffer->Pixels();
    // Color32 has 8 bits per channel, too coarse for a position; hence the split of u, v and size
    // over two channels.
    for (size_t i = 0; i < pixels.size() && i < tempStorageArray.size(); ++i)
        pixels[i] = tempStorageArray[i].ToColor32();
    buffer->Apply();
    // Takes the smallest kernel that holds the batch: 4 brushes use the first, 5 the second and 9
    // the full one.
    Material* m = used <= 4   ? impulseLocation4Mat.Get()
                  : used <= 8 ? impulseLocation8Mat.Get()
                              : impulseLocationMat.Get();
    RunStamp(m);
}

// ---- passes ---------------------------------------------------------------------------

void TexturePaintScript::RunStamp(Material* material) {
    Texture* painting = PaintTexture();
    if (!material || !painting) return;
    const int width = painting->width(), height = painting->height();
    // The rectangle is worked out from the material, so its inputs must be set before this call.
    // Setting fullTargetPasses runs the stamp over the whole painting instead.
    const RectInt bounds =
        fullTargetPasses ? RectInt{0, 0, width, height} : TexturePaintShaders::StampBounds(*material, width, height);
    if (bounds.Empty()) return;
    RunPasses(material, bounds);
}

void TexturePaintScript::RunFullPass(Material* material) {
    Texture* painting = PaintTexture();
    if (!material || !painting) return;
    RunPasses(material, {0, 0, painting->width(), painting->height()});
}

// Source to destination through the material, then the copy back: the next
// pass reads the updated painting. Only `bounds` is touched, in both.
void TexturePaintScript::RunPasses(Material* material, const RectInt& bounds) {
    if (useGpuMethod) {
        RenderTexture* source = colorRenderTextureSource.Get();
        RenderTexture* destination = colorRenderTextureDestination.Get();
        if (!source || !destination) return;
        Graphics::Blit(source, destination, material, -1, bounds);
        // Without the copy material the whole target is copied back, as that call takes no bounds.
        if (Material* copy = blitMaterial.Get())
            Graphics::Blit(destination, source, copy, -1, bounds);
        else
            Graphics::Blit(destination, source);
        return;
    }
    Texture2D* cpu = cpuColorTexture.Get();
    Shader* shader = material->shader();
    if (!cpu || !shader) return;
    // The kernels read each pixel before they write it, so they run in place.
    const BlitContext context{*material, cpu, TextureSampler::For(cpu), Graphics::TargetOf(*cpu), bounds};
    // Source and target are the same texture, so each pass continues from the result of the one
    // before.
    for (int pass = 0; pass < shader->passCount(); ++pass) (*shader->Pass(pass))(context);
    cpu->Apply(bounds);
}

// ---- fading, clearing, settings ---------------------------------------------------------

void TexturePaintScript::DissipateColor() {
    // Switching the fade off does not cancel its timer; the ticks end here because the current
    // value is then 0.
    if (!owned_.started || !useGpuMethod || FadeChangesNothing(currentDissipation_)) return;
    RunFullPass(colorDissipationMat.Get());
}

void TexturePaintScript::DissipateColorTex() {
    if (!owned_.started || !useGpuMethod || FadeChangesNothing(currentDissipation_)) return;
    RunFullPass(colorDissipationTexMat.Get());
}

void TexturePaintScript::DissipateColorCPU() {
    if (!owned_.started || useGpuMethod || FadeChangesNothing(currentDissipation_)) return;
    RunFullPass(colorDissipationMat.Get());
}

void TexturePaintScript::ClearColorBuffer(Color color) {
    if (!useGpuMethod) {
        if (Texture2D* cpu = cpuColorTexture.Get()) {
            std::ranges::fill(cpu->Pixels(), color.ToColor32());
            cpu->Apply();
        }
        return;
    }
    Material* m = initializeToValueMat.Get();
    if (!m) return;
    m->SetColor("initialValue", {color.r, color.g, color.b, 0});
    RunFullPass(m);
}

void TexturePaintScript::ClearColorBufferToTexture(Texture* texture) {
    if (!texture) {
        LogWarning(
            "ClearColorBufferToTexture() was called without supplying a colorTexture to the function.  The "
            "TexturePaint Color buffer has not been cleared to the texture value.");
        return;
    }
    Material* m = initializeToTextureMat.Get();
    if (!m) return;
    m->SetTexture("initialTexture", texture);
    RunFullPass(m);
}

void TexturePaintScript::ChangeColorStrength(float value) {
    // Batches of different sizes use different materials, so the new strength has to reach all
    // four.
    colorStrength = value;
    for (Material* m :
         {impulseLocationMat.Get(), impulseLocation4Mat.Get(), impulseLocation8Mat.Get(), impulseLocationTexMat.Get()})
        if (m) m->SetFloat("globalStrength", value);
}

void TexturePaintScript::ChangeColorDissipationStrength(float value) {
    colorDissipation = value;
    // Kept even while fading is off: a strength of 0.2 set now takes effect when
    // ChangeColorDissipationBool switches fading on.
    rememberedColorDissipation_ = value;
    if (!useColorDissipation) {
        LogWarning(
            "TexturePaint Color dissipation is currently disabled. To see color dissipation, make sure it is "
            "enabled.");
        return;
    }
    currentDissipation_ = value;
    for (Material* m : {colorDissipationMat.Get(), colorDissipationTexMat.Get()})
        if (m) m->SetFloat("dissipation", value);
}

void TexturePaintScript::ChangeColorDissipateTo(Color color) {
    colorDissipateTo = color;
    for (Material* m : {colorDissipationMat.Get(), colorDissipationTexMat.Get()})
        if (m) m->SetColor("dissipationColor", color);
}

void TexturePaintScript::ChangeColorDissipationBool(bool on) {
    if (on)
        colorDissipation = rememberedColorDissipation_;
    else
        rememberedColorDissipation_ = colorDissipation;
    useColorDissipation = on;
    currentDissipation_ = on ? colorDissipation : 0.0f;
    for (Material* m : {colorDissipationMat.Get(), colorDissipationTexMat.Get()})
        if (m) m->SetFloat("dissipation", currentDissipation_);
    // Switching fading on later than the start still needs its timer.
    if (on && owned_.started && !IsInvoking(DissipateMessage) && !IsInvoking(DissipateTexMessage) &&
        !IsInvoking(DissipateCpuMessage))
        ScheduleFading();
}

Vector2 TexturePaintScript::EncodeFloatRG(float value) {
    // Values outside the range saturate instead of wrapping in fract: 1.2 is stored as 0.9999 and
    // -0.1 as 0, so a batched brush beyond the range is placed at its edge.
    const float v = std::clamp(value, 0.0f, 0.9999f);
    Vector2 e = glm::fract(kEncodeMul2 * v);
    // Takes the part carried by the second component out of the first, so that the weighted sum in
    // DecodeFloatRG does not count it twice.
    e.x -= e.y * kEncodeBit;
    return e;
}

float TexturePaintScript::DecodeFloatRG(float x, float y) { return glm::dot(Vector2(x, y), kDecodeDot2); }
