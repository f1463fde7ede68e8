/*
 * Keeps the two callbacks through which the shell reaches album content delivery without depending
 * on it.
 */
#include "shell/AlbumContentLink.h"

namespace Tivolanti::UI {
namespace {
// Being local, the static is built on first use, so Install does not depend on static
// initialisation order.
std::function<AlbumContentLink*()>& Factory() {
    static std::function<AlbumContentLink*()> factory;
    return factory;
}
std::function<bool()>& CreatedTest() {
    static std::function<bool()> created;
    return created;
}
}  // namespace

AlbumContentLink* AlbumContentLink::Current() { return Factory() ? Factory()() : nullptr; }
bool AlbumContentLink::Created() { return CreatedTest() && CreatedTest()(); }
void AlbumContentLink::Install(std::function<AlbumContentLink*()> factory, std::function<bool()> created) {
    Factory() = std::move(factory);
    CreatedTest() = std::move(created);
}

}  // namespace Tivolanti::UI
