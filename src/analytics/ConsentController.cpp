/*
 * Keeps the privacy answer in a single text preference and reads it afresh on each call, so a
 * missing value or another spelling such as "true" means no consent.
 */
#include "analytics/ConsentController.h"

#include "platform/storage/PreferenceStore.h"

namespace Mervanta::Utilities::Privacy {

bool ConsentController::IsConsentAsked() { return Platform::PlayerPrefs::HasKey(ConsentKey); }

bool ConsentController::IsConsentGiven() { return Platform::PlayerPrefs::GetString(ConsentKey, "False") == "True"; }

void ConsentController::SetConsentGiven(bool given) {
    Platform::PlayerPrefs::SetString(ConsentKey, given ? "True" : "False");
    Platform::PlayerPrefs::Save();
}

}  // namespace Mervanta::Utilities::Privacy
