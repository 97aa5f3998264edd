// What an area may ask of the window it lives in: navigation, the current-device context, the services and
// the few frame controls areas decorate. Areas see only this, never the window's widgets by name, so an area
// can change its own controls without another area noticing.
#pragma once

#include <functional>
#include <vector>

#include "shell/area.h"

class QLabel;
class QWidget;

namespace bw::shell {

class Frame {
 public:
  virtual ~Frame() = default;

  // The window: the parent of an area's objects and of its dialogs.
  virtual QWidget* widget() = 0;
  virtual const AreaContext& context() const = 0;

  // Navigation.
  virtual int CurrentPage() const = 0;
  virtual void SelectPage(int page) = 0;
  // Shows the back button and brings a page in the way its area slides it in (or just selects it).
  virtual void OpenPage(int page) = 0;
  virtual void ShowBackButton() = 0;
  // Shows a tab of the tools page; its entry in the tools list, if it has one, is highlighted.
  virtual void ShowToolsTab(int tab) = 0;
  virtual void SlideToolsIn() = 0;
  // Moves widget's left edge from `from` to `to` on animator `animator`; a busy animator puts it there at
  // once.
  virtual void StartSlide(int animator, QWidget* widget, int from, int to, int duration_ms,
                          std::function<void()> done = {}, int interval_ms = 10) = 0;
  // The close sequence (see MainWindow::CloseProgram).
  virtual void CloseProgram() = 0;

  // The device guard every device operation calls first: true when a device that can answer is current;
  // otherwise the user is told why and shown the devices page. The device area installs it.
  virtual bool RequireDevice() = 0;
  virtual void SetDeviceGuard(std::function<bool()> guard) = 0;
  // The installation other areas install through; null until the area that owns it has built it.
  virtual ApkInstaller* apk_installer() const = 0;
  virtual void SetApkInstaller(ApkInstaller* installer) = 0;

  // What one area learns of the current device that others show.
  virtual DeviceFacts& device_facts() = 0;

  // Frame controls an area decorates: the background the theme paints (主窗口), the tools page's title, the
  // home page's line of the day and the pictures of the four home tiles (devices, tools, settings, about).
  virtual QWidget* background() const = 0;
  virtual QLabel* tools_title() const = 0;
  virtual QLabel* home_quote() const = 0;
  virtual std::vector<QLabel*> home_tile_pictures() const = 0;
  // Pressing on `handle` moves the window, as on a title bar.
  virtual void AddMoveHandle(QWidget* handle) = 0;
};

}  // namespace bw::shell
