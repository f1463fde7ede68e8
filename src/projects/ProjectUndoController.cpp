/*
 * Records the paint surfaces and the mask as snapshots for undo and redo, and keeps the same
 * pixels as project files. A fill, or the first paint event of a stroke, puts the picture before
 * the change on the undo stack; the picture after it goes into mostRecentStep, from which lost
 * surfaces are restored. GetStep and Apply share the shadow, a plain copy of the last snapshot, to
 * handle just the tiles that changed. Saving stages new files, writes a commit record and then
 * renames; loading, validating, deleting and saving again first finish or clear an interrupted
 * save.
 */
#include "projects/ProjectUndoController.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <unordered_set>

#include "foundation/GraphicsUtilities.h"
#include "painting/TexturePaintScript.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/scene/Scene.h"
#include "platform/storage/File.h"
#include "platform/storage/Paths.h"
#include "projects/ProjectTextureRenderer.h"
#include "regions/ImageRegionFiller.h"

namespace Tivolanti::Drawings {
namespace {

using Platform::Color32;
namespace fs = std::filesystem;

// ParseCommit compares the whole first line with this text. After a change here, records written
// with the old text count as unreadable and are dropped together with their staged files.
constexpr const char* CommitHeader = "tivolanti-project-commit 1";

// On POSIX systems a rename is durable once its directory is flushed, which is what RunCommit
// needs. If the directory cannot be opened, the flush is skipped without an error.
void SyncDirectory(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The bytes are a view into the caller's pixels, not a copy, so they must be used while that
// buffer exists and keeps its size.
std::span<const uint8_t> BytesOf(std::span<const Color32> colors) {
    return {reinterpret_cast<const uint8_t*>(colors.data()), colors.size() * sizeof(Color32)};
}

// A file name of the project `prefix`: nothing that could name another
// project or leave the data directory.
bool BelongsTo(const std::string& name, const std::string& prefix) {
    // The name must be longer than the prefix, so that there is a next character to test. For the
    // prefix project_1, the name project_10.x has a 0 there and is refused, while project_1.x
    // passes.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
    const char next = name[prefix.size()];
    if (next != '_' && next != '.') return false;
    return name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

struct CommitPlan {
    std::vector<std::pair<std::string, std::string>> renames;  // staged -> final, names in the data directory
    std::vector<std::string> deletions;
};

// The end line comes last, so that ParseCommit can tell a record that was cut short from a whole
// one.
std::string CommitText(const CommitPlan& plan) {
    std::string text = std::string(CommitHeader) + "\n";
    for (auto& [from, to] : plan.renames) text += "rename " + from + " " + to + "\n";
    for (auto& name : plan.deletions) text += "delete " + name + "\n";
    text += "end\n";
    return text;
}

// None unless the record is whole and names only files of the project.
std::optional<CommitPlan> ParseCommit(const std::string& text, const std::string& prefix) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != CommitHeader) return std::nullopt;
    CommitPlan plan;
    bool ended = false;
    while (std::getline(in, line)) {
        if (line == "end") {
            ended = true;
            break;
        }
        // The fourth word is read just to catch surplus: a rename needs exactly two names, a
        // delete exactly one. One bad line rejects the record, so no part of a doubtful plan is
        // run.
        std::istringstream words(line);
        std::string verb, a, b, rest;
        words >> verb >> a >> b >> rest;
        // The first name must be the second plus the staged suffix, so a rename can only put a
        // staged file under its own final name.
        if (verb == "rename" && !b.empty() && rest.empty() && BelongsTo(a, prefix) && BelongsTo(b, prefix) &&
            a == b + ProjectUndoController::StagedFileSuffix)
            plan.renames.emplace_back(a, b);
        else if (verb == "delete" && !a.empty() && b.empty() && BelongsTo(a, prefix))
            plan.deletions.push_back(a);
        else
            return std::nullopt;
    }
    if (!ended) return std::nullopt;
    return plan;
}

// Can run again after a stop half way: a staged file that is gone was renamed the first time, and
// the ones still there are moved now.
void RunCommit(const CommitPlan& plan) {
    const std::string& dir = Platform::Paths::PersistentDataPath();
    for (auto& [from, to] : plan.renames) {
        const std::string source = dir + "/" + from;
        if (!Platform::File::Exists(source)) continue;  // already in place
        std::error_code ec;
        fs::rename(source, dir + "/" + to, ec);
        if (ec) Platform::LogError("Projects: cannot put " + to + " in place: " + ec.message());
    }
    for (auto& name : plan.deletions) Platform::File::Delete(dir + "/" + name);
    // Callers delete the commit record after this returns. Flushing first keeps the renames from
    // being lost once the record that could repeat them is gone.
    SyncDirectory(dir);
}

// Uses two patterns, one for each separator BelongsTo accepts, because a plain project_1* would
// also match the staged files of project_10.
void DeleteStagedFiles(const std::string& prefix) {
    const std::string& dir = Platform::Paths::PersistentDataPath();
    for (const std::string& pattern : {prefix + "_*" + ProjectUndoController::StagedFileSuffix,
                                       prefix + ".*" + ProjectUndoController::StagedFileSuffix})
        for (const std::string& path : Platform::File::List(dir, pattern)) Platform::File::Delete(path);
}

// The prefix becomes part of file names and of List patterns. Separators, wildcards and the names
// . and .. are therefore refused, as is an empty prefix.
bool IsPlainPrefix(const std::string& prefix) {
    return !prefix.empty() && prefix.find('/') == std::string::npos && prefix.find('\\') == std::string::npos &&
           prefix.find('\0') == std::string::npos && prefix.find('*') == std::string::npos &&
           prefix.find('?') == std::string::npos && prefix != "." && prefix != "..";
}

}  // namespace

ProjectUndoController::ProjectUndoController() {}

std::vector<TexturePaintScript*> ProjectUndoController::TexturePaintScripts() const {
    std::vector<TexturePaintScript*> out;
    for (auto& s : texturePaintScripts)
        if (auto* script = s.Get()) out.push_back(script);
    return out;
}

// The position in this list is a surface's index in the snapshots and in the file names. Scripts
// without a texture leave no gap, so changing which scripts have one shifts the indices of those
// behind.
std::vector<Platform::RenderTexture*> ProjectUndoController::ProjectTargetTextures() const {
    std::vector<Platform::RenderTexture*> out;
    for (TexturePaintScript* s : TexturePaintScripts())
        if (auto* rt = s->colorRenderTextureSource.Get()) out.push_back(rt);
    return out;
}

// Without script slots the serialized number stands in, and a negative one counts as 0.
// IsProjectValid compares the result with the number of texture files.
int ProjectUndoController::SurfaceCount() const {
    return texturePaintScripts.empty() ? std::max(0, serializedSurfaceCount) : static_cast<int>(texturePaintScripts.size());
}

// ---------------------------------------------------------------- listening

void ProjectUndoController::Awake() {
    BeginListeningToFillerEvents();
    BeginListeningToPaintEvents();
}

// Closes an open stroke, so that its final picture is recorded and the next paint event starts a
// new step.
void ProjectUndoController::OnDisable() { EndPaintingStroke(); }

void ProjectUndoController::OnDestroy() {
    EndListeningToFillerEvents();
    EndListeningToPaintEvents();
}

void ProjectUndoController::BeginListeningToFillerEvents() {
    if (ImageRegionFiller* f = filler.Get()) {
        f->WillFillRegion.Add(this, &ProjectUndoController::FillerWillFillRegion);
        f->DidFillRegion.Add(this, &ProjectUndoController::FillerDidFillRegion);
        // Remembers the filler that was really subscribed to, so that the handlers are removed
        // from that one even if the scene value has changed since.
        listenedFiller = f;
    }
}

void ProjectUndoController::EndListeningToFillerEvents() {
    if (ImageRegionFiller* f = listenedFiller.Get()) {
        f->WillFillRegion.Remove(this, &ProjectUndoController::FillerWillFillRegion);
        f->DidFillRegion.Remove(this, &ProjectUndoController::FillerDidFillRegion);
    }
    listenedFiller = nullptr;
}

void ProjectUndoController::BeginListeningToPaintEvents() {
    for (TexturePaintScript* s : TexturePaintScripts()) {
        s->WillUpdateColorActor.Add(this, &ProjectUndoController::PaintWillUpdateColorActor);
        listenedScripts.emplace_back(s);
    }
}

void ProjectUndoController::EndListeningToPaintEvents() {
    // Goes through the scripts noted at subscription, not the current scene list, and passes over
    // those that are gone.
    for (auto& r : listenedScripts)
        if (TexturePaintScript* s = r.Get()) s->WillUpdateColorActor.Remove(this, &ProjectUndoController::PaintWillUpdateColorActor);
    listenedScripts.clear();
}

// Runs before the fill changes the picture, so undoing the step brings back the state without the
// fill.
void ProjectUndoController::FillerWillFillRegion(ImageRegionFiller*, int) { AddStep(GetStep()); }

// The fill changed the screen: the snapshot that matches it is taken now, so
// that a lost surface comes back with the peel.
void ProjectUndoController::FillerDidFillRegion(ImageRegionFiller*, int) {
    if (StepPtr after = GetStep()) mostRecentStep = after;
}

// The flag lets just the first event of a stroke take a snapshot; later ones return at once until
// EndPaintingStroke clears it. One undo therefore takes back the whole stroke.
void ProjectUndoController::PaintWillUpdateColorActor(TexturePaintScript*) {
    if (paintingEventReceived) return;
    paintingEventReceived = true;
    AddStep(GetStep());
}

// Any touch that ended or was cancelled counts, not just the first one on the screen.
bool ProjectUndoController::PrimaryPointerReleased() const {
    if (Platform::Input::GetMouseButtonUp(0)) return true;
    for (const auto& t : Platform::Input::touches())
        if (t.phase == Platform::TouchPhase::Ended || t.phase == Platform::TouchPhase::Canceled) return true;
    return false;
}

// Does nothing when no stroke is open, so Update and OnDisable can both call it. The picture after
// the stroke goes into mostRecentStep, not on the undo stack; it gets there as the picture before
// the next change.
void ProjectUndoController::EndPaintingStroke() {
    if (!paintingEventReceived) return;
    paintingEventReceived = false;
    if (StepPtr after = GetStep()) mostRecentStep = after;
}

void ProjectUndoController::Update() {
    // Must come before the end of a stroke is handled: GetStep creates a lost surface anew and
    // would record its contents as if they had been painted.
    RestoreLostSurfaces();
    // A stroke ends with the release of the pointer, and also when no pointer
    // is down any more (a release this controller did not see).
    if (paintingEventReceived &&
        (PrimaryPointerReleased() || (!Platform::Input::GetMouseButton(0) && Platform::Input::touchCount() == 0)))
        EndPaintingStroke();
}

void ProjectUndoController::RestoreLostSurfaces() {
    for (Platform::RenderTexture* rt : ProjectTargetTextures())
        if (!rt->IsCreated()) {
            // One lost surface is enough to apply the whole step, which covers the others too, so
            // the loop ends here. Before the first recent step the starting step serves, and with
            // neither Apply does nothing.
            Apply(mostRecentStep ? mostRecentStep : startingStep);
            return;
        }
}

// ---------------------------------------------------------------- snapshots

ProjectUndoController::StepPtr ProjectUndoController::GetStep() {
    // Captures the surfaces and the mask as one step and makes it the shadow's step. The result is
    // null without a surface or without a mask, so callers that need a picture have to test it.
    const auto targets = ProjectTargetTextures();
    Platform::Texture2D* mask = peeledRegionsTexture.Get();
    if (targets.empty() || !mask) return nullptr;
    // The last step is the base of the new one: Take gets its snapshot and the shadow's plain
    // pixels, so tiles that did not change can be shared between the steps.
    const ProjectUndoStep* before = shadow.step.get();
    shadow.surfaces.resize(targets.size());
    shadow.surfaceVersions.resize(targets.size());
    std::vector<TiledPixelSnapshot> surfaces;
    surfaces.reserve(targets.size());
    for (size_t i = 0; i < targets.size(); ++i) {
        Platform::RenderTexture* rt = targets[i];
        if (!rt->IsCreated()) rt->Create();
        std::span<const Color32> pixels = rt->Pixels();
        const TiledPixelSnapshot* previous =
            before && i < before->ProjectTargetTextures().size() ? &before->ProjectTargetTextures()[i] : nullptr;
        surfaces.push_back(TiledPixelSnapshot::Take(pixels, rt->width(), rt->height(), previous, shadow.surfaces[i]));
        // Brings the shadow level with the new snapshot. This has to follow Take, which still
        // compares against the old pixels.
        surfaces.back().CopyChangedTiles(previous, pixels, shadow.surfaces[i]);
        // Noted so that Apply can tell whether anything was drawn on the surface after this
        // snapshot.
        shadow.surfaceVersions[i] = rt->Version();
    }
    const std::vector<Color32>& maskPixels = mask->GetPixels32();
    const TiledPixelSnapshot* previousMask = before ? &before->PeeledRegionsSnapshot() : nullptr;
    TiledPixelSnapshot maskSnapshot =
        TiledPixelSnapshot::Take(maskPixels, mask->width(), mask->height(), previousMask, shadow.mask);
    maskSnapshot.CopyChangedTiles(previousMask, maskPixels, shadow.mask);
    shadow.maskVersion = mask->Version();
    shadow.step = std::make_shared<ProjectUndoStep>(std::move(surfaces), std::move(maskSnapshot));
    return shadow.step;
}

// Puts a step back on the surfaces and the mask. Each surface is judged by itself: one that still
// shows the shadow's step gets the differing tiles only, another one is written whole. A null step
// changes nothing.
void ProjectUndoController::Apply(const StepPtr& step) {
    if (!step) return;
    const auto targets = ProjectTargetTextures();
    const ProjectUndoStep* before = shadow.step.get();
    shadow.surfaces.resize(targets.size());
    // Version 0 is the mark used in this method for a surface whose shadow was not brought up to
    // date.
    shadow.surfaceVersions.resize(targets.size(), 0);
    const auto& snapshots = step->ProjectTargetTextures();
    for (size_t i = 0; i < targets.size() && i < snapshots.size(); ++i) {
        Platform::RenderTexture* rt = targets[i];
        const TiledPixelSnapshot& snapshot = snapshots[i];
        // The surface still shows the last snapshot when nothing drew on it
        // since: then only the tiles that differ are written.
        const TiledPixelSnapshot* shown =
            before && i < before->ProjectTargetTextures().size() ? &before->ProjectTargetTextures()[i] : nullptr;
        // Writing just the differing tiles gives the right picture only if the surface still shows
        // the previous snapshot: it was not lost, its version is the one noted, and the shadow
        // holds the same number of pixels.
        const bool intact = rt->IsCreated() && shown && rt->Version() == shadow.surfaceVersions[i] &&
                            shadow.surfaces[i].size() == snapshot.PixelCount();
        // Has to follow the test above, because a surface created here no longer shows the old
        // picture and needs the full restore.
        if (!rt->IsCreated()) rt->Create();
        if (rt->width() != snapshot.Width() || rt->height() != snapshot.Height()) {
            shadow.surfaceVersions[i] = 0;
            continue;
        }
        const bool ok = intact ? snapshot.RestoreOver(rt->Pixels(), *shown) : snapshot.Restore(rt->Pixels());
        rt->MarkModified();
        if (!ok) {
            Platform::LogError("Undo: a snapshot of surface " + std::to_string(i) + " does not decode");
            shadow.surfaceVersions[i] = 0;
            continue;
        }
        snapshot.CopyChangedTiles(intact ? shown : nullptr, rt->Pixels(), shadow.surfaces[i]);
        // Read after MarkModified, so that the restore itself is not taken for later drawing.
        shadow.surfaceVersions[i] = rt->Version();
    }
    for (size_t i = snapshots.size(); i < targets.size(); ++i) shadow.surfaceVersions[i] = 0;
    Platform::Texture2D* mask = peeledRegionsTexture.Get();
    const TiledPixelSnapshot& maskSnapshot = step->PeeledRegionsSnapshot();
    if (mask && !maskSnapshot.Empty() && mask->width() == maskSnapshot.Width() &&
        mask->height() == maskSnapshot.Height()) {
        const TiledPixelSnapshot* shown = before ? &before->PeeledRegionsSnapshot() : nullptr;
        const bool intact = shown && mask->Version() == shadow.maskVersion && shadow.mask.size() == maskSnapshot.PixelCount();
        if (intact ? maskSnapshot.RestoreOver(mask->Pixels(), *shown) : maskSnapshot.Restore(mask->Pixels()))
            maskSnapshot.CopyChangedTiles(intact ? shown : nullptr, mask->GetPixels32(), shadow.mask);
        mask->Apply();
        shadow.maskVersion = mask->Version();
    }
    // The applied step is now the base for the next GetStep and the picture that lost surfaces get
    // back.
    shadow.step = step;
    mostRecentStep = step;
}

// A new step ends the redo history, since those steps lead on from a picture that has been left.
// Listeners are told last, when trimming and spilling are done.
void ProjectUndoController::AddStep(StepPtr step) {
    steps.push_back(step);
    mostRecentStep = std::move(step);
    redoSteps.clear();
    TrimSteps();
    KeepWithinMemoryBudget();
    AddedStep.Invoke(this);
}

// With steps A, B and picture C on screen, an undo leaves A on the undo stack, puts C on the redo
// stack and shows B.
void ProjectUndoController::UndoStep() {
    if (ProjectTargetTextures().empty() || !peeledRegionsTexture || steps.empty()) return;
    StepPtr taken = steps.back();
    steps.pop_back();
    // Has to happen before Apply overwrites the surfaces. It also levels the shadow with the
    // screen, so Apply can write just the differing tiles.
    redoSteps.push_back(GetStep());
    Apply(taken);
    KeepWithinMemoryBudget();
    UndidStep.Invoke(this);
}

// The mirror of UndoStep: with A to undo, C to redo and B on screen, it leaves A, B to undo and
// shows C. There is no trimming, because the entry added here replaces one that an undo took off.
void ProjectUndoController::RedoStep() {
    if (ProjectTargetTextures().empty() || !peeledRegionsTexture || redoSteps.empty()) return;
    StepPtr taken = redoSteps.back();
    redoSteps.pop_back();
    steps.push_back(GetStep());
    Apply(taken);
    KeepWithinMemoryBudget();
    RedidStep.Invoke(this);
}

// The first snapshot that succeeds is kept and later calls change nothing. If GetStep gave null,
// the next call tries again.
void ProjectUndoController::SetupStartingStep() {
    if (!startingStep) startingStep = GetStep();
}

void ProjectUndoController::TrimSteps() {
    const size_t max = static_cast<size_t>(MaxNumberOfSteps());
    // The oldest steps are at the front: with a maximum of 10 and 12 steps, the first two go.
    if (steps.size() <= max) return;
    const size_t drop = steps.size() - max;
    // A use count of 1 means that the stack alone holds the step. One that is also the starting,
    // most recent or shadow step must keep its tiles and just leaves the stack.
    for (size_t i = 0; i < drop; ++i) {
        // Blocks no other snapshot shares are freed now, not later.
        if (steps[i] && steps[i].use_count() == 1) steps[i]->Clear();
    }
    steps.erase(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(drop));
    ReleaseUnusedAssetsIfNeeded();
}

void ProjectUndoController::ReleaseUnusedAssetsIfNeeded() {
    // One unload at a time: while the flag is set, further trims start no second routine. An
    // object without owner or inactive in the scene starts none either.
    if (unloadingUnusedAssets || !HasOwner() || !sceneObject().ActiveInHierarchy()) return;
    StartRoutine(ReleaseUnusedAssets());
}

Platform::Routine ProjectUndoController::ReleaseUnusedAssets() {
    unloadingUnusedAssets = true;
    co_await Platform::SceneManager::UnloadUnusedAssets();
    unloadingUnusedAssets = false;
}

// Moves snapshot tiles to a scratch file when the live tiles and this controller's shadow together
// exceed the budget. Steps stay on their stacks, so the number of possible undos does not change.
void ProjectUndoController::KeepWithinMemoryBudget() {
    size_t shadowBytes = shadow.mask.capacity() * sizeof(Color32);
    for (auto& s : shadow.surfaces) shadowBytes += s.capacity() * sizeof(Color32);
    size_t used = TiledPixelSnapshot::LiveTileBytes() + shadowBytes;
    // After one failure to create the file, spillFailed ends all further attempts, so the warning
    // is logged once and not with every step.
    if (used <= snapshotMemoryBudget || spillFailed) return;
    if (!spillFile) spillFile = SnapshotSpillFile::Create(Platform::Paths::CachePath());
    if (!spillFile) {
        spillFailed = true;
        Platform::LogWarning("Undo: no scratch file in " + Platform::Paths::CachePath() +
                             "; the undo history stays in memory beyond its budget");
        return;
    }
    // The oldest steps first, down to three quarters of the budget, so that
    // not every new step has to move blocks. The steps on screen stay.
    const size_t goal = snapshotMemoryBudget / 4 * 3;
    for (auto* stack : {&steps, &redoSteps})
        for (const StepPtr& step : *stack) {
            if (used <= goal) return;
            if (!step || step == shadow.step || step == mostRecentStep) continue;
            // The subtraction is capped at the remaining amount, because the unsigned total would
            // otherwise wrap round to a huge number and spilling would go on.
            for (const auto& s : step->ProjectTargetTextures()) used -= std::min(used, s.Spill(spillFile));
            used -= std::min(used, step->PeeledRegionsSnapshot().Spill(spillFile));
        }
}

size_t ProjectUndoController::SnapshotMemoryBytes() const {
    // Steps share tiles that did not change between them, so each tile is added once, when its
    // address is first seen.
    std::unordered_set<const TiledPixelSnapshot::Tile*> seen;
    size_t total = 0;
    auto count = [&](const StepPtr& step) {
        if (!step) return;
        auto add = [&](const TiledPixelSnapshot& s) {
            total += s.Tiles().capacity() * sizeof(s.Tiles()[0]);
            for (auto& t : s.Tiles())
                if (t && seen.insert(t.get()).second) total += t->compressed.size() + sizeof(*t) + 16;
        };
        for (auto& s : step->ProjectTargetTextures()) add(s);
        add(step->PeeledRegionsSnapshot());
    };
    for (auto& s : steps) count(s);
    for (auto& s : redoSteps) count(s);
    count(mostRecentStep);
    count(startingStep);
    count(shadow.step);
    for (auto& s : shadow.surfaces) total += s.capacity() * sizeof(Color32);
    total += shadow.mask.capacity() * sizeof(Color32);
    return total;
}

// ---------------------------------------------------------------- files

std::optional<std::string> ProjectUndoController::ProjectFilePath(const std::string& fileName) {
    return Platform::Paths::SafeJoin(Platform::Paths::PersistentDataPath(), fileName);
}

// Builds prefix, usage, index and extension into one name, such as project_2, the usage, 0 and the
// extension. The result is empty for a prefix that is not plain, and callers treat that like a
// file they cannot use.
std::optional<std::string> ProjectUndoController::DataFilePath(const std::string& prefix, const std::string& usage,
                                                               int index) {
    if (!IsPlainPrefix(prefix)) return std::nullopt;
    return ProjectFilePath(prefix + usage + std::to_string(index) + DataFileExtension);
}

bool ProjectUndoController::WriteSerializationData(const std::string& filenamePrefix, const std::string& fileUsage,
                                                   int fileIndex, std::span<const Color32> colors) {
    auto path = DataFilePath(filenamePrefix, fileUsage, fileIndex);
    return path && Platform::File::WriteAllBytes(*path, BytesOf(colors));
}

ProjectUndoController::ReadResult ProjectUndoController::ReadSerializationData(const std::string& filenamePrefix,
                                                                               const std::string& fileUsage,
                                                                               int fileIndex,
                                                                               std::span<Color32> colors) {
    // A refused prefix counts as missing, like an absent file. Unless the result is Read, the
    // caller's pixels stay untouched.
    auto path = DataFilePath(filenamePrefix, fileUsage, fileIndex);
    if (!path || !Platform::File::Exists(*path)) return ReadResult::Missing;
    std::error_code ec;
    const auto size = fs::file_size(*path, ec);
    const size_t expected = colors.size() * sizeof(Color32);
    // Compared before reading, so a file of the wrong length is never loaded. With 4 bytes per
    // pixel, a surface of 512 by 512 needs exactly 1,048,576 bytes.
    if (ec || size != expected) {
        Platform::LogWarning("Projects: " + *path + " holds " + (ec ? std::string("no readable") : std::to_string(size)) +
                             " bytes, not " + std::to_string(expected) + "; the project is not read");
        return ReadResult::WrongSize;
    }
    auto bytes = Platform::File::ReadAllBytes(*path, expected);
    // Checked again on the bytes really read, since the copy below relies on that length.
    if (!bytes || bytes->size() != expected) return ReadResult::WrongSize;
    std::memcpy(colors.data(), bytes->data(), expected);
    return ReadResult::Read;
}

// Counts up from 0 for each usage and stops at the first missing number, so it relies on files
// being numbered without gaps.
void ProjectUndoController::DeleteSerializationData(const std::string& filenamePrefix) {
    for (const std::string& usage : {TexturesFileUsage, ColorsFileUsage})
        for (int n = 0;; ++n) {
            auto path = DataFilePath(filenamePrefix, usage, n);
            if (!path || !Platform::File::Exists(*path)) break;
            Platform::File::Delete(*path);
        }
}

void ProjectUndoController::WriteSerializationData(const std::string& filenamePrefix) {
    // GetStep is called for its effect on the shadow, which afterwards holds the current pixels
    // that are written below.
    if (!CanUndo() || !GetStep()) return;
    WriteSerializationData(filenamePrefix, ColorsFileUsage, 0, shadow.mask);
    for (size_t i = 0; i < shadow.surfaces.size(); ++i)
        WriteSerializationData(filenamePrefix, TexturesFileUsage, static_cast<int>(i), shadow.surfaces[i]);
}

// With a surfaceCount of 2, files 0 and 1 stay and deletion runs from 2 to the first missing
// number.
void ProjectUndoController::DropSurplusFiles(const std::string& prefix, int surfaceCount) {
    for (int n = surfaceCount;; ++n) {
        auto path = DataFilePath(prefix, TexturesFileUsage, n);
        if (!path || !Platform::File::Exists(*path)) break;
        Platform::File::Delete(*path);
    }
}

// Replaces the saved project in three stages: all new files are written under staged names, the
// commit record fixes the plan, then the renames and deletions run. A stop before the record
// leaves the old project; a stop after it is completed by CompleteInterruptedSave.
void ProjectUndoController::SerializeStep(const std::string& filenamePrefix) {
    if (!IsPlainPrefix(filenamePrefix)) return;
    // Settles an earlier save first, because this one reuses the same staged names and the same
    // commit record.
    CompleteInterruptedSave(filenamePrefix);
    const std::string& dir = Platform::Paths::PersistentDataPath();
    const std::string previewName = filenamePrefix + PreviewFileExtension;
    if (!CanUndo() || !GetStep()) {
        // Nothing painted: no pixel files, only the picture.
        DeleteSerializationData(filenamePrefix);
        previewTexture = SaveImage(dir + "/" + previewName);
        return;
    }
    CommitPlan plan;
    std::vector<std::string> staged;
    bool ok = true;
    auto stage = [&](const std::string& name, std::span<const Color32> colors) {
        const std::string stagedName = name + StagedFileSuffix;
        // Listed before the write, so that a file left half written by a failure is deleted as
        // well. After the first failure ok stays false and nothing more is written.
        staged.push_back(stagedName);
        ok = ok && Platform::File::WriteAllBytes(dir + "/" + stagedName, BytesOf(colors));
        plan.renames.emplace_back(stagedName, name);
    };
    stage(filenamePrefix + ColorsFileUsage + "0" + DataFileExtension, shadow.mask);
    for (size_t i = 0; i < shadow.surfaces.size() && ok; ++i)
        stage(filenamePrefix + TexturesFileUsage + std::to_string(i) + DataFileExtension, shadow.surfaces[i]);
    Platform::Texture2D* preview = nullptr;
    if (ok) {
        const std::string stagedPreview = previewName + StagedFileSuffix;
        staged.push_back(stagedPreview);
        preview = SaveImage(dir + "/" + stagedPreview);
        // The file on disk decides, not the returned texture. A written preview joins the plan; a
        // renderer that wrote none fails the save; without a renderer there is no new preview, and
        // the old one is removed.
        if (Platform::File::Exists(dir + "/" + stagedPreview))
            plan.renames.emplace_back(stagedPreview, previewName);
        else if (projectTextureRenderer)
            ok = false;  // the renderer failed to write: keep the old project
        else
            plan.deletions.push_back(previewName);  // an old picture would not match the new pixels
    }
    // An earlier save may have had more surfaces: with 2 now and files 0 to 3 on disk, 2 and 3 are
    // removed. Otherwise IsProjectValid would count too many textures.
    for (int n = static_cast<int>(shadow.surfaces.size());; ++n) {
        const std::string name = filenamePrefix + TexturesFileUsage + std::to_string(n) + DataFileExtension;
        if (!Platform::File::Exists(dir + "/" + name)) break;
        plan.deletions.push_back(name);
    }
    // IsProjectValid accepts exactly one colours file, number 0, so higher numbers have to go.
    for (int n = 1;; ++n) {
        const std::string name = filenamePrefix + ColorsFileUsage + std::to_string(n) + DataFileExtension;
        if (!Platform::File::Exists(dir + "/" + name)) break;
        plan.deletions.push_back(name);
    }
    const std::string commitPath = dir + "/" + filenamePrefix + CommitFileExtension;
    // Writing the record is the point of decision. Up to here no final file has been replaced, so
    // deleting the staged files is enough to give up the save.
    if (!ok || !Platform::File::WriteAllText(commitPath, CommitText(plan))) {
        Platform::LogError("Projects: " + filenamePrefix + " could not be saved; the saved project stays as it was");
        for (auto& name : staged) Platform::File::Delete(dir + "/" + name);
        return;
    }
    RunCommit(plan);
    // Must stay behind RunCommit: as long as the record exists, a stop during the renames can
    // still be made good.
    Platform::File::Delete(commitPath);
    previewTexture = preview;
}

// Returns true if there was something to finish or clear away. A readable record means the save
// was decided, so its plan is run to the end; with an unreadable one the staged files are
// discarded.
bool ProjectUndoController::CompleteInterruptedSave(const std::string& filenamePrefix) {
    if (!IsPlainPrefix(filenamePrefix)) return false;
    const std::string& dir = Platform::Paths::PersistentDataPath();
    const std::string commitPath = dir + "/" + filenamePrefix + CommitFileExtension;
    if (Platform::File::Exists(commitPath)) {
        auto text = Platform::File::ReadAllText(commitPath, Platform::File::MaxTextBytes);
        auto plan = text ? ParseCommit(*text, filenamePrefix) : std::nullopt;
        if (plan) {
            RunCommit(*plan);
        } else {
            Platform::LogWarning("Projects: dropping the unreadable commit record of " + filenamePrefix);
            DeleteStagedFiles(filenamePrefix);
        }
        Platform::File::Delete(commitPath);
        return true;
    }
    // Staged files without a commit record: the save stopped before it was
    // decided; the old project is still whole.
    const bool any = !Platform::File::List(dir, filenamePrefix + "_*" + StagedFileSuffix).empty() ||
                     !Platform::File::List(dir, filenamePrefix + ".*" + StagedFileSuffix).empty();
    if (any) DeleteStagedFiles(filenamePrefix);
    return any;
}

int ProjectUndoController::CompleteInterruptedSaves() {
    const std::string& dir = Platform::Paths::PersistentDataPath();
    int found = 0;
    for (const std::string& path : Platform::File::List(dir, "*" + CommitFileExtension)) {
        std::string name = fs::path(path).filename().string();
        // Takes the commit extension off the file name, which leaves the project's prefix.
        name.resize(name.size() - CommitFileExtension.size());
        found += CompleteInterruptedSave(name);
    }
    // Has to run after the records are dealt with. Before that, a staged file may still be needed
    // by a plan; afterwards the ones left over belong to undecided saves.
    for (const std::string& path : Platform::File::List(dir, "*" + StagedFileSuffix)) {
        Platform::File::Delete(path);
        ++found;
    }
    return found;
}

void ProjectUndoController::DeserializeStep(const std::string& filenamePrefix) {
    const auto targets = ProjectTargetTextures();
    Platform::Texture2D* mask = peeledRegionsTexture.Get();
    if (targets.empty() || !mask || !IsPlainPrefix(filenamePrefix)) return;
    CompleteInterruptedSave(filenamePrefix);
    // Everything is read into memory before the screen changes, so a return on a missing mask or a
    // wrong length leaves picture and undo history as they were.
    std::vector<Color32> maskPixels(size_t(mask->width()) * size_t(mask->height()));
    if (ReadSerializationData(filenamePrefix, ColorsFileUsage, 0, maskPixels) != ReadResult::Read) return;
    std::vector<std::vector<Color32>> surfaces(targets.size());
    for (size_t i = 0; i < targets.size(); ++i) {
        // Starts out fully transparent, and stays so when the texture file is missing: only a
        // wrong length stops the load.
        surfaces[i].assign(size_t(targets[i]->width()) * size_t(targets[i]->height()), Color32{0, 0, 0, 0});
        // A file of the wrong length means the project is not this one: read nothing.
        if (ReadSerializationData(filenamePrefix, TexturesFileUsage, static_cast<int>(i), surfaces[i]) ==
            ReadResult::WrongSize)
            return;
    }
    // Puts the picture before loading on the undo stack, so the load can be undone like a fill.
    AddStep(GetStep());
    for (size_t i = 0; i < targets.size(); ++i) {
        Platform::RenderTexture* rt = targets[i];
        if (!rt->IsCreated()) rt->Create();
        std::memcpy(rt->Pixels().data(), surfaces[i].data(), surfaces[i].size() * sizeof(Color32));
        rt->MarkModified();
    }
    mask->SetPixels32(maskPixels);
    mask->Apply();
    // Lost surfaces now come back with the loaded picture, not with the one before it.
    if (StepPtr loaded = GetStep()) mostRecentStep = loaded;
    auto preview = ProjectFilePath(filenamePrefix + PreviewFileExtension);
    previewTexture = preview && Platform::File::Exists(*preview) ? LoadImage(*preview) : nullptr;
}

void ProjectUndoController::DeleteStep(const std::string& filenamePrefix) {
    if (!IsPlainPrefix(filenamePrefix)) return;
    // A commit record left behind could later put files of the deleted project back in place, so
    // it is settled before anything is deleted.
    CompleteInterruptedSave(filenamePrefix);
    DeleteSerializationData(filenamePrefix);
    if (auto preview = ProjectFilePath(filenamePrefix + PreviewFileExtension); preview && Platform::File::Exists(*preview))
        Platform::File::Delete(*preview);
}

// Not a pure test, since it first settles an interrupted save and may rename or delete files. It
// wants one preview, one colours file and as many textures as SurfaceCount. Dimensions are not
// compared here; DeserializeStep does that against the real surfaces.
bool ProjectUndoController::IsProjectValid(const std::string& filenamePrefix) {
    if (!IsPlainPrefix(filenamePrefix)) return false;
    CompleteInterruptedSave(filenamePrefix);
    const std::string& dir = Platform::Paths::PersistentDataPath();
    if (Platform::File::List(dir, filenamePrefix + PreviewFileExtension).size() != 1) return false;
    auto colours = Platform::File::List(dir, filenamePrefix + ColorsFileUsage + "*" + DataFileExtension);
    auto textures = Platform::File::List(dir, filenamePrefix + TexturesFileUsage + "*" + DataFileExtension);
    if (colours.size() != 1 || static_cast<int>(textures.size()) != SurfaceCount()) return false;
    // Raw pixel files hold whole pixels.
    for (const auto* list : {&colours, &textures})
        for (const std::string& path : *list) {
            std::error_code ec;
            const auto size = fs::file_size(path, ec);
            // An image of 3 pixels has 12 bytes and passes; a length of 13 means a broken pixel
            // and fails.
            if (ec || size == 0 || size % 4 != 0) return false;
        }
    return true;
}

// Null without a renderer. SerializeStep tells that case from a failed write by looking at
// projectTextureRenderer itself.
Platform::Texture2D* ProjectUndoController::SaveImage(const std::string& path) {
    Tivolanti::Drawings::ProjectTextureRenderer* renderer = projectTextureRenderer.Get();
    return renderer ? renderer->SaveImage(path) : nullptr;
}

Platform::Texture2D* ProjectUndoController::LoadImage(const std::string& path) {
    return Mervanta::Utilities::GraphicsUtilities::LoadImage(path);
}

}  // namespace Tivolanti::Drawings
