#pragma once

#include <QPointer>
#include <QRect>
#include <QString>
#include <QTextEdit>

#include <cstdint>
#include <map>

#include "widgets/port_edit_error_tool_tip.h"

class QCompleter;

enum class PortError : std::int32_t
{
  VALUE_VALIDATION = 0,
  AUTOCONNECTION_TYPE_MISMATCH = 1
};

// The editor of one port value in a node widget: a text edit that behaves like a one-line field
// but may hold line breaks (Shift+Return). It completes from the node's completer, reads "{=}"
// as the blackboard entry named after its port, marks itself when it references a highlighted
// entry and shows its error texts in a tooltip while hovered. It never changes the node itself.
//
// Dynamic properties read by the style sheet: "isSelected", "highlighted", "hasInvalidValue",
// "isBlackboard"; and, set by the node widget, "portName", "portType", "portDirection", "help".
class PortEdit : public QTextEdit
{
  Q_OBJECT

public:
  explicit PortEdit(QWidget* parent = nullptr);

  // The completer is shared by the editors of one node and not owned; null detaches.
  void setCompleter(QCompleter* completer);
  QCompleter* completer() const;

  QString trimmedText() const;
  QString singleLineText() const;
  QString interpretedText() const;

  // Marks the editor when its value is the braced reference `text`; returns the mark.
  bool highlight(const QString& text);

  void setError(PortError kind, const QString& text);
  void resetError(PortError kind);
  QString errorsAsToolTipText() const;

  void refreshStyle();

public slots:
  void insertCompletion(const QString& completion);

signals:
  void selectNodeRequested(bool keepCurrentSelection);
  void highlightPortsRequested(QString text);
  void editingFinished();
  void showCompleter(QRect rect);

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void enterEvent(QEnterEvent* event) override;

private:
  void finishEditOnReturn();
  void updateCompletion(QKeyEvent* event, bool isShortcut);
  void updateInvalidMark();

  QPointer<QCompleter> _completer;
  QPointer<PortEditErrorToolTip> _errorToolTip;
  std::map<PortError, QString> _errors;

  // A tooltip window may take the activation from the editor's window; these tell that loss
  // of focus from the end of an edit.
  static bool _anyTooltipShowing;
  static bool _restoringFocus;
};
