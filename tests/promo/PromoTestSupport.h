#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "foundation/AppSettings.h"
#include "platform/localization/Localization.h"
#include "platform/net/Http.h"
#include "platform/scene/SceneObject.h"
#include "promo/PromoConfigController.h"
#include "promo/PromoController.h"
#include "support/EngineFixture.h"

namespace PromoTest {

using namespace Tivolanti::Promo;

// A promotion controller built in the scene the way the packaged set-up
// does it, on a headless engine with the project's content and a review
// address in the settings.
class PromoFixture : public TestSupport::EngineTest {
protected:
    PromoFixture() {
        UseRealContent();
        Tivolanti::Application::AppSettings settings;
        settings.storeReviewUrl = "https://store.tivolanti.example/review";
        settings.buildCode = 12;
        Tivolanti::Application::AppSettings::SetCurrent(settings);
        Platform::Localization::SetCurrentLanguage("English");
    }
    ~PromoFixture() override { Tivolanti::Application::AppSettings::Reset(); }

    // The controller with no entries yet.
    PromoController& MakeController(int gamesPerPromo = 3) {
        auto& object = Platform::SceneObject::Create(PromoController::TemplateName);
        auto& c = object.AddComponent<PromoController>();
        c.gamesPerPromo = gamesPerPromo;
        container = &Platform::SceneObject::Create("Entries", &object);
        c.entriesContainer = container;
        return c;
    }
    PromoVideoEntry& AddVideo(const std::string& name, const std::string& clip = "video/promo",
                              const std::string& italianClip = "") {
        auto& e = Platform::SceneObject::Create(name, container).AddComponent<PromoVideoEntry>();
        PromoVideoEntry::VideoConfig en;
        en.language = "English";
        en.videoClip = clip;
        e.configs.push_back(en);
        if (!italianClip.empty()) {
            PromoVideoEntry::VideoConfig it;
            it.language = "Italian";
            it.videoClip = italianClip;
            e.configs.push_back(it);
        }
        return e;
    }
    PromoReviewEntry& AddReview(const std::string& name = "Review") {
        return Platform::SceneObject::Create(name, container).AddComponent<PromoReviewEntry>();
    }
    // Runs every validity check until none is pending.
    void Check(PromoController& c) {
        c.CheckValidity();
        StepFrames(3);
    }

    Platform::SceneObject* container = nullptr;
};

// Short limits so a stalled server fails within about a second.
inline Platform::HttpLimits QuickLimits() {
    Platform::HttpLimits l = PromoConfigController::DefaultLimits();
    l.connectTimeoutMs = 1000;
    l.totalTimeoutMs = 3000;
    l.lowSpeedSeconds = 1;
    l.lowSpeedBytesPerSecond = 100;
    return l;
}

}  // namespace PromoTest
