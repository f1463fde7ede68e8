#pragma once
#include <string>

#include "platform/localization/Localization.h"

namespace Tivolanti::UI {

// The localised text of the key, or the given English text while the table lacks the key.
inline std::string LocalizedOr(const std::string& key, const std::string& fallback) {
    return Platform::Localization::HasKey(key) ? Platform::Localization::Get(key) : fallback;
}

}  // namespace Tivolanti::UI
