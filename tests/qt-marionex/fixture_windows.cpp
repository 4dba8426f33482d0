/*
 * Builds two widget sets for tests to look up and drive: a main window with two dialogs, and a
 * plain window around a graphics view. The constructors create whole trees but show nothing; a
 * test calls activate() when it needs a visible, active window. The raw pointer members refer to
 * widgets that Qt deletes along with their parents, so they must not outlive the windows.
 */
#include "fixture_windows.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

FixtureWindows::FixtureWindows() : main(std::make_unique<QMainWindow>())
{
  main->setObjectName("MainWindow");
  central = new QWidget(main.get());
  central->setObjectName("centralwidget");
  main->setCentralWidget(central);

  frame = new QFrame(central);
  frame->setObjectName("frame");
  okButton = new QPushButton("&OK", frame);
  applyButton = new QPushButton("Apply", frame);
  statusLabel = new QLabel("Ready", frame);
  statusLabel->setObjectName("statusLabel");

  optionsBox = new QGroupBox("Options", central);
  optionsBox->setObjectName("optionsBox");
  enableCheck = new QCheckBox("Enable", optionsBox);
  enableCheck->setObjectName("enableCheck");
  inner = new QFrame(optionsBox);
  inner->setObjectName("inner");
  deepButton = new QPushButton("Deep", inner);
  resetButton = new QPushButton("Reset", optionsBox);
  resetButton->setObjectName("resetButton");

  nameEdit = new QLineEdit(central);
  nameEdit->setObjectName("nameEdit");
  nameEdit->setAccessibleName("Name field");

  auto* layout = new QVBoxLayout(central);
  layout->addWidget(frame);
  layout->addWidget(optionsBox);
  layout->addWidget(nameEdit);

  // The parent ties the dialog's lifetime to the main window, yet a QDialog remains a window of
  // its own.
  settingsDialog = new QDialog(main.get());
  settingsDialog->setObjectName("settingsDialog");
  settingsButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, settingsDialog);
  settingsButtons->setObjectName("buttons");

  customDialog = std::make_unique<QDialog>();
  customDialog->setObjectName("customDialog");
  auto* customButtons = new QDialogButtonBox(QDialogButtonBox::Cancel, customDialog.get());
  customButtons->setObjectName("buttons");
  goButton = customButtons->addButton("Go", QDialogButtonBox::AcceptRole);
}

FixtureWindows::~FixtureWindows() = default;

bool FixtureWindows::activate(QWidget* window)
{
  // A hidden window cannot become active, so it is shown first. If activation does not come before
  // qWaitFor's default timeout, the result is false.
  window->show();
  window->activateWindow();
  // A dialog counts as active while its parent is, so wait for the application's own view.
  return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
}

CanvasWindow::CanvasWindow()
{
  window.setObjectName("canvasWindow");
  window.resize(320, 240);
  // The view is owned by `window` but merely refers to `scene`, which it does not own.
  view = new QGraphicsView(&scene, &window);
  view->setObjectName("view");
  (new QVBoxLayout(&window))->addWidget(view);
}
