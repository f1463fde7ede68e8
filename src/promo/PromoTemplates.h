#pragma once

namespace Tivolanti::Promo {

// Registers the packaged set-up of the promotion controllers (once): the
// intro entry, a packaged promotional clip, the review request, the
// notifications prompt, the rotation [video, review], a promotion every 3
// games, and the document addresses of the settings file.
void RegisterPromoTemplates();

}  // namespace Tivolanti::Promo
