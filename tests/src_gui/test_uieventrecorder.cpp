/*
 * Sends synthetic Qt input to a small window and compares the JSON file that a UIEventRecorder
 * saves with hand-built lists of steps. The fixture shows the window, then installs the recorder
 * on the application, so each test begins with an empty session. A test sends its events first and
 * calls steps() or saved() afterwards; both save the recording and read it back from disk, and
 * steps() also strips the times so that the rest can be compared exactly. The final test does
 * without the fixture, because it looks at what a recorder does when it is destroyed.
 */
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "message_capture.h"
#include "uieventrecorder.h"

// Steps in failure messages as their JSON.
inline void PrintTo(const QJsonArray& json, std::ostream* out)
{
  *out << QJsonDocument(json).toJson().toStdString();
}

namespace
{
// QJsonObject compares by content, so the order of the keys given here does not matter, but a key
// too many or too few in a recorded step fails the match.
QJsonObject step(const QString& command, const QJsonObject& params)
{
  return {{"command", command}, {"params", params}};
}

// A plain left click carries no "button" key. Expectations for the right button go through step()
// directly and add it.
QJsonObject click(const QString& target)
{
  return step("click", {{"target", target}});
}

// clear_first is expected as false in each typing step, so a replay adds to the text in the field
// instead of replacing it.
QJsonObject typed(const QString& target, const QString& text)
{
  return step("type", {{"target", target}, {"text", text}, {"clear_first", false}});
}

// The sequence names its keys joined with plus signs, modifiers first in the order Ctrl, Alt,
// Shift, as in "Ctrl+Alt+Shift+Delete".
QJsonObject keys(const QString& target, const QString& sequence)
{
  return step("key_sequence", {{"target", target}, {"sequence", sequence}});
}

// mainWindow / centralwidget / (frame: nameless line edit, nameless label), nameEdit,
// otherEdit, pinEdit (password), okButton.
class RecorderTest : public ::testing::Test
{
protected:
  // Builds a mix of named and nameless widgets, so that both kinds of selector occur. The recorder
  // is created last: the events of showing the window are over by then and cannot end up among the
  // steps.
  void SetUp() override
  {
    window.setObjectName("mainWindow");
    auto* central = new QWidget(&window);
    central->setObjectName("centralwidget");
    // The frame and its two children get no object name on purpose; tests reach them by a path of
    // class names such as ".QFrame/.QLineEdit".
    auto* frame = new QFrame(central);
    frameEdit = new QLineEdit(frame);
    label = new QLabel("Some text", frame);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(frameEdit);
    frameLayout->addWidget(label);
    nameEdit = new QLineEdit(central);
    nameEdit->setObjectName("nameEdit");
    otherEdit = new QLineEdit(central);
    otherEdit->setObjectName("otherEdit");
    pinEdit = new QLineEdit(central);
    pinEdit->setObjectName("pinEdit");
    // The echo mode is what sets this field apart from the other line edits; the test on hidden
    // text depends on it.
    pinEdit->setEchoMode(QLineEdit::Password);
    okButton = new QPushButton("OK", central);
    okButton->setObjectName("okButton");
    auto* layout = new QVBoxLayout(central);
    // The casts give the braced list one element type. Without them the range type cannot be
    // deduced, since the pointers are to different classes.
    for (QWidget* widget : {static_cast<QWidget*>(frame), static_cast<QWidget*>(nameEdit),
                            static_cast<QWidget*>(otherEdit), static_cast<QWidget*>(pinEdit),
                            static_cast<QWidget*>(okButton)})
    {
      layout->addWidget(widget);
    }
    (new QVBoxLayout(&window))->addWidget(central);
    window.show();
    // A fatal failure here leaves SetUp before the recorder exists. GoogleTest then skips the test
    // body, so no test uses the null pointer.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    recorder = std::make_unique<UIEventRecorder>(path());
    recorder->install(qApp);
  }

  QString path() const { return dir.filePath("recording.json"); }

  // Saves first, so typing that is still being collected reaches the file too. The open is checked
  // with EXPECT because ASSERT cannot be used in a function that returns a value; if it fails, the
  // result is an empty object and the caller's comparison fails as well.
  QJsonObject saved()
  {
    recorder->save();
    QFile file(path());
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "no recording written";
    return QJsonDocument::fromJson(file.readAll()).object();
  }

  // The steps without their times, which must not go backwards.
  QJsonArray steps()
  {
    QJsonArray plain;
    double last = 0;
    // A missing level anywhere in this chain gives an empty array rather than an error, so a file
    // of the wrong shape shows up as a mismatch against the expected steps.
    for (const QJsonValue& value : saved().value("tests").toArray().at(0).toObject().value("steps").toArray())
    {
      QJsonObject recorded = value.toObject();
      // take() also removes the time, which differs from run to run. A step without a numeric time
      // gives -1, which is below the starting value 0 and so fails the check on the next line.
      // Equal times pass, since two events can share a millisecond.
      const double time = recorded.take("timestamp_ms").toDouble(-1);
      EXPECT_GE(time, last) << QJsonDocument(recorded).toJson().toStdString();
      last = time;
      plain.append(recorded);
    }
    return plain;
  }

  QTemporaryDir dir;
  QWidget window;
  // These pointers only borrow the widgets: the window owns them through Qt's parent chain and
  // deletes them.
  QLineEdit* frameEdit = nullptr;
  QLabel* label = nullptr;
  QLineEdit* nameEdit = nullptr;
  QLineEdit* otherEdit = nullptr;
  QLineEdit* pinEdit = nullptr;
  QPushButton* okButton = nullptr;
  // Declared last so that it is destroyed first. A recorder still logs and may write when it goes,
  // and at that point the window and the temporary directory must exist.
  std::unique_ptr<UIEventRecorder> recorder;
};

// A named widget is addressed by its name alone. A nameless one gets a path that does not stop at
// the nearest named parent but runs on to the main window, as the selector of frameEdit shows.
TEST_F(RecorderTest, NamesWidgetsByNameOrByAShortPathUpToTheMainWindow)
{
  // With the eight levels below it and the label, this makes a chain of ten nameless widgets. The
  // selector expected for the label has six parts, itself and its five nearest parents, so the
  // path is cut and does not reach the top.
  QWidget deep;
  QWidget* innermost = &deep;
  for (int level = 0; level < 8; ++level)
  {
    innermost = new QWidget(innermost);
  }
  auto* leaf = new QLabel(innermost);

  EXPECT_EQ(UIEventRecorder::buildSelector(nullptr), "");
  EXPECT_EQ(UIEventRecorder::buildSelector(&window), "#mainWindow");
  EXPECT_EQ(UIEventRecorder::buildSelector(nameEdit), "#nameEdit");
  EXPECT_EQ(UIEventRecorder::buildSelector(frameEdit), "#mainWindow/#centralwidget/.QFrame/.QLineEdit");
  EXPECT_EQ(UIEventRecorder::buildSelector(leaf), ".QWidget/.QWidget/.QWidget/.QWidget/.QWidget/.QLabel");
}

TEST_F(RecorderTest, WritesTypingClicksAndKeysAsStepsOnce)
{
  // Three key presses in one field are expected as a single step "abc", closed by the click that
  // follows.
  QTest::keyClicks(frameEdit, "abc");
  QTest::mouseClick(okButton, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
  // Unhandled by the label and by the line edit, these travel up to the window.
  QTest::mouseClick(label, Qt::LeftButton);
  QTest::keyClick(frameEdit, Qt::Key_Escape);
  QTest::mouseClick(label, Qt::RightButton);
  // A middle click is expected to leave no step.
  QTest::mouseClick(label, Qt::MiddleButton);
  QTest::keyClicks(nameEdit, "x");
  // Typing in another field closes the step of the first, so "x" and "y" stay apart although
  // nothing else happens in between.
  QTest::keyClicks(otherEdit, "y");
  // Shift with a letter still counts as text: it joins the "y" before it to give "yZ". Return,
  // coming next, ends that text and becomes a key step.
  QTest::keyClick(otherEdit, 'Z', Qt::ShiftModifier);
  QTest::keyClick(otherEdit, Qt::Key_Return);
  // A modifier pressed alone leaves no step; it appears only as part of a sequence such as
  // "Ctrl+S".
  QTest::keyClick(otherEdit, Qt::Key_Shift);
  QTest::keyClick(otherEdit, Qt::Key_S, Qt::ControlModifier);
  QTest::keyClick(otherEdit, Qt::Key_Delete, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
  // The last argument marks the event as an auto-repeat, as from a key held down. It must not be
  // recorded, so nameEdit is expected to give "end" and not "qend".
  QKeyEvent held(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, "q", true);
  QApplication::sendEvent(nameEdit, &held);
  QTest::keyClicks(nameEdit, "end");

  const QString inFrame = "#mainWindow/#centralwidget/.QFrame/.QLineEdit";
  const QString labelSelector = "#mainWindow/#centralwidget/.QFrame/.QLabel";
  EXPECT_EQ(steps(), (QJsonArray{typed(inFrame, "abc"),
                                 click("#okButton"),
                                 click(labelSelector),
                                 keys(inFrame, "Escape"),
                                 step("click", {{"target", labelSelector}, {"button", "right"}}),
                                 typed("#nameEdit", "x"),
                                 typed("#otherEdit", "yZ"),
                                 keys("#otherEdit", "Return"),
                                 keys("#otherEdit", "Ctrl+S"),
                                 keys("#otherEdit", "Ctrl+Alt+Shift+Delete"),
                                 typed("#nameEdit", "end")}));
}

TEST_F(RecorderTest, TellsDoubleClicksFromClicksWithoutLosingAStep)
{
  const QPoint at(5, 5);
  QTest::mouseClick(nameEdit, Qt::LeftButton, Qt::NoModifier, at);
  // Three pixels from the first click and right after it, so the two become one double click. The
  // third click must not pair with the second, which is already used up, and is expected as a
  // click of its own.
  QTest::mouseClick(nameEdit, Qt::LeftButton, Qt::NoModifier, at + QPoint(3, 0));
  QTest::mouseClick(nameEdit, Qt::LeftButton, Qt::NoModifier, at);
  // Too far apart.
  QTest::mouseClick(otherEdit, Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseClick(otherEdit, Qt::LeftButton, Qt::NoModifier, at + QPoint(6, 4));
  // Too long apart.
  QTest::qWait(450);
  // Same field and same point as the click before, so the wait alone keeps these two from becoming
  // a double click.
  QTest::mouseClick(otherEdit, Qt::LeftButton, Qt::NoModifier, at + QPoint(6, 4));
  // Something recorded in between is not taken for the first click.
  QTest::mouseClick(okButton, Qt::LeftButton, Qt::NoModifier, at);
  // The right click and later the typed "k" each stand between two left clicks at the same point,
  // which must therefore stay single clicks.
  QTest::mouseClick(okButton, Qt::RightButton, Qt::NoModifier, at);
  QTest::mouseClick(okButton, Qt::LeftButton, Qt::NoModifier, at);
  QTest::keyClicks(okButton, "k");
  QTest::mouseClick(okButton, Qt::LeftButton, Qt::NoModifier, at);
  // As a user's double click arrives: a press, then a double-click event in place of the second.
  QTest::mouseClick(frameEdit, Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseDClick(frameEdit, Qt::LeftButton, Qt::NoModifier, at);

  EXPECT_EQ(steps(), (QJsonArray{step("double_click", {{"target", "#nameEdit"}}),
                                 click("#nameEdit"),
                                 click("#otherEdit"),
                                 click("#otherEdit"),
                                 click("#otherEdit"),
                                 click("#okButton"),
                                 step("click", {{"target", "#okButton"}, {"button", "right"}}),
                                 click("#okButton"),
                                 typed("#okButton", "k"),
                                 click("#okButton"),
                                 step("double_click", {{"target", "#mainWindow/#centralwidget/.QFrame/.QLineEdit"}})}));
}

TEST_F(RecorderTest, RecordsKeysThatAShortcutTakesAndFlushesTypingOnFocusOut)
{
  int saves = 0;
  QAction save("Save", &window);
  // Qt hands a key that matches an active shortcut to the action and sends the widget no key press
  // for it. The step "Ctrl+S" must be recorded all the same.
  save.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  save.setShortcutContext(Qt::ApplicationShortcut);
  window.addAction(&save);
  QObject::connect(&save, &QAction::triggered, [&saves] { ++saves; });
  window.activateWindow();
  // Focus and shortcuts need an active window, and activation may come only after some events have
  // been processed, hence the waiting instead of a plain check.
  ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == &window; }));
  nameEdit->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([this] { return nameEdit->hasFocus(); }));

  QTest::keyClicks(nameEdit, "draft");
  QTest::keyClick(nameEdit, Qt::Key_S, Qt::ControlModifier);
  QTest::keyClicks(nameEdit, "more");
  otherEdit->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([this] { return otherEdit->hasFocus(); }));

  // The action ran exactly once, so recording the key neither swallowed the shortcut nor triggered
  // it again.
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(steps(), (QJsonArray{typed("#nameEdit", "draft"), keys("#nameEdit", "Ctrl+S"), typed("#nameEdit", "more")}));
}

TEST_F(RecorderTest, NeverWritesWhatIsTypedIntoAHiddenField)
{
  QTest::keyClicks(pinEdit, "hunter2");
  QTest::mouseClick(okButton, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
  QTest::keyClicks(pinEdit, "again");

  // steps() has to come first, because it saves the file whose raw text is searched below.
  EXPECT_EQ(steps(), (QJsonArray{typed("#pinEdit", "<hidden>"), click("#okButton"), typed("#pinEdit", "<hidden>")}));
  QFile file(path());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  // Searching the bytes of the whole file also finds the typed text if it were written under some
  // other key than "text".
  EXPECT_FALSE(text.contains("hunter") || text.contains("again")) << text.toStdString();
}

TEST_F(RecorderTest, WritesTheSessionWithSortedKeysReplacingAnEarlierFile)
{
  QTest::mouseClick(okButton, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
  {
    // The inner block ends this capture before the second one starts, so each set of checks looks
    // at the messages of its own save.
    MessageCapture capture;
    const QJsonObject first = saved();
    EXPECT_EQ(first.keys(), (QStringList{"action_count", "description", "name", "recorded_at", "tests"}));
    EXPECT_EQ(first.value("action_count"), 1);
    EXPECT_EQ(first.value("description"), "UI recording for debugging. Replay with Marionex.");
    const QString started = first.value("recorded_at").toString();
    // Anchored at the start only: whatever may follow the seconds is accepted.
    EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)").match(started).hasMatch()) << started.toStdString();
    EXPECT_EQ(first.value("name"), "Recorded Session - " + started);
    EXPECT_EQ(first.value("tests").toArray().at(0).toObject().value("name"), "Recorded Actions");
    ASSERT_FALSE(MessageCapture::messages().isEmpty());
    EXPECT_EQ(MessageCapture::messages().last().text, QString("[UIEventRecorder] Saved 1 actions to: \"%1\"").arg(path()));
  }

  // No event follows this typing, so only the save itself can close it. A save does not empty the
  // recorder either: the second file holds the earlier click and this text, which makes 2 actions.
  QTest::keyClicks(nameEdit, "later");
  MessageCapture capture;
  EXPECT_EQ(saved().value("action_count"), 2) << "the last typing is written at the save";
  ASSERT_FALSE(MessageCapture::messages().isEmpty());
  EXPECT_EQ(MessageCapture::messages().last().type, QtInfoMsg);
  EXPECT_EQ(MessageCapture::messages().last().text,
            QString("[UIEventRecorder] Saved 2 actions to: \"%1\" (replaced the earlier file)").arg(path()));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"recording.json"}) << "no temporary file is left";
}

TEST(UIEventRecorder, WritesNoFileWithoutStepsAndWarnsWhenItCannotWrite)
{
  QTemporaryDir dir;
  const QString existing = dir.filePath("kept.json");
  QFile file(existing);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("earlier");
  file.close();
  MessageCapture capture;
  {
    // No save is called here. Leaving the block destroys the recorder, and that is when it finds
    // nothing to write and must leave the existing file as it was.
    UIEventRecorder idle(existing);
    idle.install(qApp);
  }
  EXPECT_EQ(MessageCapture::messages().last().text, "[UIEventRecorder] No actions recorded, skipping save");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "earlier");
  file.close();
  EXPECT_EQ(MessageCapture::messages().first().text,
            QString("[UIEventRecorder] Recording UI events to: \"%1\"").arg(existing));

  QPushButton button("B");
  button.show();
  // The directory "missing" is never created, so a file inside it cannot be opened for writing.
  const QString unwritable = dir.filePath("missing/r.json");
  {
    UIEventRecorder recorder(unwritable);
    recorder.install(qApp);
    QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    // One action is on record before the recorder goes, so what it logs next must come from a
    // failed write and not from skipping an empty session.
    EXPECT_EQ(recorder.actionCount(), 1);
  }
  EXPECT_EQ(MessageCapture::messages().last().type, QtWarningMsg);
  EXPECT_EQ(MessageCapture::messages().last().text,
            QString("[UIEventRecorder] Failed to write recording to: \"%1\"").arg(unwritable));
  EXPECT_FALSE(QFile::exists(unwritable));
}
}  // namespace
