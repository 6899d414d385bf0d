// Config.ini through the settings operations, the language set at start and the message texts.
#include <gtest/gtest.h>

#include <string>

#include "shell/Settings.h"
#include "tests/support/TestFolder.h"

namespace kerfline {
namespace {

// Checks Settings against a real Config.ini in a fresh folder: most tests seed or omit the file,
// call an operation and compare all its bytes afterwards. Reading a string can write, since a
// missing or empty value gets its default stored, while reading an integer leaves the file alone.
// The language is held as a number in memory and as a LANG text in the file, and message texts
// follow the number.
class SettingsTest : public ::testing::Test {
 protected:
  SettingsTest() { settings_.SetPath(folder_.File("Config.ini")); }
  std::string Stored() const { return TestFolder::Read(settings_.Path()).value_or("(none)"); }
  void SetSettings(std::string_view bytes) { TestFolder::Write(settings_.Path(), bytes); }

  TestFolder folder_;
  Settings settings_{SystemPlatform()};
};

TEST_F(SettingsTest, StartWritesEnglishAndKeepsOtherKeys) {
  SetSettings("[SYS]\r\nLANG=CH\r\n[MARK]\r\nNUM=4\r\nMULTIMARK=1\r\n");
  // A second object is used because settings_ already has its path from the fixture; this one must
  // get it from InitLanguage.
  Settings started(SystemPlatform());
  started.InitLanguage(folder_.Path());
  EXPECT_EQ(started.Path(), folder_.File("Config.ini"));
  EXPECT_EQ(started.Language(), 2);
  // The stored CH does not survive the start: LANG becomes EN, while the section after it keeps
  // its bytes.
  EXPECT_EQ(Stored(), "[SYS]\r\nLANG=EN\r\n[MARK]\r\nNUM=4\r\nMULTIMARK=1\r\n");
}

TEST_F(SettingsTest, StartCreatesTheSettingsFile) {
  settings_.InitLanguage(folder_.Path());
  EXPECT_EQ(Stored(), "[SYS]\r\nLANG=EN\r\n");
}

TEST_F(SettingsTest, ChineseIsStoredAsCH) {
  settings_.SetLanguage(folder_.Path(), 1);
  EXPECT_EQ(settings_.Language(), 1);
  EXPECT_EQ(Stored(), "[SYS]\r\nLANG=CH\r\n");
  // A number other than 1 or 2 is kept in memory as given but stored as EN.
  settings_.SetLanguage(folder_.Path(), 7);
  EXPECT_EQ(settings_.Language(), 7);
  EXPECT_EQ(Stored(), "[SYS]\r\nLANG=EN\r\n");
}

TEST_F(SettingsTest, ReadStringReturnsTheValue) {
  SetSettings("[ADVANCE]\r\nLENGTH=1200\r\n");
  EXPECT_EQ(settings_.ReadIniString("advance", "length", "5"), "1200");
  EXPECT_EQ(Stored(), "[ADVANCE]\r\nLENGTH=1200\r\n");
}

TEST_F(SettingsTest, EmptyValueGetsTheDefaultWrittenBack) {
  SetSettings("[ADVANCE]\r\nLENGTH=\r\nWIDTH=3\r\n");
  // An empty value counts as missing here, unlike in ReadProfileString: the default is returned
  // and also put on the key's own line.
  EXPECT_EQ(settings_.ReadIniString("ADVANCE", "LENGTH", "12"), "12");
  EXPECT_EQ(Stored(), "[ADVANCE]\r\nLENGTH=12\r\nWIDTH=3\r\n");
}

TEST_F(SettingsTest, MissingFileIsCreatedWithTheDefault) {
  EXPECT_EQ(settings_.ReadIniString("PLT", "NUM", "3"), "3");
  EXPECT_EQ(Stored(), "[PLT]\r\nNUM=3\r\n");
}

TEST_F(SettingsTest, LongValueComesBackCutTo143) {
  const std::string value(200, 'a');
  SetSettings("[ADVANCE]\r\nLENGTH=" + value + "\r\n");
  // 143 characters and a terminator fill 144 bytes; the rest of the value is dropped without an
  // error.
  EXPECT_EQ(settings_.ReadIniString("ADVANCE", "LENGTH", "0"), value.substr(0, 143));
}

TEST_F(SettingsTest, ReadIntWritesNothing) {
  EXPECT_EQ(settings_.ReadIniInt("MARK", "NUM", 0), 0);
  EXPECT_EQ(settings_.ReadIniInt("MARK", "MULTIMARK", 9), 9);
  EXPECT_FALSE(TestFolder::Read(settings_.Path())) << "a missing file stays missing";

  SetSettings("[MARK]\r\nNUM=4\r\n");
  EXPECT_EQ(settings_.ReadIniInt("MARK", "NUM", 0), 4);
  EXPECT_EQ(settings_.ReadIniInt("MARK", "MULTIMARK", 0), 0);
  EXPECT_EQ(Stored(), "[MARK]\r\nNUM=4\r\n");
}

TEST_F(SettingsTest, WritesGoToTheirFiles) {
  settings_.WriteIniString("ADVANCE", "WIDTH", "-40");
  const std::string filter = folder_.File("FiltMan.ini");
  // This call names its own file, so its section must not turn up in Config.ini.
  settings_.WriteIniFileString("CorelHPGLExport", "Scale", "100", filter);
  EXPECT_EQ(Stored(), "[ADVANCE]\r\nWIDTH=-40\r\n");
  EXPECT_EQ(TestFolder::Read(filter).value_or(""), "[CorelHPGLExport]\r\nScale=100\r\n");
}

TEST_F(SettingsTest, UnwritableSettingsStillGiveTheDefaults) {
  // The folder does not exist, so storing the default fails. The reads still return their
  // defaults, and the write passes without an exception.
  settings_.SetPath(JoinPath(folder_.File("gone"), "Config.ini"));
  EXPECT_EQ(settings_.ReadIniString("PLT", "NUM", "3"), "3");
  EXPECT_EQ(settings_.ReadIniInt("MARK", "NUM", 2), 2);
  settings_.WriteIniString("PLT", "NUM", "4");
  EXPECT_FALSE(TestFolder::Read(settings_.Path()));
}

TEST(MessageTest, TextsOfTheCommandsInBothLanguages) {
  TestFolder folder;
  Settings settings(SystemPlatform());
  settings.SetLanguage(folder.Path(), 2);
  EXPECT_EQ(settings.LoadMessage("18"), "Please check if the contour exists!");
  EXPECT_EQ(settings.LoadMessage("21"), "Lack output plugin,please install the full plugin!");
  EXPECT_EQ(settings.LoadMessage("44"), "The minimum value is 0.025 mm\r\n");
  EXPECT_EQ(settings.LoadMessage("35"), "Multi-Segment ");
  // The same object changes language between calls, so LoadMessage must go by the current number.
  settings.SetLanguage(folder.Path(), 1);
  EXPECT_EQ(settings.LoadMessage("18"), "输出失败，请检查是否生成轮廓或Mark点！");
  EXPECT_EQ(settings.LoadMessage("21"), "输出插件损坏，请重新安装完整插件！");
  EXPECT_EQ(settings.LoadMessage("44"), "\r\n最小值为0.025毫米");
}

TEST(MessageTest, EveryCodeHasBothTextsAndThereIsNo25) {
  Platform& platform = SystemPlatform();
  for (uint32_t language : {1u, 2u}) {
    for (uint32_t code = 1; code <= 45; ++code) {
      // The resource number is the language times 100 plus the code: code 18 in language 2 is 218.
      // A number without a text gives an empty string, as 125 and 225 do.
      const std::string text = platform.LoadStringResource(language * 100 + code);
      EXPECT_EQ(text.empty(), code == 25) << language * 100 + code;
    }
    EXPECT_EQ(platform.LoadStringResource(language * 100 + 46), "");
  }
}

}  // namespace
}  // namespace kerfline
