#pragma once

#include <QDialog>
#include <QString>

#include <map>
#include <string>

#include <bt_graphics/bt_types.h>
#include <vantu2/node_attribute.h>
#include <vantu2/node_instance.h>

class QGridLayout;
class QLabel;
class QPlainTextEdit;

namespace Ui
{
class graphic_node_config;
}

// Edits what the canvas does not edit in place: a node's instance name, its pre- and
// postconditions, its description and, for a sub-tree node, the sub-tree's ports with the
// values this node gives them. Accepting writes into the instance and, for a sub-tree node,
// into its model's port list; the dialog announces nothing itself.
class GraphicNodeConfig : public QDialog
{
  Q_OBJECT

public:
  struct ConditionWidgets
  {
    QLabel* name = nullptr;
    QPlainTextEdit* text_code = nullptr;
  };

  // Item data role of the value column: the row's whole port model.
  static constexpr int PortModelRole = Qt::UserRole + 3;

  GraphicNodeConfig(vantu::NodeInstance::Ptr instance, bool v3Mode, QWidget* parent);
  ~GraphicNodeConfig() override;

  // Shows the tab of the clicked area of the node's widget and, for a text area, focuses it.
  void openTab(BtGraphics::ClickedArea clicked, int index);
  // Stores the geometry, and writes the changes back when accepted.
  void done(int res) override;

signals:
  void textWidgetFocusRequested(QPlainTextEdit* textEdit);

private slots:
  void on_buttonAdd_clicked();
  void on_buttonRemove_clicked();
  void on_tablePorts_cellChanged(int row, int column);
  void on_tablePorts_itemSelectionChanged();

private:
  ConditionWidgets appendToLayout(QGridLayout* layout, const QString& name, const QString& code);
  void addRemapPort(const vantu::PortModel& parentPort, const std::string& subtree);
  void checkValidation();
  void requestFocus(QGridLayout* layout, int index);
  void writeBack();

  Ui::graphic_node_config* ui;
  vantu::NodeInstance::Ptr _instance;
  std::map<vantu::NodeAttribute, ConditionWidgets> _conditions_widgets;
  bool _v3Mode;
};
