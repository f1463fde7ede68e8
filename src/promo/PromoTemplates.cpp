/*
 * Registers the templates that build the promotion controller with its packaged entries and the
 * configuration controller with its addresses. The lambdas do the building under the root they are
 * given, so the settings are read when they run, not when RegisterPromoTemplates is called.
 */
#include "promo/PromoTemplates.h"

#include "foundation/AppSettings.h"
#include "foundation/SingletonUtility.h"
#include "platform/scene/Scene.h"
#include "promo/PromoConfigController.h"
#include "promo/PromoController.h"

using namespace Platform;
using Mervanta::Utilities::SingletonUtility;

namespace Tivolanti::Promo {

namespace {

// The single English configuration also serves other languages, through the fallback in
// SelectedConfig. Since videoClip is set, CheckValidity accepts the entry without a request. The
// sound is just a path here; AudioClip() loads it on first use.
PromoVideoEntry& AddPackagedVideo(SceneObject& container, const char* name, const char* clip, const char* sound) {
    auto& object = SceneObject::Create(name, &container);
    auto& entry = object.AddComponent<PromoVideoEntry>();
    PromoVideoEntry::VideoConfig english;
    english.language = "English";
    english.videoClip = clip;
    english.audioClipPath = sound;
    entry.configs.push_back(english);
    return entry;
}

}  // namespace

void RegisterPromoTemplates() {
    const std::string promoPath = SingletonUtility::TemplatePath(PromoController::TemplateName);
    // The two templates are tested separately, so a repeated call leaves an existing one as it is
    // and still adds the other.
    if (!Templates::Exists(promoPath))
        Templates::Register(promoPath, [](SceneObject& root) {
            auto& controller = root.AddComponent<PromoController>();
            auto& container = SceneObject::Create("Entries", &root);
            controller.entriesContainer = &container;
            auto& intro = AddPackagedVideo(container, "IntroVideo", "video/intro", "video/intro_soundtrack.ogg");
            auto& promo = AddPackagedVideo(container, "PromoVideo", "video/promo", "video/promo_soundtrack.ogg");
            auto& review = SceneObject::Create("Review", &container).AddComponent<PromoReviewEntry>();
            SceneObject::Create("NotificationsPrompt", &container).AddComponent<PromoNotificationsPromptEntry>();
            controller.introEntry = &intro;
            // Position in this list is position in the rotation: 0 is the video, 1 the review
            // request. The intro and the notifications prompt sit in the container but not in the
            // rotation.
            controller.activeEntries = {Ref<PromoEntry>(&promo), Ref<PromoEntry>(&review)};
            controller.gamesPerPromo = 3;
        });
    const std::string configPath = SingletonUtility::TemplatePath(PromoConfigController::TemplateName);
    if (!Templates::Exists(configPath))
        Templates::Register(configPath, [](SceneObject& root) {
            auto& config = root.AddComponent<PromoConfigController>();
            const auto& settings = Application::AppSettings::Current();
            config.remoteConfigUrl = settings.promoUrl;
            config.sandboxRemoteConfigUrl = settings.promoSandboxUrl;
            // The template of remote entries: an inactive video entry with no configuration.
            auto& templateObject = SceneObject::Create("VideoEntryTemplate", &root);
            templateObject.SetActive(false);
            // Without configurations SelectedConfig() gives null, so CheckValidity leaves this
            // entry invalid until a copy of it receives some.
            config.videoEntryTemplate = &templateObject.AddComponent<PromoVideoEntry>();
        });
}

}  // namespace Tivolanti::Promo
