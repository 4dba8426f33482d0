/*
 * Checks how a PreferenceDialog fills its controls from QSettings and what it writes back. Tests
 * seed keys before constructing the dialog, act on its children by object name, then end it with
 * accept() or reject() and read the keys again. Check boxes, the timeout and the logger reach the
 * store on accept(), while a theme choice goes there at once and is announced by themeChanged. The
 * theme editor opens as a modal dialog, so its answer is preset before the call that opens it. The
 * tests share one settings store and one plugin registry; the fixture clears the first before each
 * test and fills the second once.
 */
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <memory>

#include "log_writer.h"
#include "plugins_registry.h"
#include "test_support.h"
#include "utils/modal_dialog.h"
#include "utils/preferences.h"
#include "widgets/preference_dialog.h"
#include "widgets/theme_editor_widget.h"

namespace
{

// A logger that accepts every start and drops every transition, there only to give the combo box
// an entry.
class NamedWriter : public LogWriter
{
public:
  explicit NamedWriter(QString name) : _name(std::move(name)) {}
  vantu::Valid startLogging(QString, QString, QString) override { return {}; }
  QString suggestedFileSuffix() const override { return "log"; }
  QString name() const override { return _name; }
  void appendTransition(Microseconds, BT::NodeStatus, uint16_t) override {}

private:
  QString _name;
};

class PreferenceDialogTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    // Registered in reverse: the dialog lists them by name.
    for (const char* name : {"Zed", "Alpha"})
    {
      // The key and the writer's own name are equal, so the expected text holds whichever of them
      // the dialog shows.
      PluginRegistry<LogWriter>::instance().registerPlugin(name, std::make_shared<NamedWriter>(name));
    }
  }

  void SetUp() override
  {
    // The store outlives a test, so values left by an earlier one would otherwise replace the
    // defaults a test expects.
    QSettings().clear();
    ClearModalDialogAnswers();
  }
  void TearDown() override { ClearModalDialogAnswers(); }

  template <typename T>
  static T* child(const QDialog& dialog, const char* name)
  {
    T* found = dialog.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  static bool checked(const QDialog& dialog, const char* name) { return child<QAbstractButton>(dialog, name)->isChecked(); }
  // A new QSettings object sees at once what another in this process has set, so the value is
  // current even while a dialog is open.
  static QString stored(const char* key) { return QSettings().value(key).toString(); }
};

}  // namespace

TEST_F(PreferenceDialogTest, FreshSettingsShowTheDefaults)
{
  PreferenceDialog dialog(nullptr);
  for (const char* on : {"radioButtonV4", "radioDarkTheme", "checkBoxShowPorts", "checkBoxShowPrePost",
                         "radioAutoloadAsk", "checkBoxIndentXML", "checkBoxValidatePorts", "checkBoxTelemetry"})
  {
    EXPECT_TRUE(checked(dialog, on)) << on;
  }
  for (const char* off : {"radioButtonV3", "checkBoxSplitPorts", "checkBoxSplitAdaptive", "checkBoxDeprecatedXML",
                          "checkBoxOmitEmptyPort"})
  {
    EXPECT_FALSE(checked(dialog, off)) << off;
  }
  EXPECT_EQ(child<QSpinBox>(dialog, "spinBoxTimeout")->value(), 500);
  const auto* loggers = child<QComboBox>(dialog, "comboBoxLoggerPlugins");
  ASSERT_EQ(loggers->count(), 2);
  EXPECT_EQ(loggers->currentText(), "Alpha");
  // isHidden() reports an explicit hide; isVisible() would be false for every child here because
  // the dialog is never shown.
  EXPECT_TRUE(child<QWidget>(dialog, "radioCustomTheme")->isHidden());
  EXPECT_EQ(dialog.currentThemeName(), "dark");
  EXPECT_EQ(child<QTabWidget>(dialog, "tabWidget")->currentIndex(), 0);
  dialog.setTab(2);
  EXPECT_EQ(child<QTabWidget>(dialog, "tabWidget")->currentWidget()->objectName(), "tabMonitor");
}

TEST_F(PreferenceDialogTest, AThemeChoiceIsStoredAtOnceAndCancelStoresTheOneFoundAtOpening)
{
  QSettings().setValue("Settings::node_editor_theme", "dark");
  PreferenceDialog dialog(nullptr);
  QSignalSpy changed(&dialog, &PreferenceDialog::themeChanged);
  QStringList written;
  // Reads the store inside the signal, so the list proves that the key is already written when
  // listeners run.
  QObject::connect(&dialog, &PreferenceDialog::themeChanged,
                   [&written] { written.append(stored("Settings::node_editor_theme")); });

  child<QRadioButton>(dialog, "radioLightTheme")->setChecked(true);
  dialog.reject();
  // Choosing light stores and announces it, and reject() does the same for dark, the value present
  // when the dialog was built.
  EXPECT_EQ(written, (QStringList{"light", "dark"}));
  EXPECT_EQ(changed.count(), 2);
  // This key was never set, so finding it would mean that reject() had saved the controls as
  // accept() does.
  EXPECT_FALSE(QSettings().contains("Settings::ports_show"));
}

TEST_F(PreferenceDialogTest, StoredValuesComeIntoRangeAndOkWritesEveryKey)
{
  struct Case
  {
    QVariant timeout;
    int shown;
  };
  // The spin box holds 100 to 5000: 50 rises to 100, 9000 falls to 5000 and 1200 stays. The text
  // "soon" is no number and shows the minimum, not the default of 500.
  for (const Case& c : {Case{50, 100}, Case{9000, 5000}, Case{1200, 1200}, Case{"soon", 100}})
  {
    QSettings().clear();
    QSettings().setValue("Settings::monitor_timeout", c.timeout);
    // This value and the three after it are outside what the dialog offers, and each falls back on
    // its own: autoload to ask, format to 4, the logger to the first in the list and the theme to
    // custom.
    QSettings().setValue("Settings::autoload_includes", "sometimes");
    QSettings().setValue("Vantu::format", 7);
    QSettings().setValue("Settings::monitor_current_logger", "Gone");
    QSettings().setValue("Settings::node_editor_theme", "solarized");
    PreferenceDialog dialog(nullptr);
    EXPECT_EQ(child<QSpinBox>(dialog, "spinBoxTimeout")->value(), c.shown) << c.timeout.toString().toStdString();
    EXPECT_TRUE(checked(dialog, "radioAutoloadAsk"));
    EXPECT_TRUE(checked(dialog, "radioButtonV4"));
    EXPECT_EQ(child<QComboBox>(dialog, "comboBoxLoggerPlugins")->currentText(), "Alpha");
    // An unknown theme is the custom one, hidden while no custom style is stored.
    EXPECT_TRUE(checked(dialog, "radioCustomTheme"));
    EXPECT_TRUE(child<QWidget>(dialog, "radioCustomTheme")->isHidden());

    dialog.accept();
    EXPECT_EQ(QSettings().value("Settings::monitor_timeout").toInt(), c.shown);
    EXPECT_EQ(stored("Settings::autoload_includes"), "ask");
    EXPECT_EQ(QSettings().value("Vantu::format").toInt(), 4);
    EXPECT_EQ(stored("Settings::monitor_current_logger"), "Alpha");
    EXPECT_EQ(stored("Settings::node_editor_theme"), "custom");
  }

  // With an empty store accept() still writes all 14 keys listed below, unchanged defaults
  // included.
  QSettings().clear();
  PreferenceDialog dialog(nullptr);
  dialog.accept();
  const Preferences defaults;
  const QSettings settings;
  for (const char* key : {"Settings::node_editor_theme", "Settings::autoload_includes", "Settings::ports_show",
                          "Settings::multirow_ports", "Settings::multirow_adaptive", "Settings::prepost_show",
                          "Settings::allow_telemetry", "Settings::indent_XML", "Settings::old_XML",
                          "Settings::omit_empty", "Settings::validate_ports", "Settings::monitor_timeout",
                          "Settings::monitor_current_logger", "Vantu::format"})
  {
    EXPECT_TRUE(settings.contains(key)) << key;
  }
  EXPECT_EQ(settings.value("Settings::multirow_ports").toBool(), defaults.multirowPorts);
  EXPECT_EQ(settings.value("Settings::validate_ports").toBool(), defaults.validatePorts);
  EXPECT_FALSE(settings.contains("Settings::user_custom_style"));
}

TEST_F(PreferenceDialogTest, TheChangedCheckBoxesAndChoicesAreWrittenOnOk)
{
  PreferenceDialog dialog(nullptr);
  for (const char* name : {"checkBoxShowPorts", "checkBoxSplitPorts", "checkBoxDeprecatedXML", "checkBoxTelemetry",
                           "radioAutoloadNever", "radioButtonV3"})
  {
    // A click toggles a check box, so the result depends on the default: ports and telemetry start
    // on and go off, split ports and deprecated XML start off and go on. A radio button is simply
    // chosen.
    child<QAbstractButton>(dialog, name)->click();
  }
  child<QSpinBox>(dialog, "spinBoxTimeout")->setValue(750);
  child<QComboBox>(dialog, "comboBoxLoggerPlugins")->setCurrentText("Zed");
  dialog.accept();

  const Preferences written = Preferences::Read();
  EXPECT_FALSE(written.portsShow);
  EXPECT_TRUE(written.multirowPorts);
  EXPECT_TRUE(written.oldXml);
  EXPECT_FALSE(written.allowTelemetry);
  EXPECT_EQ(written.autoloadIncludes, "never");
  EXPECT_EQ(written.format, 3);
  EXPECT_EQ(written.monitorTimeout, 750);
  EXPECT_EQ(written.monitorLogger, "Zed");
}

TEST_F(PreferenceDialogTest, ACustomStyleOffersTheCustomChoiceAndABrokenOneIsLogged)
{
  QSettings().setValue("Settings::user_custom_style", R"({"theme": "light"})");
  PreferenceDialog dialog(nullptr);
  EXPECT_FALSE(child<QWidget>(dialog, "radioCustomTheme")->isHidden());

  // One text that does not parse, one whose theme is not a string and one object with nothing in
  // it. Each is logged, yet the custom choice stays on offer; the empty text after the loop
  // withdraws it.
  for (const QString& text : {QString("not json"), QString(R"({"theme": 3})"), QString("{}")})
  {
    test_support::LogCapture log;
    dialog.onCustomThemeChanged(text);
    EXPECT_TRUE(log.contains("PreferenceDialog: invalid custom theme loaded.")) << text.toStdString();
    EXPECT_FALSE(child<QWidget>(dialog, "radioCustomTheme")->isHidden());
  }
  dialog.onCustomThemeChanged("");
  EXPECT_TRUE(child<QWidget>(dialog, "radioCustomTheme")->isHidden());
}

TEST_F(PreferenceDialogTest, TheThemeEditorStartsFromACopyAndItsCancelRestoresTheChoice)
{
  PreferenceDialog dialog(nullptr);
  QSignalSpy changed(&dialog, &PreferenceDialog::themeChanged);
  QString copied;
  // The callback runs while the editor is open and stands in for the user, so it sees the state
  // between the copy and the cancel.
  PresetModalDialogAnswer([&](QDialog& editorDialog) {
    EXPECT_EQ(editorDialog.windowTitle(), "Customize Theme");
    copied = stored("Settings::user_custom_style");
    EXPECT_EQ(dialog.currentThemeName(), "custom");
    EXPECT_EQ(stored("Settings::node_editor_theme"), "custom");
    return QDialog::Rejected;
  });
  dialog.onEditThemeRequested();
  EXPECT_TRUE(copied.contains(R"("theme": "dark")")) << copied.toStdString();
  // No style was stored before the editor opened, so restoring the previous one leaves none.
  EXPECT_EQ(stored("Settings::user_custom_style"), "");
  EXPECT_TRUE(child<QWidget>(dialog, "radioCustomTheme")->isHidden());
  EXPECT_EQ(dialog.currentThemeName(), "dark");
  EXPECT_EQ(stored("Settings::node_editor_theme"), "dark");
  // Copy stored, custom chosen, previous style back, dark chosen again.
  EXPECT_EQ(changed.count(), 4);

  // Accepted, every edit stays, and so does the choice.
  PresetModalDialogAnswer([](QDialog& editorDialog) {
    editorDialog.findChild<ThemeEditorWidget*>()->on_buttonResetLight_clicked();
    return QDialog::Accepted;
  });
  dialog.onEditThemeRequested();
  // The reset edits the custom style: the base named inside it becomes light, while the chosen
  // theme remains custom.
  EXPECT_TRUE(stored("Settings::user_custom_style").contains(R"("theme": "light")"));
  EXPECT_EQ(dialog.currentThemeName(), "custom");
  EXPECT_FALSE(child<QWidget>(dialog, "radioCustomTheme")->isHidden());
}
