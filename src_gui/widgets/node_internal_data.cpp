/*
 * Copies a node's name, attributes and port values into a JSON object and back. Both directions
 * find port values by port name and attributes by the text of vantu::toStr, so an object saved
 * under one port order still loads after the model's ports were reordered.
 */
#include "widgets/node_internal_data.h"

#include <QHash>
#include <QJsonValue>
#include <QString>

#include <vantu2/node_attribute.h>

namespace
{
const QString kName = QStringLiteral("_name");
const QString kPorts = QStringLiteral("_ports");

std::string toText(const QJsonValue& value)
{
  return value.toString().toStdString();
}
}  // namespace

QJsonObject NodeInternalData(const vantu::NodeInstance& instance)
{
  QJsonObject data;
  data[kName] = QString::fromStdString(instance.instance_name);
  for (const auto& [attribute, text] : instance.attributes)
  {
    // An attribute for which toStr gives no name has no key to be stored under and is left out.
    if (const char* name = vantu::toStr(attribute))
    {
      data[QString::fromUtf8(name)] = QString::fromStdString(text);
    }
  }
  QJsonObject ports;
  const auto& models = instance.model->ports;
  for (std::size_t i = 0; i < models.size(); ++i)
  {
    // port_values may be shorter than the model's port list; the ports beyond its end are saved as
    // empty texts.
    const std::string value = i < instance.port_values.size() ? instance.port_values[i] : std::string();
    ports[QString::fromStdString(models[i].name)] = QString::fromStdString(value);
  }
  data[kPorts] = ports;
  return data;
}

void LoadNodeInternalData(vantu::NodeInstance& instance, const QJsonObject& data)
{
  instance.instance_name = toText(data.value(kName));

  QHash<QString, std::string> values;
  const QJsonObject ports = data.value(kPorts).toObject();
  for (auto member = ports.begin(); member != ports.end(); ++member)
  {
    values.insert(member.key(), toText(member.value()));
  }
  const auto& models = instance.model->ports;
  // From here on the values stand at the same positions as the model's ports.
  instance.port_values.resize(models.size());
  for (std::size_t i = 0; i < models.size(); ++i)
  {
    instance.port_values[i] = values.value(QString::fromStdString(models[i].name));
  }

  // Emptied first, or an attribute removed since the object was saved would survive the load.
  instance.attributes.clear();
  for (const vantu::NodeAttribute attribute : vantu::AllNodeAttributes())
  {
    const QString key = QString::fromUtf8(vantu::toStr(attribute));
    if (data.contains(key))
    {
      instance.attributes[attribute] = toText(data.value(key));
    }
  }
}
