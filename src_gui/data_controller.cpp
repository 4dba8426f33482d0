/*
 * Keeps the project's node models and trees in _instances, fills them from XML, answers searches
 * over them and emits a signal when they change. A file passes from openXMLFile through
 * parseXMLData to checkFormat, which may ask the user to switch the dialect, and its root element
 * then goes to loadModelFromXML or getTreesFromXml. Trees are only handed back to the caller,
 * whereas models enter the library at once, since parsing a tree needs them there. init() has to
 * run before the first load, because it fills the library with the builtin catalogue of the
 * current format.
 */
#include "data_controller.h"

#include <QDebug>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <exception>
#include <map>
#include <string_view>
#include <unordered_set>

#include "name_pattern.h"
#include "utils/message_box.h"
#include "utils/regular_file.h"
#include "widgets/widget_model_dialogs.h"

namespace
{
// parseTreeAskingForModels searches the parser's error text for this, so the wording has to match
// what ParseBehaviorTree writes. On a mismatch a missing model would be reported as a plain parse
// error and the user would not be asked for it.
constexpr std::string_view kMissingModelMarker = "Not found in NodeModelLibrary:";

bool isKnownFormat(int format)
{
  return format == BT::BRNCR_3 || format == BT::BRNCR_4;
}

QString qText(const std::string& text)
{
  return QString::fromStdString(text);
}

// The node type that a generic node element (such as <Action ID="Foo"/>) names.
std::optional<BT::NodeType> genericNodeType(std::string_view elementName)
{
  if (elementName == "Action")
  {
    return BT::NodeType::ACTION;
  }
  if (elementName == "Condition")
  {
    return BT::NodeType::CONDITION;
  }
  if (elementName == "Control")
  {
    return BT::NodeType::CONTROL;
  }
  if (elementName == "Decorator")
  {
    return BT::NodeType::DECORATOR;
  }
  // Any other element name fixes no type, and importMissingModel then keeps the type that the
  // dialog returned.
  return std::nullopt;
}

// The number of children a node may have when only its type is known: exactly one for a decorator,
// one or more for a control node, none for the rest.
vantu::Range childRangeOf(BT::NodeType type)
{
  switch (type)
  {
    case BT::NodeType::DECORATOR:
      return {1, 1};
    case BT::NodeType::CONTROL:
      return {1, vantu::Range::Unbounded};
    default:
      return {0, 0};
  }
}

// The nodes of `trees` that `accept` takes, in tree order and node order, each once.
template <typename Accept>
DataController::NodeList nodesWhere(const ProjectData::TreeInstanceMap& trees, const Accept& accept)
{
  DataController::NodeList result;
  std::unordered_set<const vantu::NodeInstance*> seen;
  for (const auto& [id, tree] : trees)
  {
    for (const auto& node : tree->nodes)
    {
      // The order of the two tests matters: a node enters `seen` only once accepted. Identity is
      // the node's address, so two equal nodes at different addresses are both listed.
      if (accept(*node) && seen.insert(node.get()).second)
      {
        result.push_back(node);
      }
    }
  }
  return result;
}
}  // namespace

DataController::DataController(QWidget* parent)
  : QObject(parent)
  , _parent_widget(parent)
  , _model_dialogs(std::make_shared<vantu::WidgetModelDialogs>())
{
}

DataController::~DataController() = default;

// A null pointer is allowed. A clash between user models then counts as cancelled, and a missing
// model cannot be asked for.
void DataController::setModelDialogs(std::shared_ptr<vantu::ModelDialogs> dialogs)
{
  _model_dialogs = std::move(dialogs);
}

// ---------------------------------------------------------------- format and files

void DataController::init()
{
  // Sets the format to its present value for the side effect of loading the builtin models. This
  // emits modelAdded for each of them, so a receiver that wants to hear of them must be connected
  // before.
  setFormat(format());
}

BT::BTFormat DataController::format() const
{
  // The format is a variable outside this object: controllers in one process share it, and setting
  // it in one changes it for all.
  return vantu::BTFormat;
}

void DataController::setFormat(BT::BTFormat newFormat)
{
  // No catalogue exists for another value; the readers and writers stay on a known dialect.
  if (!isKnownFormat(newFormat))
  {
    qWarning().noquote() << "Ignoring the unknown XML format" << static_cast<int>(newFormat);
    return;
  }
  // Set before the load below, which uses format() twice: for the resource's name and in
  // checkFormat, where the catalogue's own root is compared with it. The old models go first, so
  // that those of the other dialect cannot clash with the new ones.
  vantu::BTFormat = newFormat;
  removeModels(_instances.allModels());
  loadModelsOnlyFromFile(tr(":/resources/builtin_nodes_v%0.xml").arg(static_cast<int>(format())), true);
  _builtin_catalogue.clear();
  for (const auto& [name, model] : *modelLibrary())
  {
    // Deep copies, because the library's own objects may change later: a forced load, for one,
    // clears the Builtin option on the model it replaces.
    _builtin_catalogue.emplace(name, std::make_shared<vantu::NodeModel>(*model));
  }
}

// Only a stored V3 gives V3. A missing, unreadable or unknown setting gives V4, so the result
// always has a catalogue.
BT::BTFormat DataController::storedFormat()
{
  const int stored = QSettings().value("Vantu::format", static_cast<int>(BT::BRNCR_4)).toInt();
  return stored == BT::BRNCR_3 ? BT::BRNCR_3 : BT::BRNCR_4;
}

// Decides whether a document may be read in the current mode; an empty argument means that its
// root names no format. Each pass reads format() anew, so a switch counts only if the receiver of
// formatChangeRequested makes it before the emit returns. With a V3 document in V4 mode, Switch
// emits V3 and the next pass returns true; if the mode did not change, the question comes again.
bool DataController::checkFormat(std::optional<BT::BTFormat> formatToCheck)
{
  bool switchRequested = false;
  while (true)
  {
    const BT::BTFormat current = format();
    if (formatToCheck && *formatToCheck == current)
    {
      return true;
    }
    // A document without the attribute is taken as V3 without asking. In V4 mode the same document
    // leads to the question, with Continue on offer.
    if (!formatToCheck && current == BT::BRNCR_3)
    {
      return true;
    }
    // Nobody can be asked: a format that has a catalogue is requested once, unasked.
    if (headless() && formatToCheck && isKnownFormat(*formatToCheck) && !switchRequested)
    {
      // Without this flag a receiver that ignores the request would keep the loop running forever.
      // The second pass falls through to the warning and returns false.
      switchRequested = true;
      emit formatChangeRequested(*formatToCheck);
      continue;
    }

    const BT::BTFormat other = current == BT::BRNCR_4 ? BT::BRNCR_3 : BT::BRNCR_4;
    FormatQuestion question;
    question.text =
      tr("Vantu supports Brancor V4 and V3\nThe currently selected mode is V%0.\n").arg(static_cast<int>(current));
    if (formatToCheck)
    {
      question.title = tr("Wrong format in <root>");
      question.text += tr("\nYou must switch mode, before you can load this file.");
    }
    else
    {
      question.title = tr("Missing format in tag <root>");
      question.offerContinue = true;
      question.text += tr("\nYou should add the attribute [BRNCR_format=\"{version}\"] to the tag <root>.\n\nContinue?");
    }
    question.text += tr("\n\nWarning: The project should be closed before switching the format.");
    // Switching cannot help a document of a format that has no catalogue: only Cancel is left.
    if (!formatToCheck || isKnownFormat(*formatToCheck))
    {
      question.switchText = tr("Switch to V%0").arg(static_cast<int>(other));
    }
    if (headless())
    {
      // The question takes its default, Cancel; the log says why nothing was loaded.
      showWarning(question.title, question.text, QMessageBox::Cancel, QMessageBox::Cancel);
      return false;
    }

    const FormatAnswer answer = askFormat(question);
    // Continue leaves the mode as it is and reads the document in it. It counts only where it was
    // offered, that is, for a document without a format.
    if (answer == FormatAnswer::Continue && question.offerContinue)
    {
      return true;
    }
    if (answer != FormatAnswer::Switch || question.switchText.isEmpty())
    {
      return false;
    }
    emit formatChangeRequested(other);
  }
}

// The returned element belongs to `doc`, so the caller must keep the document alive while using
// it. Null means that the load is off and the user, or the log, has been told why.
tinyxml2::XMLElement* DataController::parseXMLData(const QByteArray& data, tinyxml2::XMLDocument& doc)
{
  if (doc.Parse(data.constData()) != tinyxml2::XML_SUCCESS)
  {
    showWarning(tr("Error parsing file"), tr("Not a valid XML file:\n%0").arg(QString::fromUtf8(doc.ErrorStr())));
    return nullptr;
  }
  tinyxml2::XMLElement* root = doc.FirstChildElement("root");
  if (root == nullptr)
  {
    showWarning(tr("Missing tag <root>"),
                tr("The file does not contain the header <root>.\nIs this a Behavior Tree file?"),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return nullptr;
  }
  std::optional<BT::BTFormat> documentFormat;
  if (const char* attribute = root->Attribute("BRNCR_format"))
  {
    bool ok = false;
    const int value = QByteArray(attribute).toInt(&ok, 10);
    // An attribute that is not a whole number, such as "4.0", becomes 0 and stays distinct from a
    // missing one. checkFormat then treats it as a wrong format and does not offer Continue.
    documentFormat = static_cast<BT::BTFormat>(ok ? value : 0);
  }
  return checkFormat(documentFormat) ? root : nullptr;
}

tinyxml2::XMLElement* DataController::openXMLFile(const QString& path, tinyxml2::XMLDocument& doc)
{
  // setFormat sends its ":/resources" path through here as well, so this check has to accept Qt
  // resources besides files on disk.
  if (const vantu::Valid regular = CheckRegularFile(path); !regular)
  {
    showWarning(tr("Error opening the file"), qText(regular.error()));
    return nullptr;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
  {
    showWarning(tr("Error opening the file"), file.errorString());
    return nullptr;
  }
  return parseXMLData(file.readAll(), doc);
}

// Reads just the models of a file and ignores its trees. The load is not forced, so a model that
// differs from a builtin one is refused, and one that differs from a user's model is put to the
// user.
bool DataController::loadModelsOnlyFromFile(const QString& path, bool modelsAreBuiltin)
{
  tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
  const tinyxml2::XMLElement* root = openXMLFile(path, doc);
  if (root == nullptr)
  {
    return false;
  }
  const tinyxml2::XMLElement* models = root->FirstChildElement("TreeNodesModel");
  if (models == nullptr)
  {
    showWarning(tr("Missing TreeNodesModel"), tr("The given XML doesn't contain a <TreeNodesModel>"));
    return false;
  }
  return loadModelFromXML(models, modelsAreBuiltin, false);
}

// Empties the project. If the user chooses to keep the models, the trees are gone all the same and
// projectCleared is still emitted.
void DataController::clear(bool promptForModels)
{
  _instances.clear();
  clearModels(promptForModels);
  if (!promptForModels)
  {
    // Without a prompt the builtin models are loaded afresh, so the library is ready for the next
    // project when projectCleared goes out.
    setFormat(format());
  }
  emit projectCleared();
}

// ---------------------------------------------------------------- node models

std::shared_ptr<vantu::NodeModelLibrary> DataController::modelLibrary() const
{
  return _instances.model_library();
}

vantu::Expected<vantu::NodeModel::Ptr> DataController::findModel(const QString& name) const
{
  return _instances.findModel(name);
}

BT::NodeType DataController::modelType(const QString& name) const
{
  return _instances.modelType(name);
}

QList<QString> DataController::loadedModels() const
{
  return _instances.loadedModels();
}

// Emits nothing, and neither does removeModel(): callers send the signal that fits, as
// loadModelFromXML does with modelAdded or modelUpdated.
bool DataController::addModel(vantu::NodeModel::Ptr model)
{
  return _instances.addModel(std::move(model));
}

bool DataController::removeModel(const QString& name, QString& type)
{
  return _instances.removeModel(name, type, false);
}

void DataController::removeModels(const QList<QString>& models)
{
  for (const QString& name : models)
  {
    QString type;
    if (_instances.removeModel(name, type, true))
    {
      emit modelRemoved(name, type);
    }
  }
}

void DataController::clearModels(bool prompt)
{
  const QList<QString> models = loadedModels();
  if (prompt && !models.isEmpty())
  {
    const bool one = models.size() == 1;
    const auto answer = showWarning(
      tr("Remove Custom Node Models?"),
      tr("You still have %0 custom Node Model%1 in your editor. Do you want to remove %2?")
        .arg(QString::number(models.size()), one ? QString() : QStringLiteral("s"),
             one ? QStringLiteral("it") : QStringLiteral("them")),
      QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    // Only an explicit No keeps the models. Headless, the question takes its default, Yes, and
    // they are removed.
    if (answer == QMessageBox::No)
    {
      return;
    }
  }
  removeModels(models);
}

// Called by parseTreeAskingForModels between two attempts at a tree, so the model must be in the
// library on return. An exception is logged and ends here; the next attempt then reports the same
// missing model and stops.
void DataController::onNodeModelNeeded(vantu::NodeModel model)
{
  try
  {
    auto copy = std::make_shared<vantu::NodeModel>();
    copy->copyFrom(model);
    addModel(copy);
    emit modelAdded(qText(model.name));
  }
  catch (const std::exception& error)
  {
    qWarning().noquote() << "Could not add the model" << qText(model.name) << ":" << error.what();
  }
}

// Returns false only when the user cancels a clash. An element that cannot be parsed is reported
// and skipped, and the others still load.
bool DataController::loadModelFromXML(const tinyxml2::XMLElement* models_element, bool modelsAreBuiltin, bool force)
{
  // Nothing reaches the library before the whole section has been read; ordered maps keep
  // the signals in name order.
  std::map<std::string, vantu::NodeModel::Ptr> additions;
  std::map<std::string, vantu::NodeModel::Ptr> replacements;
  for (const tinyxml2::XMLElement* element = models_element->FirstChildElement(); element != nullptr;
       element = element->NextSiblingElement())
  {
    auto parsed = vantu::ParseNodeModel(*element);
    if (!parsed)
    {
      showWarning(tr("Error parsing file"), qText(parsed.error()));
      continue;
    }
    const vantu::NodeModel::Ptr model = *parsed;
    if (modelsAreBuiltin)
    {
      model->setOption(vantu::NodeModel::Builtin, true);
    }
    const std::string& name = model->name;
    // Within one section the first definition queued for a name wins; later ones are dropped
    // without a message.
    if (additions.contains(name) || replacements.contains(name))
    {
      continue;
    }
    const auto existing = _instances.findModel(name);
    if (!existing)
    {
      additions.emplace(name, model);
      continue;
    }
    const vantu::NodeModel::Ptr& current = *existing;
    if (current->isSame(*model))
    {
      continue;
    }
    if (force)
    {
      // The replacement of a builtin model becomes builtin itself, so a later unforced load still
      // cannot override it.
      if (current->hasOption(vantu::NodeModel::Builtin))
      {
        model->setOption(vantu::NodeModel::Builtin, true);
        current->setOption(vantu::NodeModel::Builtin, false);
      }
      replacements.emplace(name, model);
      continue;
    }
    if (current->hasOption(vantu::NodeModel::Builtin))
    {
      showWarning(tr("Error loading  model"),
                  tr("The model '%1' is builtin model and can not be overridden.").arg(qText(name)));
      continue;
    }
    switch (resolveUserModelClash(current, model))
    {
      case Clash::Cancelled:
        // Drops what was queued so far too. If the section holds a new model A and then a clashing
        // B, cancelling at B leaves A out as well.
        return false;
      case Clash::KeepCurrent:
        break;
      case Clash::Replace:
        replacements.emplace(name, model);
        break;
    }
  }

  for (const auto& [name, model] : replacements)
  {
    const QString qname = qText(name);
    QString type;
    // Fills `type` with what modelUpdated reports below, so it has to come before the new model
    // takes the name.
    _instances.removeModel(qname, type, true);
    for (const auto& [id, nodes] : _instances.getNodesUsingModel(qname))
    {
      for (const auto& node : nodes)
      {
        // Nodes refer to their model by pointer. Each one is moved to the new object before the
        // signal goes out, or it would go on showing the ports of the removed one.
        node->updateModel(model);
      }
    }
    addModel(model);
    emit modelUpdated(qname, type);
  }
  for (const auto& [name, model] : additions)
  {
    addModel(model);
    emit modelAdded(qText(name));
  }
  return true;
}

// Called for two different models of one name when neither the load is forced nor the current one
// builtin. A dialog that is missing, closed without a choice or failing counts as Cancelled, which
// abandons the whole load; headless, the current model stays and the load goes on.
DataController::Clash DataController::resolveUserModelClash(const vantu::NodeModel::Ptr& current,
                                                            const vantu::NodeModel::Ptr& incoming)
{
  const QString name = qText(current->name);
  if (headless())
  {
    qWarning().noquote() << "[headless] Keeping the current model" << name << "instead of the different one loaded";
    return Clash::KeepCurrent;
  }
  if (!_model_dialogs)
  {
    return Clash::Cancelled;
  }
  QStringList users;
  for (const auto& [id, nodes] : _instances.getNodesUsingModel(name))
  {
    users.append(id.toShortName());
  }
  try
  {
    const std::optional<bool> keepCurrent =
      _model_dialogs->compareModels(*current, *incoming, users.join("\n"), _parent_widget);
    if (!keepCurrent)
    {
      return Clash::Cancelled;
    }
    return *keepCurrent ? Clash::KeepCurrent : Clash::Replace;
  }
  catch (const std::exception& error)
  {
    qWarning().noquote() << "Comparing the models" << name << "failed:" << error.what();
    return Clash::Cancelled;
  }
}

// ---------------------------------------------------------------- trees

vantu::TreeInstance::Ptr DataController::findTree(const TreeID& treeId, bool silent) const
{
  return _instances.findTree(treeId, silent);
}

QList<QString> DataController::getTreenamesByFile(const QString& file) const
{
  return _instances.getTreenamesByFile(file);
}

std::set<QString> DataController::filesHavingTree(const QString& treeName) const
{
  return _instances.filesHavingTree(treeName);
}

std::set<QString> DataController::getAllPotentialSubtrees() const
{
  return _instances.getAllPotentialSubtrees();
}

void DataController::insertTree(const TreeID& treeId, vantu::TreeInstance::Ptr tree)
{
  _instances.insertTree(treeId, std::move(tree));
  emit treeInserted(treeId);
}

void DataController::removeTree(const TreeID& treeId)
{
  _instances.removeTree(treeId);
  emit treeRemoved(treeId);
}

void DataController::removeTreesByFilename(const QString& path)
{
  // The names are taken before the removal, as the file has no trees to list afterwards, and each
  // one needs its own treeRemoved.
  const QList<QString> names = _instances.getTreenamesByFile(path);
  _instances.removeTreesByFilename(path);
  for (const QString& name : names)
  {
    emit treeRemoved(TreeID{path, name});
  }
}

vantu::Expected<vantu::TreeInstance::Ptr> DataController::moveInstance(const TreeID& oldId, const TreeID& newId)
{
  auto moved = _instances.moveInstance(oldId, newId);
  // A refused move changes hands as an error and emits nothing, so receivers do not rename a tree
  // that stayed where it was.
  if (moved)
  {
    emit treeMoved(oldId, newId);
  }
  return moved;
}

// The same tree name may occur in several files, but only once in each. The user is told the
// reason for a refusal.
bool DataController::isAddingTreePossible(const TreeID& treeId)
{
  if (filesHavingTree(treeId.treeName).contains(treeId.filePath))
  {
    showWarning(tr("Duplicated Behavior Tree"), tr("The same file can not contain multiple trees with the same name"));
    return false;
  }
  const BT::NodeType type = modelType(treeId.treeName);
  // A SUBTREE model of this name is no obstacle, since it stands for a tree; an action or control
  // node of that name would make the name ambiguous.
  if (type != BT::NodeType::UNDEFINED && type != BT::NodeType::SUBTREE)
  {
    showWarning(tr("A model with the same name exists."),
                tr("A SubTree can not have the same name of an existing model."));
    return false;
  }
  return true;
}

// All or nothing for the trees: `loadedTrees` is touched only after every tree has been parsed.
// Models that the user supplied along the way stay in the library even if a later tree fails.
bool DataController::getTreesFromXml(const tinyxml2::XMLElement* root_element, TreeMap& loadedTrees)
{
  const vantu::Valid verified = vantu::VerifyXML(root_element, modelLibrary());
  if (!verified)
  {
    showWarning(tr("Error parsing <BehaviorTree>"), qText(verified.error()));
    return false;
  }
  std::vector<vantu::TreeInstance> parsed;
  for (const tinyxml2::XMLElement* element = root_element->FirstChildElement("BehaviorTree"); element != nullptr;
       element = element->NextSiblingElement("BehaviorTree"))
  {
    auto tree = parseTreeAskingForModels(element);
    if (!tree)
    {
      return false;
    }
    parsed.push_back(std::move(*tree));
  }

  // Trees of the executor may share a full path; the root uid tells them apart.
  const auto identity = [](const vantu::TreeInstance& tree) -> const std::string& {
    return tree.tree_fullpath.empty() ? tree.tree_name : tree.tree_fullpath;
  };
  std::map<std::string, int> sharing;
  for (const auto& tree : parsed)
  {
    // Counts by the same text that becomes the key, so a tree with only a name also counts against
    // a full path that reads the same.
    ++sharing[identity(tree)];
  }
  static const QRegularExpression uidSuffix(QStringLiteral("::(\\d+)$"));
  for (auto& tree : parsed)
  {
    QString key;
    if (tree.tree_fullpath.empty())
    {
      key = qText(tree.tree_name);
    }
    else
    {
      key = qText(tree.tree_fullpath);
      // Two trees with the path "a/b" whose first nodes have the uids 3 and 7 get the keys
      // "a/b::3" and "a/b::7". A path that already ends in such a number, or that no other tree
      // shares, is left as it is, and so is that of a tree without nodes.
      if (!uidSuffix.match(key).hasMatch() && sharing[tree.tree_fullpath] >= 2 && !tree.nodes.empty())
      {
        key = QStringLiteral("%1::%2").arg(key).arg(tree.nodes.front()->uid);
      }
    }
    // The key has to be complete by now, because the move empties the tree it was read from.
    loadedTrees.insert(key, std::make_shared<vantu::TreeInstance>(std::move(tree)));
  }
  return true;
}

// A tree that lacks models asks for each in turn and is parsed again after each answer.
vantu::Expected<vantu::TreeInstance> DataController::parseTreeAskingForModels(const tinyxml2::XMLElement* tree_element)
{
  std::string lastMissing;
  while (true)
  {
    auto tree = vantu::ParseBehaviorTree(modelLibrary(), tree_element);
    if (tree)
    {
      return tree;
    }
    const std::string& error = tree.error();
    if (error.find(kMissingModelMarker) == std::string::npos)
    {
      showWarning(tr("Error parsing <BehaviorTree>"), qText(error));
      return tree;
    }
    if (headless())
    {
      showWarning(tr("Error parsing <BehaviorTree>"), qText(error));
      return tree;
    }
    // What follows the colon is the text of the element that lacks a model: "Not found in
    // NodeModelLibrary:<Foo/>" gives "<Foo/>", which importMissingModel parses as XML.
    const std::string missing = error.substr(error.find(':') + 1);
    // A model that did not make the node readable would be asked for again and again.
    if (missing == lastMissing)
    {
      showWarning(tr("Error parsing <BehaviorTree>"), qText(error));
      return tree;
    }
    lastMissing = missing;
    const auto model = importMissingModel(qText(missing));
    if (!model)
    {
      return tree;
    }
    onNodeModelNeeded(*model);
  }
}

// An element that names its model in "ID" is looked up under that name: the user describes
// the model of that name, and a generic element also fixes its type.
std::optional<vantu::NodeModel> DataController::importMissingModel(const QString& element_text)
{
  if (!_model_dialogs)
  {
    return std::nullopt;
  }
  QString wizardText = element_text;
  std::optional<std::string> modelName;
  std::optional<BT::NodeType> elementType;
  tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
  const QByteArray utf8 = element_text.toUtf8();
  if (doc.Parse(utf8.constData()) == tinyxml2::XML_SUCCESS && doc.RootElement() != nullptr)
  {
    tinyxml2::XMLElement* element = doc.RootElement();
    if (const char* id = element->Attribute("ID"))
    {
      // The order of these steps matters. `id` points into the attribute, so it is copied and used
      // before DeleteAttribute frees it, and the type is read before SetName overwrites the
      // element's name. <Action ID="Foo" x="1"/> gives the name Foo, the type ACTION and the
      // dialog text <Foo x="1"/>.
      modelName = id;
      elementType = genericNodeType(element->Name());
      element->SetName(id);
      element->DeleteAttribute("ID");
      tinyxml2::XMLPrinter printer;
      doc.Print(&printer);
      wizardText = QString::fromUtf8(printer.CStr());
    }
  }

  std::optional<vantu::NodeModel> model;
  try
  {
    model = _model_dialogs->importModel(wizardText);
  }
  catch (const std::exception& error)
  {
    qWarning().noquote() << "The model wizard failed:" << error.what();
    return std::nullopt;
  }
  if (model && modelName)
  {
    // Overrides whatever name the dialog returned: the next parse looks the model up under the ID,
    // and would miss it under another name.
    model->name = *modelName;
  }
  if (model && elementType)
  {
    model->type = *elementType;
    // The child count follows the forced type, as the dialog's own value may belong to a different
    // one.
    model->num_children = childRangeOf(*elementType);
  }
  return model;
}

// ---------------------------------------------------------------- queries

ProjectData::NodesUsingModel DataController::getNodesUsingModel(const QString& modelName) const
{
  return _instances.getNodesUsingModel(modelName);
}

// The last "/" separates the tree pattern from the node pattern: "a/b/node" looks for "node" in
// trees matching "a/b". Without a slash, all trees are searched.
DataController::NodeList DataController::findInstanceByName(const QString& path) const
{
  QStringList pieces = path.split(QLatin1Char('/'));
  // split() returns at least one piece even for an empty path, so takeLast() has something to
  // take.
  const NamePattern nodePattern(pieces.takeLast());
  QString treePattern = pieces.join(QLatin1Char('/'));
  if (treePattern.isEmpty())
  {
    treePattern = QStringLiteral("*");
  }
  // No stored tree lives in the file "*", so this selects trees by name pattern in every file.
  const auto trees = _instances.findTreeAllFiles(TreeID{QStringLiteral("*"), treePattern}, true);
  return nodesWhere(trees, [&](const vantu::NodeInstance& node) { return nodePattern.matches(node.instance_name); });
}

DataController::NodeList DataController::findInstanceByModel(const QString& filter) const
{
  const NamePattern pattern(filter);
  return nodesWhere(_instances.trees(),
                    [&](const vantu::NodeInstance& node) { return pattern.matches(node.model->name); });
}

DataController::NodeList DataController::findInstanceByPortName(const QString& filter) const
{
  const NamePattern pattern(filter);
  return nodesWhere(_instances.trees(), [&](const vantu::NodeInstance& node) {
    // A node with several matching ports is still listed once.
    return std::ranges::any_of(node.model->ports, [&](const vantu::PortModel& port) { return pattern.matches(port.name); });
  });
}

// Takes "name::uid", or a plain name pattern, which goes to findInstanceByName and may give many
// nodes or none. With a uid the result is a single node or an error; "a::b::3" has too many pieces
// and is refused.
vantu::Expected<DataController::NodeList> DataController::findInstanceByUID(const QString& name) const
{
  const QStringList pieces = name.split(QStringLiteral("::"));
  if (pieces.size() == 1)
  {
    return findInstanceByName(name);
  }
  const auto wrongFormat = std::unexpected(std::string("wrong format!"));
  // Checked by hand because toUInt() alone would accept surrounding spaces. The test for an empty
  // piece is needed as all_of is true for no characters.
  if (pieces.size() != 2 || pieces[1].isEmpty() ||
      !std::ranges::all_of(pieces[1], [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }))
  {
    return wrongFormat;
  }
  bool ok = false;
  const unsigned uid = pieces[1].toUInt(&ok, 10);
  // Digits alone can still fail by overflow: 4294967296 does not fit a 32-bit unsigned.
  if (!ok)
  {
    return wrongFormat;
  }
  const auto found = _instances.getNodeWithUID(uid);
  if (!found)
  {
    return std::unexpected(found.error());
  }
  // The uid alone finds the node, and the name must then match exactly, not as a pattern.
  // "Foo::12" is an error if node 12 is called "Bar".
  if (found->second->instance_name != pieces[0].toStdString())
  {
    return std::unexpected(std::string("Name mismatch"));
  }
  return NodeList{found->second};
}

vantu::Expected<std::pair<TreeID, std::string>> DataController::getNodeWithUID(unsigned uid) const
{
  const auto found = _instances.getNodeWithUID(uid);
  if (!found)
  {
    return std::unexpected(found.error());
  }
  return std::pair{found->first, found->second->instance_name};
}

QString DataController::getNodeNameWithUID(unsigned uid) const
{
  return _instances.getNodeNameWithUID(uid);
}

TreeHierarchyResult DataController::buildTreeHierarchy(const TreeMap& trees)
{
  return BuildTreeHierarchy(trees);
}

// ---------------------------------------------------------------- the user

bool DataController::headless() const
{
  return IsHeadlessMode();
}

QMessageBox::StandardButton DataController::showWarning(const QString& title, const QString& text,
                                                        QMessageBox::StandardButtons buttons,
                                                        QMessageBox::StandardButton defaultButton)
{
  return ShowWarning(_parent_widget, title, text, buttons, defaultButton);
}

// Waits in exec() for an answer, so checkFormat comes here only outside headless mode. Closing the
// box counts as Cancel.
DataController::FormatAnswer DataController::askFormat(const FormatQuestion& question)
{
  QMessageBox box(QMessageBox::Warning, question.title, question.text, QMessageBox::Cancel, _parent_widget);
  QPushButton* switchButton = nullptr;
  QPushButton* continueButton = nullptr;
  if (!question.switchText.isEmpty())
  {
    switchButton = box.addButton(QMessageBox::Yes);
    switchButton->setText(question.switchText);
  }
  if (question.offerContinue)
  {
    continueButton = box.addButton(QMessageBox::Ok);
    continueButton->setText(tr("Continue"));
  }
  box.exec();
  // The null tests matter because a button that was not offered is null: if clickedButton() were
  // null too, the comparison alone would report a choice nobody made.
  if (box.clickedButton() == continueButton && continueButton != nullptr)
  {
    return FormatAnswer::Continue;
  }
  if (box.clickedButton() == switchButton && switchButton != nullptr)
  {
    return FormatAnswer::Switch;
  }
  return FormatAnswer::Cancel;
}
