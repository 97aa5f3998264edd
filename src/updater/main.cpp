#include <QApplication>
#include <filesystem>

#include "updater/updater_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName("Update");
  // The run directory is the folder that holds this program; no argument is read.
  const std::filesystem::path run_dir = QCoreApplication::applicationDirPath().toStdString();
  bw::updater::UpdaterWindow window(run_dir, bw::updater::DefaultWindowHooks());
  window.show();
  return app.exec();
}
