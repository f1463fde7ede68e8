#pragma once
#include <initializer_list>
#include <string>
#include <utility>

#include "platform/localization/Localization.h"

namespace Tivolanti::UI {

// The localised text of the key, or the given English text while the table lacks the key.
inline std::string LocalizedOr(const std::string& key, const std::string& fallback) {
    return Platform::Localization::HasKey(key) ? Platform::Localization::Get(key) : fallback;
}

// The same with the shell's own texts in every language (language name, text; English first),
// used when the loaded table lacks the key (an older or partial content folder).
inline std::string LocalizedOr(const std::string& key,
                               std::initializer_list<std::pair<const char*, const char*>> texts) {
    if (Platform::Localization::HasKey(key)) return Platform::Localization::Get(key);
    const std::string& language = Platform::Localization::CurrentLanguage();
    for (auto& [name, text] : texts)
        if (language == name) return text;
    return texts.size() ? texts.begin()->second : "";
}

// The shell's own texts: from the localisation table, with these built in as the fallback.
namespace Texts {
inline std::string QuitTitle() {
    return LocalizedOr("Alert.QuitTitle", {{"English", "Leave the game?"},
                                           {"Italian", "Vuoi uscire dal gioco?"},
                                           {"Romanian", "Ieși din joc?"},
                                           {"French", "Quitter le jeu ?"},
                                           {"German", "Spiel beenden?"},
                                           {"Spanish", "¿Salir del juego?"}});
}
inline std::string QuitText() {
    return LocalizedOr("Alert.QuitText", {{"English", "Do you want to stop playing now?"},
                                          {"Italian", "Vuoi smettere di giocare adesso?"},
                                          {"Romanian", "Vrei să te oprești din joc acum?"},
                                          {"French", "Tu veux arrêter de jouer maintenant ?"},
                                          {"German", "Möchtest du jetzt aufhören zu spielen?"},
                                          {"Spanish", "¿Quieres dejar de jugar ahora?"}});
}
inline std::string Quit() {
    return LocalizedOr("Alert.Quit", {{"English", "Quit"},
                                      {"Italian", "Esci"},
                                      {"Romanian", "Ieși"},
                                      {"French", "Quitter"},
                                      {"German", "Beenden"},
                                      {"Spanish", "Salir"}});
}
inline std::string Stay() {
    return LocalizedOr("Alert.Stay", {{"English", "Stay"},
                                      {"Italian", "Resta"},
                                      {"Romanian", "Rămâi"},
                                      {"French", "Rester"},
                                      {"German", "Bleiben"},
                                      {"Spanish", "Quedarme"}});
}
inline std::string ComingSoon() {
    return LocalizedOr("Shell.ComingSoon", {{"English", "Coming soon!"},
                                            {"Italian", "Presto in arrivo!"},
                                            {"Romanian", "În curând!"},
                                            {"French", "Bientôt !"},
                                            {"German", "Bald da!"},
                                            {"Spanish", "¡Muy pronto!"}});
}
}  // namespace Texts

}  // namespace Tivolanti::UI
