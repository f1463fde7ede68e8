#pragma once
#include <functional>
#include <vector>

#include "shell/NavigationBar.h"
#include "shell/Popups.h"

namespace Mervanta::Utilities::Privacy {

// The privacy question: accept, decline, read the policy (through the gate).
class ConsentCanvasController : public Platform::Component {
public:
    void AcceptButtonWasPressed() { OnConsentUpdated(true); }
    void DoNotAcceptButtonWasPressed() { OnConsentUpdated(false); }
    void OnConsentUpdated(bool consent);
    void ViewPrivacyPolicy();

    // Scene values.
    std::vector<std::function<void(bool)>> consentUpdated;
    Platform::Ref<Tivolanti::UI::NavigationBarController> navigationBar;
    Platform::Ref<Platform::SceneObject> panel;  // hidden once answered (this object when empty)
};

// Shows the question only while it has not been answered.
class AnalyticsConsentPopupController : public Tivolanti::UI::PopupController {
protected:
    void Start() override;
};

// Bound to the answer: closes the popup and tells analytics.
class AnalyticsConsentController : public Platform::Component {
public:
    void PrivacyConsentUpdated(bool consent);
    Platform::Ref<Tivolanti::UI::PopupController> popup;
};

}  // namespace Mervanta::Utilities::Privacy
