// What decides a node widget's size, so that a node whose widget is not made yet takes the room
// that a widget of the same key was measured to take.
#include "widgets/node_widget.h"

#include <QHash>
#include <QTextDocument>

#include <array>
#include <string>

namespace
{

using vantu::NodeAttribute;

// The condition rows in the order the widget shows them, pre-conditions first.
constexpr std::array kConditions{NodeAttribute::pre_skipIf,     NodeAttribute::pre_successIf,
                                 NodeAttribute::pre_failureIf,  NodeAttribute::pre_whileDo,
                                 NodeAttribute::post_onSuccess, NodeAttribute::post_onFailure,
                                 NodeAttribute::post_onHalted,  NodeAttribute::post_postScript};

// A canvas holds thousands of widgets; the sizes of a few thousand keys are plenty.
constexpr qsizetype kMaxKnownSizes = 50000;

QHash<QByteArray, QSize>& knownSizes()
{
  static QHash<QByteArray, QSize> sizes;
  return sizes;
}

class KeyWriter
{
public:
  void add(int value) { _key.append(reinterpret_cast<const char*>(&value), sizeof value); }
  void add(bool value) { _key.append(value ? '1' : '0'); }
  void add(QSize size)
  {
    add(size.width());
    add(size.height());
  }
  void add(const std::string& text)
  {
    add(static_cast<int>(text.size()));
    _key.append(text.data(), static_cast<qsizetype>(text.size()));
  }
  // A plain label counts by the room its text takes; a rich one, laid out as a document, by its
  // text itself.
  void addLabelText(const QFontMetrics& metrics, const std::string& text)
  {
    const QString shown = QString::fromStdString(text);
    if (Qt::mightBeRichText(shown))
    {
      add(-1);
      add(text);
      return;
    }
    add(measured(_label_sizes, shown,
                 [&] { return metrics.boundingRect(QRect(0, 0, 2000, 2000), Qt::AlignLeft, shown).size(); }));
  }
  void addPortValue(const QFontMetrics& metrics, const std::string& shown)
  {
    const QString text = QString::fromStdString(shown);
    add(measured(_port_sizes, text, [&] { return NodeWidget::portEditSize(metrics, text); }));
  }
  QByteArray take() { return std::move(_key); }

private:
  // Laying a text out is most of a key's cost, and trees repeat their texts.
  template <typename Measure>
  static QSize measured(QHash<QString, QSize>& sizes, const QString& text, Measure measure)
  {
    if (const auto known = sizes.constFind(text); known != sizes.constEnd())
    {
      return *known;
    }
    if (sizes.size() >= kMaxKnownSizes)
    {
      sizes.clear();
    }
    return *sizes.insert(text, measure());
  }

  QByteArray _key;
  // The widgets' font is the same for the whole process.
  static inline QHash<QString, QSize> _label_sizes;
  static inline QHash<QString, QSize> _port_sizes;
};

}  // namespace

QByteArray NodeWidget::sizeKey(const vantu::NodeInstance& instance, bool decorated)
{
  const DisplaySettings settings = currentDisplaySettings();
  const vantu::NodeModel& model = *instance.model;
  const QFontMetrics metrics(textFont());
  KeyWriter key;
  key.add(settings.show_ports);
  key.add(settings.split_ports);
  key.add(settings.split_adaptive);
  key.add(settings.show_prepost);
  key.add(settings.format);
  key.add(decorated);

  key.add(static_cast<int>(model.type));
  key.add(model.name);
  key.add(model.icon_name);
  key.add(model.hasOption(vantu::NodeModel::SubtreePlus));
  key.add(static_cast<int>(model.ports.size()));
  for (const vantu::PortModel& port : model.ports)
  {
    key.add(static_cast<int>(port.direction));
    key.add(port.name);
  }

  const bool named = instance.instance_name != model.name;
  key.add(named);
  if (named)
  {
    key.addLabelText(metrics, instance.instance_name);
  }
  key.add(instance.attributes.contains(NodeAttribute::comment));
  for (std::size_t i = 0; i < kConditions.size(); ++i)
  {
    const auto found = instance.attributes.find(kConditions[i]);
    if (found != instance.attributes.end() && !found->second.empty())
    {
      key.add(static_cast<int>(i));
      key.addLabelText(metrics, found->second);
    }
  }
  for (std::size_t i = 0; i < model.ports.size(); ++i)
  {
    const std::string& value = i < instance.port_values.size() ? instance.port_values[i] : std::string();
    const std::string& shown = value.empty() ? model.ports[i].default_value : value;
    key.add(value.find('\n') != std::string::npos);
    key.addPortValue(metrics, shown);
  }
  return key.take();
}

std::optional<QSize> NodeWidget::knownSize(const QByteArray& key)
{
  const auto found = knownSizes().constFind(key);
  return found == knownSizes().constEnd() ? std::nullopt : std::optional<QSize>(*found);
}

void NodeWidget::rememberSize(const QByteArray& key, QSize size)
{
  if (knownSizes().size() >= kMaxKnownSizes)
  {
    knownSizes().clear();
  }
  knownSizes().insert(key, size);
}
