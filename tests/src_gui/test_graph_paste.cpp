/*
 * Copies nodes of a loaded tree into JSON, pastes that JSON back through the model and checks ids,
 * uids, positions, edges, models and undo steps. The usual path is saveNodesAndConnections(), an
 * optional edit of the JSON, then pasteNodes(), which renumbers the nodes and adds them to the
 * canvas. Pasting takes the JSON by reference, so a copy needed twice is duplicated first. Results
 * are found by comparing the node ids before and after. Damaged data must be refused before the
 * model or the library changes.
 */
#include "graph_json_fixture.h"

#include <vantu2/xml_writer.h>

#include <QSignalSpy>

#include <functional>
#include <unordered_set>

#include "graph_json_validation.h"

namespace
{

using BtGraphics::PortLayout;

// Adds a copy that most tests start from and a way to collect uids. Ids name nodes within a model,
// while uids belong to the node instances, and the paste tests check the two separately.
class GraphPaste : public GraphJsonTest
{
protected:
  // The canvas's copy of the "choice" branch: the fallback, its condition and its sub-tree node.
  QJsonObject copyChoice(const GraphModel& model)
  {
    // The full edge list is passed, yet a pasted copy brings just two edges, those between the
    // three nodes. The edge from the fallback up to its parent does not come along.
    return model.saveNodesAndConnections(
        {idOf(model, "choice"), idOf(model, "ready"), idOf(model, "inspect")}, model.ConnectionIdsOrdered(), false);
  }

  static std::unordered_set<vantu::UID> uidsOf(const GraphModel& model, const std::set<NodeId>& nodes)
  {
    // A set drops duplicates, so a result smaller than the number of nodes means that two of them
    // share a uid.
    std::unordered_set<vantu::UID> uids;
    for (const NodeId id : nodes)
    {
      uids.insert(model.getNodeInfo(id)->uid());
    }
    return uids;
  }
};

TEST_F(GraphPaste, PastingTwiceIntoTheSameTreeGivesNewIdsAndNoSharedUid)
{
  const auto model = load("Main");
  const QJsonObject copy = copyChoice(*model);
  const auto original = ids(*model);

  // Each paste gets its own duplicate, because the ids in the object handed over may be rewritten.
  QJsonObject first = copy;
  ASSERT_TRUE(model->pasteNodes(first, QSizeF(50, 50)).has_value());
  QJsonObject second = copy;
  ASSERT_TRUE(model->pasteNodes(second, QSizeF(100, 100)).has_value());

  const auto all = ids(*model);
  // Two pastes of three nodes each.
  EXPECT_EQ(all.size(), original.size() + 6);
  EXPECT_EQ(uidsOf(*model, all).size(), all.size());
  // The edges of each copy came along, renumbered.
  EXPECT_EQ(model->ConnectionIdsOrdered().size(), 8u + 4u);
  // The pasted fallbacks have no parent, so the canvas is no longer one connected tree.
  EXPECT_FALSE(model->isTreeStateValid());
}

TEST_F(GraphPaste, PastingIntoAnotherTreeKeepsTheCopiedUids)
{
  const auto source = load("Main");
  QJsonObject copy = copyChoice(*source);
  const auto copiedUids =
      uidsOf(*source, {idOf(*source, "choice"), idOf(*source, "ready"), idOf(*source, "inspect")});

  // The second model gets a scene of its own, so both canvases can exist side by side.
  const auto target = load("Inspect", _otherScene);
  const auto before = ids(*target);
  ASSERT_TRUE(target->pasteNodes(copy, QPointF(0, 0)).has_value());
  // No uid clashes in this tree, so none is replaced. In the test above the originals were present
  // and new ones were needed.
  EXPECT_EQ(uidsOf(*target, newIds(*target, before)), copiedUids);
}

TEST_F(GraphPaste, PositionsFollowTheOffsetOrPutTheBaseNodeOnThePoint)
{
  // The first point is where the copied parent should land, the second where its child should.
  struct Case
  {
    const char* name;
    PortLayout copyLayout;
    std::function<vantu::Valid(GraphModel&, QJsonObject&)> paste;
    QPointF first;
    QPointF second;
  };
  // The parent is copied at (100, 40) and the child at (100, 120). Pasting at (10, 10) shifts both
  // by (-90, -30), giving (10, 10) and (10, 90). An offset of 50 gives (150, 90) and (150, 170).
  // In the vertical copy the distance (0, 80) is turned into (80, 0), so the child lands at (90,
  // 20).
  const std::vector<Case> cases{
      {"at a point", PortLayout::Horizontal,
       [](GraphModel& m, QJsonObject& j) { return m.pasteNodes(j, QPointF(10, 10)); }, {10, 10}, {10, 90}},
      {"by an offset", PortLayout::Horizontal,
       [](GraphModel& m, QJsonObject& j) { return m.pasteNodes(j, QSizeF(50, 50)); }, {150, 90}, {150, 170}},
      {"vertical copy at a point", PortLayout::Vertical,
       [](GraphModel& m, QJsonObject& j) { return m.pasteNodes(j, QPointF(10, 20)); }, {10, 20}, {90, 20}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    const auto model = load("Main");
    // Set before copying, since the copy has to carry the layout it was made in. It is switched
    // back before the paste so that the two layouts differ in the vertical case.
    model->setPortLayout(c.copyLayout);
    const NodeId choice = idOf(*model, "choice");
    const NodeId ready = idOf(*model, "ready");
    model->setNodePosition(choice, {100, 40});
    model->setNodePosition(ready, {100, 120});
    QJsonObject copy = model->saveNodesAndConnections({choice, ready}, model->ConnectionIdsOrdered(), false);
    // The base is the parent's position, the one that is put on the point when pasting at a point.
    ASSERT_EQ(copy.value("base-position").toObject(), (QJsonObject{{"x", 100.0}, {"y", 40.0}}));
    model->setPortLayout(PortLayout::Horizontal);

    const auto before = ids(*model);
    ASSERT_TRUE(c.paste(*model, copy).has_value());
    const auto added = newIds(*model, before);
    ASSERT_EQ(added.size(), 2u);
    // The new ids come in ascending order and the parent was numbered first. The edge check below
    // would fail if the two were swapped.
    const NodeId parent = *added.begin();
    const NodeId child = *std::next(added.begin());
    EXPECT_EQ(model->nodePosition(parent), c.first);
    EXPECT_EQ(model->nodePosition(child), c.second);
    EXPECT_TRUE(model->connectionExists({parent, child}));
  }
}

TEST_F(GraphPaste, IntNodeIdEdgeIsRenumberedAsInNodeIdAndDanglingEdgesAreDropped)
{
  const auto model = load("Main");
  // The first edge spells its end intNodeId and must still be understood. The second leads to
  // 12345, which is not among the nodes, so it has to go.
  QJsonObject copy{{"nodes", QJsonArray{QJsonObject{{"id", 7}}, QJsonObject{{"id", 9}}}},
                   {"connections", QJsonArray{QJsonObject{{"outNodeId", 7}, {"intNodeId", 9}},
                                              QJsonObject{{"outNodeId", 7}, {"inNodeId", 12345}}}}};
  model->makeNewNodeIdsInScene(copy, QSizeF(1, 2));

  const QJsonArray nodes = copy.value("nodes").toArray();
  const qint64 parent = nodes.at(0).toObject().value("id").toInteger();
  const qint64 child = nodes.at(1).toObject().value("id").toInteger();
  EXPECT_NE(parent, 7);
  // The nodes carry no position, so they count from (0, 0) and end up at the offset itself.
  EXPECT_EQ(nodes.at(0).toObject().value("position").toObject(), (QJsonObject{{"x", 1.0}, {"y", 2.0}}));
  // One edge is left, with both ends renumbered and the key written as inNodeId.
  EXPECT_EQ(copy.value("connections").toArray(),
            (QJsonArray{QJsonObject{{"outNodeId", parent}, {"inNodeId", child}}}));
}

TEST_F(GraphPaste, MissingModelComesFromTheBackupAndReachesTheLibraryOnce)
{
  const auto model = load("Main");
  // This model is not in the library. It travels with the node as XML, as if copied from a project
  // that knows more models.
  vantu::NodeModel scan;
  scan.name = "Scan";
  scan.type = BT::NodeType::ACTION;
  scan.ports = {vantu::PortModel{"range", BT::PortDirection::INPUT, "5", "double", ""}};
  const QString backup = QString::fromStdString(vantu::PrintXML(scan, true));
  const auto node = [&](int id) {
    return QJsonObject{{"id", id}, {"node-model", "Scan"}, {"node-model-backup", backup}};
  };
  // Two nodes need the same missing model, which tells one request per model from one per node.
  QJsonObject copy{{"nodes", QJsonArray{node(1), node(2)}}};
  QSignalSpy needed(model.get(), &GraphModel::nodeModelNeeded);
  const auto before = ids(*model);

  ASSERT_TRUE(model->pasteNodes(copy, QSizeF(0, 0)).has_value());
  // The first node's model has to serve the second as well, so the signal comes once.
  EXPECT_EQ(needed.count(), 1);
  ASSERT_NE(_data.modelLibrary()->count("Scan"), 0u);
  const auto added = newIds(*model, before);
  ASSERT_EQ(added.size(), 2u);
  for (const NodeId id : added)
  {
    EXPECT_EQ(model->getNodeInfo(id)->model()->name, "Scan");
  }
}

TEST_F(GraphPaste, SubTreeNodeGetsRemapPortsForUnknownPortKeys)
{
  const auto model = load("Main");
  QJsonObject copy = model->saveNodesAndConnections({idOf(*model, "inspect")}, {}, false);
  QJsonArray nodes = copy.value("nodes").toArray();
  QJsonObject node = nodes.at(0).toObject();
  // Qt's JSON objects are values, so each level is taken out, changed and then inserted into its
  // parent again. Leaving out one of those steps would lose the new port.
  QJsonObject state = node.value("internal-data").toObject();
  QJsonObject ports = state.value("_ports").toObject();
  ports.insert("extra", "{x}");
  state.insert("_ports", ports);
  node.insert("internal-data", state);
  nodes.replace(0, node);
  copy.insert("nodes", nodes);
  const auto before = ids(*model);

  ASSERT_TRUE(model->pasteNodes(copy, QSizeF(0, 0)).has_value());
  const auto added = newIds(*model, before);
  ASSERT_EQ(added.size(), 1u);
  const auto& instance = *model->getNodeInfo(*added.begin())->instance;
  const auto& portModels = instance.model->ports;
  const auto extra = std::ranges::find(portModels, std::string("extra"), &vantu::PortModel::name);
  ASSERT_NE(extra, portModels.end());
  EXPECT_EQ(extra->direction, BT::PortDirection::REMAP);
  // Port values run parallel to the model's ports, so the position found in one list is the index
  // into the other.
  EXPECT_EQ(instance.port_values.at(static_cast<std::size_t>(extra - portModels.begin())), "{x}");
  // The extra port goes into a model of the node's own. Adding it to the shared one would give the
  // port to other nodes that use it, so the library's model must still have its single port.
  EXPECT_NE(instance.model, model->nodeModel("Inspect"));
  EXPECT_EQ(model->nodeModel("Inspect")->ports.size(), 1u);
}

TEST_F(GraphPaste, UnusableClipboardDataIsRefusedWholeWithNothingPasted)
{
  using Edit = std::function<void(QJsonObject&)>;
  // Captured by value, because the returned function runs long after this call has ended. The key
  // is kept as a pointer, so it has to be a string literal.
  const auto editNode = [](int index, const char* key, QJsonValue value) -> Edit {
    return [=](QJsonObject& copy) {
      QJsonArray nodes = copy.value("nodes").toArray();
      QJsonObject node = nodes.at(index).toObject();
      node.insert(key, value);
      nodes.replace(index, node);
      copy.insert("nodes", nodes);
    };
  };
  // Changes the last of the three nodes, so the two before it are usable. A paste that checked
  // nodes while adding them would leave those two behind.
  const auto unknownModel = [](QJsonValue backup) -> Edit {
    return [=](QJsonObject& copy) {
      QJsonArray nodes = copy.value("nodes").toArray();
      QJsonObject node = nodes.at(2).toObject();
      node.insert("node-model", "NotInTheLibrary");
      node.insert("node-model-backup", backup);
      nodes.replace(2, node);
      copy.insert("nodes", nodes);
    };
  };
  struct Case
  {
    const char* name;
    Edit edit;
  };
  // Each entry damages one thing in a copy that is otherwise valid, so a refusal can be traced to
  // it. The oversized backup holds as many spaces as the limit allows, and its tags push it over.
  const std::vector<Case> cases{
      {"empty object", [](QJsonObject& copy) { copy = QJsonObject(); }},
      {"nodes not a list", [](QJsonObject& copy) { copy.insert("nodes", "x"); }},
      {"node not an object", [](QJsonObject& copy) { copy.insert("nodes", QJsonArray{1}); }},
      {"id of the wrong type", editNode(0, "id", "7")},
      {"uid of the wrong type", editNode(1, "uid", true)},
      {"unknown status", editNode(1, "status", 99)},
      {"state not an object", editNode(1, "internal-data", "text")},
      {"position not an object", editNode(0, "position", 3)},
      {"model name missing", editNode(0, "node-model", QJsonValue())},
      {"unknown model without backup", unknownModel(QJsonValue())},
      {"unparsable backup", unknownModel("<Action ID=")},
      {"oversized backup",
       unknownModel("<Action ID=\"Big\">" + QString(vantu::kMaxModelBackupSize, ' ') + "</Action>")},
      {"edge to an unknown id",
       [](QJsonObject& copy) {
         QJsonArray edges = copy.value("connections").toArray();
         // Here an edge to an unknown id makes pasteNodes() refuse the data, whereas
         // makeNewNodeIdsInScene() drops such an edge. The ids are also too large for a signed
         // 32-bit number.
         edges.append(QJsonObject{{"outNodeId", 4000000000LL}, {"inNodeId", 4000000001LL}});
         copy.insert("connections", edges);
       }},
      {"edge id of the wrong type",
       [](QJsonObject& copy) { copy.insert("connections", QJsonArray{QJsonObject{{"outNodeId", "a"}}}); }},
      {"layout out of range", [](QJsonObject& copy) { copy.insert("layout", 5); }},
  };
  const auto model = load("Main");
  const QJsonObject valid = copyChoice(*model);
  const auto before = ids(*model);
  const QByteArray state = stateText(*model);
  // Watches for models requested from a copy that is then refused, which would leave the library
  // changed by a failed paste.
  QSignalSpy needed(model.get(), &GraphModel::nodeModelNeeded);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    // Starts from the valid copy again, so the damage of one case does not carry over to the next.
    QJsonObject copy = valid;
    c.edit(copy);
    const auto result = model->pasteNodes(copy, QSizeF(10, 10));
    ASSERT_FALSE(result.has_value());
    EXPECT_FALSE(result.error().empty());
    EXPECT_EQ(ids(*model), before);
    EXPECT_EQ(model->undoStack()->count(), 0);
  }
  // Compared once after the loop: the same model serves every case, so a lasting change made by
  // one of them would still show here.
  EXPECT_EQ(stateText(*model), state);
  EXPECT_EQ(needed.count(), 0);
}

TEST_F(GraphPaste, OnePasteIsOneUndoStepThatTakesAllPastedNodesAway)
{
  const auto model = load("Main");
  QJsonObject copy = copyChoice(*model);
  const QByteArray before = stateText(*model);
  const auto edges = model->ConnectionIdsOrdered();

  ASSERT_TRUE(model->pasteNodes(copy, QSizeF(50, 50)).has_value());
  const QByteArray after = stateText(*model);
  // Three nodes and their edges make one step. It is asserted because the text of step 0 is read
  // next.
  ASSERT_EQ(model->undoStack()->count(), 1);
  EXPECT_EQ(model->undoStack()->text(0), "Add node");

  model->undoStack()->undo();
  EXPECT_EQ(stateText(*model), before);
  // The edges are compared in order as well, so undo must restore their sequence and not just the
  // set.
  EXPECT_EQ(model->ConnectionIdsOrdered(), edges);
  // The loose branch made the tree invalid when it was pasted, and taking it away has to make it
  // valid again.
  EXPECT_TRUE(model->isTreeStateValid());
  model->undoStack()->redo();
  // Redo must give the same state text as the paste did, not merely a similar set of nodes.
  EXPECT_EQ(stateText(*model), after);
}

}  // namespace
