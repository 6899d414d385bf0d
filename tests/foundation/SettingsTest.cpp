// Config.ini through the settings operations, the language set at start and the message texts.
#include <gtest/gtest.h>

#include <string>

#include "shell/Program.h"
#include "shell/Settings.h"
#include "tests/support/TestFolder.h"

namespace kerfline {
namespace {

class SettingsTest : public ::testing::Test {
 protected:
  SettingsTest() {
    program_.workFolder = folder_.Path();
    program_.settingsPath = folder_.File("Config.ini");
  }
  std::string Settings() const {
    return TestFolder::Read(program_.settingsPath).value_or("(none)");
  }
  void SetSettings(std::string_view bytes) { TestFolder::Write(program_.settingsPath, bytes); }

  TestFolder folder_;
  Program program_{SystemPlatform(), {}};
};

TEST_F(SettingsTest, StartWritesEnglishAndKeepsOtherKeys) {
  SetSettings("[SYS]\r\nLANG=CH\r\n[MARK]\r\nNUM=4\r\nMULTIMARK=1\r\n");
  Program started(SystemPlatform(), {});
  started.workFolder = folder_.Path();
  InitLanguage(started);
  EXPECT_EQ(started.settingsPath, folder_.File("Config.ini"));
  EXPECT_EQ(started.language, 2);
  EXPECT_EQ(Settings(), "[SYS]\r\nLANG=EN\r\n[MARK]\r\nNUM=4\r\nMULTIMARK=1\r\n");
}

TEST_F(SettingsTest, StartCreatesTheSettingsFile) {
  InitLanguage(program_);
  EXPECT_EQ(Settings(), "[SYS]\r\nLANG=EN\r\n");
}

TEST_F(SettingsTest, ChineseIsStoredAsCH) {
  SetLanguage(program_, 1);
  EXPECT_EQ(program_.language, 1);
  EXPECT_EQ(Settings(), "[SYS]\r\nLANG=CH\r\n");
  SetLanguage(program_, 7);
  EXPECT_EQ(program_.language, 7);
  EXPECT_EQ(Settings(), "[SYS]\r\nLANG=EN\r\n");
}

TEST_F(SettingsTest, ReadStringReturnsTheValue) {
  SetSettings("[ADVANCE]\r\nLENGTH=1200\r\n");
  EXPECT_EQ(ReadIniString(program_, "advance", "length", "5"), "1200");
  EXPECT_EQ(Settings(), "[ADVANCE]\r\nLENGTH=1200\r\n");
}

TEST_F(SettingsTest, EmptyValueGetsTheDefaultWrittenBack) {
  SetSettings("[ADVANCE]\r\nLENGTH=\r\nWIDTH=3\r\n");
  EXPECT_EQ(ReadIniString(program_, "ADVANCE", "LENGTH", "12"), "12");
  EXPECT_EQ(Settings(), "[ADVANCE]\r\nLENGTH=12\r\nWIDTH=3\r\n");
}

TEST_F(SettingsTest, MissingFileIsCreatedWithTheDefault) {
  EXPECT_EQ(ReadIniString(program_, "PLT", "NUM", "3"), "3");
  EXPECT_EQ(Settings(), "[PLT]\r\nNUM=3\r\n");
}

TEST_F(SettingsTest, LongValueComesBackCutTo143) {
  const std::string value(200, 'a');
  SetSettings("[ADVANCE]\r\nLENGTH=" + value + "\r\n");
  EXPECT_EQ(ReadIniString(program_, "ADVANCE", "LENGTH", "0"), value.substr(0, 143));
}

TEST_F(SettingsTest, ReadIntWritesNothing) {
  EXPECT_EQ(ReadIniInt(program_, "MARK", "NUM", 0), 0);
  EXPECT_EQ(ReadIniInt(program_, "MARK", "MULTIMARK", 9), 9);
  EXPECT_FALSE(TestFolder::Read(program_.settingsPath)) << "a missing file stays missing";

  SetSettings("[MARK]\r\nNUM=4\r\n");
  EXPECT_EQ(ReadIniInt(program_, "MARK", "NUM", 0), 4);
  EXPECT_EQ(ReadIniInt(program_, "MARK", "MULTIMARK", 0), 0);
  EXPECT_EQ(Settings(), "[MARK]\r\nNUM=4\r\n");
}

TEST_F(SettingsTest, WritesGoToTheirFiles) {
  WriteIniString(program_, "ADVANCE", "WIDTH", "-40");
  const std::string filter = folder_.File("FiltMan.ini");
  WriteIniFileString(program_, "CorelHPGLExport", "Scale", "100", filter);
  EXPECT_EQ(Settings(), "[ADVANCE]\r\nWIDTH=-40\r\n");
  EXPECT_EQ(TestFolder::Read(filter).value_or(""), "[CorelHPGLExport]\r\nScale=100\r\n");
}

TEST_F(SettingsTest, UnwritableSettingsStillGiveTheDefaults) {
  program_.settingsPath = JoinPath(folder_.File("gone"), "Config.ini");
  EXPECT_EQ(ReadIniString(program_, "PLT", "NUM", "3"), "3");
  EXPECT_EQ(ReadIniInt(program_, "MARK", "NUM", 2), 2);
  WriteIniString(program_, "PLT", "NUM", "4");
  EXPECT_FALSE(TestFolder::Read(program_.settingsPath));
}

TEST(MessageTest, TextsOfTheCommandsInBothLanguages) {
  Program program(SystemPlatform(), {});
  program.language = 2;
  EXPECT_EQ(LoadMessage(program, "18"), "Please check if the contour exists!");
  EXPECT_EQ(LoadMessage(program, "21"), "Lack output plugin,please install the full plugin!");
  EXPECT_EQ(LoadMessage(program, "44"), "The minimum value is 0.025 mm\r\n");
  EXPECT_EQ(LoadMessage(program, "35"), "Multi-Segment ");
  program.language = 1;
  EXPECT_EQ(LoadMessage(program, "18"), "输出失败，请检查是否生成轮廓或Mark点！");
  EXPECT_EQ(LoadMessage(program, "21"), "输出插件损坏，请重新安装完整插件！");
  EXPECT_EQ(LoadMessage(program, "44"), "\r\n最小值为0.025毫米");
}

TEST(MessageTest, EveryCodeHasBothTextsAndThereIsNo25) {
  Platform& platform = SystemPlatform();
  for (uint32_t language : {1u, 2u}) {
    for (uint32_t code = 1; code <= 45; ++code) {
      const std::string text = platform.LoadStringResource(language * 100 + code);
      EXPECT_EQ(text.empty(), code == 25) << language * 100 + code;
    }
    EXPECT_EQ(platform.LoadStringResource(language * 100 + 46), "");
  }
}

}  // namespace
}  // namespace kerfline
