#pragma once
#include <functional>

namespace Tivolanti::UI {
class NavigationBarController;
}

namespace Tivolanti::Play {

// Opens the promotional popup and calls `whenOver` once when its content is
// over (the popup closed by then). Bound by a screen's builder to the pen
// reload popup; left empty, no promotion is shown.
using PromoPopupOpener = std::function<void(std::function<void()> whenOver)>;

// After a finished game: counts the game once in the promotion schedule and,
// when a promotion is due and the screen has a popup, shows it with the
// navigation bar's buttons off. `then` (the screen's end popup) runs exactly
// once, after the promotion or at once; it never counts a game again, so a
// promotion after every game cannot come back before the end popup.
// True when a promotion opened.
bool ShowPromotionAfterGame(const PromoPopupOpener& open, UI::NavigationBarController* bar, std::function<void()> then);

}  // namespace Tivolanti::Play
