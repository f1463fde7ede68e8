// The Demo's drawing entries show each drawing's localised name.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/graphics/Renderer.h"
#include "platform/localization/Localization.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Text.h"
#include "scenes/DemoScene.h"
#include "support/EngineFixture.h"

using namespace Platform;

namespace {

class DemoNamesTest : public TestSupport::EngineTest {
protected:
    DemoNamesTest() {
        UseRealContent();
        Renderer::Install(engine());
        Renderer::SetScreenSize(800, 500);
        Tivolanti::Scenes::RegisterDemoScene();
    }
    // Reloads the scene on each call, so the label comes from entries built after the latest table
    // and language were set. A missing canvas, label or text gives a message with the prefix,
    // which makes an equality check fail readably instead of following a null pointer.
    std::string EntryName(const std::string& prefix) {
        SceneManager::LoadScene(Tivolanti::Scenes::DemoSceneName);
        Step();
        SceneObject* canvas = SceneObject::Find("Canvas");
        SceneObject* label = canvas ? canvas->FindChild("Drawings/Viewport/Content/" + prefix + "/Name") : nullptr;
        auto* text = label ? label->GetComponent<UI::Text>() : nullptr;
        return text ? text->text : "(no entry " + prefix + ")";
    }
};

TEST_F(DemoNamesTest, EntriesShowTheTablesNameInTheLanguageAndTheirOwnWithoutIt) {
    ASSERT_TRUE(Localization::Load(Localization::DefaultPath()));
    ASSERT_TRUE(Localization::SetCurrentLanguage("Italian"));
    ASSERT_TRUE(Localization::HasKey("DrawingName.fruit_apple"));
    EXPECT_EQ(EntryName("fruit_apple"), Localization::Get("DrawingName.fruit_apple"));
    // The equality above would also hold if the Italian name matched the one made from the prefix;
    // this rules that out.
    EXPECT_NE(EntryName("fruit_apple"), "Apple");

    const auto path = root_.Path() / "strings.json";
    // The temporary stream closes at the end of the statement, so the file is complete before Load
    // reads it. Its single key leaves fruit_apple without a name.
    std::ofstream(path) << R"({"MainMenu.Title": {"English": "Sand Art"}})";
    ASSERT_TRUE(Localization::Load(path.string()));
    EXPECT_EQ(EntryName("fruit_apple"), "Apple") << "made from the prefix when the table has no name";
}

}  // namespace
