/*
 * Builds the Fastboot tab and runs its actions against the current device. Each button handler
 * first gets the serial from FastbootSerial and asks for confirmation where the action is
 * dangerous. It then builds a Command with the fastboot_commands builders and hands it to
 * RunWithProgress. That runs it on jobs_ behind a progress window showing fastboot's current line,
 * and calls a done callback with the result. Multi-call actions chain from those callbacks: the
 * wipe starts its data format from the metadata callback, and the unlock moves through UnlockStep,
 * carrying the calls list by value. Results become messages through fastboot_report.
 */
#include "fastboot/ui/fastboot_tools.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <optional>
#include <string_view>
#include <vector>

#include "core/encoding.h"
#include "fastboot/fastboot_commands.h"
#include "fastboot/fastboot_progress.h"
#include "shell/frame.h"
#include "shell/main_window_widgets.h"
#include "shell/progress_run.h"

namespace bw::fastboot::ui {
namespace {

namespace mb = core::mb;
using core::CommandResult;
using core::MsgAnswer;
using core::RunEnd;

QString U(const char* text) { return QString::fromUtf8(text); }

constexpr const char* kFlashWarning =
    "您正在进行一个非常危险的操作。\n这可能会导致您的设备「变砖」。\n程序作者不承担任何因误操作导致设备故障的"
    "责任。\n"
    "您确定要继续吗？";
constexpr const char* kUnlockNotice =
    "本功能需要在手机的开发者选项中，\n找到OEM解锁并开启后才能正常使用！\n "
    "仅适用于有BL锁的小牌手机，对部分大牌手机无效。\n"
    "请务必确认你的手机可以使用本功能后，再按确认按钮！";
constexpr const char* kUnlockQuestions[] = {"第一串命令执行完毕，请查看设备上是否出现解锁提示",
                                            "第二串命令执行完毕，请查看设备上是否出现解锁提示",
                                            "第三串命令执行完毕，请查看设备上是否出现解锁提示"};
constexpr const char* kUnlockGivesUp =
    "本工具无法解锁您的设备，请在互联网查询您的设备型号的解锁方法！\n大牌手机需要专门解锁工具才可以解锁。";
constexpr const char* kUnlockCancelled =
    "已取消解锁Bootloader。被取消的命令可能已经送达设备：请查看设备屏幕，如果出现解锁提示，请按设备上的说明选"
    "择。";
constexpr const char* kUnlockCalls[] = {"第一串命令（flashing unlock）", "第二串命令（oem unlock）",
                                        "第三串命令（oem unlock 解锁码）"};
constexpr const char* kProgressCaption = "正在执行Fastboot命令……";

bool Cancelled(const CommandResult& result) { return result.end == RunEnd::kCancelled; }

std::string CancelQuestion(const std::string& doing) {
  return "正在" + doing + "，现在取消可能导致设备无法启动。\n确定要取消吗？";
}

}  // namespace

// The frame's widget is the QObject parent, so Qt deletes this object along with that widget.
FastbootTools::FastbootTools(shell::Frame& frame, const shell::AreaContext& context)
    : QObject(frame.widget()), window_(frame), context_(context) {}

// The destructor body runs before any member is destroyed, so jobs_ is shut down while the other
// members still exist.
FastbootTools::~FastbootTools() { jobs_.Shutdown(); }

void FastbootTools::BuildTab(QWidget* tab) {
  group_ = shell::Place<QGroupBox>(tab, "分组框_Fastboot工具", QRect(24, 52, 440, 300));
  group_->setTitle(U("Fastboot工具"));
  // Places one button in group_ and connects its click to a member handler through a
  // member-function pointer.
  auto button = [this](const char* name, const char* caption, const QRect& geometry,
                       void (FastbootTools::*handler)()) {
    connect(shell::PlaceButton(group_, name, U(caption), geometry), &QPushButton::clicked, this,
            [this, handler] { (this->*handler)(); });
  };
  button("按钮_工具_一键解锁BL", "一键解锁BL", QRect(16, 32, 130, 36), &FastbootTools::UnlockBootloader);
  button("按钮_工具_检测磁盘容量", "检测真实磁盘容量", QRect(156, 32, 130, 36),
         &FastbootTools::ReadUserdataSize);
  button("按钮_工具_一键双清", "一键双清(实验性)", QRect(296, 32, 130, 36), &FastbootTools::WipeData);
  shell::PlaceLabel(group_, nullptr, U("刷写分区(危险功能)"), QRect(16, 88, 200, 24));
  partition_ = shell::Place<QComboBox>(group_, "组合框_Fastboot_分区选择", QRect(16, 118, 160, 30));
  // The box is editable, so any partition name can be typed. FlashPartition trims the text and
  // checks it with IsPartitionName before use.
  partition_->setEditable(true);
  partition_->addItems({U("boot"), U("system"), U("recovery"), U("userdata")});
  partition_->setCurrentIndex(0);
  image_ = shell::Place<QLineEdit>(group_, "编辑框_Fastboot_文件", QRect(16, 158, 330, 30));
  button("超级按钮_Fastboot_选择", "选择", QRect(356, 158, 70, 30), &FastbootTools::ChooseImageFile);
  button("按钮EX4", "刷入分区", QRect(16, 204, 130, 36), &FastbootTools::FlashPartition);
  button("按钮EX5", "测试分区", QRect(156, 204, 130, 36), &FastbootTools::BootImage);
}

std::string FastbootTools::FastbootSerial() {
  // Every handler calls this first and stops on an empty result, so a message has always been
  // shown by the time it returns empty.
  const core::DeviceChoice device = context_.globals->Current.Get();
  if (device.empty()) {
    context_.ui->MessageBox("请先连接一台处于Fastboot模式的设备！", "提示", mb::kIconInformation);
    return {};
  }
  if (!device.fastboot) {
    context_.ui->MessageBox("当前设备不在Fastboot模式：请先将设备重启到Fastboot（Bootloader）模式。", "提示",
                            mb::kIconInformation);
    return {};
  }
  return device.serial;
}

void FastbootTools::RunWithProgress(const core::Command& command, const std::string& cancel_question,
                                    Done done) {
  // The whole group, and with it every button of the tab, stays disabled until the completion
  // callback, so only one run from this tab is under way at a time.
  group_->setEnabled(false);
  auto* run = new shell::ProgressRun(jobs_, window_.widget());
  run->SetCaption(kProgressCaption);
  run->AllowCancel();
  // An empty question means cancelling needs no confirmation; ReadUserdataSize passes an empty
  // one.
  if (!cancel_question.empty()) {
    run->RequireCancelConfirmation([this, cancel_question] {
      return context_.ui->MessageBox(cancel_question, "警告", mb::kYesNo | mb::kIconWarning) ==
             MsgAnswer::kYes;
    });
  }
  // Kept so that Stop can reach it when the area closes.
  running_ = run;
  run->Start(
      [runner = context_.runner, command](const core::RunControl& control, const shell::ProgressFeed& feed) {
        // The reader lives inside the work lambda, so each run starts from an empty line.
        FastbootLineReader reader;
        // Every chunk goes through the reader, and only a changed current line is pushed to the
        // progress window.
        const core::ChunkObserver show_line = [&feed, &reader](std::string_view chunk) {
          if (reader.Feed(chunk)) feed.ShowLine(reader.CurrentLine());
          return false;
        };
        return runner->RunStreaming(command, show_line, control);
      },
      [this, done = std::move(done), cancel_question](const CommandResult& result, bool cancelled) {
        group_->setEnabled(true);
        // A cancelled run reaches done only when a cancel question was set and the cancelled flag
        // is true. Otherwise it ends silently, so a cancelled ReadUserdataSize shows nothing.
        if (Cancelled(result) && (cancel_question.empty() || !cancelled)) return;
        done(result);
      });
}

void FastbootTools::ShowAnswer(const std::string& failure, const CommandResult& result) {
  std::string text = failure;
  // The runner's error is added only when fastboot never started; the output is added whenever
  // there is any.
  if (!result.started()) text += "\n" + result.error;
  if (!result.output.empty()) text += "\n" + core::Utf8ToText(result.output);
  context_.ui->MessageBox(text, "错误", mb::kIconError);
}

void FastbootTools::Report(const std::string& text, bool cancelled) {
  // A cancel is shown as a warning titled 提示; anything else is shown as an error.
  context_.ui->MessageBox(text, cancelled ? "提示" : "错误", cancelled ? mb::kIconWarning : mb::kIconError);
}

void FastbootTools::ChooseImageFile() {
  const std::string path = context_.ui->ChooseOpenFile(
      "请选择img/bin映像：", "原始映像文件(*.img)|*.img|二进制映像文件(*.bin)|*.bin");
  // An empty path, as when the dialog is dismissed, leaves the field as it was.
  if (!path.empty()) image_->setText(QString::fromStdString(path));
}

void FastbootTools::FlashPartition() {
  const std::string serial = FastbootSerial();
  if (serial.empty()) return;
  // Trimmed so that blanks around a typed name do not make IsPartitionName refuse it.
  const std::string partition = partition_->currentText().trimmed().toStdString();
  const std::string image = image_->text().toStdString();
  if (image.empty()) {
    context_.ui->MessageBox("请先选择要刷入的映像文件！", "提示", mb::kIconInformation);
    return;
  }
  if (!IsPartitionName(partition)) {
    context_.ui->MessageBox("分区名无效：" + partition, "错误", mb::kIconError);
    return;
  }
  // The warning comes only after every check has passed, and any answer but Yes ends here before
  // anything runs.
  if (context_.ui->MessageBox(kFlashWarning, "警告", mb::kYesNo | mb::kIconWarning) != MsgAnswer::kYes)
    return;
  const core::Command command = FastbootFlash(context_.tool_dir(), serial, partition, image);
  // The command line is shown with only an OK button, and the run goes ahead whatever this box
  // returns.
  context_.ui->MessageBox(command.ToString(), "确认操作", mb::kOk | mb::kIconInformation);
  RunWithProgress(command, CancelQuestion("向设备写入" + partition + "分区"),
                  [this, partition](const CommandResult& result) {
                    const CallEnd end = EndOf(result);
                    if (end != CallEnd::kOkay) {
                      // Report gives a cancel the warning style; every other end that is not kOkay
                      // is shown as an error.
                      Report(FlashReport(partition, result), end == CallEnd::kCancelled);
                      return;
                    }
                    context_.ui->MessageBox(
                        "已刷入" + partition + "分区。fastboot的回答：\n" + core::Utf8ToText(result.output),
                        "提示", mb::kIconInformation);
                  });
}

void FastbootTools::BootImage() {
  const std::string serial = FastbootSerial();
  if (serial.empty()) return;
  const std::string image = image_->text().toStdString();
  if (image.empty()) {
    context_.ui->MessageBox("请先选择要测试的映像文件！", "提示", mb::kIconInformation);
    return;
  }
  // Unlike flashing, booting asks no warning and takes no partition name.
  RunWithProgress(FastbootBoot(context_.tool_dir(), serial, image), CancelQuestion("临时启动映像"),
                  [this, image](const CommandResult& result) {
                    const CallEnd end = EndOf(result);
                    if (end != CallEnd::kOkay) {
                      Report(BootReport(result), end == CallEnd::kCancelled);
                      return;
                    }
                    context_.ui->MessageBox("已临时刷入" + image + "，请查看设备是否正常启动！", "提示",
                                            mb::kIconInformation);
                  });
}

void FastbootTools::WipeData() {
  const std::string serial = FastbootSerial();
  if (serial.empty()) return;
  // Any answer but OK, including closing the box, cancels the wipe.
  if (context_.ui->MessageBox("双清操作会清除设备上的一切数据！请提前备份好救砖包后，再点击确认按钮",
                              "危险操作", mb::kOkCancel) != MsgAnswer::kOk) {
    context_.ui->MessageBox("操作已被用户取消！", "提示", mb::kIconInformation);
    return;
  }
  const std::string tool_dir = context_.tool_dir();
  const std::string question = CancelQuestion("清除设备数据（双清）");
  // A failed metadata format does not stop the wipe: devices without that partition still get data wiped.
  RunWithProgress(
      FastbootFormat(tool_dir, serial, "metadata"), question,
      [this, tool_dir, serial, question](const CommandResult& metadata) {
        // The data entry starts without a result, so a report made after metadata alone lists data
        // as 未执行.
        std::vector<SequenceCall> calls = {{"format metadata", metadata}, {"format data", std::nullopt}};
        const CallEnd end = EndOf(metadata);
        // Only a cancel or a failure to start ends the wipe here; kFailed goes on to the data
        // format.
        if (end == CallEnd::kCancelled || end == CallEnd::kCouldNotStart) {
          Report(WipeReport(calls), end == CallEnd::kCancelled);
          return;
        }
        RunWithProgress(FastbootFormat(tool_dir, serial, "data"), question,
                        [this, calls](const CommandResult& data) {
                          // calls was captured by copy, so the data result is set on a local copy;
                          // ran[0] always holds the metadata result at this point.
                          std::vector<SequenceCall> ran = calls;
                          ran[1].result = data;
                          // Both formats must end kOkay. For example, metadata kFailed with data
                          // kOkay goes to WipeReport, which then warns that data may be partly
                          // erased.
                          if (EndOf(*ran[0].result) == CallEnd::kOkay && EndOf(data) == CallEnd::kOkay) {
                            context_.ui->MessageBox("双清操作执行完毕！", "提示", mb::kIconInformation);
                            return;
                          }
                          // The report is titled as cancelled only when the data format was
                          // cancelled; a cancelled metadata format already returned above.
                          Report(WipeReport(ran), EndOf(data) == CallEnd::kCancelled);
                        });
      });
}

void FastbootTools::UnlockBootloader() {
  const std::string serial = FastbootSerial();
  if (serial.empty()) return;
  if (context_.ui->MessageBox(kUnlockNotice, "提示", mb::kOkCancel) != MsgAnswer::kOk) return;
  std::vector<SequenceCall> calls;
  // Every call starts without a result, so SequenceLines shows calls not yet reached as 未执行.
  for (const char* name : kUnlockCalls) calls.push_back({name, std::nullopt});
  UnlockStep(serial, 0, std::move(calls));
}

// Step 0 "flashing unlock", 1 "oem unlock", 2 "oem unlock CODE"; each is followed by the question whether
// the device shows its unlock prompt, and Yes ends the sequence. calls holds what ran so far.
void FastbootTools::UnlockStep(const std::string& serial, int step, std::vector<SequenceCall> calls) {
  const std::string tool_dir = context_.tool_dir();
  core::Command command;
  if (step == 0) {
    command = FastbootFlashingUnlock(tool_dir, serial);
  } else if (step == 1) {
    command = FastbootOemUnlock(tool_dir, serial);
  } else {
    std::string code;
    // A dismissed code prompt ends the sequence with no message. An empty code still runs, as one
    // empty argument.
    if (!context_.input_prompt("请输入设备解锁码，具体获取方法可以百度", false, &code)) return;
    command = FastbootOemUnlockWithCode(tool_dir, serial, code);
  }
  RunWithProgress(command, CancelQuestion("解锁Bootloader"),
                  [this, serial, step, calls](const CommandResult& result) mutable {
                    calls[static_cast<size_t>(step)].result = result;
                    const CallEnd end = EndOf(result);
                    if (end == CallEnd::kCancelled) {
                      Report(std::string(kUnlockCancelled) + "\n\n" + SequenceLines(calls), true);
                      return;
                    }
                    // Both kOkay and kFailed runs go on to the question; only a cancel or a
                    // failure to start ends the sequence without it.
                    if (end == CallEnd::kCouldNotStart) {
                      Report("未能启动fastboot，解锁没有继续。\n\n" + SequenceLines(calls), false);
                      return;
                    }
                    const MsgAnswer answer = context_.ui->MessageBox(kUnlockQuestions[step], "提示",
                                                                     mb::kYesNo | mb::kIconQuestion);
                    if (answer == MsgAnswer::kYes) return;
                    // step indexes kUnlockQuestions and calls, so it stays between 0 and 2. After
                    // a No at step 2 the sequence gives up with the full listing.
                    if (step < 2) {
                      UnlockStep(serial, step + 1, std::move(calls));
                      return;
                    }
                    context_.ui->MessageBox(std::string(kUnlockGivesUp) + "\n\n" + SequenceLines(calls),
                                            "提示", mb::kIconInformation);
                  });
}

void FastbootTools::ReadUserdataSize() {
  const std::string serial = FastbootSerial();
  if (serial.empty()) return;
  // With no cancel question, cancelling is not confirmed, and RunWithProgress drops the cancelled
  // result.
  RunWithProgress(FastbootUserdataSize(context_.tool_dir(), serial), "", [this](const CommandResult& result) {
    // The output is parsed whatever EndOf would say. Any output that holds the value gives a size;
    // otherwise ShowAnswer displays the raw answer.
    const std::optional<double> size = ParseUserdataSizeGb(result.output);
    if (!size) {
      ShowAnswer("未能读取Userdata分区大小：", result);
      return;
    }
    context_.ui->MessageBox("检测出Userdata分区大小为：" + SizeText(*size) +
                                "GB\n提示：Android的总可用空间实际上就是Userdata分区总容量。",
                            "提示", mb::kOk);
  });
}

void FastbootTools::Stop() {
  // Called when the area closes; it passes the stop to the last run started, if there is one.
  if (running_) running_->Stop();
}

}  // namespace bw::fastboot::ui
