/*
 * Checks ViewController, which opens trees as canvases in the tabs of a split widget and keeps
 * them in step with the tree data, the settings and the files. The tests drive it through show,
 * its slots and the signals of the tab widgets, then look at tab titles, signal counts and the
 * canvases' graph models. Several emit the signal that a user action would cause, so no mouse
 * input is needed. Deferred deletions take effect in flush, so pointers to a removed side or
 * canvas must not be used after it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>

#include <bt_graphics/bt_node_item.h>
#include <QSignalSpy>
#include <QTabBar>
#include <QToolButton>

#include "event_counter.h"
#include "test_support.h"
#include "utils/node_style.h"
#include "tree_views_fixture.h"

namespace
{

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class ViewControllerTest : public TreeViewsTest
{
};

QStringList tabTitles(const SplitTabWidget* tab)
{
  QStringList titles;
  for (int i = 0; i < tab->count(); ++i)
  {
    titles.append(tab->tabText(i));
  }
  return titles;
}

QToolButton* toolButton(const SplitWidget& split, const char* name)
{
  // Finds the button by its object name and gives null if there is none, so the result needs a
  // check before use.
  return split.findChild<QToolButton*>(name);
}

} // namespace

TEST_F(ViewControllerTest, ShowingAnOpenTreeOnlyBringsItsTabForward)
{
  QSignalSpy shown(_views, &ViewController::treeIsShown);
  GraphicsWidget* first = show(mainTree());
  ASSERT_NE(first, nullptr);
  show(otherTree());
  ASSERT_EQ(shown.count(), 2);
  EXPECT_EQ(_views->currentTreeId(), otherTree());

  // The same pointer and an unchanged signal count show that the existing canvas was reused and
  // not built again.
  EXPECT_EQ(show(mainTree()), first);
  EXPECT_EQ(shown.count(), 2);
  EXPECT_EQ(split().mainTabWidget()->count(), 2);
  EXPECT_EQ(_views->currentGraphicsWidget(), first);
}

TEST_F(ViewControllerTest, ATreeThatIsNotLoadedOpensNothing)
{
  QSignalSpy shown(_views, &ViewController::treeIsShown);
  test_support::LogCapture log;
  // The slot is called directly, as there will be no canvas to return. The failure shows up in the
  // log, and with no tab open the current id is a default TreeID.
  _views->onTreeShowRequested(TreeID{"/nowhere.xml", "Ghost"});
  EXPECT_EQ(shown.count(), 0);
  EXPECT_TRUE(split().allWidgets().isEmpty());
  EXPECT_TRUE(log.contains("Ghost"));
  EXPECT_EQ(_views->currentTreeId(), TreeID{});
}

TEST_F(ViewControllerTest, RelaysCarryTheTreeIdOfTheMomentOfEmission)
{
  GraphicsWidget* canvas = show(mainTree());
  ASSERT_NE(canvas, nullptr);
  const TreeID renamed{treesFile(), "Renamed"};
  // The rename comes after the canvas was opened. A relay that had stored the id when it was
  // connected would still report MainTree below.
  ASSERT_TRUE(_data->moveInstance(mainTree(), renamed).has_value());
  EXPECT_EQ(canvas->loadedTree(), renamed);

  QSignalSpy validity(_views, &ViewController::validityChanged);
  QSignalSpy deleted(_views, &ViewController::nodeDeletedInTree);
  // Emitted by hand, since what matters is the id the relay adds and not whether the tree is
  // really invalid.
  emit canvas->graphModel()->treeValidityChanged(false);
  ASSERT_EQ(validity.count(), 1);
  EXPECT_EQ(validity.first().at(0).value<TreeID>(), renamed);
  ASSERT_TRUE(canvas->graphModel()->deleteNode(idOf(canvas, "nap")));
  ASSERT_EQ(deleted.count(), 1);
  EXPECT_EQ(deleted.first().at(0).value<TreeID>(), renamed);
  EXPECT_EQ(split().mainTabWidget()->tabText(0), "Renamed");
}

TEST_F(ViewControllerTest, PortLayoutSettingAndSwitching)
{
  QSignalSpy changed(_views, &ViewController::layoutChanged);
  _views->init();
  EXPECT_EQ(_views->layout(), BtGraphics::PortLayout::Horizontal);
  // Loading the starting layout is not a change and sends no signal, so the final count of 2 comes
  // from the two switches.
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(QSettings().value("Vantu2::PortLayout").toInt(), 0);

  _views->switchLayout();
  EXPECT_EQ(QSettings().value("Vantu2::PortLayout").toInt(), 1);
  _views->switchLayout();
  EXPECT_EQ(_views->layout(), BtGraphics::PortLayout::Horizontal);
  EXPECT_EQ(changed.count(), 2);
}

TEST_F(ViewControllerTest, SwitchingTheLayoutRedrawsOpenCanvasesInTheOtherOrientation)
{
  GraphicsWidget* canvas = show(mainTree());
  auto* model = canvas->graphModel();
  const auto nodes = model->thisTreeNodeIds();
  const BtGraphics::NodeId root = model->getRootNodeId();
  const BtGraphics::NodeId fail = idOf(canvas, "fail");
  // In the horizontal layout a child lies to the right of the root, in the vertical one below it.
  // The test therefore compares x before the switch and y after it.
  ASSERT_GT(model->nodePosition(fail).x(), model->nodePosition(root).x());

  _views->switchLayout();

  EXPECT_EQ(model->portLayout(), BtGraphics::PortLayout::Vertical);
  // The redraw must keep the node ids, because ids taken before the switch are used again below.
  EXPECT_EQ(model->thisTreeNodeIds(), nodes);
  EXPECT_GT(model->nodePosition(fail).y(), model->nodePosition(root).y());
  for (const BtGraphics::NodeId id : nodes)
  {
    EXPECT_EQ(model->getNodeInfo(id)->item->geometry().layout(), BtGraphics::PortLayout::Vertical) << id;
  }
}

TEST_F(ViewControllerTest, NodeGeometryAndSceneWidgetsNeedACanvasOfTheTree)
{
  EXPECT_EQ(_views->nodeGeometry(mainTree(), 1).error(), "not found.");
  QWidget prompt;
  EXPECT_EQ(_views->addWidgetToScene(mainTree(), &prompt), nullptr);

  GraphicsWidget* canvas = show(mainTree());
  const auto* info = canvas->graphModel()->getNodeInfo(idOf(canvas, "fail"));
  // nodeGeometry takes the uid of the tree node, while nodePosition takes the graph's NodeId;
  // getNodeInfo leads from one to the other.
  const auto geometry = _views->nodeGeometry(mainTree(), info->uid());
  ASSERT_TRUE(geometry.has_value());
  EXPECT_EQ(geometry->topLeft(), canvas->graphModel()->nodePosition(idOf(canvas, "fail")));
  // The uid is valid in the main tree, but the other tree has no open canvas, so the lookup fails
  // as it did before the first show.
  EXPECT_EQ(_views->nodeGeometry(otherTree(), info->uid()).error(), "not found.");
}

TEST_F(ViewControllerTest, ThemeWithoutNodeColoursKeepsThePreviousStyles)
{
  show(mainTree());
  QSignalSpy restyled(_views, &ViewController::styleUpdated);
  QSettings().setValue("Settings::node_editor_theme", "light");
  _views->updateStyle(true);
  ASSERT_EQ(restyled.count(), 1);
  const QColor lightColour = TreeNodeStyle::Global().param("CommentColor");
  // The dark theme has yellow here, so orangered proves that the light theme was loaded before the
  // failing one is tried.
  ASSERT_EQ(lightColour, QColor("orangered"));

  QSettings().setValue("Settings::node_editor_theme", "custom");
  // An empty style object makes loadJSON throw. The controller must catch that, log the theme's
  // name, keep the old colours and send no styleUpdated.
  QSettings().setValue("Settings::user_custom_style", R"({"BehaviorTreeNodeStyle": {}})");
  test_support::LogCapture log;
  _views->updateStyle(true);
  EXPECT_EQ(restyled.count(), 1);
  EXPECT_EQ(TreeNodeStyle::Global().param("CommentColor"), lightColour);
  EXPECT_TRUE(log.contains("custom"));
}

TEST_F(ViewControllerTest, TheApplicationSheetStylesTheWindowOnlyAndOnce)
{
  _views->updateStyle(true);
  const QString sheet = _window.styleSheet();
  ASSERT_FALSE(sheet.isEmpty());
  // Node widgets live outside the window: a sheet of the application would restyle each one.
  EXPECT_TRUE(qApp->styleSheet().isEmpty());

  // Every widget of the window would be polished again if the unchanged sheet were set anew.
  EventCounter changes(QEvent::StyleChange);
  QWidget bystander(&_window);
  // A widget's first polish can bring style events of its own, so it is finished before the filter
  // starts counting.
  bystander.ensurePolished();
  bystander.installEventFilter(&changes);

  // Changing the node theme must leave the window's sheet as it is; the count of 0 shows that it
  // was not even set again with the same text.
  QSettings().setValue("Settings::node_editor_theme", "light");
  _views->updateStyle(true);
  EXPECT_EQ(_window.styleSheet(), sheet);
  EXPECT_EQ(changes.count, 0);
}

TEST_F(ViewControllerTest, OverridingAModelNeedsADifferentStoredModel)
{
  const auto stored = _data->findModel("Sleep");
  ASSERT_TRUE(stored.has_value());
  // Changes are made to copies, so the stored model stays the reference for what counts as
  // different.
  vantu::NodeModel same = **stored;
  EXPECT_EQ(_views->overrideNodeModel("Sleep", same, "MainTree").error(), "models are the same.");
  vantu::NodeModel changed = **stored;
  changed.ports.push_back(vantu::PortModel{"extra", BT::PortDirection::INPUT, "", "", ""});
  // One more port is enough to make the models differ. The same changed model is refused below,
  // where no model of that name is stored.
  EXPECT_TRUE(_views->overrideNodeModel("Sleep", changed, "").has_value());
  EXPECT_EQ(_views->overrideNodeModel("NoSuchModel", changed, "").error(), "NoSuchModel not found.");
}

TEST_F(ViewControllerTest, ClashingTreeNamesAreTitledWithTheirFile)
{
  show(mainTree());
  show(clashingTree());
  show(otherTree());
  // Two open trees are called MainTree, so both titles gain the base name of their file, while
  // Other is unique and stays short.
  EXPECT_EQ(tabTitles(split().mainTabWidget()), (QStringList{"trees/MainTree", "other/MainTree", "Other"}));
  EXPECT_EQ(split().mainTabWidget()->tabToolTip(0), treesFile());

  QSignalSpy closed(_views, &ViewController::treeClosed);
  emit split().mainTabWidget()->tabCloseRequested(1);
  ASSERT_EQ(closed.count(), 1);
  EXPECT_EQ(closed.first().at(0).value<TreeID>(), clashingTree());
  // With the clash gone, the remaining MainTree drops its prefix again.
  EXPECT_EQ(tabTitles(split().mainTabWidget()), (QStringList{"MainTree", "Other"}));
}

TEST_F(ViewControllerTest, ResourceTreesShowOnlyTheirBaseNameAsToolTip)
{
  const TreeID fromTemplate{":/templates/new_file.xml", "MainTree"};
  _data->insertTree(fromTemplate, _data->findTree(mainTree(), true));
  show(fromTemplate);
  // A path starting with ":/" is a Qt resource and no file on disk, so the tool tip is new_file
  // and not the whole path.
  EXPECT_EQ(split().mainTabWidget()->tabToolTip(0), "new_file");
}

TEST_F(ViewControllerTest, ClosingAnInvalidTreeAsksAndNoKeepsTheTab)
{
  GraphicsWidget* canvas = show(mainTree());
  show(otherTree());
  // Cutting this link leaves the "fail" node without a parent, and checkValidity then updates the
  // state that closing looks at.
  ASSERT_TRUE(canvas->graphModel()->deleteConnection({idOf(canvas, "seq"), idOf(canvas, "fail")}));
  canvas->graphModel()->checkValidity();
  ASSERT_FALSE(canvas->graphModel()->isTreeStateValid());

  QSignalSpy closed(_views, &ViewController::treeClosed);
  test_support::LogCapture log;
  // Tab 0 is the main tree, while the other tree is current. After the refusal both tabs remain
  // and the current one has not changed.
  emit split().mainTabWidget()->tabCloseRequested(0);
  EXPECT_TRUE(log.contains("Closing invalid tree?"));
  EXPECT_EQ(closed.count(), 0);
  EXPECT_EQ(split().mainTabWidget()->count(), 2);
  EXPECT_EQ(_views->currentTreeId(), otherTree());

  // Removing the tree from the data closes it without asking.
  _data->removeTree(mainTree());
  EXPECT_EQ(closed.count(), 1);
  EXPECT_EQ(split().mainTabWidget()->count(), 1);
}

TEST_F(ViewControllerTest, SplitByButtonThenMergeByButton)
{
  show(mainTree());
  show(otherTree());
  QToolButton* splitButton = toolButton(split(), "buttonSplit");
  ASSERT_NE(splitButton, nullptr);
  // The pointer is kept because mainTabWidget() may return a different side later.
  SplitTabWidget* left = split().mainTabWidget();
  splitButton->click();
  ASSERT_EQ(split().tabWidgets().size(), 2);
  SplitTabWidget* right = split().tabWidgets().at(1);
  EXPECT_EQ(split().mainTabWidget(), left);
  EXPECT_EQ(right->count(), 0);
  EXPECT_EQ(splitButton->toolTip(), "Merge");
  // Two sides are the limit, so a split is refused until they are merged.
  EXPECT_FALSE(left->acceptSplit());

  // A drop on the empty side puts a tree there; merging moves the main side's pages after it.
  split().setMainTabWidget(right);
  show(clashingTree());
  split().setMainTabWidget(left);
  // Merging empties the main side, here left, into the other one. The right side keeps its own
  // page first and gains MainTree and Other after it, then becomes main; left is gone after flush.
  splitButton->click();
  flush();
  ASSERT_EQ(split().tabWidgets().size(), 1);
  EXPECT_EQ(split().mainTabWidget(), right);
  EXPECT_EQ(tabTitles(right), (QStringList{"other/MainTree", "trees/MainTree", "Other"}));
  EXPECT_EQ(splitButton->toolTip(), "Split");
  EXPECT_TRUE(right->acceptSplit());
}

TEST_F(ViewControllerTest, DroppingATabOnASplitZoneMovesItToTheNewSide)
{
  show(mainTree());
  show(otherTree());
  SplitTabWidget* left = split().mainTabWidget();
  // The second argument is the index of the dragged tab: 0 moves MainTree to the new side, which
  // also becomes the main one.
  emit left->splitRequested(1, 0);
  ASSERT_EQ(split().tabWidgets().size(), 2);
  SplitTabWidget* right = split().tabWidgets().at(1);
  EXPECT_EQ(split().mainTabWidget(), right);
  EXPECT_EQ(tabTitles(right), QStringList{"MainTree"});
  EXPECT_EQ(tabTitles(left), QStringList{"Other"});

  // Showing a tree open on the other side makes that side main; closing its last tab merges.
  show(otherTree());
  EXPECT_EQ(split().mainTabWidget(), left);
  // Other is the last tab on the left, so closing it removes that side and leaves the right one
  // holding MainTree.
  emit left->tabCloseRequested(0);
  flush();
  ASSERT_EQ(split().tabWidgets().size(), 1);
  EXPECT_EQ(tabTitles(split().mainTabWidget()), QStringList{"MainTree"});
}

TEST_F(ViewControllerTest, DuplicatesAllowedOpensASecondCanvasOnTheMainSide)
{
  show(mainTree());
  show(otherTree());
  SplitTabWidget* left = split().mainTabWidget();
  // Index 1 moves Other to the new side and leaves MainTree on the left.
  emit left->splitRequested(1, 1);
  split().setDuplicatesAllowed(true);
  // With left as the main side, Other is open only on the right. Without the duplicates setting,
  // show would bring that canvas forward and send no treeIsShown.
  split().setMainTabWidget(left);
  QSignalSpy shown(_views, &ViewController::treeIsShown);
  show(otherTree());
  EXPECT_EQ(shown.count(), 1);
  EXPECT_EQ(split().widgetsWithTreeId(otherTree()).size(), 2);
}

TEST_F(ViewControllerTest, FileReloadKeepsListedTreesAndClosesTheOthers)
{
  GraphicsWidget* kept = show(mainTree());
  show(otherTree());
  GraphicsWidget* other = split().widgetsWithTreeId(otherTree()).first();
  // Other is made invalid first because closing such a tree by its tab would ask; a reload has to
  // close it without the question.
  ASSERT_TRUE(other->graphModel()->deleteConnection({idOf(other, "other_seq"), idOf(other, "AlwaysSuccess")}));
  other->graphModel()->checkValidity();
  ASSERT_FALSE(other->graphModel()->isTreeStateValid());

  QSignalSpy closed(_views, &ViewController::treeClosed);
  test_support::LogCapture log;
  // The list holds the tree names that the file now contains. Other belongs to the same file but
  // is not listed, so its tab closes, while MainTree keeps the very same canvas.
  _views->onFileLoaded(treesFile(), {"MainTree"});
  ASSERT_EQ(closed.count(), 1);
  EXPECT_EQ(closed.first().at(0).value<TreeID>(), otherTree());
  EXPECT_FALSE(log.contains("Closing invalid tree?"));
  EXPECT_EQ(split().widgetsWithTreeId(mainTree()), QList<GraphicsWidget*>{kept});
}

TEST_F(ViewControllerTest, ACanvasClosedFromItsOwnCallChainIsDeletedLater)
{
  GraphicsWidget* canvas = show(mainTree());
  QPointer<GraphicsWidget> guard(canvas);
  bool aliveInHandler = false;
  // The slot runs inside the canvas's own signal and closes that canvas. Deleting it at once would
  // destroy an object whose code is still on the call stack, so it may leave the split immediately
  // but has to stay alive until flush.
  QObject::connect(canvas, &GraphicsWidget::focusRequested, _data, [&] {
    _data->removeTree(mainTree());
    aliveInHandler = guard != nullptr;
  });
  emit canvas->focusRequested();
  EXPECT_TRUE(aliveInHandler);
  EXPECT_TRUE(split().allWidgets().isEmpty());
  flush();
  // QPointer turns null when its object is destroyed, which proves that the canvas was deleted and
  // not just hidden.
  EXPECT_EQ(guard, nullptr);
}

TEST_F(ViewControllerTest, ATreeDroppedOnATabWidgetIsShownThere)
{
  QSignalSpy shown(_views, &ViewController::treeIsShown);
  SplitTabWidget* tab = split().mainTabWidget();
  // The signal names the tab widget that received the drop along with the tree, so the controller
  // knows which side to open it on.
  emit tab->treeShowRequested(tab, otherTree());
  ASSERT_EQ(shown.count(), 1);
  EXPECT_EQ(_views->currentTreeId(), otherTree());
}
