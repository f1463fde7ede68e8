/*
 * Counts a finished game and either shows the promotion that is due or goes straight on to the
 * caller's next step.
 */
#include "play/PlayPromotion.h"

#include <memory>

#include "promo/PromoController.h"
#include "shell/NavigationBar.h"

namespace Tivolanti::Play {

bool ShowPromotionAfterGame(const PromoPopupOpener& open, UI::NavigationBarController* bar,
                            std::function<void()> then) {
    Promo::PromoController* promo = Promo::PromoController::SharedController();
    // Counted before asking whether one is due, so the answer includes the game just finished.
    if (promo) promo->MoveToNextGame();
    if (!promo || !open || !promo->ShouldPlayEntryAfterGame()) {
        if (then) then();
        return false;
    }
    // Held by reference, as the bar may be gone when the promotion closes.
    Platform::Ref<UI::NavigationBarController> barRef(bar);
    if (bar) bar->ButtonsActivation(false);
    // The opener promises one call; a second one must not open a second end popup.
    auto pending = std::make_shared<std::function<void()>>(std::move(then));
    open([barRef, pending] {
        if (auto* b = barRef.Get()) b->ButtonsActivation(true);
        if (auto next = std::exchange(*pending, nullptr)) next();
    });
    return true;
}

}  // namespace Tivolanti::Play
