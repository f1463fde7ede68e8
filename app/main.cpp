// The program: reads the command line, boots the engine in a window (or
// headless when there is no display), runs the first scene and says what it did.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/backend/Application.h"
#include "scenes/DemoScene.h"
#include "scenes/DrawingScene.h"
#include "scenes/PaintDemoScene.h"
#include "scenes/SharingHub.h"
#include "scenes/ShellScenes.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = Platform::Application::ParseCommandLine(args, &error);
    if (!options) {
        std::fprintf(stderr, "tivolanti: %s\n", error.c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(Platform::Application::Usage("tivolanti").c_str(), stdout);
        return 0;
    }
    if (options->version) {
        std::printf("tivolanti %s\n", Platform::Application::Version());
        return 0;
    }
    Platform::Application app(std::move(*options));
    const auto registerScenes = [] {
        Tivolanti::Scenes::RegisterDemoScene();
        Tivolanti::Scenes::RegisterPaintDemoScene();
        Tivolanti::Scenes::RegisterDrawingScene();
        Tivolanti::Scenes::RegisterPlayDrawingScene();
        Tivolanti::Scenes::RegisterSharingHubScene();
        Tivolanti::Scenes::RegisterShellScenes();
    };
    if (!app.Boot(registerScenes, Tivolanti::Scenes::StartSceneName)) return 1;
    const int code = app.Run();
    std::fputs(app.SummaryText().c_str(), stdout);
    return code;
}
