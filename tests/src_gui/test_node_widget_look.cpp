#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSettings>
#include <QTest>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <bt_graphics/bt_node_style.h>

#include "data_controller.h"
#include "node_widget_fixture.h"
#include "view_controller.h"

using namespace node_widget_fixture;
using vantu::NodeAttribute;

// Node widgets drawn in every state and theme, compared with the images under
// tests/data/node_widget_look, which show the widgets as they looked when every part carried a
// style sheet, with the model name two points larger than the text. With VANTU_WRITE_NODE_LOOK set
// the test writes those images instead of comparing.
namespace
{

struct LookCase
{
  const char* name;
  std::function<vantu::NodeInstance::Ptr()> node;
  std::function<void(NodeWidget&)> state;
};

vantu::NodeInstance::Ptr moveTo(std::vector<std::string> values)
{
  auto node = makeNode(makeModel("MoveTo", BT::NodeType::ACTION,
                                 {{"goal", BT::PortDirection::INPUT, "std::string"},
                                  {"speed", BT::PortDirection::INPUT, "double", "1.0"},
                                  {"result", BT::PortDirection::OUTPUT},
                                  {"timeout", BT::PortDirection::INPUT, "int", "30"}}),
                       std::move(values));
  node->instance_name = "go to the kitchen";
  node->attributes[NodeAttribute::comment] = "a comment";
  return node;
}

vantu::NodeInstance::Ptr validMoveTo()
{
  return moveTo({"{kitchen}", "1.5", "{out}", ""});
}

vantu::NodeInstance::Ptr subTree()
{
  auto node = makeNode(makeModel("Other", BT::NodeType::SUBTREE));
  node->attributes[NodeAttribute::sub_autoremap] = "true";
  return node;
}

void focusFirstEditor(NodeWidget& widget)
{
  PortEdit* edit = portEdits(widget).front();
  edit->setFocus(Qt::OtherFocusReason);
  QCoreApplication::processEvents();
}

void noState(NodeWidget&) {}

const std::vector<LookCase>& lookCases()
{
  static const std::vector<LookCase> cases = {
      {"ports", validMoveTo, noState},
      {"invalid", [] { return moveTo({"{kitchen}", "abc", "literal", ""}); }, noState},
      {"mismatch", validMoveTo, [](NodeWidget& w) { w.setPortTypeMismatchError(0, "Type mismatch"); }},
      {"highlighted", validMoveTo, [](NodeWidget& w) { w.highlightPorts("{kitchen}"); }},
      {"focused", validMoveTo, focusFirstEditor},
      {"focused_highlighted", validMoveTo,
       [](NodeWidget& w) {
         w.highlightPorts("{kitchen}");
         focusFirstEditor(w);
       }},
      {"locked", validMoveTo, [](NodeWidget& w) { w.lock(true); }},
      {"conditions",
       [] {
         auto node = makeNode(makeModel("Sequence", BT::NodeType::CONTROL));
         node->attributes[NodeAttribute::pre_skipIf] = "battery < 10";
         node->attributes[NodeAttribute::post_postScript] = "count += 1";
         return node;
       },
       noState},
      {"decorator",
       [] {
         auto node = makeNode(makeModel("RetryUntilSuccessful", BT::NodeType::DECORATOR,
                                        {{"num_attempts", BT::PortDirection::INPUT, "int"}}),
                              {"5"});
         node->attributes[NodeAttribute::pre_whileDo] = "busy";
         return node;
       },
       noState},
      {"subtree", subTree, noState},
      {"subtree_locked", subTree, [](NodeWidget& w) { w.lock(true); }},
      {"multiline",
       [] {
         return makeNode(makeModel("Say", BT::NodeType::ACTION, {{"message", BT::PortDirection::INPUT, "std::string"}}),
                         {"line one\nsecond line is longer"});
       },
       noState},
  };
  return cases;
}

// The widget as its canvas item shows it: drawn over the node's body colour.
QImage render(const LookCase& c)
{
  NodeWidget widget(c.node());
  // Away from the pointer, which would give hover looks.
  widget.move(200, 200);
  widget.show();
  widget.activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&widget)) << c.name;
  // An activated window hands the focus to its first editor; the cases decide the focus.
  if (QWidget* focused = QApplication::focusWidget())
  {
    focused->clearFocus();
  }
  c.state(widget);
  QCoreApplication::processEvents();
  QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(BtGraphics::defaultNodeStyle().GradientColor1);
  QPainter painter(&image);
  // As a graphics proxy draws it: with the window background, which must let the body through.
  widget.render(&painter);
  painter.end();
  widget.hide();
  return image.convertToFormat(QImage::Format_RGB32);
}

// The share of pixels whose colour differs by more than antialiasing does.
double differingShare(const QImage& a, const QImage& b)
{
  int differing = 0;
  for (int y = 0; y < a.height(); ++y)
  {
    for (int x = 0; x < a.width(); ++x)
    {
      const QColor p = a.pixelColor(x, y);
      const QColor q = b.pixelColor(x, y);
      const int delta = std::max({std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                                  std::abs(p.blue() - q.blue())});
      differing += delta > 48 ? 1 : 0;
    }
  }
  return static_cast<double>(differing) / (a.width() * a.height());
}

class NodeWidgetLook : public ::testing::TestWithParam<const char*>
{
protected:
  void SetUp() override
  {
    QApplication::setCursorFlashTime(0);
    QSettings().setValue("Settings::node_editor_theme", GetParam());
    views.updateStyle(true);
  }
  void TearDown() override { QSettings().clear(); }

  DataController data{nullptr};
  ViewController views{&data, nullptr};
};

TEST_P(NodeWidgetLook, EveryStateLooksAsItsReference)
{
  const QString folder = QStringLiteral(VANTU_TEST_DATA_DIR "/node_widget_look");
  const bool write = qEnvironmentVariableIsSet("VANTU_WRITE_NODE_LOOK");
  for (const LookCase& c : lookCases())
  {
    const QString file = QStringLiteral("%1/%2_%3.png").arg(folder, GetParam(), c.name);
    const QImage actual = render(c);
    if (write)
    {
      QDir().mkpath(folder);
      EXPECT_TRUE(actual.save(file)) << file.toStdString();
      continue;
    }
    const QImage expected = QImage(file).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(expected.isNull()) << file.toStdString();
    if (actual.size() == expected.size() && differingShare(actual, expected) < 0.01)
    {
      continue;
    }
    // Kept for a look only when it differs.
    const QString saved = QDir::temp().filePath(QStringLiteral("node_look_%1_%2.png").arg(GetParam(), c.name));
    actual.save(saved);
    ADD_FAILURE() << c.name << " differs from its reference (" << actual.width() << "x" << actual.height()
                  << " against " << expected.width() << "x" << expected.height() << "), drawn into "
                  << saved.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Themes, NodeWidgetLook, ::testing::Values("dark", "darker", "light"));

}  // namespace
