/*
 * Downloads the promotion document and applies it to the shared PromoController. LoadRemoteConfig
 * starts a routine that waits for the request and passes its text to SetupConfig, which parses it,
 * sets up the video entries and then replaces the rotation. The entries must come first, because
 * the rotation finds them by id. `loading_` keeps a second load from starting during the first,
 * and `flowApplied_` tells the end of the routine whether the validity check has already been run.
 */
#include "promo/PromoConfigController.h"

#include <algorithm>

#include "foundation/AppSettings.h"
#include "foundation/PrefsSerializer.h"
#include "foundation/SingletonUtility.h"
#include "platform/core/Log.h"
#include "platform/scene/Scene.h"
#include "promo/PromoTemplates.h"

using namespace Platform;

namespace Tivolanti::Promo {

// Only the scene values are copied. The request, the routine handle and both flags start fresh, so
// a copy made during a load does not count as loading.
PromoConfigController::PromoConfigController(const PromoConfigController& other)
    : Component(other),
      remoteConfigUrl(other.remoteConfigUrl),
      sandboxRemoteConfigUrl(other.sandboxRemoteConfigUrl),
      videoEntryTemplate(other.videoEntryTemplate),
      allowedMediaHosts(other.allowedMediaHosts),
      limits(other.limits) {}

HttpLimits PromoConfigController::DefaultLimits() {
    HttpLimits l;
    // The same cap as in Parse, so a larger body need not be downloaded just to be refused there.
    l.maxBytes = PromoConfig::MaxDocumentBytes;
    l.connectTimeoutMs = 10'000;
    l.totalTimeoutMs = 20'000;
    l.lowSpeedBytesPerSecond = 64;
    l.lowSpeedSeconds = 10;
    l.maxRedirects = 3;
    return l;
}

PromoConfigController* PromoConfigController::SharedController() {
    CreateSharedController();
    return sharedController.Get();
}

// An existing instance comes first, then one found in the scene by name, and only then a new one
// from the template. The templates are registered just before that last step, which loads by name.
void PromoConfigController::CreateSharedController() {
    if (IsSharedControllerCreated()) return;
    if (SceneObject* found = SceneObject::Find(TemplateName))
        if (auto* c = found->GetComponent<PromoConfigController>()) {
            sharedController = c;
            return;
        }
    RegisterPromoTemplates();
    sharedController =
        Mervanta::Utilities::SingletonUtility::LoadSingletonFromTemplate<PromoConfigController>(TemplateName);
}

bool PromoConfigController::IsSharedControllerCreated() { return static_cast<bool>(sharedController); }

void PromoConfigController::OnDestroy() {
    request_.reset();
    // Another instance may be the shared one, and destroying this one must not clear it.
    if (sharedController.Get() == this) sharedController = {};
}

bool PromoConfigController::IsSandbox() {
    PrefsSerializer environment;
    environment.SetKey(EnvironmentVariablesSerializerKey);
    environment.Deserialize();
    // The answer is production when GetValue sets nothing.
    bool sandbox = false;
    environment.GetValue(IsSandboxKey, sandbox);
    return sandbox;
}

std::string PromoConfigController::ConfigUrl() const { return IsSandbox() ? sandboxRemoteConfigUrl : remoteConfigUrl; }

// The scene's list replaces the document's host rather than adding to it. A scene that lists hosts
// must therefore name the document's own host too if media come from there.
std::vector<std::string> PromoConfigController::AllowedMediaHosts() const {
    if (!allowedMediaHosts.empty()) return allowedMediaHosts;
    std::string host = PromoConfig::HostOf(ConfigUrl());
    if (host.empty()) return {};
    return {host};
}

void PromoConfigController::LoadRemoteConfig() {
    if (loading_) return;
    // Set before the start because the routine may end inside StartRoutine, as it can with an
    // empty address. Setting it afterwards would leave it true for good and block later loads.
    loading_ = true;
    configLoadingRoutine = StartRoutine(LoadRemoteConfigRoutine());
    // The routine has already ended, so the handle just assigned is dropped again.
    if (!loading_) configLoadingRoutine = {};
}

// An empty body counts as an error even when the transfer reported none. A null request does not.
bool PromoConfigController::DidConfigRequestRaiseError(const HttpRequest* request) {
    if (!request) return false;
    return !request->Error().empty() || request->Bytes().empty();
}

void PromoConfigController::CheckPromotionsUnlessChecked() {
    // Without a document (no address, a failed download, one without a flow)
    // the promotions stay as they are, and they must still be checked:
    // otherwise no entry ever becomes valid and none is ever shown.
    if (flowApplied_) return;
    if (PromoController* promo = PromoController::SharedController()) promo->CheckValidity();
}

Routine PromoConfigController::LoadRemoteConfigRoutine() {
    // The controller can be destroyed while the download is awaited. This reference shows that
    // afterwards, before a member is touched.
    Ref<PromoConfigController> self(this);
    flowApplied_ = false;
    const std::string url = ConfigUrl();
    if (url.empty()) {
        loading_ = false;
        CheckPromotionsUnlessChecked();
        co_return;
    }
    // The request is plain: no identifier of the child or the device, no
    // cookies, so it may go out before consent has been asked.
    request_ = HttpClient::Shared().Get(url, limits);
    // The local pointer keeps the request alive for the error and text below, after `request_` has
    // been reset here or in OnDestroy.
    auto request = request_;
    co_await request;
    if (!self) co_return;
    request_.reset();
    loading_ = false;
    if (DidConfigRequestRaiseError(request.get()))
        Log("[Promo] the promotion document cannot be fetched (" +
            (request->Error().empty() ? std::string("empty answer") : request->Error()) +
            "): the promotions stay as they are");
    else
        SetupConfig(request->Text());
    configLoadingRoutine = {};
    loading_ = false;
    // Runs after SetupConfig, which sets `flowApplied_` when the document had a rotation. The
    // entries are then not checked a second time.
    CheckPromotionsUnlessChecked();
}

// False means nothing was applied, either because the text was refused or because there is no
// PromoController. Left-out elements are only logged and still give true.
bool PromoConfigController::SetupConfig(const std::string& configText) {
    PromoController* promoController = PromoController::SharedController();
    std::string error, problems;
    auto config = PromoConfig::Parse(configText, &error, AllowedMediaHosts(), &problems);
    if (!config) {
        Log("[Promo] the promotion document is not usable (" + error + "): the promotions stay as they are");
        return false;
    }
    if (!problems.empty()) Log("[Promo] parts of the promotion document were left out: " + problems);
    if (!promoController) return false;
    SetupConfigEntries(*config, *promoController);
    SetupConfigFlow(*config, *promoController);
    return true;
}

void PromoConfigController::SetupConfigEntries(const PromoConfig& config, PromoController& promoController) {
    if (!config.promoVideos) return;
    for (const auto& element : *config.promoVideos) {
        PromoVideoEntry* entry = GetVideoEntry(element.id, promoController);
        // Null when the id belongs to an entry of another kind, or when no copy of the template
        // could be had. The other elements still go on.
        if (!entry) continue;
        SetupConfigEntry(*entry, element);
    }
}

void PromoConfigController::SetupConfigFlow(const PromoConfig& config, PromoController& promoController) {
    if (!config.videoFlow) return;
    std::vector<PromoEntry*> active;
    // Ids without an entry are dropped, while repeats stay: the flow a, b, a shows a twice in each
    // round. An empty flow empties the rotation.
    for (const auto& id : *config.videoFlow)
        if (PromoEntry* entry = promoController.Entries()[id]) active.push_back(entry);
    promoController.SetActiveEntries(active);
    promoController.CheckValidity();
    flowApplied_ = true;
}

PromoVideoEntry* PromoConfigController::GetVideoEntry(const std::string& id, PromoController& promoController) {
    // A found entry that is not a video gives null instead of a new entry, so no second entry with
    // the same id is created.
    if (PromoEntry* found = promoController.Entries()[id]) return dynamic_cast<PromoVideoEntry*>(found);
    return CreateVideoEntry(id, promoController);
}

PromoVideoEntry* PromoConfigController::CreateVideoEntry(const std::string& id, PromoController& promoController) {
    PromoVideoEntry* templateEntry = videoEntryTemplate.Get();
    if (!templateEntry) return nullptr;
    SceneObject& copy = Instantiate(templateEntry->sceneObject(), promoController.EntriesContainer());
    copy.SetName(id);
    copy.SetActive(true);
    // The child list has to be read again, or SetupConfigFlow could miss the new entry when it
    // looks up its id.
    promoController.Entries().SetNeedsRefresh();
    return copy.GetComponent<PromoVideoEntry>();
}

void PromoConfigController::SetupConfigEntry(PromoVideoEntry& videoEntry, const PromoConfig::Entry& promoVideo) {
    auto& configs = videoEntry.Configs();
    // Cleared so that applying a document again replaces the addresses instead of adding to them.
    // Both languages are then added even when empty: a document with only "en" leaves an Italian
    // config without addresses.
    configs.clear();
    PromoVideoEntry::VideoConfig english;
    english.language = "English";
    english.videoUrl = promoVideo.urls.en;
    english.audioUrl = promoVideo.audioUrls.en;
    PromoVideoEntry::VideoConfig italian;
    italian.language = "Italian";
    italian.videoUrl = promoVideo.urls.it;
    italian.audioUrl = promoVideo.audioUrls.it;
    configs.push_back(std::move(english));
    configs.push_back(std::move(italian));
}

}  // namespace Tivolanti::Promo
