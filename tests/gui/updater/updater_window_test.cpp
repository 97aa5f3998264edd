// The updater's window driven in this process: its error box and its hand-over are recorded, the packages and
// the 7-Zip that unpacks them are real.
#include "updater/updater_window.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "platform/program_lock.h"
#include "unit/updater/updater_fixture.h"
#include "updater/updater_paths.h"

namespace bw::updater {

namespace fs = std::filesystem;
using Tree = std::map<std::string, std::string>;

struct Recorded {
  QStringList boxes;  // "title|text"
  QStringList started;
  int ended = 0;
};

WindowHooks RecordingHooks(Recorded* recorded, bool really_start) {
  WindowHooks hooks;
  hooks.error_box = [recorded](QWidget*, const QString& title, const QString& text) {
    recorded->boxes << title + "|" + text;
  };
  hooks.start_program = [recorded, really_start](const std::string& program, const std::string& dir) {
    recorded->started << QString::fromStdString(program);
    return really_start ? StartDetached(program, dir) : true;
  };
  hooks.end_program = [recorded] { ++recorded->ended; };
  return hooks;
}

class UpdaterWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    if (testing::RealSevenZip().empty()) QSKIP("neither 7zz nor 7z is installed");
  }

  void showsTheWindowOfTheUpdater() {
    bw::testing::TempDir dir;
    Recorded recorded;
    UpdaterWindow window(dir.path(), RecordingHooks(&recorded, false));
    QCOMPARE(window.windowTitle(), QString("软件更新程序"));
    QCOMPARE(window.size(), QSize(192, 75));
    auto* title = window.findChild<QLabel*>("标签1");
    auto* note = window.findChild<QLabel*>("标签2");
    QVERIFY(title && note);
    QCOMPARE(title->text(), QString("Bridgewick正在更新"));
    QCOMPARE(note->text(), QString("这不需要很长时间。"));
    QCOMPARE(title->geometry(), QRect(17, 15, 157, 24));
    QCOMPARE(note->geometry(), QRect(36, 38, 120, 14));
    QCOMPARE(title->font().pixelSize(), 14);
    QVERIFY(title->font().bold());
    QCOMPARE(note->font().pixelSize(), 10);
    QVERIFY(!note->font().bold());
    // Where "微软雅黑" is missing a font with the Chinese glyphs stands in, so the text never shows as boxes.
    QVERIFY2(!LabelFontFamily().isEmpty(), "no font with Chinese glyphs is installed");
    QFontMetrics metrics(title->font());
    for (QChar c : QString("正在更新这不需要很长时间")) QVERIFY(metrics.inFont(c));
  }

  // A Bridgewick window of the folder still open (here its lock, held by the test): the window says what it
  // waits for, in full, and the update goes on once that window has gone.
  void whileAWindowIsOpenItSaysWhatItWaitsFor() {
    testing::ProgramFolder folder;
    folder.FillContent();
    QVERIFY(folder.Pack());
    auto open_window = std::make_unique<platform::ProgramRunLock>(folder.run_dir.string());
    QVERIFY(open_window->held());
    Recorded recorded;
    UpdaterWindow window(folder.run_dir, RecordingHooks(&recorded, false));
    window.show();
    auto* note = window.findChild<QLabel*>("标签2");
    QTRY_COMPARE_WITH_TIMEOUT(note->text(), QString::fromUtf8(kWaitingText), 30000);
    QVERIFY(note->text().contains("快速安装窗口"));
    // The whole text is shown inside the window.
    QVERIFY(window.rect().contains(note->geometry()));
    const QRect needed =
        QFontMetrics(note->font())
            .boundingRect(QRect(0, 0, note->width(), 10000), Qt::TextWordWrap | Qt::AlignLeft, note->text());
    QVERIFY2(needed.height() <= note->height(), qPrintable(QString::number(needed.height())));
    QCOMPARE(recorded.ended, 0);
    open_window.reset();
    QTRY_COMPARE_WITH_TIMEOUT(recorded.ended, 1, 60000);
    QVERIFY2(recorded.boxes.isEmpty(), qPrintable(recorded.boxes.join("\n")));
    QCOMPARE(recorded.started.size(), 1);
  }

  void withoutAPackageShowsOnlyTheErrorBoxAndEnds() {
    bw::testing::TempDir dir;
    Recorded recorded;
    UpdaterWindow window(dir.path(), RecordingHooks(&recorded, false));
    window.show();
    QTRY_COMPARE_WITH_TIMEOUT(recorded.ended, 1, 30000);
    QCOMPARE(recorded.boxes, QStringList{"错误|未找到更新包，请重新下载更新！"});
    QVERIFY(recorded.started.isEmpty());
    QVERIFY(testing::Snapshot(dir.path()).empty());
  }

  void appliesThePackageAndStartsTheNewProgram() {
    testing::ProgramFolder folder;
    folder.FillContent();
    QVERIFY(folder.Pack());
    Recorded recorded;
    UpdaterWindow window(folder.run_dir, RecordingHooks(&recorded, true));
    window.show();
    const fs::path started = folder.run_dir / "started-new.txt";
    QTRY_VERIFY_WITH_TIMEOUT(fs::exists(started), 60000);
    // The new program ran, from the program folder.
    QCOMPARE(QString::fromStdString(bw::testing::ReadTextFile(started.string())),
             QString::fromStdString("new " + folder.run_dir.string() + "\n"));
    QCOMPARE(recorded.ended, 1);
    QVERIFY2(recorded.boxes.isEmpty(), qPrintable(recorded.boxes.join("\n")));
    QVERIFY(!fs::exists(folder.run_dir / kPackageName));
    QVERIFY(!fs::exists(WorkDir(folder.run_dir)));
  }

  void aRefusedPackageTellsTheUserAndStartsNothing() {
    testing::ProgramFolder folder;
    folder.FillContent();
    fs::remove(folder.content / MainProgramName());
    QVERIFY(folder.Pack());
    const Tree before = testing::Snapshot(folder.run_dir);
    Recorded recorded;
    UpdaterWindow window(folder.run_dir, RecordingHooks(&recorded, false));
    window.show();
    QTRY_COMPARE_WITH_TIMEOUT(recorded.ended, 1, 60000);
    QCOMPARE(recorded.boxes.size(), 1);
    QVERIFY2(recorded.boxes.front().contains(QString::fromStdString(MainProgramName())),
             qPrintable(recorded.boxes.front()));
    QVERIFY(recorded.started.isEmpty());
    QCOMPARE(testing::Snapshot(folder.run_dir), before);
  }

  void anInterruptedUpdateIsUndoneEvenWithoutThePackage_data() {
    QTest::addColumn<int>("applied");  // swaps made before the kill
    QTest::addColumn<int>("undone");   // changes made by a first undo, killed too; 0: none
    QTest::newRow("update killed") << 4 << 0;
    QTest::newRow("update killed, then its undo") << 20 << 10;
  }

  // The next start finishes the undo and starts the old program, every file there.
  void anInterruptedUpdateIsUndoneEvenWithoutThePackage() {
    QFETCH(int, applied);
    QFETCH(int, undone);
    testing::ProgramFolder folder;
    folder.FillContent();
    folder.AddManyFiles(10);
    QVERIFY(folder.Pack());
    const fs::path saved = fs::path(folder.base.path()) / "saved.7z";
    fs::rename(folder.run_dir / kPackageName, saved);
    const Tree before = testing::Snapshot(folder.run_dir);
    fs::copy_file(saved, folder.run_dir / kPackageName);
    QCOMPARE(testing::ApplyAndDieAfter(folder.run_dir, applied), 77);
    if (undone > 0) QCOMPARE(testing::RecoverAndDieAfter(folder.run_dir, undone), 77);
    // As if the package were lost too: only the journal tells what happened.
    fs::remove(folder.run_dir / kPackageName);

    Recorded recorded;
    UpdaterWindow window(folder.run_dir, RecordingHooks(&recorded, false));
    window.show();
    QTRY_COMPARE_WITH_TIMEOUT(recorded.ended, 1, 60000);
    QVERIFY2(recorded.boxes.isEmpty(), qPrintable(recorded.boxes.join("\n")));
    QCOMPARE(testing::Snapshot(folder.run_dir), before);
    QCOMPARE(recorded.started,
             QStringList{QString::fromStdString((folder.run_dir / MainProgramName()).string())});
  }

  // A file the undo cannot bring back: the user is told which, and no program is started from the folder.
  void aFileTheUndoCannotBringBackIsNamedAndNothingStarts() {
    testing::ProgramFolder folder;
    folder.FillContent();
    QVERIFY(folder.Pack());
    QCOMPARE(testing::ApplyAndDieAfter(folder.run_dir, 4), 77);
    fs::remove(folder.run_dir / kPackageName);
    QVERIFY(fs::remove(WorkDir(folder.run_dir) / "backup" / "bridgewick"));

    Recorded recorded;
    UpdaterWindow window(folder.run_dir, RecordingHooks(&recorded, false));
    window.show();
    QTRY_COMPARE_WITH_TIMEOUT(recorded.ended, 1, 60000);
    QCOMPARE(recorded.boxes.size(), 1);
    QVERIFY2(recorded.boxes.front().contains("“bridgewick”"), qPrintable(recorded.boxes.front()));
    QVERIFY(recorded.started.isEmpty());
    QVERIFY(fs::exists(JournalPath(folder.run_dir)));
  }
};

}  // namespace bw::updater

QTEST_MAIN(bw::updater::UpdaterWindowTest)
#include "updater_window_test.moc"
