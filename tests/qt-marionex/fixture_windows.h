#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>

#include <memory>

// A small window set to run selectors and commands against:
//
// MainWindow (QMainWindow)
//   centralwidget
//     frame (QFrame)
//       QPushButton "&OK"          (unnamed)
//       QPushButton "Apply"        (unnamed)
//       statusLabel (QLabel "Ready")
//     optionsBox (QGroupBox "Options")
//       enableCheck (QCheckBox "Enable")
//       inner (QFrame)
//         QPushButton "Deep"       (unnamed)
//       resetButton (QPushButton "Reset")
//     nameEdit (QLineEdit, accessible name "Name field")
// settingsDialog (QDialog, child of MainWindow)
//   buttons (QDialogButtonBox Ok | Cancel)
// customDialog (QDialog, top-level)
//   buttons (QDialogButtonBox: "Go" in AcceptRole, Cancel)
struct FixtureWindows
{
  FixtureWindows();
  ~FixtureWindows();

  std::unique_ptr<QMainWindow> main;
  QWidget* central = nullptr;
  QFrame* frame = nullptr;
  QPushButton* okButton = nullptr;
  QPushButton* applyButton = nullptr;
  QLabel* statusLabel = nullptr;
  QGroupBox* optionsBox = nullptr;
  QCheckBox* enableCheck = nullptr;
  QFrame* inner = nullptr;
  QPushButton* deepButton = nullptr;
  QPushButton* resetButton = nullptr;
  QLineEdit* nameEdit = nullptr;
  QDialog* settingsDialog = nullptr;
  QDialogButtonBox* settingsButtons = nullptr;
  std::unique_ptr<QDialog> customDialog;
  QPushButton* goButton = nullptr;

  // Shows the window and waits until the platform reports it active.
  static bool activate(QWidget* window);
};

// canvasWindow (QWidget, 320 x 240) holding view (QGraphicsView) of `scene`, for the widgets that
// a test shows in the scene: they have no parent widget.
struct CanvasWindow
{
  CanvasWindow();

  QWidget window;
  QGraphicsScene scene;
  QGraphicsView* view = nullptr;
};
