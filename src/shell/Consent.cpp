/*
 * Passes the user's privacy answer on: it is stored first, then handed to the callbacks, and the
 * panel is hidden last. The popup opens at start only if the question is still unasked, and the
 * analytics side closes its popup before refreshing consent.
 */
#include "shell/Consent.h"

#include "analytics/AnalyticsController.h"
#include "analytics/ConsentController.h"
#include "foundation/AppSettings.h"

using namespace Platform;

namespace Mervanta::Utilities::Privacy {

void ConsentCanvasController::OnConsentUpdated(bool consent) {
    ConsentController::SetConsentGiven(consent);
    // Looping over a copy lets a callback change consentUpdated without invalidating the
    // iteration.
    auto callbacks = consentUpdated;
    for (auto& c : callbacks)
        if (c) c(consent);
    if (auto* p = panel.Get()) p->SetActive(false);
}

void ConsentCanvasController::ViewPrivacyPolicy() {
    // An outside page: through the gate, never directly.
    if (auto* bar = navigationBar.Get()) bar->OpenUrl(Tivolanti::Application::AppSettings::Current().privacyPolicyUrl);
}

void AnalyticsConsentPopupController::Start() {
    if (ConsentController::IsConsentAsked())
        sceneObject().SetActive(false);
    else
        Open();
}

void AnalyticsConsentController::PrivacyConsentUpdated(bool) {
    if (auto* p = popup.Get()) p->Close();
    Tivolanti::Analytics::AnalyticsController::SharedController()->UpdateConsent();
}

}  // namespace Mervanta::Utilities::Privacy
