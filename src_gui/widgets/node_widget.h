#pragma once

#include <QByteArray>
#include <QFont>
#include <QFontMetrics>
#include <QJsonObject>
#include <QRect>
#include <QSize>
#include <QSizePolicy>
#include <QString>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <bt_graphics/bt_types.h>
#include <vantu2/node_attribute.h>
#include <vantu2/node_instance.h>

#include "widgets/embedded_widget_style.h"

class PortEdit;
class QCheckBox;
class QCompleter;
class QGridLayout;
class QHBoxLayout;
class QHelpEvent;
class QLabel;
class QPushButton;
class QSpacerItem;
class QSvgRenderer;
class QVBoxLayout;

// The widget inside every node of a canvas. It shows one node instance, shared with the graph
// model, and edits it in place (port values, the sub-tree auto-remap flag, loaded state); every
// change leaves it as a signal. From top to bottom: pre-condition rows, header, port rows,
// sub-tree controls, post-condition rows. Its look is the theme's embedded-widget style, set as
// palettes and painted (no style sheet: a canvas holds thousands of these), plus the
// "Settings::..." display options.
class NodeWidget : public QWidget
{
  Q_OBJECT
  // Read by the port rows and by the automation commands.
  Q_PROPERTY(bool locked MEMBER _locked)

public:
  // The direction and the name are painted by the ports section into the place their layout
  // items hold.
  struct PortWidgets
  {
    QSpacerItem* direction = nullptr;
    QSpacerItem* name = nullptr;
    QString direction_text{};
    QString name_text{};
    // Shown as the name's tooltip.
    QString description{};
    PortEdit* value = nullptr;
    // The value as of the last commit or refresh: a commit that keeps it records no undo step.
    QString committed{};
  };

  struct ConditionWidgetsRow
  {
    ConditionWidgetsRow(const QString& name, const QString& code, QWidget* parent);

    QLabel* name = nullptr;
    QLabel* value = nullptr;
    bool splitted = false;
  };

  explicit NodeWidget(vantu::NodeInstance::Ptr instance, QWidget* parent = nullptr);
  ~NodeWidget() override;

  // While one lives, the widgets made take the "Settings::..." display options read once when
  // the first began, or as a restyle last read them, rather than each reading the settings: a
  // canvas makes its thousand widgets at once. Nests; GUI thread only.
  class SettingsBatch
  {
  public:
    SettingsBatch();
    ~SettingsBatch();
    SettingsBatch(const SettingsBatch&) = delete;
    SettingsBatch& operator=(const SettingsBatch&) = delete;
  };

  // Shows an SVG mark in the header (an empty path removes it). False when the path is the
  // one already shown; the tooltip then waits for the next header update.
  bool setDecoration(const QString& iconPath, const QString& tooltip);
  void expand(bool expanded);
  // A node whose model is named "Root" stays locked whatever `locked` says.
  void lock(bool locked);
  bool isSubTree() const;

  // Marks the port editors that reference the blackboard entry `text`; returns how many.
  int highlightPorts(const QString& text);
  // An index past the last port row is ignored; an empty message clears the mark.
  void setPortTypeMismatchError(std::size_t portIndex, const QString& errorMessage);
  const std::vector<PortWidgets>& portRows() const { return _ports_widgets; }

  QJsonObject saveState() const;
  void loadState(const QJsonObject& parent);

  // Runs now the sizing that a new widget leaves for the next event-loop turn.
  void finishSizing();

  // The font of the widget's texts.
  static QFont textFont();
  // The room a port editor takes for the text it shows (its value, else its placeholder): the
  // minimum width and the maximum height.
  static QSize portEditSize(const QFontMetrics& metrics, const QString& shown);
  // What decides the size of a widget of `instance` under the current display settings: widgets
  // of equal keys are of equal size, so a node whose widget is not made yet can take the room
  // of one measured before. `decorated`: the widget shows a decoration (setDecoration).
  static QByteArray sizeKey(const vantu::NodeInstance& instance, bool decorated);
  // The size last measured for a key, and the measurement; process-wide.
  static std::optional<QSize> knownSize(const QByteArray& key);
  static void rememberSize(const QByteArray& key, QSize size);

  // Builds and caches the embedded-widget style of a theme from its JSON text ("dark" and
  // "light" once per process). A theme that cannot be built is reported with a warning and
  // keeps its cached style; the result then is false. Widgets take it at their next restyle.
  static bool SetThemeStylesheet(const QString& theme, const QString& text);

  void updateSize();

  bool eventFilter(QObject* watched, QEvent* event) override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

public slots:
  void onStyleUpdated();
  void onInstanceUpdated();

signals:
  void changed();
  void sizeChanged();
  void undoableChange();
  void expandRequested(bool expand);
  void configRequested(BtGraphics::ClickedArea section, int index = -1);
  void openCorrespondingSubtree();
  void highlightPortsRequested(QString text);
  void selectNodeRequested(bool keepCurrentSelection);
  void showCompleter(QCompleter* completer, QRect rect);

protected:
  void mousePressEvent(QMouseEvent* event) override;

private:
  // The "Settings::..." values one restyle works with, read through one settings object.
  struct DisplaySettings
  {
    bool show_ports = true;
    bool split_ports = false;
    bool split_adaptive = false;
    bool show_prepost = true;
    bool validate_ports = true;
    QString theme;
    // "Vantu::format": the text of the auto-remap box of format 3.
    int format = 4;
  };
  static DisplaySettings readDisplaySettings();
  // The batch's options while a batch lives, else freshly read ones.
  static DisplaySettings currentDisplaySettings();
  static bool readValidatePorts();

  static std::shared_ptr<const EmbeddedWidgetStyle> styleOfTheme(const QString& theme);
  // Sizes the port editors and reports the size one turn after construction, for all the
  // widgets made in a turn at once.
  void scheduleSizePass();
  static void RunSizePasses();

  void setupHeader();
  void applyColors();
  void paintIcon(QWidget* icon);
  void paintPortLabels();
  void paintConditionsBackground(QWidget* section);
  void showPortDescription(QHelpEvent* event);
  void updateHeader();
  void updateConditionRows();
  void updateConditionSectionsLayout();
  void updateSubtreeSection();
  void changeStyle(bool resize);
  void applyStyle(const DisplaySettings& settings, bool resize);
  // The model icon, drawn in the type label's colour.
  void remakeModelIconRenderer();
  void remakeIconRenderers();
  void handleLeftPress(QMouseEvent* event);
  void onAutoremapClicked(bool checked);

  void updatePortsSection(bool validate);
  void cleanupPortSection();
  void modifyPort(std::size_t row, const vantu::PortModel& port_model, const std::string& value, bool validate);
  PortWidgets& createPortRow(std::size_t row, const QString& value);
  QSizePolicy::Policy nameSizePolicy() const;
  QCompleter* portCompleter();
  // `validate` is the setting "Settings::validate_ports", read once by the caller.
  void onLineEditTextSet(const QString& text, PortEdit* lineEdit, bool validate);
  void onLineEditResized(const QString& text, PortEdit* lineEdit);
  void onLineEditLiveEdit(std::size_t row);
  void onLineEditCommit(std::size_t row);
  void recomputePortEditsSize();
  void storePortValue(std::size_t row, const QString& text);

  static std::map<QString, std::shared_ptr<const EmbeddedWidgetStyle>> embeddedStyles;
  static std::vector<NodeWidget*> pendingSizePasses;
  static int settingsBatchDepth;
  static DisplaySettings batchSettings;

  QWidget* _header_section = nullptr;
  QWidget* _pre_section = nullptr;
  QWidget* _ports_section = nullptr;
  QWidget* _subtree_section = nullptr;
  QWidget* _post_section = nullptr;
  QVBoxLayout* _header_layout = nullptr;
  QGridLayout* _pre_layout = nullptr;
  QGridLayout* _ports_layout = nullptr;
  QHBoxLayout* _subtree_layout = nullptr;
  QGridLayout* _post_layout = nullptr;
  QVBoxLayout* _main_layout = nullptr;

  vantu::NodeInstance::Ptr _instance;

  QLabel* _type_label = nullptr;
  QLabel* _name_label = nullptr;
  QPushButton* _comment_button = nullptr;
  QWidget* _comment_icon = nullptr;
  QWidget* _decoration_icon = nullptr;
  QWidget* _model_icon = nullptr;

  QString _model_icon_filename;
  QString _decoration_icon_filename;
  QString _decoration_tooltip;

  QCheckBox* _subtree_autoremap = nullptr;
  QPushButton* _expand_button = nullptr;

  // Shared between all widgets that show the same icon in the same colour.
  std::shared_ptr<QSvgRenderer> _model_rendered;
  std::shared_ptr<QSvgRenderer> _comment_rendered;
  std::shared_ptr<QSvgRenderer> _decoration_rendered;

  bool _style_show_ports = true;
  bool _style_split_ports = false;
  bool _style_split_adaptive = false;
  bool _style_show_prepost = true;
  bool _initializing = true;
  bool _size_pass_pending = false;
  bool _locked = false;
  std::int64_t _prev_click_time = 0;

  std::vector<PortWidgets> _ports_widgets;
  std::vector<ConditionWidgetsRow> _pre_widgets;
  std::vector<ConditionWidgetsRow> _post_widgets;
  // Made when an editor first needs it.
  QCompleter* _completer = nullptr;
  QString _previous_theme;
  std::shared_ptr<const EmbeddedWidgetStyle> _style;
};
