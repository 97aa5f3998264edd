/*
 * Tests the helpers behind the user dialogs: splitting a file-dialog filter into description and
 * pattern pairs, picking one image from an .ico file, cutting UTF-8 text to a byte limit, and
 * splitting long tool output into a short message and its details. The second half checks
 * ScriptedUserInteraction. It answers dialogs from a queue filled by its *Next calls and records
 * every call. A call with no queued answer gets a decline or a cancel and is listed as unscripted.
 */
#include "core/user_interaction.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fixtures/scripted_user_interaction.h"

namespace bw::core {
namespace {

using FilterPairs = std::vector<std::pair<std::string, std::string>>;

TEST(ParseFileFilterTest, SplitsIntoDescriptionPatternPairs) {
  struct Case {
    std::string filter;
    FilterPairs expected;
  };
  // Fields are read two at a time. A description with no pattern after it is dropped, and an empty
  // field ends the reading, so "a|*.a||b|*.b" yields only the first pair.
  const std::vector<Case> cases = {
      {"所有文件(*.*)|*.*", {{"所有文件(*.*)", "*.*"}}},
      {"原始映像文件(*.img)|*.img|二进制映像文件(*.bin)|*.bin",
       {{"原始映像文件(*.img)", "*.img"}, {"二进制映像文件(*.bin)", "*.bin"}}},
      {"图片|*.png;*.jpg", {{"图片", "*.png;*.jpg"}}},
      {"a|*.a|dangling", {{"a", "*.a"}}},
      {"a|*.a|", {{"a", "*.a"}}},
      {"a|*.a||b|*.b", {{"a", "*.a"}}},
      {"", {}},
      {"only", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseFileFilter(c.filter), c.expected) << c.filter;
  }
}

// An .ico file built from (width, image bytes) pairs, laid out as the format says.
std::string MakeIco(const std::vector<std::pair<uint8_t, std::string>>& images) {
  // Appends the low width bytes of value, least significant first, as the .ico header and
  // directory fields require.
  auto le = [](std::string* out, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  };
  std::string ico;
  // The header is a zero reserved word, type 1 for icons, then the entry count.
  le(&ico, 0, 2);
  le(&ico, 1, 2);
  le(&ico, static_cast<uint32_t>(images.size()), 2);
  // Image data starts after the 6-byte header and one 16-byte directory record per image, so with
  // two images the first offset is 38.
  uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
  for (const auto& [width, bytes] : images) {
    // Width and height are the same byte. A width of 0 is how the format writes 256 pixels, which
    // the next test's "image-256" entry uses.
    ico.push_back(static_cast<char>(width));
    ico.push_back(static_cast<char>(width));
    ico.push_back(0);
    ico.push_back(0);
    // Each record holds one colour plane and 32 bits per pixel, then the image size and its
    // offset; the offset advances by each image's size.
    le(&ico, 1, 2);
    le(&ico, 32, 2);
    le(&ico, static_cast<uint32_t>(bytes.size()), 4);
    le(&ico, offset, 4);
    offset += static_cast<uint32_t>(bytes.size());
  }
  // Image bytes follow the whole directory in entry order, so they match the offsets written
  // above.
  for (const auto& image : images) ico += image.second;
  return ico;
}

TEST(PickIcoImageTest, PrefersTheFirstSixteenPixelEntryElseTheFirst) {
  const std::string three = MakeIco({{32, "image-32"}, {16, "image-16a"}, {16, "image-16b"}});
  // Of two 16-pixel entries the first is taken, not the last.
  EXPECT_EQ(PickIcoImage(three), "image-16a");

  const std::string no_sixteen = MakeIco({{48, "image-48"}, {32, "image-32"}, {0, "image-256"}});
  // With no 16-pixel entry the first record is taken, even though it is neither the largest nor
  // the smallest image.
  EXPECT_EQ(PickIcoImage(no_sixteen), "image-48");

  const std::string single = MakeIco({{16, "only"}});
  EXPECT_EQ(PickIcoImage(single), "only");
}

TEST(PickIcoImageTest, MalformedFilesYieldNothingOrOnlyWhatLiesInside) {
  const std::string good = MakeIco({{32, "image-32"}, {16, "image-16"}});

  EXPECT_EQ(PickIcoImage(""), "");
  EXPECT_EQ(PickIcoImage(good.substr(0, 5)), "");      // header cut short
  // 6 + 8 bytes keep the header and only half of the first 16-byte record.
  EXPECT_EQ(PickIcoImage(good.substr(0, 6 + 8)), "");  // first directory record cut short
  EXPECT_EQ(PickIcoImage(MakeIco({})), "");            // no entries

  // The 16-pixel image is cut off at the end: the 32-pixel one is still readable.
  EXPECT_EQ(PickIcoImage(good.substr(0, good.size() - 3)), "image-32");

  // A count far larger than the directory: only the records present are read.
  std::string inflated = good;
  // Bytes 4 and 5 hold the entry count, so it becomes 65535 while the directory holds only two
  // records.
  inflated[4] = static_cast<char>(0xFF);
  inflated[5] = static_cast<char>(0xFF);
  EXPECT_EQ(PickIcoImage(inflated), "image-16");

  // Offsets and sizes that point past the end, or wrap around, are never followed.
  std::string wild = MakeIco({{16, "abc"}});
  // The size field, at record offset 8, goes from 3 to 0xFF0000FF, far past the end of the file.
  wild[6 + 8] = static_cast<char>(0xFF);   // size low byte
  wild[6 + 11] = static_cast<char>(0xFF);  // size high byte
  EXPECT_EQ(PickIcoImage(wild), "");
  wild = MakeIco({{16, "abc"}});
  // With offset 0xFFFFFFFF, adding the 3-byte size wraps in 32-bit arithmetic, and this case
  // covers that wrap.
  for (int i = 12; i < 16; ++i) wild[6 + i] = static_cast<char>(0xFF);  // offset 0xFFFFFFFF
  EXPECT_EQ(PickIcoImage(wild), "");
}

TEST(PickIcoImageTest, SingleIcoCarriesTheChosenEntryWithItsDirectoryRecord) {
  const std::string ico = MakeIco({{32, "image-32"}, {16, "image-16"}});
  const std::string single = PickIcoAsSingleIco(ico);
  // The result equals an icon built from the chosen entry alone, so the count is rewritten to 1
  // and the offset to 22.
  EXPECT_EQ(single, MakeIco({{16, "image-16"}}));
  EXPECT_EQ(PickIcoAsSingleIco("not an icon"), "");
}

TEST(CutUtf8Test, CutsOnCharacterBoundaries) {
  const std::string chinese =
      "请先连接一台设备！请先连接一台设备！请先连接一台设备！";  // 27 characters of 3 bytes
  struct Case {
    std::string text;
    size_t limit;
    std::string expected;
  };
  // Each case keeps the longest prefix of whole characters that fits. With a leading "a", 1 + 21 ×
  // 3 = 64 fills the limit exactly. With "ab", 2 + 20 × 3 = 62, because a 21st character would
  // need 65 bytes.
  const std::vector<Case> cases = {
      {"short", 64, "short"},
      {std::string(64, 'a'), 64, std::string(64, 'a')},
      {std::string(65, 'a'), 64, std::string(64, 'a')},
      // 21 characters fill 63 bytes; the 22nd would straddle byte 64.
      {chinese, 64, chinese.substr(0, 63)},
      {"a" + chinese, 64, ("a" + chinese).substr(0, 64)},
      {"ab" + chinese, 64, ("ab" + chinese).substr(0, 62)},
      {"中", 2, ""},
      {"😀x", 3, ""},
      {"😀x", 4, "😀"},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    const std::string cut = CutUtf8(c.text, c.limit);
    EXPECT_EQ(cut, c.expected) << c.text << " / " << c.limit;
    // In every case the result stays within the limit.
    EXPECT_LE(cut.size(), c.limit);
  }
}

TEST(CutUtf8Test, LongNoticeTextKeepsWholeCharactersUpToTheLimit) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "设备";
  const std::string cut = CutUtf8(text, kNoticeTextLimit);
  // The text is 1200 bytes of three-byte characters. 255 is the largest whole-character cut within
  // the text limit, so that limit lies between 255 and 257.
  EXPECT_EQ(cut.size(), 255u);  // 85 three-byte characters
  EXPECT_EQ(text.compare(0, cut.size(), cut), 0);
  const std::string title = CutUtf8(text, kNoticeTitleLimit);
  // In the same way, 63 bytes is 21 whole characters within the title limit.
  EXPECT_EQ(title.size(), 63u);
}

TEST(SplitBoxTextTest, LongOutputLeadsWithTheLineThatNamesTheFailure) {
  std::string trace;
  for (int i = 0; i < 10; ++i) trace += "\tat com.android.server.Frame" + std::to_string(i) + "\n";
  struct Case {
    std::string text;
    std::string message;
  };
  // The message is the first line plus the one line that names the failure. That line is the
  // exception's text after its class name, else the Failure line, else the last non-empty line.
  // The details keep the whole text unchanged.
  const Case cases[] = {
      {"卸载失败，ADB返回错误日志：\nException occurred while executing 'uninstall':\n"
       "java.lang.IllegalArgumentException: Unknown package: com.example.ghost\n" +
           trace,
       "卸载失败，ADB返回错误日志：\nUnknown package: com.example.ghost"},
      {"安装失败：\nPerforming Streamed Install\n" + trace + "Failure [INSTALL_FAILED_OLDER_SDK]\n",
       "安装失败：\nFailure [INSTALL_FAILED_OLDER_SDK]"},
      {"执行失败：\n" + trace + "last words\n\n", "执行失败：\nlast words"},
  };
  for (const Case& c : cases) {
    const BoxText box = SplitBoxText(c.text);
    EXPECT_EQ(box.message, c.message);
    EXPECT_EQ(box.details, c.text);
  }
  // Short output is not split: the message is the text itself and the details stay empty.
  const BoxText short_box = SplitBoxText("冻结失败，ADB返回错误日志：\nError: not allowed");
  EXPECT_EQ(short_box.message, "冻结失败，ADB返回错误日志：\nError: not allowed");
  EXPECT_TRUE(short_box.details.empty());
}

}  // namespace
}  // namespace bw::core

namespace bw::testing {
namespace {

using core::MsgAnswer;
namespace mb = core::mb;

TEST(ScriptedUserInteractionTest, AnswersFromTheScriptInOrderAndRecordsEachCall) {
  ScriptedUserInteraction ui;
  ui.AnswerNext(MsgAnswer::kYes);
  ui.ChooseFolderNext("/home/u/out");
  ui.InputNext("secret");

  // Answers are used in the order they were queued, each by the call of its own kind.
  EXPECT_EQ(ui.MessageBox("删除？", "危险操作", mb::kYesNo | mb::kIconQuestion), MsgAnswer::kYes);
  EXPECT_EQ(ui.ChooseFolder("请选择保存目录："), "/home/u/out");
  std::string typed;
  // The third argument asks for masked input, and the call record below keeps that flag.
  EXPECT_TRUE(ui.InputText("密码", "", true, &typed));
  EXPECT_EQ(typed, "secret");

  const std::vector<UiCall> calls = ui.Calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].title, "危险操作");
  EXPECT_EQ(calls[0].flags, mb::kYesNo | mb::kIconQuestion);
  EXPECT_EQ(calls[1].text, "请选择保存目录：");
  EXPECT_TRUE(calls[2].masked);
  // Every call had a queued answer, so none is listed as unscripted and the queue is now empty.
  EXPECT_TRUE(ui.UnscriptedCalls().empty());
  EXPECT_EQ(ui.PendingAnswers(), 0u);
}

TEST(ScriptedUserInteractionTest, EmptyScriptDeclinesQuestionsAndCancelsDialogs) {
  ScriptedUserInteraction ui;
  // A box with only an OK button returns kOk without needing a scripted answer.
  EXPECT_EQ(ui.MessageBox("完成", "提示", mb::kIconInformation), MsgAnswer::kOk);
  EXPECT_TRUE(ui.UnscriptedCalls().empty()) << "an OK-only box needs no script";

  // With no script, Yes/No boxes answer No and any box with a Cancel button answers Cancel. File
  // dialogs return an empty path.
  EXPECT_EQ(ui.MessageBox("?", "询问", mb::kYesNo), MsgAnswer::kNo);
  EXPECT_EQ(ui.MessageBox("?", "危险操作", mb::kOkCancel), MsgAnswer::kCancel);
  EXPECT_EQ(ui.MessageBox("?", "询问", mb::kYesNoCancel), MsgAnswer::kCancel);
  EXPECT_EQ(ui.ChooseOpenFile("打开文件", "所有文件(*.*)|*.*"), "");
  std::string typed = "old";
  // With no answer, InputText returns false and empties the output string, replacing "old".
  EXPECT_FALSE(ui.InputText("?", "init", false, &typed));
  EXPECT_EQ(typed, "");
  // Five calls needed an answer the script lacked; the OK-only box is not among them.
  EXPECT_EQ(ui.UnscriptedCalls().size(), 5u);
}

TEST(ScriptedUserInteractionTest, AnswerOfTheWrongKindIsFlagged) {
  ScriptedUserInteraction ui;
  ui.ChooseFileNext("/a.apk");
  // A queued file answer cannot answer a message box, so the box falls back to No and the call is
  // marked mismatched.
  EXPECT_EQ(ui.MessageBox("?", "询问", mb::kYesNo), MsgAnswer::kNo);
  ASSERT_EQ(ui.UnscriptedCalls().size(), 1u);
  EXPECT_TRUE(ui.UnscriptedCalls()[0].mismatched);
}

TEST(ScriptedUserInteractionTest, TwoNoticesLeaveOneAndRemoveClearsIt) {
  ScriptedUserInteraction ui;
  core::TrayNoticeRequest first;
  first.title = "提示";
  first.text = "正在初始化ADB服务";
  first.kind = core::NoticeKind::kInformation;
  core::TrayNoticeRequest second;
  second.title = std::string(100, 't');
  second.text = "已复制到剪贴板！";
  ui.ShowTrayNotice(first);
  // Only the latest notice is kept, and its 100-byte title is cut to 64 bytes.
  ui.ShowTrayNotice(second);
  ASSERT_TRUE(ui.CurrentNotice().has_value());
  EXPECT_EQ(ui.CurrentNotice()->text, "已复制到剪贴板！");
  EXPECT_EQ(ui.CurrentNotice()->title, std::string(64, 't'));
  ui.RemoveTrayNotice();
  EXPECT_FALSE(ui.CurrentNotice().has_value());
  // Both shows stay in the call record, even though only one notice remains.
  EXPECT_EQ(ui.CallsOf(UiCallKind::kShowTrayNotice).size(), 2u);
}

}  // namespace
}  // namespace bw::testing
