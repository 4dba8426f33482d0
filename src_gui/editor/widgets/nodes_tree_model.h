#pragma once

#include <QMap>
#include <QStandardItemModel>
#include <QString>

class QMimeData;
class QStandardItem;

// The node models of the library under their five node-type categories, each category kept in
// character-code order of the model names. Dragging a model row carries its name.
class NodesTreeModel : public QStandardItemModel
{
  Q_OBJECT

public:
  enum DataRole
  {
    ModelNameID = Qt::UserRole + 2,
    ModelEditable = Qt::UserRole + 6,
    ModelBuiltin = Qt::UserRole + 7
  };

  explicit NodesTreeModel(QObject* parent);

  // `type` is the category text of the model's node type ("Action" to "SubTree").
  void addModel(const QString& modelName, const QString& type, bool isBuiltin, bool editable);
  // Takes the item over; a type without category deletes it.
  void addModel(QStandardItem* item, const QString& type);
  // The first row of that name in the category; anything else stays.
  void removeModel(const QString& modelName, const QString& type);

  // Only the first index counts; a category row gives an empty object.
  QMimeData* mimeData(const QModelIndexList& indexes) const override;

private:
  QMap<QString, QStandardItem*> _typeNodes;
};
