#pragma once
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/graphics/Texture2D.h"
#include "platform/scene/Component.h"
#include "platform/scene/Event.h"
#include "projects/ProjectUndoStep.h"

#include "painting/TexturePaintScript.h"
#include "projects/ProjectTextureRenderer.h"
#include "regions/ImageRegionFiller.h"

namespace Tivolanti::Drawings {

// Undo and redo of a painting: a snapshot before each region fill and each
// sand stroke, undo and redo by swapping snapshots into the live textures,
// restoring surfaces the graphics device lost, and the project files.
class ProjectUndoController : public Platform::Component {
public:
    using StepPtr = std::shared_ptr<ProjectUndoStep>;

    static inline const std::string ColorsFileUsage = "_col";
    static inline const std::string TexturesFileUsage = "_tex";
    static inline const std::string DataFileExtension = ".data";
    static inline const std::string PreviewFileExtension = ".png";
    // Beside a project while a save is being put in place (see SerializeStep).
    static inline const std::string CommitFileExtension = ".commit";
    static inline const std::string StagedFileSuffix = ".staged";

    Platform::Event<ProjectUndoController*> AddedStep, UndidStep, RedidStep;

    ProjectUndoController();

    int MaxNumberOfSteps() const { return maxNumberOfSteps < 1 ? 1 : maxNumberOfSteps; }
    std::vector<TexturePaintScript*> TexturePaintScripts() const;
    Platform::Texture2D* PeeledRegionsTexture() const { return peeledRegionsTexture.Get(); }
    ImageRegionFiller* Filler() const { return filler.Get(); }
    Tivolanti::Drawings::ProjectTextureRenderer* ProjectTextureRenderer() const { return projectTextureRenderer.Get(); }
    // The colour render texture of each paint script; empty without scripts.
    std::vector<Platform::RenderTexture*> ProjectTargetTextures() const;
    // How many surface files a project holds.
    int SurfaceCount() const;

    const std::vector<StepPtr>& Steps() const { return steps; }
    const std::vector<StepPtr>& RedoSteps() const { return redoSteps; }
    const StepPtr& MostRecentStep() const { return mostRecentStep; }
    const StepPtr& StartingStep() const { return startingStep; }
    Platform::Texture2D* PreviewTexture() const { return previewTexture.Get(); }
    void SetPreviewTexture(Platform::Texture2D* t) { previewTexture = t; }
    bool CanUndo() const { return !steps.empty(); }
    bool CanRedo() const { return !redoSteps.empty(); }
    bool PaintingEventReceived() const { return paintingEventReceived; }

    // Snapshot of the live surfaces and mask; none when either is missing.
    StepPtr GetStep();
    void Apply(const StepPtr& step);
    void AddStep(StepPtr step);
    void AddPeelingStep() { AddStep(GetStep()); }
    void AddDrawingStep() { AddStep(GetStep()); }
    void UndoStep();
    void RedoStep();
    void RevertStep() { Apply(mostRecentStep); }
    void SetupStartingStep();
    void TrimSteps();
    void ReleaseUnusedAssetsIfNeeded();
    Platform::Routine ReleaseUnusedAssets();
    bool UnloadingUnusedAssets() const { return unloadingUnusedAssets; }
    // Ends a stroke in progress: the snapshot that matches the screen is taken.
    void EndPaintingStroke();
    // Memory the undo history holds: every distinct compressed tile of the
    // stacks and snapshots, plus the copy of the last snapshot's pixels.
    size_t SnapshotMemoryBytes() const;
    // Bytes of snapshot blocks moved to the scratch file so far.
    size_t SpilledBytes() const { return spillFile ? size_t(spillFile->Size()) : 0; }
    void KeepWithinMemoryBudget();

    // Project files, in the persistent data directory.
    // Writes the project atomically: every file is staged beside its final
    // name, a commit record is written, the staged files are renamed into
    // place, surplus files are dropped, and the commit record goes last. An
    // interrupted save is finished (or dropped, before the commit record
    // exists) the next time the project is touched.
    void SerializeStep(const std::string& filenamePrefix);
    void DeserializeStep(const std::string& filenamePrefix);
    void DeleteStep(const std::string& filenamePrefix);
    bool IsProjectValid(const std::string& filenamePrefix);
    void DeleteSerializationData(const std::string& filenamePrefix);
    void WriteSerializationData(const std::string& filenamePrefix);
    bool WriteSerializationData(const std::string& filenamePrefix, const std::string& fileUsage, int fileIndex,
                                std::span<const Platform::Color32> colors);
    enum class ReadResult { Read, Missing, WrongSize };
    // Exactly four bytes per element of `colors`; a file of another length
    // is refused with one log line and leaves `colors` untouched.
    ReadResult ReadSerializationData(const std::string& filenamePrefix, const std::string& fileUsage, int fileIndex,
                                     std::span<Platform::Color32> colors);
    Platform::Texture2D* SaveImage(const std::string& path);
    Platform::Texture2D* LoadImage(const std::string& path);
    // Finishes or drops a save that was interrupted; true when one was found.
    static bool CompleteInterruptedSave(const std::string& filenamePrefix);
    // The same for every project in the data directory.
    static int CompleteInterruptedSaves();

    // Full path of a project file; none when the prefix would leave the data directory.
    static std::optional<std::string> ProjectFilePath(const std::string& fileName);
    static std::optional<std::string> DataFilePath(const std::string& prefix, const std::string& usage, int index);

    // Scene values.
    int maxNumberOfSteps = 50;
    std::vector<Platform::Ref<TexturePaintScript>> texturePaintScripts;
    Platform::Ref<Platform::Texture2D> peeledRegionsTexture;
    Platform::Ref<ImageRegionFiller> filler;
    Platform::Ref<Tivolanti::Drawings::ProjectTextureRenderer> projectTextureRenderer;
    // Surfaces a project holds when no paint scripts are set (the project
    // coordinator's own controller, which only checks and deletes files).
    int serializedSurfaceCount = 2;
    // Memory the undo history may hold (compressed blocks and the copy of
    // the last snapshot). Beyond it the blocks of the oldest steps move to an
    // unnamed scratch file in the cache directory: every step is kept.
    size_t snapshotMemoryBudget = 100u * 1024u * 1024u;

protected:
    void Awake() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    // The pixels of the last snapshot taken or applied, so that the next one
    // only compresses the tiles that changed and Apply only writes the tiles
    // that differ.
    struct Shadow {
        StepPtr step;
        std::vector<std::vector<Platform::Color32>> surfaces;
        std::vector<uint64_t> surfaceVersions;
        std::vector<Platform::Color32> mask;
        uint64_t maskVersion = 0;
    };

    void BeginListeningToFillerEvents();
    void EndListeningToFillerEvents();
    void BeginListeningToPaintEvents();
    void EndListeningToPaintEvents();
    void FillerWillFillRegion(ImageRegionFiller* sender, int regionIndex);
    void FillerDidFillRegion(ImageRegionFiller* sender, int regionIndex);
    void PaintWillUpdateColorActor(TexturePaintScript* sender);
    void RestoreLostSurfaces();
    bool PrimaryPointerReleased() const;
    StepPtr StepOf(std::vector<std::span<const Platform::Color32>> surfaces, std::span<const Platform::Color32> mask,
                   int maskWidth, int maskHeight, bool remember);
    void DropSurplusFiles(const std::string& prefix, int surfaceCount);

    std::vector<Platform::Ref<TexturePaintScript>> listenedScripts;
    Platform::Ref<ImageRegionFiller> listenedFiller;
    std::vector<StepPtr> steps;
    StepPtr mostRecentStep;
    std::vector<StepPtr> redoSteps;
    Platform::Ref<Platform::Texture2D> previewTexture;
    bool paintingEventReceived = false;
    StepPtr startingStep;
    bool unloadingUnusedAssets = false;
    Shadow shadow;
    std::shared_ptr<SnapshotSpillFile> spillFile;
    bool spillFailed = false;
};

}  // namespace Tivolanti::Drawings
