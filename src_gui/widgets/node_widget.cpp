/*
 * Shows one node instance as a widget on the canvas: header, pre-conditions, ports, sub-tree
 * controls and post-conditions, stacked in that order. Edits in the port editors and the autoremap
 * box are written straight into the shared instance and announced by signals; changes made to the
 * instance elsewhere come in through onInstanceUpdated(), which refreshes all sections. Much of
 * the look is painted by an event filter instead of child widgets, to keep large trees cheap.
 * Display settings, theme styles and the queue of pending size passes are static and shared by all
 * the widgets.
 */
#include "widgets/node_widget.h"

#include <QApplication>
#include <QCheckBox>
#include <QCompleter>
#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QSpacerItem>
#include <QSvgRenderer>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>

#include "utils/message_box.h"
#include "utils/node_style.h"
#include "utils/port_type_checks.h"
#include "utils/ports_dictionary.h"
#include "utils/shared_svg_renderer.h"
#include "widgets/embedded_control_style.h"
#include "widgets/node_internal_data.h"
#include "widgets/port_edit.h"

#include <vantu2/validators.h>

// One style per theme name, filled by SetThemeStylesheet(). Widgets hold shared pointers, so
// replacing an entry leaves the old style alive until each widget has switched.
std::map<QString, std::shared_ptr<const EmbeddedWidgetStyle>> NodeWidget::embeddedStyles;
// Widgets waiting for their second measuring. A null entry is one that was deleted or already
// measured; entries are not erased, because RunSizePasses() may be walking the list by index.
std::vector<NodeWidget*> NodeWidget::pendingSizePasses;
int NodeWidget::settingsBatchDepth = 0;
NodeWidget::DisplaySettings NodeWidget::batchSettings;

// While a batch exists, new widgets share one reading of the settings: building a thousand nodes
// reads QSettings once for them all. Batches may nest; just the outermost one reads.
NodeWidget::SettingsBatch::SettingsBatch()
{
  if (settingsBatchDepth++ == 0)
  {
    batchSettings = readDisplaySettings();
  }
}

NodeWidget::SettingsBatch::~SettingsBatch()
{
  // batchSettings keeps its last content, but nobody consults it once the depth is back at zero.
  --settingsBatchDepth;
}

NodeWidget::DisplaySettings NodeWidget::currentDisplaySettings()
{
  return settingsBatchDepth > 0 ? batchSettings : readDisplaySettings();
}

NodeWidget::DisplaySettings NodeWidget::readDisplaySettings()
{
  const QSettings settings;
  // The values fill the struct by position, so their order must match its members. The second
  // argument of each value() call applies while the user has not stored that setting.
  return DisplaySettings{settings.value(QStringLiteral("Settings::ports_show"), true).toBool(),
                         settings.value(QStringLiteral("Settings::multirow_ports"), false).toBool(),
                         settings.value(QStringLiteral("Settings::multirow_adaptive"), false).toBool(),
                         settings.value(QStringLiteral("Settings::prepost_show"), true).toBool(),
                         settings.value(QStringLiteral("Settings::validate_ports"), true).toBool(),
                         settings.value(QStringLiteral("Settings::node_editor_theme"), QStringLiteral("dark")).toString(),
                         settings.value(QStringLiteral("Vantu::format"), 4).toInt()};
}

bool NodeWidget::readValidatePorts()
{
  // Reads the single flag a port commit needs. Its default has to agree with the one in
  // readDisplaySettings().
  return QSettings().value(QStringLiteral("Settings::validate_ports"), true).toBool();
}

namespace
{
const QString kModelIconFolder = QStringLiteral(":/resources/model_icons/");
const QString kCommentIconFile = QStringLiteral(":/resources/icons_svg/comment.svg");
const QString kRootModelName = QStringLiteral("Root");

constexpr int kRowHeight = 26;
// Pixels that must stay free beside a label and its field before they may share a line.
constexpr int kAdaptiveSlack = 6;
constexpr int kNameRightMargin = 6;
// The text size that the application's style sheet gives its widgets.
constexpr double kFontPointSize = 11;
constexpr double kConditionsRadius = 4;
constexpr Qt::Alignment kPortLabelAlignment = Qt::AlignLeft | Qt::AlignVCenter;

using vantu::NodeAttribute;
// The order here is both the order of the rows on the node and the meaning of the index sent with
// configRequested, so moving an entry changes both.
constexpr std::array kPreConditions{NodeAttribute::pre_skipIf, NodeAttribute::pre_successIf,
                                    NodeAttribute::pre_failureIf, NodeAttribute::pre_whileDo};
constexpr std::array kPostConditions{NodeAttribute::post_onSuccess, NodeAttribute::post_onFailure,
                                     NodeAttribute::post_onHalted, NodeAttribute::post_postScript};

// One row of the adaptive condition layout.
struct conditionLayoutRow
{
  // Points into the widget's row vectors, so it is valid only as long as no row is added or
  // removed.
  NodeWidget::ConditionWidgetsRow* Row = nullptr;
  int FieldWidth = 0;
  int LabelWidth = 0;

  int totalWidth() const { return FieldWidth + LabelWidth; }
  int maxWidth() const { return std::max(FieldWidth, LabelWidth); }
};

// The width that lets all labels of a section line up in one column; 0 for a section without rows.
int widestNameLabel(const std::vector<NodeWidget::ConditionWidgetsRow>& rows)
{
  int width = 0;
  for (const auto& row : rows)
  {
    width = std::max(width, row.name->sizeHint().width());
  }
  return width;
}

void placeConditionRows(QGridLayout* layout, const std::vector<NodeWidget::ConditionWidgetsRow>& rows)
{
  // Deletes just the layout's items. The labels belong to the section widget and are placed again
  // below, possibly in another arrangement.
  while (QLayoutItem* item = layout->takeAt(0))
  {
    delete item;
  }
  int line = 0;
  for (const auto& row : rows)
  {
    if (row.splitted)
    {
      layout->addWidget(row.name, line++, 0, 1, 2);
      layout->addWidget(row.value, line++, 0, 1, 2);
    }
    else
    {
      layout->addWidget(row.name, line, 0);
      layout->addWidget(row.value, line++, 1);
    }
  }
}

// The index of the clicked row's attribute in `order`, or -1.
template <std::size_t N>
int clickedConditionIndex(const std::vector<NodeWidget::ConditionWidgetsRow>& rows, QPoint pos,
                          const std::array<NodeAttribute, N>& order)
{
  if (rows.empty())
  {
    return -1;
  }
  // Rows run from top to bottom, so the last label that starts above the click wins. With labels
  // starting at 9, 35 and 61, a click at 40 picks the second. A click on a value below its label
  // still counts for that row, and one above the first label falls to the first row.
  const NodeWidget::ConditionWidgetsRow* clicked = &rows.front();
  for (const auto& row : rows)
  {
    if (row.name->geometry().top() < pos.y())
    {
      clicked = &row;
    }
  }
  // Looked up by attribute, not by row number, because attributes without code have no row: if
  // pre_successIf is the only one set, it is shown in row 0 but its index is 1.
  const QString attribute = clicked->name->property("attribute").toString();
  for (std::size_t i = 0; i < N; ++i)
  {
    if (attribute == QLatin1String(vantu::toStr(order[i])))
    {
      return static_cast<int>(i);
    }
  }
  return -1;
}

QString directionText(BT::PortDirection direction)
{
  // REMAP has no text; modifyPort() then leaves the direction label empty.
  switch (direction)
  {
  case BT::PortDirection::INPUT:
    return QStringLiteral("IN");
  case BT::PortDirection::OUTPUT:
    return QStringLiteral("OUT");
  case BT::PortDirection::INOUT:
    return QStringLiteral("IN/OUT");
  case BT::PortDirection::REMAP:
    break;
  }
  return {};
}

// Bold through the font rather than rich text: a rich-text label costs ten times a plain one,
// and a canvas holds thousands of them.
QFont boldFont(QFont font)
{
  font.setBold(true);
  return font;
}

void setColor(QWidget* widget, QPalette::ColorRole role, const QColor& color)
{
  // Setting a palette makes Qt notify the widget and its children, so an unchanged colour is not
  // set again.
  if (widget->palette().color(role) == color)
  {
    return;
  }
  QPalette palette = widget->palette();
  palette.setColor(role, color);
  widget->setPalette(palette);
}

// The width a label would take for the text, as QLabel measures it.
int labelWidth(const QFont& font, const QString& text)
{
  // A canvas shows the same few port names and directions thousands of times; each is laid out
  // once per font.
  static std::map<QString, QHash<QString, int>> widths_by_font;
  // The cache is a plain static without a lock and belongs to the GUI thread, like the widgets. It
  // is keyed by font, so a changed font measures afresh instead of finding old widths.
  QHash<QString, int>& widths = widths_by_font[font.key()];
  if (const auto known = widths.constFind(text); known != widths.constEnd())
  {
    return *known;
  }
  // The rectangle is far larger than a label, and no wrapping is asked for, so the result is the
  // natural width of the text.
  const int width = QFontMetrics(font).boundingRect(0, 0, 2000, 2000, kPortLabelAlignment, text).width();
  widths.insert(text, width);
  return width;
}
}  // namespace

NodeWidget::ConditionWidgetsRow::ConditionWidgetsRow(const QString& name, const QString& code, QWidget* parent)
  : name(new QLabel(NodeWidget::tr("%1: ").arg(name), parent)), value(new QLabel(code, parent))
{
  // The parameter hides the member of the same name, hence this-> for the label; a bare `name` in
  // this body is the attribute's text.
  this->name->setFont(boldFont(this->name->font()));
  this->name->setObjectName(QStringLiteral("embeddedConditionsLabel"));
  // Keeps the bare attribute name, since the visible text carries a colon and may be translated.
  // clickedConditionIndex() reads it.
  this->name->setProperty("attribute", name);
  this->name->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
  value->setObjectName(QStringLiteral("embeddedConditionsField"));
  value->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

NodeWidget::NodeWidget(vantu::NodeInstance::Ptr instance, QWidget* parent)
  : QWidget(parent), _instance(std::move(instance))
{
  // Taken once and used for the whole construction, so that all sections are built from the same
  // settings. The adaptive flag is not copied here; applyStyle() takes it in further down.
  const DisplaySettings settings = currentDisplaySettings();
  _style_show_ports = settings.show_ports;
  _style_split_ports = settings.split_ports;
  _style_show_prepost = settings.show_prepost;
  _previous_theme = settings.theme;
  _style = styleOfTheme(_previous_theme);
  // Set before the children exist, which then take font and colours without being told.
  setFont(textFont());
  setColor(this, QPalette::WindowText, _style->text_color);
  // A proxy draws the widget's window background: the node's own body must show through.
  setColor(this, QPalette::Window, Qt::transparent);

  setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
  setMouseTracking(true);

  _main_layout = new QVBoxLayout(this);
  _main_layout->setContentsMargins(6, 6, 6, 6);

  _pre_section = new QWidget(this);
  _pre_section->setObjectName(QStringLiteral("embeddedConditionsPre"));
  _pre_layout = new QGridLayout(_pre_section);
  _header_section = new QWidget(this);
  _header_layout = new QVBoxLayout(_header_section);
  _header_layout->setContentsMargins(0, 0, 0, 0);
  _ports_section = new QWidget(this);
  _subtree_section = new QWidget(this);
  _subtree_layout = new QHBoxLayout(_subtree_section);
  _subtree_layout->setContentsMargins(0, 0, 0, 0);
  _post_section = new QWidget(this);
  _post_section->setObjectName(QStringLiteral("embeddedConditionsPost"));
  _post_layout = new QGridLayout(_post_section);
  for (QWidget* section : {_pre_section, _header_section, _ports_section, _subtree_section, _post_section})
  {
    _main_layout->addWidget(section);
  }
  // These sections are plain widgets with no painting of their own; eventFilter() draws on them.
  for (QWidget* painted : {_pre_section, _ports_section, _post_section})
  {
    painted->installEventFilter(this);
  }

  // The order matters: setupHeader() creates the labels that applyColors() colours, and
  // updateHeader() tints the model icon with the colour the type label has by then.
  setupHeader();
  applyColors();
  updateHeader();
  updateConditionRows();
  updatePortsSection(settings.validate_ports);
  updateSubtreeSection();
  // Passes false because the updateSize() below does the one layout that construction needs. This
  // call also makes the renderer of the comment icon.
  applyStyle(settings, false);
  updateSize();

  // Until here the flag kept each new row from laying out the node again, and kept live edits from
  // being handled.
  _initializing = false;
  // Called even to unlock, because lock() turns the request around for the Root node.
  lock(false);

  // The editors are measured a second time once control is back in the event loop; finishSizing()
  // does it sooner for a caller that cannot wait.
  scheduleSizePass();
}

NodeWidget::~NodeWidget()
{
  // Nothing leaves a widget on its way out: giving up the focus that one of its editors may hold
  // ends that edit, and the rows it would be written to are gone by then.
  blockSignals(true);
  for (const PortWidgets& row : _ports_widgets)
  {
    row.value->disconnect(this);
  }
  if (_size_pass_pending)
  {
    // Clears the entry instead of erasing it, so a RunSizePasses() loop in progress keeps its
    // index and skips this widget.
    std::replace(pendingSizePasses.begin(), pendingSizePasses.end(), this, static_cast<NodeWidget*>(nullptr));
  }
}

QFont NodeWidget::textFont()
{
  QFont font = QApplication::font();
  font.setPointSizeF(kFontPointSize);
  return font;
}

void NodeWidget::finishSizing()
{
  // Does nothing when the pass has already run, so it may be called at any time and more than
  // once.
  if (!_size_pass_pending)
  {
    return;
  }
  // Gives up the queued entry, so the later RunSizePasses() does not measure this widget again.
  std::replace(pendingSizePasses.begin(), pendingSizePasses.end(), this, static_cast<NodeWidget*>(nullptr));
  _size_pass_pending = false;
  recomputePortEditsSize();
  emit sizeChanged();
}

void NodeWidget::scheduleSizePass()
{
  // One queued call for all the widgets of a turn: a call per widget makes every later event
  // delivery scan a queue that grows with the tree.
  if (pendingSizePasses.empty())
  {
    QTimer::singleShot(0, qApp, &NodeWidget::RunSizePasses);
  }
  // Added after the test above, because an empty list is the sign that no call is queued. While
  // RunSizePasses() is running the list is not empty, so a widget made then needs no timer: the
  // running loop reaches it.
  pendingSizePasses.push_back(this);
  _size_pass_pending = true;
}

void NodeWidget::RunSizePasses()
{
  // By index: a widget deleted meanwhile has cleared its entry, and one made meanwhile is added.
  for (std::size_t i = 0; i < pendingSizePasses.size(); ++i)
  {
    NodeWidget* widget = std::exchange(pendingSizePasses[i], nullptr);
    if (widget != nullptr)
    {
      // Reset before the signal goes out: a listener may delete the widget, and its destructor
      // then has no entry to clear.
      widget->_size_pass_pending = false;
      widget->recomputePortEditsSize();
      emit widget->sizeChanged();
    }
  }
  pendingSizePasses.clear();
}

std::shared_ptr<const EmbeddedWidgetStyle> NodeWidget::styleOfTheme(const QString& theme)
{
  // A theme without an entry gets the plain style, so callers need not test for a missing theme.
  const auto found = embeddedStyles.find(theme);
  return found != embeddedStyles.end() ? found->second : EmbeddedWidgetStyle::Plain();
}

void NodeWidget::applyColors()
{
  setColor(this, QPalette::WindowText, _style->text_color);
  // Every type other than control and decorator shares the general colour.
  QColor type_color = _style->general_type;
  if (_instance->model->type == BT::NodeType::CONTROL)
  {
    type_color = _style->control_type;
  }
  else if (_instance->model->type == BT::NodeType::DECORATOR)
  {
    type_color = _style->decorator_type;
  }
  setColor(_type_label, QPalette::WindowText, type_color);
  setColor(_name_label, QPalette::Window, _style->text_bg_color);
  // A label fills its background only when told to, and a fully transparent colour needs no
  // filling.
  _name_label->setAutoFillBackground(_style->text_bg_color.alpha() > 0);
  setColor(_pre_section, QPalette::WindowText, _style->conditions_text);
  setColor(_post_section, QPalette::WindowText, _style->conditions_text);
  setColor(_subtree_section, QPalette::WindowText, _style->text_faded);
  // The button is missing until updateSubtreeSection() has made it, which then calls this method
  // again to colour it.
  if (_expand_button != nullptr)
  {
    setColor(_expand_button, QPalette::ButtonText, _style->expand_text);
    setColor(_expand_button, QPalette::Button, _style->expand_background);
  }
  for (const PortWidgets& row : _ports_widgets)
  {
    row.value->setEmbeddedStyle(_style);
  }
  _ports_section->update();
}

// ---- header ------------------------------------------------------------------------------

void NodeWidget::setupHeader()
{
  _type_label = new QLabel(_header_section);
  switch (_instance->model->type)
  {
  case BT::NodeType::CONTROL:
    _type_label->setObjectName(QStringLiteral("embeddedTypeControl"));
    break;
  case BT::NodeType::DECORATOR:
    _type_label->setObjectName(QStringLiteral("embeddedTypeDecorator"));
    break;
  default:
    _type_label->setObjectName(QStringLiteral("embeddedType"));
    break;
  }
  // The model name heads the node: bold and two points above the text around it.
  QFont typeFont = boldFont(_type_label->font());
  typeFont.setPointSizeF(typeFont.pointSizeF() + 2);
  _type_label->setFont(typeFont);

  _name_label = new QLabel(_header_section);
  _name_label->setObjectName(QStringLiteral("embeddedNameLabel"));

  _model_icon = new QWidget(_header_section);
  _model_icon->setFixedSize(26, 26);
  _model_icon->setFocusPolicy(Qt::NoFocus);
  _comment_icon = new QWidget(_header_section);
  _comment_icon->setFixedSize(16, 16);
  _decoration_icon = new QWidget(_header_section);
  _decoration_icon->setFixedSize(16, 16);
  // The icons are drawn by paintIcon() through the event filter, from whichever renderer is
  // current, so a new colour needs a new renderer and a repaint but no new widget.
  for (QWidget* icon : {_model_icon, _comment_icon, _decoration_icon})
  {
    icon->installEventFilter(this);
  }

  _comment_button = new QPushButton(_comment_icon);
  _comment_button->setObjectName(QStringLiteral("embeddedCommentButton"));
  _comment_button->setFlat(true);
  _comment_button->setFixedSize(22, 22);
  _comment_button->setFocusPolicy(Qt::NoFocus);
  auto* comment_layout = new QHBoxLayout(_comment_icon);
  comment_layout->setContentsMargins(0, 0, 0, 0);
  comment_layout->addWidget(_comment_button);
  // The -1 stands for no particular row, as it does wherever a click hits no condition row.
  connect(_comment_button, &QPushButton::clicked, this,
          [this] { emit configRequested(BtGraphics::ClickedArea::kDescription, -1); });

  _header_layout->setSpacing(2);
  auto* first_line = new QHBoxLayout();
  first_line->setSpacing(4);
  first_line->addWidget(_model_icon);
  first_line->addWidget(_type_label, 0, Qt::AlignCenter);
  first_line->addWidget(_comment_icon);
  first_line->addWidget(_decoration_icon);
  _header_layout->addLayout(first_line);
  _header_layout->addWidget(_name_label, 0, Qt::AlignHCenter);
}

void NodeWidget::updateHeader()
{
  const vantu::NodeModel& model = *_instance->model;
  const QString model_name = QString::fromStdString(model.name);
  _type_label->setText(model_name);
  _name_label->setText(QString::fromStdString(_instance->instance_name));
  // An instance that merely bears its model's name would show the same text twice.
  _name_label->setHidden(_instance->instance_name == model.name);

  // Tried in order, and the first existing file wins: the icon the model asks for, one named after
  // the model, one named after its type. A model MoveTo without an icon name tries MoveTo.svg
  // first and then the file of its type. If none exists the icon is hidden.
  QStringList candidates;
  if (!model.icon_name.empty())
  {
    candidates << kModelIconFolder + QString::fromStdString(model.icon_name);
  }
  candidates << kModelIconFolder + model_name + QStringLiteral(".svg");
  if (const char* type = BT::toStr(model.type))
  {
    candidates << kModelIconFolder + QString::fromUtf8(type) + QStringLiteral(".svg");
  }
  const auto found = std::find_if(candidates.cbegin(), candidates.cend(),
                                  [](const QString& file) { return QFile::exists(file); });
  _model_icon_filename = found != candidates.cend() ? *found : QString();
  remakeModelIconRenderer();
  _model_icon->setVisible(_model_rendered != nullptr);

  const auto comment = _instance->attributes.find(NodeAttribute::comment);
  // The mere presence of the attribute counts, so a comment with empty text shows the icon as
  // well.
  const bool has_comment = comment != _instance->attributes.end();
  _comment_icon->setVisible(has_comment);
  _comment_icon->setToolTip(has_comment ? QString::fromStdString(comment->second) : QString());

  _decoration_icon->setVisible(!_decoration_icon_filename.isEmpty());
  _decoration_icon->setToolTip(_decoration_tooltip);
  // Dropped first, so that an emptied file name leaves no old picture behind.
  _decoration_rendered.reset();
  if (!_decoration_icon_filename.isEmpty())
  {
    _decoration_rendered = SharedSvgRenderer(_decoration_icon_filename, Qt::red);
  }

  // Construction lays everything out once at its end.
  if (!_initializing)
  {
    _header_layout->update();
    _header_section->adjustSize();
  }
}

bool NodeWidget::eventFilter(QObject* watched, QEvent* event)
{
  // Painting is not consumed: after drawing, the event goes on through the base filter to the
  // widget itself. The casts to QWidget hold because the filter is installed on widgets alone.
  if (event->type() == QEvent::Paint)
  {
    if (watched == _ports_section)
    {
      paintPortLabels();
    }
    else if (watched == _pre_section || watched == _post_section)
    {
      paintConditionsBackground(static_cast<QWidget*>(watched));
    }
    else
    {
      paintIcon(static_cast<QWidget*>(watched));
    }
  }
  else if (event->type() == QEvent::ToolTip && watched == _ports_section)
  {
    // Port names are painted, not widgets, so they cannot carry tool tips of their own. Returning
    // true stops the section from handling the event too.
    showPortDescription(static_cast<QHelpEvent*>(event));
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void NodeWidget::paintIcon(QWidget* icon)
{
  QSvgRenderer* renderer = nullptr;
  if (icon == _model_icon)
  {
    renderer = _model_rendered.get();
  }
  else if (icon == _comment_icon)
  {
    renderer = _comment_rendered.get();
  }
  else if (icon == _decoration_icon)
  {
    renderer = _decoration_rendered.get();
  }
  // No renderer means that no picture was found or set; the icon then stays blank.
  if (renderer != nullptr)
  {
    QPainter painter(icon);
    renderer->render(&painter, QRectF(icon->rect()));
  }
}

void NodeWidget::paintPortLabels()
{
  QPainter painter(_ports_section);
  const QFont bold = boldFont(font());
  for (const PortWidgets& row : _ports_widgets)
  {
    // The spacer items hold no text, but the layout gives them a geometry, and that says where to
    // draw. Both this painting and the tool tips depend on it.
    const QRect direction = row.direction->geometry();
    const QRect name = row.name->geometry().adjusted(0, 0, -kNameRightMargin, 0);
    if (_style->text_bg_color.alpha() > 0)
    {
      painter.fillRect(direction, _style->text_bg_color);
      painter.fillRect(row.name->geometry(), _style->text_bg_color);
    }
    painter.setFont(bold);
    painter.setPen(_style->text_color);
    painter.drawText(direction, kPortLabelAlignment, row.direction_text);
    painter.setFont(font());
    painter.setPen(_style->text_faded);
    painter.drawText(name, kPortLabelAlignment, row.name_text);
  }
}

void NodeWidget::showPortDescription(QHelpEvent* event)
{
  for (const PortWidgets& row : _ports_widgets)
  {
    if (row.name->geometry().contains(event->pos()))
    {
      // Given the name's rectangle, Qt takes the tip away by itself once the mouse leaves it. A
      // port with an empty description shows no tip.
      QToolTip::showText(event->globalPos(), row.description, _ports_section, row.name->geometry());
      return;
    }
  }
  QToolTip::hideText();
}

void NodeWidget::paintConditionsBackground(QWidget* section)
{
  QPainter painter(section);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(_style->conditions_background);
  painter.drawRoundedRect(QRectF(section->rect()), kConditionsRadius, kConditionsRadius);
}

bool NodeWidget::setDecoration(const QString& iconPath, const QString& tooltip)
{
  _decoration_tooltip = tooltip;
  // The result tells whether the icon changed; the same path leads to no new layout and no signal.
  // An empty path is a valid request and hides the icon.
  if (iconPath == _decoration_icon_filename)
  {
    return false;
  }
  _decoration_icon_filename = iconPath;
  updateHeader();
  updateSize();
  emit changed();
  return true;
}

// ---- condition rows ----------------------------------------------------------------------

void NodeWidget::updateConditionRows()
{
  // Brings one section's rows in line with the instance while reusing the labels it has. With rows
  // for skip and failure, after the skip code was emptied, the first row is rewritten to failure
  // and the second is deleted.
  const auto refresh = [this](std::vector<ConditionWidgetsRow>& rows, const auto& order, QWidget* section) {
    std::size_t count = 0;
    for (const NodeAttribute attribute : order)
    {
      const auto found = _instance->attributes.find(attribute);
      // An attribute whose text is empty counts as not set and gets no row.
      if (found == _instance->attributes.end() || found->second.empty())
      {
        continue;
      }
      const QString name = QString::fromUtf8(vantu::toStr(attribute));
      const QString code = QString::fromStdString(found->second);
      if (count < rows.size())
      {
        rows[count].name->setText(tr("%1: ").arg(name));
        rows[count].name->setProperty("attribute", name);
        rows[count].value->setText(code);
      }
      else
      {
        rows.emplace_back(name, code, section);
      }
      ++count;
    }
    while (rows.size() > count)
    {
      // A deleted label leaves its layout by itself, so the grid holds no dangling item until
      // placeConditionRows() refills it.
      delete rows.back().name;
      delete rows.back().value;
      rows.pop_back();
    }
  };
  refresh(_pre_widgets, kPreConditions, _pre_section);
  refresh(_post_widgets, kPostConditions, _post_section);
}

void NodeWidget::updateConditionSectionsLayout()
{
  // There are three arrangements: with splitting off, each row is one line; with it on, each label
  // stands above its field; with the adaptive flag as well, just the rows that would widen the
  // node are split.
  if (_style_split_ports && _style_split_adaptive)
  {
    std::vector<conditionLayoutRow> entries;
    for (auto* rows : {&_pre_widgets, &_post_widgets})
    {
      const int label_width = widestNameLabel(*rows);
      for (auto& row : *rows)
      {
        row.splitted = false;
        row.name->setFixedWidth(label_width);
        entries.push_back({&row, row.value->sizeHint().width(), label_width});
      }
    }
    // Widest first, so the first row that fits ends the search: all those after it are no wider.
    std::sort(entries.begin(), entries.end(),
              [](const conditionLayoutRow& a, const conditionLayoutRow& b) { return a.totalWidth() > b.totalWidth(); });

    // With both sections hidden, adjustSize() gives the width that the header and the other
    // sections need anyway. That is the room the conditions may use without widening the node.
    _pre_section->hide();
    _post_section->hide();
    adjustSize();
    const QMargins grid = _pre_layout->contentsMargins();
    const QMargins main = _main_layout->contentsMargins();
    int available = width() - grid.left() - grid.right() - main.left() - main.right();
    for (const conditionLayoutRow& entry : entries)
    {
      // Say 200 pixels are available. A row with label 80 and field 240 needs 320 and is split;
      // its field then widens the room to 240. The next row, 230 in total, needs 236 with the
      // slack, fits, and stays on one line.
      if (entry.totalWidth() + kAdaptiveSlack <= available)
      {
        break;
      }
      entry.Row->splitted = true;
      available = std::max(available, entry.maxWidth());
    }
  }
  else
  {
    for (auto* rows : {&_pre_widgets, &_post_widgets})
    {
      for (auto& row : *rows)
      {
        // Undoes the fixed label widths that an earlier adaptive layout may have left.
        row.name->setMinimumWidth(0);
        row.name->setMaximumWidth(QWIDGETSIZE_MAX);
        row.splitted = _style_split_ports;
      }
    }
  }

  placeConditionRows(_pre_layout, _pre_widgets);
  placeConditionRows(_post_layout, _post_widgets);
  const std::array sections{std::pair{_pre_section, &_pre_widgets}, std::pair{_post_section, &_post_widgets}};
  for (const auto& [section, rows] : sections)
  {
    // A section without rows is hidden even when conditions are shown, or its margins would leave
    // an empty painted box.
    const bool visible = !rows->empty() && _style_show_prepost;
    section->setVisible(visible);
    if (visible)
    {
      section->layout()->update();
      section->adjustSize();
    }
  }
}

void NodeWidget::updateSize()
{
  // Has to come first: it decides which rows are split and which sections show, and the size
  // follows from that.
  updateConditionSectionsLayout();
  adjustSize();
}

QSize NodeWidget::sizeHint() const
{
  // Asks for no width, so adjustSize() falls back to the smallest width Qt allows the widget. The
  // height is the layout's own.
  return {0, QWidget::sizeHint().height()};
}

QSize NodeWidget::minimumSizeHint() const
{
  return {0, QWidget::minimumSizeHint().height()};
}

// ---- sub-tree controls -------------------------------------------------------------------

void NodeWidget::updateSubtreeSection()
{
  _subtree_section->setVisible(isSubTree());
  if (!isSubTree())
  {
    return;
  }
  // The controls are made when a sub-tree node first needs them and kept from then on; later calls
  // just refresh the check mark.
  if (_subtree_autoremap == nullptr)
  {
    QString text = QStringLiteral("_autoremap");
    if (currentDisplaySettings().format == 3)
    {
      // Format 3 has two kinds of sub-tree, told apart by the SubtreePlus option, and each has its
      // own attribute name for this box. The text is chosen once, when the box is made.
      text = _instance->model->hasOption(vantu::NodeModel::SubtreePlus) ? QStringLiteral("__autoremap")
                                                                        : QStringLiteral("__shared_blackboard");
    }
    _subtree_autoremap = new QCheckBox(text, _subtree_section);
    _subtree_autoremap->setObjectName(QStringLiteral("embeddedAutoremapCheckbox"));
    // lock() may have run before the box existed, so the present state is applied here.
    _subtree_autoremap->setEnabled(!_locked);
    _expand_button = new QPushButton(QStringLiteral("+"), _subtree_section);
    _expand_button->setObjectName(QStringLiteral("embeddedExpandButton"));
    _expand_button->setMaximumSize(25, 25);
    _expand_button->setCheckable(true);
    _subtree_layout->addWidget(_subtree_autoremap);
    _subtree_layout->addWidget(_expand_button);
    for (QWidget* control : {static_cast<QWidget*>(_subtree_autoremap), static_cast<QWidget*>(_expand_button)})
    {
      // setStyle() does not take ownership, which is what lets every node's controls share this
      // one style object.
      control->setStyle(EmbeddedControlStyle::Instance());
    }
    // Needed again because the expand button did not exist at the earlier call.
    applyColors();

    // Only the user's clicks write the attribute: showing a node never modifies it.
    connect(_subtree_autoremap, &QCheckBox::clicked, this, &NodeWidget::onAutoremapClicked);
    connect(_expand_button, &QPushButton::clicked, this, [this](bool checked) {
      // The click has already toggled the button. It is put back so that its sign does not claim
      // an expansion that has merely been requested; expand() sets it to the real state.
      _expand_button->setChecked(false);
      emit expandRequested(checked);
    });
    connect(_expand_button, &QPushButton::toggled, this, [this](bool down) {
      _expand_button->setText(down ? QStringLiteral("-") : QStringLiteral("+"));
      _subtree_section->adjustSize();
    });
  }
  const auto autoremap = _instance->attributes.find(NodeAttribute::sub_autoremap);
  // An absent attribute reads as unchecked. setChecked() raises no clicked signal, so this line
  // does not write to the instance.
  _subtree_autoremap->setChecked(autoremap != _instance->attributes.end() && IsTrue(autoremap->second));
}

void NodeWidget::onAutoremapClicked(bool checked)
{
  // Unchecking stores "false" instead of removing the attribute. It is stored before the signals,
  // so a snapshot taken by a listener already holds the new value.
  _instance->attributes[NodeAttribute::sub_autoremap] = checked ? "true" : "false";
  emit changed();
  emit undoableChange();
}

void NodeWidget::expand(bool expanded)
{
  // Nodes that are not sub-trees have no button, and the call then does nothing.
  if (_expand_button != nullptr)
  {
    _expand_button->setChecked(expanded);
  }
}

bool NodeWidget::isSubTree() const
{
  return _instance->model->type == BT::NodeType::SUBTREE;
}

// ---- style -------------------------------------------------------------------------------

bool NodeWidget::SetThemeStylesheet(const QString& theme, const QString& text)
{
  // These two themes are built once; any other name, such as "custom", is built again on each call
  // because its text may have changed.
  const bool built_once = theme == QLatin1String("dark") || theme == QLatin1String("light");
  if (built_once && embeddedStyles.contains(theme))
  {
    return true;
  }
  try
  {
    // The right side is evaluated before the map is touched, so an exception leaves the earlier
    // style of this theme in place.
    embeddedStyles[theme] = std::make_shared<const EmbeddedWidgetStyle>(EmbeddedWidgetStyle::FromTheme(text));
    return true;
  }
  catch (const std::runtime_error& error)
  {
    ShowWarning(nullptr, tr("Node style"),
                tr("The node style of the theme \"%1\" could not be built; the previous one stays.\n%2")
                    .arg(theme, QString::fromUtf8(error.what())));
    return false;
  }
}

void NodeWidget::onStyleUpdated()
{
  changeStyle(true);
}

void NodeWidget::changeStyle(bool resize)
{
  // A restyle during a batch (a preference changed while a canvas is laid) reaches the widgets
  // still to come too.
  const DisplaySettings settings = readDisplaySettings();
  if (settingsBatchDepth > 0)
  {
    batchSettings = settings;
  }
  applyStyle(settings, resize);
}

void NodeWidget::applyStyle(const DisplaySettings& settings, bool resize)
{
  // Compares the settings with the flags from the last call and rebuilds just what differs. Both
  // the port rows and the condition rows depend on the split mode, so a change of mode can reach
  // both.
  bool layout_changed = false;

  // The custom theme may be rebuilt under its old name, so for it the name proves nothing, and the
  // style pointers are compared instead.
  if (settings.theme != _previous_theme || settings.theme == QLatin1String("custom"))
  {
    _previous_theme = settings.theme;
    if (auto style = styleOfTheme(settings.theme); style != _style)
    {
      _style = std::move(style);
      applyColors();
    }
  }

  const bool mode_changed =
      settings.split_ports != _style_split_ports || settings.split_adaptive != _style_split_adaptive;
  if (mode_changed || settings.show_ports != _style_show_ports)
  {
    // If the ports were hidden and stay hidden, the rows are left in their old arrangement.
    // Showing them later changes show_ports, and that brings the rebuild.
    const bool ports_shown = settings.show_ports || _style_show_ports;
    _style_split_ports = settings.split_ports;
    _style_split_adaptive = settings.split_adaptive;
    _style_show_ports = settings.show_ports;
    if (ports_shown && !_ports_widgets.empty())
    {
      // The split mode is built into each row's grid position and size policy, so the rows are
      // made anew instead of moved.
      cleanupPortSection();
      updatePortsSection(settings.validate_ports);
      layout_changed = true;
    }
  }

  // A mode change while conditions are hidden needs no work; updateSize() places the rows by the
  // current flags when they are shown again.
  if (settings.show_prepost != _style_show_prepost || (mode_changed && settings.show_prepost))
  {
    _style_show_prepost = settings.show_prepost;
    updateConditionRows();
    layout_changed = true;
  }

  remakeIconRenderers();

  if (!_initializing)
  {
    // The validation setting may have been switched, so all texts are judged again. During
    // construction modifyPort() has just done that.
    for (const PortWidgets& row : _ports_widgets)
    {
      onLineEditTextSet(row.value->text(), row.value, settings.validate_ports);
    }
  }

  // Callers that pass false, the constructor and onInstanceUpdated(), do their own sizing
  // afterwards.
  if (layout_changed && resize)
  {
    updateSize();
    emit sizeChanged();
    emit changed();
  }
}

void NodeWidget::remakeModelIconRenderer()
{
  _model_rendered.reset();
  if (!_model_icon_filename.isEmpty())
  {
    // The icon takes the colour of the type label but is drawn opaque even if the theme's colour
    // is translucent.
    QColor color = _type_label->palette().color(QPalette::WindowText);
    color.setAlpha(255);
    _model_rendered = SharedSvgRenderer(_model_icon_filename, color);
  }
}

void NodeWidget::remakeIconRenderers()
{
  remakeModelIconRenderer();
  _comment_rendered = SharedSvgRenderer(kCommentIconFile, TreeNodeStyle::Global().param(BT::CommentColor));
  _model_icon->update();
  _comment_icon->update();
}

void NodeWidget::lock(bool locked)
{
  // The Root node stays locked, whatever the caller asks for.
  if (QString::fromStdString(_instance->model->name) == kRootModelName)
  {
    locked = true;
  }
  // Kept as a member because controls made later, such as new port rows, start from it, and
  // because locked nodes are not validated.
  _locked = locked;
  for (const PortWidgets& row : _ports_widgets)
  {
    if (row.value->isReadOnly() != locked)
    {
      row.value->setReadOnly(locked);
    }
  }
  if (_subtree_autoremap != nullptr)
  {
    _subtree_autoremap->setEnabled(!locked);
  }
  _comment_button->setEnabled(!locked);
}

// ---- mouse -------------------------------------------------------------------------------

void NodeWidget::mousePressEvent(QMouseEvent* event)
{
  // The second press of a double click comes as a double-click event instead, unless the canvas
  // turned it back into a press because its node took the first one: either counts as a press.
  if (event->button() == Qt::LeftButton)
  {
    handleLeftPress(event);
  }
  QWidget::mousePressEvent(event);
}

void NodeWidget::handleLeftPress(QMouseEvent* event)
{
  // A press with Ctrl on a sub-tree opens its tree and is not counted towards a double click.
  if (event->modifiers().testFlag(Qt::ControlModifier) && isSubTree() && _subtree_autoremap != nullptr)
  {
    emit openCorrespondingSubtree();
    return;
  }
  const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
  // Double clicks are recognised here by time. With an interval of 400 ms, presses at 1000 and
  // 1300 form a pair, while presses at 1000 and 1500 do not, and the second then starts a new
  // pair.
  if (now - _prev_click_time > QApplication::doubleClickInterval())
  {
    _prev_click_time = now;
    return;
  }
  // Reset so that a third quick press starts afresh instead of forming another pair with the
  // second.
  _prev_click_time = 0;
  if (QString::fromStdString(_instance->model->name) == kRootModelName)
  {
    return;
  }

  using BtGraphics::ClickedArea;
  const QPoint pos = event->position().toPoint();
  // A hidden section keeps its last geometry, so visibility has to be tested too.
  const auto inside = [&](QWidget* section) {
    return section->isVisibleTo(this) && section->geometry().contains(pos);
  };
  if (inside(_pre_section))
  {
    // The row labels have positions relative to their section, so the click is converted before
    // the lookup.
    emit configRequested(ClickedArea::kPreConditions,
                         clickedConditionIndex(_pre_widgets, _pre_section->mapFrom(this, pos), kPreConditions));
  }
  else if (inside(_post_section))
  {
    emit configRequested(ClickedArea::kPostConditions,
                         clickedConditionIndex(_post_widgets, _post_section->mapFrom(this, pos), kPostConditions));
  }
  else if (isSubTree() && inside(_ports_section))
  {
    // Just sub-tree nodes have a port area of their own here; on other nodes a double click there
    // opens the general configuration.
    emit configRequested(ClickedArea::kPortRemaps, -1);
  }
  else
  {
    emit configRequested(ClickedArea::kNone, -1);
  }
}

// ---- refresh and state -------------------------------------------------------------------

void NodeWidget::onInstanceUpdated()
{
  // Refreshes everything after the instance was changed from outside the editors. It emits changed
  // but not undoableChange, so showing such a change does not ask for an undo step.
  updateHeader();
  const DisplaySettings settings = readDisplaySettings();
  // Runs whatever the settings say, because the conditions may have new texts although no display
  // flag changed; applyStyle() alone would miss that.
  updateConditionRows();
  updatePortsSection(settings.validate_ports);
  updateSubtreeSection();
  applyStyle(settings, false);
  updateSize();
  emit sizeChanged();
  emit changed();
}

QJsonObject NodeWidget::saveState() const
{
  return NodeInternalData(*_instance);
}

void NodeWidget::loadState(const QJsonObject& parent)
{
  // The instance has to be complete before the refresh, which reads all of its values.
  LoadNodeInternalData(*_instance, parent);
  onInstanceUpdated();
}

// ---- port rows ---------------------------------------------------------------------------

void NodeWidget::updatePortsSection(bool validate)
{
  if (_ports_layout == nullptr)
  {
    _ports_layout = new QGridLayout(_ports_section);
    _ports_layout->setContentsMargins(0, 0, 0, 0);
    _ports_layout->setHorizontalSpacing(0);
    _ports_layout->setVerticalSpacing(4);
  }
  const auto& ports = _instance->model->ports;
  // Each row adds three items in the order direction, name, editor, in both arrangements. Taking
  // items from the end until three per port remain therefore removes whole rows, last one first.
  while (static_cast<std::size_t>(_ports_layout->count()) > 3 * ports.size())
  {
    QLayoutItem* item = _ports_layout->takeAt(_ports_layout->count() - 1);
    // Null for the two spacers, for which this delete does nothing; for the third item it is the
    // port's editor.
    delete item->widget();
    delete item;
  }
  if (_ports_widgets.size() > ports.size())
  {
    // The dropped entries pointed to the editors and spacers deleted just above.
    _ports_widgets.resize(ports.size());
  }
  for (std::size_t i = 0; i < ports.size(); ++i)
  {
    // An instance with fewer values than its model has ports shows the remaining ports as empty.
    modifyPort(i, ports[i], i < _instance->port_values.size() ? _instance->port_values[i] : std::string(), validate);
  }
  _ports_section->setVisible(_style_show_ports && !ports.empty());
}

void NodeWidget::cleanupPortSection()
{
  for (const PortWidgets& row : _ports_widgets)
  {
    // The editors belong to the ports section, not to the layout, so deleting the layout would
    // leave them behind.
    delete row.value;
  }
  _ports_widgets.clear();
  // Takes the label items with it.
  delete _ports_layout;
  // Null makes the next updatePortsSection() create a new grid.
  _ports_layout = nullptr;
}

QCompleter* NodeWidget::portCompleter()
{
  // One completer serves all the editors of this node, and its word list comes from the shared
  // dictionary.
  if (_completer == nullptr)
  {
    _completer = new QCompleter(PortsDictionary::Instance().completerDictionary(), this);
    _completer->setWrapAround(true);
    _completer->setCompletionMode(QCompleter::PopupCompletion);
    _completer->setCaseSensitivity(Qt::CaseInsensitive);
  }
  return _completer;
}

NodeWidget::PortWidgets& NodeWidget::createPortRow(std::size_t row, const QString& value)
{
  // Growing the vector may move its elements, so a reference to another row does not survive this
  // call. For the same reason the lambdas below capture the editor pointer or the row number, not
  // a row reference.
  _ports_widgets.resize(std::max(_ports_widgets.size(), row + 1));
  PortWidgets& widgets = _ports_widgets[row];

  widgets.value = new PortEdit(value, _style, _ports_section);
  // Rows can be made while the node is locked, for instance by a change of the split mode.
  widgets.value->setReadOnly(_locked);
  widgets.value->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  PortEdit* edit = widgets.value;
  connect(edit, &PortEdit::highlightPortsRequested, this, &NodeWidget::highlightPortsRequested);
  connect(edit, &PortEdit::selectNodeRequested, this, &NodeWidget::selectNodeRequested);
  // Made when an editor first needs it: most nodes of a large tree are never edited.
  connect(edit, &PortEdit::completerNeeded, this, [this, edit] { edit->setCompleter(portCompleter()); });
  connect(edit, &PortEdit::showCompleter, this, [this, edit](QRect rect) {
    // The rectangle arrives in the editor's coordinates and is passed on in those of the node
    // widget.
    emit showCompleter(edit->completer(), QRect(edit->mapTo(this, rect.topLeft()), rect.size()));
  });
  connect(edit, &QLineEdit::textChanged, this, [this, row] { onLineEditLiveEdit(row); });
  connect(edit, &QLineEdit::editingFinished, this, [this, row] { onLineEditCommit(row); });

  // The labels are painted by the ports section into these items, which hold their place.
  widgets.direction = new QSpacerItem(0, kRowHeight, QSizePolicy::Fixed, QSizePolicy::Fixed);
  widgets.name = new QSpacerItem(0, kRowHeight, nameSizePolicy(), QSizePolicy::Fixed);

  const int line = static_cast<int>(row);
  if (!_style_split_ports)
  {
    _ports_layout->addItem(widgets.direction, line, 0);
    _ports_layout->addItem(widgets.name, line, 1);
    _ports_layout->addWidget(widgets.value, line, 2);
  }
  else
  {
    _ports_layout->addItem(widgets.direction, 2 * line, 0);
    _ports_layout->addItem(widgets.name, 2 * line, 1);
    _ports_layout->addWidget(widgets.value, 2 * line + 1, 0, 1, 2);
  }
  return widgets;
}

QSizePolicy::Policy NodeWidget::nameSizePolicy() const
{
  // A name keeps its width on its line; above its editor it takes what the editor leaves.
  return _style_split_ports ? QSizePolicy::Minimum : QSizePolicy::Fixed;
}

void NodeWidget::modifyPort(std::size_t row, const vantu::PortModel& port_model, const std::string& value,
                            bool validate)
{
  const QString text = QString::fromStdString(value);
  // Rows are visited in order from 0, so a new row is the one just past the end. An existing row
  // keeps its editor, and with it the focus and cursor of a user who is typing.
  const bool fresh = row >= _ports_widgets.size();
  PortWidgets& widgets = fresh ? createPortRow(row, text) : _ports_widgets[row];
  PortEdit* edit = widgets.value;
  bool row_changed = false;

  const QString direction = directionText(port_model.direction);
  const QString direction_label = direction.isEmpty() ? QString() : tr("%1: ").arg(direction);
  if (fresh || widgets.direction_text != direction_label)
  {
    widgets.direction_text = direction_label;
    widgets.direction->changeSize(labelWidth(boldFont(font()), direction_label), kRowHeight, QSizePolicy::Fixed,
                                  QSizePolicy::Fixed);
    row_changed = true;
  }
  edit->setProperty("portDirection", static_cast<int>(port_model.direction));

  const QString name = QString::fromStdString(port_model.name);
  if (fresh || widgets.name_text != name)
  {
    widgets.name_text = name;
    widgets.name->changeSize(labelWidth(font(), name) + kNameRightMargin, kRowHeight, nameSizePolicy(),
                             QSizePolicy::Fixed);
    row_changed = true;
  }
  if (row_changed)
  {
    // A QSpacerItem does not tell its layout about a new size; without this the old positions
    // would remain. The section is repainted because the labels are painted on it.
    _ports_layout->invalidate();
    _ports_section->update();
    if (!_initializing)
    {
      _ports_section->adjustSize();
      updateSize();
    }
  }

  widgets.description = QString::fromStdString(port_model.description);
  edit->setPlaceholderText(QString::fromStdString(port_model.default_value));
  // These properties are how onLineEditTextSet() learns the port's type and direction, so they
  // have to be set before it is called below.
  edit->setProperty("portName", name);
  edit->setProperty("portType", QString::fromStdString(port_model.type_id));

  // Compared without outer spaces, so a refresh during typing does not take away a space the user
  // has just entered.
  const bool keep_text = edit->trimmedText() == text;
  if (!keep_text)
  {
    edit->setText(text);
  }
  // The new starting point for undo: committing this same text later counts as no change.
  widgets.committed = text;
  onLineEditTextSet(edit->text(), edit, validate);
  // An empty editor is sized by its placeholder, which may have changed a few lines above, so it
  // is measured even though its text stayed the same.
  if (fresh || !keep_text || text.isEmpty())
  {
    onLineEditResized(text, edit);
  }
}

void NodeWidget::storePortValue(std::size_t row, const QString& text)
{
  auto& values = _instance->port_values;
  if (values.size() <= row)
  {
    // The rows in between get empty values: storing row 2 into an empty list makes it three
    // entries long.
    values.resize(row + 1);
  }
  values[row] = text.toStdString();
}

void NodeWidget::onLineEditLiveEdit(std::size_t row)
{
  // The editor is still being set up, and its text came from the instance anyway.
  if (_initializing)
  {
    return;
  }
  PortEdit* edit = _ports_widgets[row].value;
  const QString text = edit->text();
  onLineEditResized(text, edit);
  // Stored as typed, with outer spaces, at each keystroke. Trimming, validation and the undo step
  // wait for onLineEditCommit().
  storePortValue(row, text);
  emit sizeChanged();
}

void NodeWidget::onLineEditCommit(std::size_t row)
{
  PortWidgets& widgets = _ports_widgets[row];
  PortEdit* edit = widgets.value;
  const QString trimmed = edit->trimmedText();
  if (edit->text() != trimmed)
  {
    // This change of text passes through onLineEditLiveEdit() first; the commit then stores the
    // trimmed text below.
    edit->setText(trimmed);
  }
  // Given the text itself, so the judgement matches what is stored on the next line.
  onLineEditTextSet(trimmed, edit, readValidatePorts());
  storePortValue(row, trimmed);
  emit changed();
  // Each undo step holds a snapshot of the whole graph: a commit that changes nothing records none.
  if (trimmed != widgets.committed)
  {
    widgets.committed = trimmed;
    emit undoableChange();
  }
}

void NodeWidget::onLineEditTextSet(const QString& text, PortEdit* lineEdit, bool validate)
{
  // A value in braces, such as {target}, refers to a blackboard entry, so neither the output rule
  // nor the conversion test applies to it.
  const bool is_blackboard = text.startsWith(QLatin1Char('{')) && text.endsWith(QLatin1Char('}'));
  // Stays empty when validation is off or the node is locked, and the end of the method then
  // removes an earlier validation error.
  std::optional<QString> error;
  if (validate && !_locked)
  {
    const QString type = lineEdit->property("portType").toString();
    const auto direction = static_cast<BT::PortDirection>(lineEdit->property("portDirection").toInt());
    // The first failing test decides the message: the general check, then the rule for outputs,
    // then conversion to the port's type. A plain 5 in an output port that passes the first check
    // gets the second message, whatever the type. A port without a type skips the last test.
    if (const vantu::Valid valid = vantu::CheckPortValue(text.toStdString()); !valid)
    {
      error = QString::fromStdString(valid.error());
    }
    else if (!is_blackboard && direction == BT::PortDirection::OUTPUT)
    {
      error = tr("Output ports must use blackboard variables");
    }
    else if (!is_blackboard && !type.isEmpty() && !CanConvert(text.trimmed().toStdString(), type.toStdString()))
    {
      error = tr("Value cannot be converted to ") + type;
    }
  }

  lineEdit->setToolTip(lineEdit->property("help").toString());
  // The colours follow only these marks: unchanged ones need no new colours.
  const bool marks_changed = lineEdit->property("hasInvalidValue").toBool() != error.has_value() ||
                             lineEdit->property("isBlackboard").toBool() != is_blackboard;
  lineEdit->setProperty("hasInvalidValue", error.has_value());
  lineEdit->setProperty("isBlackboard", is_blackboard);
  if (marks_changed)
  {
    lineEdit->refreshStyle();
  }
  if (error)
  {
    lineEdit->setError(PortError::VALUE_VALIDATION, *error);
  }
  else
  {
    // Names just the validation error; a type mismatch set by setPortTypeMismatchError() is a
    // separate kind.
    lineEdit->resetError(PortError::VALUE_VALIDATION);
  }
}

QSize NodeWidget::portEditSize(const QFontMetrics& metrics, const QString& shown)
{
  int width = 0;
  for (const QString& line : shown.split(QLatin1Char('\n')))
  {
    width = std::max(width, metrics.horizontalAdvance(line));
  }
  // Adds the margins on both sides and some spare room, and keeps at least 60 pixels so that an
  // empty editor can still be clicked.
  width = std::max(width + 2 * PortEdit::TextMargin + 16, 60);
  // No line is as wide, so none wraps: the height counts the value's own lines.
  const int text_height = metrics.boundingRect(QRect(0, 0, width, QWIDGETSIZE_MAX), Qt::TextWordWrap, shown).height();
  // Never lower than a row of labels: a text 14 high would give 22 and becomes 26, while one 30
  // high gives 38.
  return {width, std::max(text_height + 8, kRowHeight)};
}

void NodeWidget::onLineEditResized(const QString& text, PortEdit* lineEdit)
{
  // With no text, the editor has to have room for the default value shown as placeholder.
  const QString shown = text.isEmpty() ? lineEdit->placeholderText() : text;
  const QSize size = portEditSize(QFontMetrics(lineEdit->font()), shown);
  const int width = size.width();
  const int height = size.height();

  bool resized = false;
  // The width is a minimum, so the layout may stretch the editor; the height is a maximum, so it
  // may not grow taller than its text. Comparing with the present limits avoids laying out the
  // node on keystrokes that change neither.
  if (width != lineEdit->minimumWidth())
  {
    lineEdit->setMinimumWidth(width);
    resized = true;
  }
  if (height != lineEdit->maximumHeight())
  {
    lineEdit->setMaximumHeight(height);
    resized = true;
  }
  // Construction lays the widget out once at its end.
  if (resized && !_initializing)
  {
    _ports_section->adjustSize();
    updateSize();
  }
}

void NodeWidget::recomputePortEditsSize()
{
  // Repeats the measuring with the font each editor has now. Where nothing differs from the first
  // measuring, no layout follows.
  for (const PortWidgets& row : _ports_widgets)
  {
    onLineEditResized(row.value->text(), row.value);
  }
}

void NodeWidget::setPortTypeMismatchError(std::size_t portIndex, const QString& errorMessage)
{
  // A row number beyond the present rows is ignored, as the caller's port list may be longer than
  // what is shown.
  if (portIndex < _ports_widgets.size())
  {
    _ports_widgets[portIndex].value->setError(PortError::AUTOCONNECTION_TYPE_MISMATCH, errorMessage);
  }
}

int NodeWidget::highlightPorts(const QString& text)
{
  int count = 0;
  for (const PortWidgets& row : _ports_widgets)
  {
    // Every editor is handed the text, with no early exit, and those that report a match are
    // counted.
    count += row.value->highlight(text) ? 1 : 0;
  }
  return count;
}
