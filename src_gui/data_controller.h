#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMessageBox>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <tinyxml2.h>
#include <vantu2/core.h>

#include "definitions.h"
#include "model_dialogs.h"
#include "project_data.h"
#include "tree_hierarchy.h"

class QWidget;

// The data facade: owns the project store, reads behaviour-tree XML into it, keeps the
// node-model library and the current XML format, and announces every change of trees and
// models. One per main window; GUI thread only, except the two uid look-ups.
class DataController : public QObject
{
  Q_OBJECT

public:
  using TreeMap = QMap<QString, vantu::TreeInstance::Ptr>;
  using NodeList = std::vector<vantu::NodeInstance::Ptr>;

  // The answers of the format question.
  enum class FormatAnswer
  {
    Cancel,
    Switch,
    Continue
  };

  // What the format question shows; `switchText` is empty when no switch is offered.
  struct FormatQuestion
  {
    QString title;
    QString text;
    QString switchText;
    bool offerContinue = false;
  };

  explicit DataController(QWidget* parent);
  ~DataController() override;

  ProjectData& instance() { return _instances; }
  const ProjectData& instance() const { return _instances; }

  // The dialogs asked about unknown and clashing models: the model wizard and the comparison
  // dialog unless replaced; without any, both count as cancelled.
  void setModelDialogs(std::shared_ptr<vantu::ModelDialogs> dialogs);

  // Format and files
  void init();
  BT::BTFormat format() const;
  // Switches the format and replaces the whole library by the built-in catalogue of it.
  void setFormat(BT::BTFormat newFormat);
  // The format stored in the settings: 3 or 4, anything else reads as 4.
  static BT::BTFormat storedFormat();
  // Whether a document of that format attribute (none when absent) may be loaded.
  bool checkFormat(std::optional<BT::BTFormat> formatToCheck);
  tinyxml2::XMLElement* parseXMLData(const QByteArray& data, tinyxml2::XMLDocument& doc);
  tinyxml2::XMLElement* openXMLFile(const QString& path, tinyxml2::XMLDocument& doc);
  bool loadModelsOnlyFromFile(const QString& path, bool modelsAreBuiltin);
  // Forgets trees, includes and user models (asking first when `promptForModels`).
  void clear(bool promptForModels);

  // Node models
  std::shared_ptr<vantu::NodeModelLibrary> modelLibrary() const;
  // The built-in models as the catalogue of the current format defines them, apart from the
  // library, where a forced load may have replaced some.
  const vantu::NodeModelLibrary& builtinCatalogue() const { return _builtin_catalogue; }
  vantu::Expected<vantu::NodeModel::Ptr> findModel(const QString& name) const;
  BT::NodeType modelType(const QString& name) const;
  QList<QString> loadedModels() const;
  bool addModel(vantu::NodeModel::Ptr model);
  // Never removes a built-in model; see ProjectData::removeModel for `type`.
  bool removeModel(const QString& name, QString& type);
  // Removes built-in models too, announcing each.
  void removeModels(const QList<QString>& models);
  void clearModels(bool prompt);
  // Reads every model of a <TreeNodesModel> element; false only when the user cancelled a
  // comparison, and then the library is unchanged.
  bool loadModelFromXML(const tinyxml2::XMLElement* models_element, bool modelsAreBuiltin, bool force);

  // Trees
  const ProjectData::TreeInstanceMap& trees() const { return _instances.trees(); }
  vantu::TreeInstance::Ptr findTree(const TreeID& treeId, bool silent) const;
  QList<QString> getTreenamesByFile(const QString& file) const;
  std::set<QString> filesHavingTree(const QString& treeName) const;
  std::set<QString> getAllPotentialSubtrees() const;
  void insertTree(const TreeID& treeId, vantu::TreeInstance::Ptr tree);
  void removeTree(const TreeID& treeId);
  void removeTreesByFilename(const QString& path);
  // Refused (nothing changes, no signal) for an unknown old id or a new id in use.
  vantu::Expected<vantu::TreeInstance::Ptr> moveInstance(const TreeID& oldId, const TreeID& newId);
  bool isAddingTreePossible(const TreeID& treeId);
  // Reads every <BehaviorTree> of the document into `loadedTrees`, keyed by tree name, or by
  // full path (with "::" and the root uid when several trees share it). Stores nothing.
  bool getTreesFromXml(const tinyxml2::XMLElement* root_element, TreeMap& loadedTrees);

  // Queries
  ProjectData::NodesUsingModel getNodesUsingModel(const QString& modelName) const;
  // "tree pattern/node pattern", or a node pattern alone for every tree.
  NodeList findInstanceByName(const QString& path) const;
  NodeList findInstanceByModel(const QString& filter) const;
  NodeList findInstanceByPortName(const QString& filter) const;
  // A name pattern, or "name::uid" for that one node.
  vantu::Expected<NodeList> findInstanceByUID(const QString& name) const;
  vantu::Expected<std::pair<TreeID, std::string>> getNodeWithUID(unsigned uid) const;
  QString getNodeNameWithUID(unsigned uid) const;

  static TreeHierarchyResult buildTreeHierarchy(const TreeMap& trees);

public slots:
  // Adds a copy of a model that a canvas or a dialog brings along.
  void onNodeModelNeeded(vantu::NodeModel model);

signals:
  void modelAdded(QString name);
  void modelUpdated(QString name, QString type);
  void modelRemoved(QString name, QString type);
  void formatChangeRequested(BT::BTFormat format);
  void treeInserted(TreeID treeId);
  void treeRemoved(TreeID treeId);
  void treeMoved(TreeID oldId, TreeID newId);
  void projectCleared();

protected:
  // The points where the facade meets the user; tests of the desktop paths replace them.
  virtual bool headless() const;
  virtual QMessageBox::StandardButton showWarning(const QString& title, const QString& text,
                                                  QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                                  QMessageBox::StandardButton defaultButton = QMessageBox::Ok);
  virtual FormatAnswer askFormat(const FormatQuestion& question);

private:
  enum class Clash
  {
    Cancelled,
    KeepCurrent,
    Replace
  };

  Clash resolveUserModelClash(const vantu::NodeModel::Ptr& current, const vantu::NodeModel::Ptr& incoming);
  vantu::Expected<vantu::TreeInstance> parseTreeAskingForModels(const tinyxml2::XMLElement* tree_element);
  std::optional<vantu::NodeModel> importMissingModel(const QString& element_text);

  ProjectData _instances;
  vantu::NodeModelLibrary _builtin_catalogue;
  QWidget* _parent_widget;
  std::shared_ptr<vantu::ModelDialogs> _model_dialogs;
};
