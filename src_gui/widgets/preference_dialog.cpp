/*
 * Fills the settings form from the stored preferences and writes the form back on OK. The theme
 * takes its own path: a toggled theme button or an edit in the theme editor goes to QSettings at
 * once, followed by themeChanged, so the rest of the program can preview it. The constructor keeps
 * the opening theme in PreferenceDialogImpl, and the rejected slot writes it back. Filling the
 * form has to come before the theme buttons are connected.
 */
#include "widgets/preference_dialog.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDebug>
#include <QDialogButtonBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QVBoxLayout>

#include "log_writer.h"
#include "plugins_registry.h"
#include "ui_preference_dialog.h"
#include "utils/modal_dialog.h"
#include "utils/preferences.h"
#include "widgets/theme_editor_widget.h"

namespace
{
// SplitWidget reads this key by its literal text, so the two must change together.
constexpr const char* kThemeKey = "Settings::node_editor_theme";
constexpr const char* kCustomStyleKey = "Settings::user_custom_style";
}  // namespace

// What Cancel restores.
struct PreferenceDialogImpl
{
  QString themeName = "dark";
  QString customTheme;
};

PreferenceDialog::PreferenceDialog(QWidget* parent)
  : QDialog(parent), ui(new Ui::PreferenceDialog), _p(new PreferenceDialogImpl)
{
  ui->setupUi(this);
  // The range is set before the value below, so a stored timeout outside it is clamped to the
  // nearest limit.
  ui->spinBoxTimeout->setRange(Preferences::kMinMonitorTimeout, Preferences::kMaxMonitorTimeout);
  for (const auto& [name, writer] : PluginRegistry<LogWriter>::instance().registered())
  {
    ui->comboBoxLoggerPlugins->addItem(name);
  }

  const Preferences stored = Preferences::Read();
  // The theme button is checked here, and onCustomThemeChanged then decides whether the custom
  // button is visible.
  selectTheme(stored.theme);
  _p->themeName = stored.theme;
  _p->customTheme = QSettings().value(kCustomStyleKey).toString();
  onCustomThemeChanged(_p->customTheme);

  ui->radioAutoloadAlways->setChecked(stored.autoloadIncludes == "always");
  ui->radioAutoloadNever->setChecked(stored.autoloadIncludes == "never");
  ui->checkBoxShowPorts->setChecked(stored.portsShow);
  ui->checkBoxSplitPorts->setChecked(stored.multirowPorts);
  ui->checkBoxSplitAdaptive->setChecked(stored.multirowAdaptive);
  ui->checkBoxShowPrePost->setChecked(stored.prepostShow);
  ui->checkBoxTelemetry->setChecked(stored.allowTelemetry);
  ui->checkBoxIndentXML->setChecked(stored.indentXml);
  ui->checkBoxDeprecatedXML->setChecked(stored.oldXml);
  ui->checkBoxOmitEmptyPort->setChecked(stored.omitEmpty);
  ui->checkBoxValidatePorts->setChecked(stored.validatePorts);
  ui->spinBoxTimeout->setValue(stored.monitorTimeout);
  // A writer that is not loaded leaves the first one current.
  if (!stored.monitorLogger.isEmpty())
  {
    ui->comboBoxLoggerPlugins->setCurrentText(stored.monitorLogger);
  }
  // Format 3 selects V3 and any other stored number selects V4, so one of the two is always asked
  // for.
  ui->radioButtonV3->setChecked(stored.format == 3);
  ui->radioButtonV4->setChecked(stored.format != 3);

  // Connected only now, so the initial selection stores and announces nothing.
  connect(ui->buttonEditCustomTheme, &QPushButton::clicked, this, &PreferenceDialog::onEditThemeRequested);
  connect(ui->buttonGroupTheme, &QButtonGroup::buttonToggled, this, [this](QAbstractButton*, bool checked) {
    // The toggle that unchecks the previous choice is not a choice.
    if (checked)
    {
      QSettings().setValue(kThemeKey, currentThemeName());
      emit themeChanged();
    }
  });
}

PreferenceDialog::~PreferenceDialog()
{
  // Both are plain structs without a Qt parent. The widgets that ui points to belong to the dialog
  // and go with it.
  delete _p;
  delete ui;
}

void PreferenceDialog::setTab(int index)
{
  ui->tabWidget->setCurrentIndex(index);
}

QString PreferenceDialog::currentThemeName() const
{
  if (ui->radioDarkTheme->isChecked())
  {
    return "dark";
  }
  if (ui->radioDarkerTheme->isChecked())
  {
    return "darker";
  }
  if (ui->radioLightTheme->isChecked())
  {
    return "light";
  }
  return "custom";
}

// After construction, a call that changes the checked button runs the toggle handler, which stores
// the name and emits themeChanged. Naming the button already checked does neither.
void PreferenceDialog::selectTheme(const QString& name)
{
  if (name == "dark")
  {
    ui->radioDarkTheme->setChecked(true);
  }
  else if (name == "darker")
  {
    ui->radioDarkerTheme->setChecked(true);
  }
  else if (name == "light")
  {
    ui->radioLightTheme->setChecked(true);
  }
  else
  {
    ui->radioCustomTheme->setChecked(true);
  }
}

void PreferenceDialog::onCustomThemeChanged(const QString& custom_style_text)
{
  if (custom_style_text.isEmpty())
  {
    ui->radioCustomTheme->hide();
    return;
  }
  // Still offered and used: the theme readers take what they can of it.
  if (QJsonDocument::fromJson(custom_style_text.toUtf8()).object().value("theme").toString().isEmpty())
  {
    qWarning() << "PreferenceDialog: invalid custom theme loaded.";
  }
  ui->radioCustomTheme->setText("Custom");
  ui->radioCustomTheme->show();
}

void PreferenceDialog::storeCustomTheme(const QString& custom_style_text)
{
  // The text is stored before the signal, so a listener that reads the settings finds the new
  // style.
  QSettings().setValue(kCustomStyleKey, custom_style_text);
  onCustomThemeChanged(custom_style_text);
  emit themeChanged();
}

// Edits are live: they are stored while the editor is open, and cancelling puts the previous state
// back. Opened on "dark" with no custom style, it stores a copy of dark and checks the custom
// button; cancelling stores the empty text, which hides that button, and checks dark again.
void PreferenceDialog::onEditThemeRequested()
{
  QDialog dialog(this);
  dialog.setWindowTitle("Customize Theme");
  auto* layout = new QVBoxLayout(&dialog);
  layout->setContentsMargins(4, 4, 4, 4);
  const QString openingTheme = currentThemeName();
  auto* editor = new ThemeEditorWidget(openingTheme, &dialog);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  layout->addWidget(editor);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

  // Read before the next store overwrites it, since this is the sole copy that cancelling can
  // restore.
  const QString previousCustomTheme = QSettings().value(kCustomStyleKey).toString();
  // The custom theme starts as a copy of the chosen one.
  storeCustomTheme(editor->themeJson());
  selectTheme("custom");
  connect(editor, &ThemeEditorWidget::changed, this, &PreferenceDialog::storeCustomTheme);

  if (RunModalDialog(dialog) != QDialog::Accepted)
  {
    // The text goes back first and the button second. If the custom theme was already chosen at
    // opening, the second call changes nothing and the restored text alone brings the old look
    // back.
    storeCustomTheme(previousCustomTheme);
    selectTheme(openingTheme);
  }
}

// The name follows the on_object_signal pattern by which setupUi connects slots, so renaming the
// slot or the form breaks the link without a compile error. A setting added to the dialog needs a
// line here and one in the constructor.
void PreferenceDialog::on_PreferenceDialog_accepted()
{
  Preferences chosen;
  chosen.theme = currentThemeName();
  // With neither button checked, "ask" is saved.
  chosen.autoloadIncludes = ui->radioAutoloadAlways->isChecked()  ? "always"
                            : ui->radioAutoloadNever->isChecked() ? "never"
                                                                  : "ask";
  chosen.portsShow = ui->checkBoxShowPorts->isChecked();
  chosen.multirowPorts = ui->checkBoxSplitPorts->isChecked();
  chosen.multirowAdaptive = ui->checkBoxSplitAdaptive->isChecked();
  chosen.prepostShow = ui->checkBoxShowPrePost->isChecked();
  chosen.allowTelemetry = ui->checkBoxTelemetry->isChecked();
  chosen.indentXml = ui->checkBoxIndentXML->isChecked();
  chosen.oldXml = ui->checkBoxDeprecatedXML->isChecked();
  chosen.omitEmpty = ui->checkBoxOmitEmptyPort->isChecked();
  chosen.validatePorts = ui->checkBoxValidatePorts->isChecked();
  chosen.monitorTimeout = ui->spinBoxTimeout->value();
  chosen.monitorLogger = ui->comboBoxLoggerPlugins->currentText();
  chosen.format = ui->radioButtonV3->isChecked() ? 3 : 4;
  chosen.write();
}

void PreferenceDialog::on_PreferenceDialog_rejected()
{
  // The stored values are put back before the signal, so listeners that read the settings return
  // to the opening theme. The signal is sent even if the theme was not touched.
  QSettings settings;
  settings.setValue(kThemeKey, _p->themeName);
  if (_p->themeName == "custom")
  {
    settings.setValue(kCustomStyleKey, _p->customTheme);
  }
  emit themeChanged();
}
