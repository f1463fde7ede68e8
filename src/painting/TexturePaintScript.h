#pragma once
#include <array>
#include <string>
#include <vector>

#include "painting/TexturePaintConnector.h"
#include "painting/colorInfluenceClass.h"
#include "platform/core/Math.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/Mesh.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/graphics/Texture2D.h"
#include "platform/scene/Component.h"
#include "platform/scene/Event.h"

// A paint surface: a square colour render target on a flat mesh into which
// every nearby influence actor stamps its brush, through the sticky mask.
//
// Stamp coordinates (u, v) follow the surface's local x and z axes and fall
// from 0.75 to 0.25 across the mesh (the ray cycle maps texture coordinates
// t to t / 2 + 0.25, the same range), so the stamp shaders read the target
// coordinate as (u - 0.25) * 2. The surface mesh therefore carries texture
// coordinates that fall from 1 to 0 along +x and +z (TexturePaintPlaneMesh).
//
// Each stamp touches only the rectangle its brush can reach, in the stamp
// pass and in the copy back; the pixels are those of full-target passes.
class TexturePaintScript : public Platform::Component {
public:
    static constexpr float kEncodeBit = 1.0f / 255.0f;
    static constexpr Platform::Vector2 kEncodeMul2{1.0f, 255.0f};
    static constexpr Platform::Vector2 kDecodeDot2{1.0f, 1.0f / 255.0f};
    static constexpr int BatchSize = 16;
    static constexpr int BatchRows = 4;
    static constexpr const char* SimpleMaterialName = "TexturePaintSimpleMat";

    TexturePaintScript();

    // Scene values.
    int resolution = 64;
    float colorUpdateFPS = 25;
    bool syncWithUpdate = false;
    bool useGpuMethod = true;
    float colorStrength = 1;
    bool useColorDissipation = true;
    float colorDissipation = 0.001f;
    bool useColorDissipationTexture = false;
    Platform::Color colorDissipateTo{0, 0, 0, 0};
    Platform::Color startingColor = Platform::Color::Black();
    bool useStartColorTexture = false;
    Platform::Ref<Platform::Texture2D> startingColorTextureSource;
    Platform::Ref<Platform::Texture2D> colorDissipationTextureSource;
    Platform::Ref<Platform::Material> materialTarget;
    bool useMyMaterial = true;
    std::string materialTextureSlot = "_MainTex";
    bool use3DPaint = false;
    float uvScaleBias = 1;
    Platform::Vector2 stickyMaskOffset{0, 0};
    Platform::Vector2 stickyMaskScale{1, 1};
    std::string impulseTextureShaderName = "TexturePaint/TexturePaintImpulseLocationTexShader";
    float updateDelay = 0.066f;
    // Runs every stamp over the whole target, as a GPU pass would. Slower;
    // for reference checks of the rectangle path.
    bool fullTargetPasses = false;

    // Raised before each brush-texture stamp, while nothing of it is drawn yet.
    Platform::Event<TexturePaintScript*> WillUpdateColorActor;

    // One update now: UpdateColor on the GPU path, UpdateColorCPU otherwise;
    // still subject to updateDelay.
    void ForceColorUpdate();
    // One stamp of every actor where it stands now, whatever the update delay
    // (a caller spacing stamps along a path paces them itself).
    void StampNow();
    void UpdateColor();
    void UpdateColorCPU();
    void DissipateColor();
    void DissipateColorTex();
    void DissipateColorCPU();

    void ClearColorBuffer(Platform::Color color);
    void ClearColorBufferToTexture(Platform::Texture* texture);
    void ChangeColorStrength(float value);
    void ChangeColorDissipationStrength(float value);
    void ChangeColorDissipateTo(Platform::Color color);
    void ChangeColorDissipationBool(bool on);

    static Platform::Vector2 EncodeFloatRG(float value);
    static float DecodeFloatRG(float x, float y);

    // The painting as it is shown: the source target on the GPU path, the
    // CPU texture on the fallback path.
    Platform::Texture* PaintTexture() const;
    bool IsStarted() const { return owned_.started; }
    // Fading amount currently handed to the fade passes.
    float CurrentDissipation() const { return currentDissipation_; }

    // The shared display material used when neither the renderer's nor
    // materialTarget is available.
    static Platform::Material* SimpleMaterial();

    // State (read by the undo controller, the projects and the proxies).
    Platform::Ref<Platform::RenderTexture> colorRenderTextureSource;
    Platform::Ref<Platform::RenderTexture> colorRenderTextureDestination;
    Platform::Ref<Platform::Texture2D> cpuColorTexture;
    Platform::Ref<Platform::Material> impulseLocationMat, impulseLocation4Mat, impulseLocation8Mat,
        impulseLocationTexMat;
    Platform::Ref<Platform::Material> colorDissipationMat, colorDissipationTexMat;
    Platform::Ref<Platform::Material> initializeToValueMat, initializeToTextureMat;
    Platform::Ref<Platform::Material> blitMaterial;
    Platform::Ref<Platform::Texture2D> tempStorageBufferTexture;
    std::array<Platform::Color, BatchSize * BatchRows> tempStorageArray{};
    int tempColorStorageCounter = 0;
    TexturePaintConnector::ActorArray colorActorDynamicArray;
    int dynamicInputArrayLength = 0;
    bool updateInfluenceArray = false;
    Platform::Ref<Platform::Transform> myTransform;
    Platform::Vector3 myPosition{0, 0, 0};
    Platform::Vector3 myScale{1, 1, 1};
    Platform::Ref<Platform::Mesh> myMesh;
    Platform::Vector3 myBoundsSize{0, 0, 0};
    float myBoundsMagnitude = 0;
    bool isTerrain = false;
    float updateDelayElapsed = 0;
    Platform::Ref<Platform::SceneObject> colorConnectorObject;
    Platform::Ref<TexturePaintConnector> colorConnectorScript;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    // Where a stamp goes: the GPU targets or, in place, the CPU texture.
    void RunStamp(Platform::Material* material);
    void RunFullPass(Platform::Material* material);
    void RunPasses(Platform::Material* material, const Platform::RectInt& bounds);
    void StampCycle();
    bool AccumulateUpdateDelay();
    void RefreshTransformCache();
    void StampBrushTexture(const colorInfluenceClass& brush, float u, float v, float angle, float size);
    void AddToBatch(const colorInfluenceClass& brush, float u, float v, float size);
    void FlushBatch(bool partial);
    void BindConstantShaderInputs();
    void BindDisplayMaterial();
    void InitializeContent();
    void CreateGpuResources();
    void CreateCpuResources();
    void CreateMaterials();
    Platform::Material* MakeMaterial(const std::string& shaderName);
    void ScheduleFading();
    void ReleaseResources();

    // What this surface made: a copy of the component (Instantiate) starts
    // afresh and makes its own.
    struct Owned {
        std::vector<Platform::Ref<Platform::Object>> assets;
        bool started = false;
        Owned() = default;
        Owned(const Owned&) {}
        Owned& operator=(const Owned&) { return *this; }
    };

    float currentDissipation_ = 0;
    float rememberedColorDissipation_ = 0;
    Owned owned_;
};
