#pragma once
#include <string>

namespace Mervanta::Utilities::Privacy {

// The user's answer to the privacy question, stored once as "True" or "False".
class ConsentController {
public:
    static inline const std::string ConsentKey = "PrivacyConsent";
    // The question was answered (the preference exists, whatever it holds).
    static bool IsConsentAsked();
    // Only the exact text "True" counts as given.
    static bool IsConsentGiven();
    // Stores the answer and saves the preferences at once.
    static void SetConsentGiven(bool given);
};

}  // namespace Mervanta::Utilities::Privacy
