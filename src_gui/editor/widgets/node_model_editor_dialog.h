#pragma once

#include <QDialog>
#include <QString>

#include <memory>
#include <string>

#include <vantu2/node_model.h>

namespace Ui
{
class NodeModelEditorDialog;
}

// Describes one user model: type, name and ordered ports, validated as the user types. It never
// changes the library; the caller reads the result with getModel() after acceptance.
class NodeModelEditorDialog : public QDialog
{
  Q_OBJECT

public:
  // Edits `toEdit` (or views it after setReadOnly()); with `clone`, proposes a copy under a free name.
  NodeModelEditorDialog(std::shared_ptr<vantu::NodeModelLibrary> modelLibrary, QString toEdit, bool clone,
                        QWidget* parent);
  // A new model of the type text `type` ("Action", "SubTree", ...; empty keeps "Action").
  NodeModelEditorDialog(std::shared_ptr<vantu::NodeModelLibrary> modelLibrary, QString type, QWidget* parent);
  ~NodeModelEditorDialog() override;

  void setReadOnly();
  bool isReadOnly() const { return _read_only; }
  // Shows the exclamation mark with `text` as its tooltip; an empty text hides it.
  void setWarning(QString text);
  vantu::NodeModel getModel();

private slots:
  void on_buttonAdd_clicked();
  void on_buttonRemove_clicked();
  void on_lineeditName_textEdited(const QString&);
  void on_tablePorts_cellChanged(int row, int column);
  void on_tablePorts_itemSelectionChanged();

private:
  void init(QString type);
  void addPort(const vantu::PortModel& port);
  void checkValidation();
  void moveSelectedRow(int distance);
  bool libraryHolds(const std::string& name) const;

  Ui::NodeModelEditorDialog* ui;
  std::shared_ptr<vantu::NodeModelLibrary> _model_library;
  QString _editing_model;
  // Kept from the model opened: the dialog does not edit them, but the file writer needs them.
  std::string _icon_name;
  bool _subtree_plus = false;
  bool _read_only = false;
};
