// What the desktop offers the look: its colour-scheme preference and a blur behind translucent windows.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <optional>
#include <string>

class QDBusVariant;
class QVariant;
class QWidget;

namespace bw::appearance::ui {

// The freedesktop appearance setting "color-scheme" from the settings portal on the session bus (1 prefer
// dark, 2 prefer light, 0 none); nullopt when no portal answers within half a second.
std::optional<unsigned> ReadPortalColourScheme();
// The portal's preference where it states one, else the lightness of the application palette's window
// colour.
bool IsSystemDark();

// The session bus when one is known (its address set, or a bus in the runtime folder): otherwise libdbus
// would launch a bus daemon that outlives the program.
std::optional<QDBusConnection> KnownSessionBus();

// The colour scheme a portal's SettingChanged reports (1 prefer dark, 2 prefer light, 0 none) for the
// appearance namespace's "color-scheme", whatever the variant nesting; nothing for any other setting or
// value.
std::optional<unsigned> ColourSchemeFromSetting(const QString& name_space, const QString& key,
                                                const QVariant& value);

// Hears the desktop's colour-scheme changes while the program runs: the settings portal's SettingChanged on
// a bus (and, with Qt 6.5 or later, the platform's own colour-scheme hint).
class DesktopSchemeWatcher : public QObject {
  Q_OBJECT

 public:
  explicit DesktopSchemeWatcher(QObject* parent = nullptr);
  // Subscribes to the portal's signal on bus; false when the bus refuses.
  bool Watch(QDBusConnection bus);

 signals:
  // dark: the new preference, or for "no preference" the palette's lightness.
  void SchemeChanged(bool dark);

 private slots:
  void OnSettingChanged(const QString& name_space, const QString& key, const QDBusVariant& value);
};

// Asks the desktop to blur what lies behind the window and makes the window translucent, before it is
// shown. blur.ini (RunDir/blur.ini, else the user's application-data folder's Frostline/blur.ini) decides
// first: "no" → 0; "7" or "10" → the request is made and 1 returned whatever it gives. Otherwise: 12 when the
// desktop offers a blur (an X11 compositor running KWin's blur effect), else 0 and the window is untouched.
int BlurWindow(QWidget* window, const std::string& run_dir);

}  // namespace bw::appearance::ui
