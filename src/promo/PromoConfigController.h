#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/net/Http.h"
#include "platform/scene/Component.h"
#include "promo/PromoConfig.h"
#include "promo/PromoController.h"

namespace Tivolanti::Promo {

// Fetches the promotion document once per run and applies it to the shared
// PromoController: creates or updates the video entries it names and
// replaces the rotation. A document that fails changes nothing.
class PromoConfigController : public Platform::Component {
public:
    static inline const std::string TemplateName = "PromoConfigController";
    static inline const std::string EnvironmentVariablesSerializerKey = "EnvironmentVariables";
    static inline const std::string IsSandboxKey = "Sandbox";

    static PromoConfigController* SharedController();
    static void CreateSharedController();
    static bool IsSharedControllerCreated();

    PromoConfigController() = default;
    PromoConfigController(const PromoConfigController& other);

    const std::string& RemoteConfigUrl() const { return remoteConfigUrl; }
    const std::string& SandboxRemoteConfigUrl() const { return sandboxRemoteConfigUrl; }
    PromoVideoEntry* VideoEntryTemplate() const { return videoEntryTemplate.Get(); }
    // The sandbox switch of the environment record.
    static bool IsSandbox();
    // The document address of this run (sandbox or production).
    std::string ConfigUrl() const;
    bool IsLoading() const { return loading_; }

    void LoadRemoteConfig();
    static bool DidConfigRequestRaiseError(const Platform::HttpRequest* request);
    // True when the text parsed and was applied.
    bool SetupConfig(const std::string& configText);
    void SetupConfigEntries(const PromoConfig& config, PromoController& promoController);
    void SetupConfigFlow(const PromoConfig& config, PromoController& promoController);
    PromoVideoEntry* GetVideoEntry(const std::string& id, PromoController& promoController);
    PromoVideoEntry* CreateVideoEntry(const std::string& id, PromoController& promoController);
    void SetupConfigEntry(PromoVideoEntry& videoEntry, const PromoConfig::Entry& promoVideo);
    // Hosts media may come from: the scene's list, else the document's own host.
    std::vector<std::string> AllowedMediaHosts() const;

    // Scene values (addresses from the settings file).
    std::string remoteConfigUrl;
    std::string sandboxRemoteConfigUrl;
    Platform::Ref<PromoVideoEntry> videoEntryTemplate;
    std::vector<std::string> allowedMediaHosts;
    Platform::HttpLimits limits = DefaultLimits();

    static Platform::HttpLimits DefaultLimits();

protected:
    void OnDestroy() override;

private:
    Platform::Routine LoadRemoteConfigRoutine();
    static inline Platform::Ref<PromoConfigController> sharedController;
    Platform::RoutineHandle configLoadingRoutine;
    bool loading_ = false;
    bool flowApplied_ = false;  // this load's document set the rotation and checked it
    void CheckPromotionsUnlessChecked();
    std::shared_ptr<Platform::HttpRequest> request_;
};

}  // namespace Tivolanti::Promo
