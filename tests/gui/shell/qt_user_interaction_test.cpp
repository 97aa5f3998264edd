// The desktop side of the user-interaction service, on the offscreen platform: boxes and dialogs are found
// among the top-level windows and answered the way a person would.
#include "shell/qt_user_interaction.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "core/user_interaction.h"
#include "shell/main_window_widgets.h"

using bw::core::MsgAnswer;
using bw::shell::QtUserInteraction;
namespace mb = bw::core::mb;

// QFETCH and addColumn need these types registered with the meta-type system.
Q_DECLARE_METATYPE(QMessageBox::Icon)
Q_DECLARE_METATYPE(QMessageBox::StandardButtons)
Q_DECLARE_METATYPE(MsgAnswer)

namespace {

// Watches the top-level windows from the event loop that a modal window runs, and acts on the first visible
// window of type T. If none appears within about ten seconds, every dialog is rejected so the test ends
// and *gave_up says so.
template <typename T>
void WhenShown(std::function<void(T*)> act, bool* gave_up = nullptr) {
  // Parented to qApp, the timer outlives the test function's frame until it deletes itself.
  auto* timer = new QTimer(qApp);
  // The count is shared, not copied into the lambda, so each tick sees the increments of earlier
  // ones.
  auto ticks = std::make_shared<int>(0);
  timer->setInterval(10);
  // The watcher must be armed before the blocking call; its ticks then run inside the event loop
  // the modal window spins.
  QObject::connect(timer, &QTimer::timeout, [timer, act, ticks, gave_up] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* wanted = qobject_cast<T*>(widget);
      if (wanted != nullptr && wanted->isVisible()) {
        // The timer is stopped before act runs, so an event loop spun inside act cannot make it
        // fire and act a second time. Each WhenShown call handles one window.
        timer->stop();
        timer->deleteLater();
        act(wanted);
        return;
      }
    }
    // At 10 ms a tick, 1000 ticks make the ten-second limit.
    if (++*ticks > 1000) {
      timer->stop();
      timer->deleteLater();
      if (gave_up != nullptr) *gave_up = true;
      // Rejecting every visible dialog ends the modal loops, so the blocking call returns and the
      // test fails on gave_up instead of hanging.
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog != nullptr && dialog->isVisible()) {
          dialog->reject();
        }
      }
    }
  });
  timer->start();
}

}  // namespace

// Receives what QDesktopServices would have handed to the desktop.
class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public slots:
  // QDesktopServices calls a handler by slot name, so this must stay a slot whose name matches the
  // string given to setUrlHandler.
  void open(const QUrl& url) { opened << url; }
};

class QtUserInteractionTest : public QObject {
  Q_OBJECT

 private slots:
  void messageBoxShowsFlagsAndReturnsTheButtonPressed_data() {
    QTest::addColumn<unsigned>("flags");
    QTest::addColumn<QMessageBox::Icon>("icon");
    QTest::addColumn<QMessageBox::StandardButtons>("buttons");
    QTest::addColumn<int>("press");  // a StandardButton, or 0 for the Escape key
    QTest::addColumn<MsgAnswer>("answer");

    // Each flags value joins one icon bit and one button set from mb; the icon and buttons columns
    // are what the box must show for it.
    QTest::newRow("error, OK") << (mb::kIconError | mb::kOk) << QMessageBox::Critical
                               << QMessageBox::StandardButtons(QMessageBox::Ok) << int(QMessageBox::Ok)
                               << MsgAnswer::kOk;
    QTest::newRow("question, yes of yes/no")
        << (mb::kIconQuestion | mb::kYesNo) << QMessageBox::Question << (QMessageBox::Yes | QMessageBox::No)
        << int(QMessageBox::Yes) << MsgAnswer::kYes;
    QTest::newRow("warning, cancel of OK/cancel")
        << (mb::kIconWarning | mb::kOkCancel) << QMessageBox::Warning
        << (QMessageBox::Ok | QMessageBox::Cancel) << int(QMessageBox::Cancel) << MsgAnswer::kCancel;
    QTest::newRow("information, no of yes/no/cancel")
        << (mb::kIconInformation | mb::kYesNoCancel) << QMessageBox::Information
        << (QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel) << int(QMessageBox::No)
        << MsgAnswer::kNo;
    // Escape gives the cancelling answer: No when there is no Cancel button, Cancel when there is
    // one.
    QTest::newRow("escape on yes/no means no") << (mb::kIconQuestion | mb::kYesNo) << QMessageBox::Question
                                               << (QMessageBox::Yes | QMessageBox::No) << 0 << MsgAnswer::kNo;
    QTest::newRow("escape on OK/cancel means cancel")
        << (mb::kIconWarning | mb::kOkCancel) << QMessageBox::Warning
        << (QMessageBox::Ok | QMessageBox::Cancel) << 0 << MsgAnswer::kCancel;
    QTest::newRow("foreground information, 65600")
        << 65600u << QMessageBox::Information << QMessageBox::StandardButtons(QMessageBox::Ok)
        << int(QMessageBox::Ok) << MsgAnswer::kOk;
  }

  void messageBoxShowsFlagsAndReturnsTheButtonPressed() {
    QFETCH(unsigned, flags);
    QFETCH(QMessageBox::Icon, icon);
    QFETCH(QMessageBox::StandardButtons, buttons);
    QFETCH(int, press);
    QFETCH(MsgAnswer, answer);

    QWidget owner;
    owner.show();
    QtUserInteraction ui(&owner);
    QString seen_title, seen_text;
    QMessageBox::Icon seen_icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons seen_buttons;
    Qt::TextFormat seen_format = Qt::AutoText;
    QWidget* seen_parent = nullptr;
    bool gave_up = false;
    // Armed before MessageBox, which blocks in its own loop until the box is answered.
    WhenShown<QMessageBox>(
        [&](QMessageBox* box) {
          seen_title = box->windowTitle();
          seen_text = box->text();
          seen_icon = box->icon();
          seen_buttons = box->standardButtons();
          seen_format = box->textFormat();
          seen_parent = box->parentWidget();
          if (press == 0) {
            QTest::keyClick(box, Qt::Key_Escape);
          } else {
            box->button(QMessageBox::StandardButton(press))->click();
          }
        },
        &gave_up);

    const MsgAnswer got = ui.MessageBox("卸载 <b>com.a.b</b> & 数据？", "危险操作", flags);

    QVERIFY(!gave_up);
    QCOMPARE(got, answer);
    QCOMPARE(seen_title, QString("危险操作"));
    QCOMPARE(seen_text, QString("卸载 <b>com.a.b</b> & 数据？"));
    // Plain text format is why the tags and the & are shown literally instead of being read as
    // rich text.
    QCOMPARE(seen_format, Qt::PlainText);
    QCOMPARE(seen_icon, icon);
    QCOMPARE(seen_buttons, buttons);
    // Given an owner, QtUserInteraction parents the box to it.
    QCOMPARE(seen_parent, &owner);
  }

  void systemModalBoxStaysOnTop() {
    QtUserInteraction ui;
    bool on_top = false;
    WhenShown<QMessageBox>([&](QMessageBox* box) {
      on_top = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
      box->button(QMessageBox::Ok)->click();
    });
    // The flags name no buttons, and the box then offers OK, which is the answer returned.
    QCOMPARE(ui.MessageBox("t", "警告", mb::kIconWarning | mb::kSystemModal), MsgAnswer::kOk);
    QVERIFY(on_top);
  }

  // A failure box quoting a whole tool output leads with the line that names the failure, keeps the
  // message's own first line, and has the full output behind its details; it wears the dark theme and,
  // with Qt's translations loaded, Chinese buttons.
  void longToolOutputGoesToTheDetailsArea() {
    // The translations stay installed for the rest of the process, so later tests in this binary
    // also see translated buttons.
    QVERIFY(bw::shell::LoadQtTranslations());
    QtUserInteraction ui;
    std::string output;
    // Twelve stack lines make the text long enough to be shortened; the short text further down is
    // not.
    for (int i = 0; i < 12; ++i) output += "\tat com.android.server.pm.Line" + std::to_string(i) + "\n";
    const std::string text =
        "卸载失败，ADB返回错误日志：\nException occurred while executing 'uninstall':\n"
        "java.lang.IllegalArgumentException: Unknown package: com.example.ghost\n" +
        output;
    QString shown, details, ok_text, sheet;
    WhenShown<QMessageBox>([&](QMessageBox* box) {
      shown = box->text();
      details = box->detailedText();
      ok_text = box->button(QMessageBox::Ok)->text();
      sheet = box->styleSheet();
      box->button(QMessageBox::Ok)->click();
    });
    ui.MessageBox(text, "错误", mb::kIconError);
    // Traced on the text above: the first line is kept, and the Exception occurred line and the
    // stack lines are dropped. The exception line loses its java.lang.IllegalArgumentException
    // prefix, which leaves Unknown package: com.example.ghost.
    QCOMPARE(shown, QString::fromUtf8("卸载失败，ADB返回错误日志：\nUnknown package: com.example.ghost"));
    // The details hold the whole text unchanged.
    QCOMPARE(details, QString::fromStdString(text));
    QCOMPARE(ok_text, QString::fromUtf8("确定"));
    // The sheet carries one of the dark theme's colours.
    QVERIFY(sheet.contains("#1b1b1f"));

    // A short text stays whole, with no details.
    WhenShown<QMessageBox>([&](QMessageBox* box) {
      shown = box->text();
      details = box->detailedText();
      box->button(QMessageBox::Ok)->click();
    });
    ui.MessageBox("冻结失败，ADB返回错误日志：\nError: java.lang.SecurityException", "错误", mb::kIconError);
    QCOMPARE(shown, QString::fromUtf8("冻结失败，ADB返回错误日志：\nError: java.lang.SecurityException"));
    QVERIFY(details.isEmpty());
  }

  void messageBoxFromAWorkerThreadIsShownOnTheUiThread() {
    QtUserInteraction ui;
    std::atomic<bool> done{false};
    MsgAnswer got = MsgAnswer::kOk;
    bool shown_on_ui_thread = false;
    WhenShown<QMessageBox>([&](QMessageBox* box) {
      shown_on_ui_thread =
          box->thread() == QThread::currentThread() && QThread::currentThread() == qApp->thread();
      box->button(QMessageBox::Yes)->click();
    });
    std::thread worker([&] {
      got = ui.MessageBox("继续？", "询问", mb::kIconQuestion | mb::kYesNo);
      done = true;
    });
    // The main thread waits here with the event loop running, not in join, because only that loop
    // can show and answer the box the worker waits on. Fifteen seconds exceed the watcher's own
    // limit, so a missing box gets rejected before this wait runs out.
    QTRY_VERIFY_WITH_TIMEOUT(done.load(), 15000);
    // Joining after done makes the worker's write to got visible here.
    worker.join();
    QCOMPARE(got, MsgAnswer::kYes);
    QVERIFY(shown_on_ui_thread);
  }

  void fileFilterBecomesQtFilter_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("selected");
    // The source filter alternates description and pattern, separated by |. The Qt filter joins
    // one entry per pair with ;;, and the first entry is the selected one.
    QTest::newRow("default") << "所有文件(*.*)|*.*"
                             << "所有文件(*.*)"
                             << "所有文件(*.*)";
    QTest::newRow("two pairs, first selected") << "原始映像文件(*.img)|*.img|二进制映像文件(*.bin)|*.bin"
                                               << "原始映像文件(*.img);;二进制映像文件(*.bin)"
                                               << "原始映像文件(*.img)";
    // When the description does not show its patterns, they are appended in parentheses with ;
    // turned into spaces, so 图片|*.png;*.jpg becomes 图片 (*.png *.jpg).
    QTest::newRow("no pattern in the description") << "图片|*.png;*.jpg"
                                                   << "图片 (*.png *.jpg)"
                                                   << "图片 (*.png *.jpg)";
    // A description showing only some of its patterns loses its own parenthesised part and gets
    // all of them: (*.zip) becomes (*.zip *.7z).
    QTest::newRow("description shows other patterns") << "压缩文件(*.zip)|*.zip;*.7z"
                                                      << "压缩文件 (*.zip *.7z)"
                                                      << "压缩文件 (*.zip *.7z)";
    // Parentheses holding no pattern stay part of the description.
    QTest::newRow("parentheses that are not patterns") << "文本(纯文本)|*.txt"
                                                       << "文本(纯文本) (*.txt)"
                                                       << "文本(纯文本) (*.txt)";
    // An empty filter gives empty results, and the selected filter is overwritten with empty
    // rather than left as it was.
    QTest::newRow("empty") << ""
                           << ""
                           << "";
  }

  void fileFilterBecomesQtFilter() {
    QFETCH(QString, filter);
    QFETCH(QString, expected);
    QFETCH(QString, selected);
    QString got_selected = "unset";
    QCOMPARE(bw::shell::ToQtFileFilter(filter.toStdString(), &got_selected), expected);
    QCOMPARE(got_selected, selected);
  }

  void chooseOpenFileReturnsThePathAndKeepsTheCurrentDirectory() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString apk = dir.filePath("应用 a.apk");
    QFile file(apk);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString before = QDir::currentPath();

    QtUserInteraction ui;
    QStringList filters;
    QString selected_filter, title;
    WhenShown<QFileDialog>([&](QFileDialog* dialog) {
      filters = dialog->nameFilters();
      selected_filter = dialog->selectedNameFilter();
      title = dialog->windowTitle();
      QDir::setCurrent(dir.path());  // as a platform dialog may do
      dialog->selectFile(apk);
      static_cast<QDialog*>(dialog)->accept();  // QFileDialog's own accept() is protected
    });
    const std::string got =
        ui.ChooseOpenFile("请选择APK文件：", "Android 软件程序包(*.apk)|*.apk|所有文件(*.*)|*.*");

    QCOMPARE(QString::fromStdString(got), apk);
    // The dialog changed the working directory, and after the call it is back to its earlier
    // value.
    QCOMPARE(QDir::currentPath(), before);
    QCOMPARE(title, QString("请选择APK文件："));
    QCOMPARE(filters, QStringList({"Android 软件程序包(*.apk)", "所有文件(*.*)"}));
    QCOMPARE(selected_filter, QString("Android 软件程序包(*.apk)"));
  }

  void cancelledDialogsAnswerEmpty() {
    QtUserInteraction ui;
    // Each dialog gets its own watcher, armed just before the call that opens it.
    WhenShown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    QCOMPARE(ui.ChooseOpenFile("打开文件", "所有文件(*.*)|*.*"), std::string());
    WhenShown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    QCOMPARE(ui.ChooseFolder("请选择保存目录："), std::string());
  }

  void chooseFolderReturnsTheFolder() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir("保存"));
    const QString target = dir.filePath("保存");
    QtUserInteraction ui;
    bool dirs_only = false;
    QString title;
    WhenShown<QFileDialog>([&](QFileDialog* dialog) {
      // The chooser opens in directory mode, and the folder set as its directory is what the call
      // returns.
      dirs_only = dialog->fileMode() == QFileDialog::Directory;
      title = dialog->windowTitle();
      dialog->setDirectory(target);
      static_cast<QDialog*>(dialog)->accept();
    });
    QCOMPARE(QString::fromStdString(ui.ChooseFolder("请选择保存目录：")), target);
    QVERIFY(dirs_only);
    QCOMPARE(title, QString("请选择保存目录："));
  }

  void inputTextMasksAndReportsCancel() {
    QtUserInteraction ui;
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    QString label, initial;
    WhenShown<QInputDialog>([&](QInputDialog* dialog) {
      echo = dialog->textEchoMode();
      label = dialog->labelText();
      initial = dialog->textValue();
      dialog->setTextValue("新的 值");
      dialog->accept();
    });
    std::string answer = "old";
    QVERIFY(ui.InputText("请输入密码：", "初始", true, &answer));
    QCOMPARE(answer, std::string("新的 值"));
    QCOMPARE(echo, QLineEdit::Password);
    QCOMPARE(label, QString("请输入密码："));
    QCOMPARE(initial, QString("初始"));

    WhenShown<QInputDialog>([&](QInputDialog* dialog) {
      echo = dialog->textEchoMode();
      dialog->setTextValue("ignored");
      dialog->reject();
    });
    // On cancel the result is false and the out string is cleared. It keeps neither the earlier
    // answer nor the text typed into the dialog.
    QVERIFY(!ui.InputText("名称：", "", false, &answer));
    QCOMPARE(answer, std::string());
    QCOMPARE(echo, QLineEdit::Normal);
  }

  void clipboardRoundTrip() {
    QtUserInteraction ui;
    // Carriage returns and non-ASCII characters must survive the round trip byte for byte.
    const std::string text = "ABC123 的设备信息：\r\n\r\n型号 ✓";
    ui.SetClipboardText(text);
    QCOMPARE(QGuiApplication::clipboard()->text().toStdString(), text);
  }

  void openUrlHandsPathsAsLocalFilesAndAddressesAsThey() {
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler("file", &recorder, "open");
    QDesktopServices::setUrlHandler("https", &recorder, "open");
    // The unique_ptr works as a scope guard. Its deleter unregisters both handlers even when a
    // failed QVERIFY returns early, and it does not delete the recorder, which lives on the stack.
    const std::unique_ptr<UrlRecorder, void (*)(UrlRecorder*)> unset(&recorder, [](UrlRecorder*) {
      QDesktopServices::unsetUrlHandler("file");
      QDesktopServices::unsetUrlHandler("https");
    });
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath("Data dir");
    QVERIFY(QDir().mkpath(folder));

    QtUserInteraction ui;
    // A plain path is handed over as a file URL, so the handler sees a local file.
    QVERIFY(ui.OpenUrl(folder.toStdString()));
    // The space in the path and the Chinese character in the query are kept, as the path and
    // decoded-query checks show.
    QVERIFY(ui.OpenUrl("https://example.com/a b?x=1&y=中"));
    QVERIFY(!ui.OpenUrl(""));
    // Neither an empty string nor text without a scheme reaches a handler, which is why exactly
    // two URLs are recorded.
    QVERIFY(!ui.OpenUrl("no scheme here"));

    QCOMPARE(recorder.opened.size(), 2);
    QVERIFY(recorder.opened[0].isLocalFile());
    QCOMPARE(recorder.opened[0].toLocalFile(), folder);
    QCOMPARE(recorder.opened[1].scheme(), QString("https"));
    QCOMPARE(recorder.opened[1].host(), QString("example.com"));
    QCOMPARE(recorder.opened[1].path(), QString("/a b"));
    QCOMPARE(recorder.opened[1].query(QUrl::FullyDecoded), QString("x=1&y=中"));
  }
};

QTEST_MAIN(QtUserInteractionTest)
#include "qt_user_interaction_test.moc"
