#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QRect>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>

#include "widgets/embedded_widget_style.h"
#include "widgets/port_edit_error_tool_tip.h"

class QCompleter;

enum class PortError : std::int32_t
{
  VALUE_VALIDATION = 0,
  AUTOCONNECTION_TYPE_MISMATCH = 1
};

// The editor of one port value in a node widget: a one-line field that turns into a multi-line
// one while its value holds a line break (Shift+Return puts one in). text() is always the whole
// value, line breaks included. It completes from the node's completer, reads "{=}" as the
// blackboard entry named after its port, marks itself when it references a highlighted entry
// and shows its error texts in a tooltip while hovered. It never changes the node itself.
//
// Its state lies in Qt properties: "isSelected", "highlighted", "hasInvalidValue",
// "isBlackboard"; and, set by the node widget, "portName", "portType", "portDirection", "help".
// Declared rather than dynamic, they are found at once: checks of a large tree read and write
// thousands. The colours of that state come from the node's embedded-widget style.
class PortEdit : public QLineEdit
{
  Q_OBJECT
  Q_PROPERTY(bool isSelected MEMBER _is_selected)
  Q_PROPERTY(bool highlighted MEMBER _highlighted)
  Q_PROPERTY(bool hasInvalidValue MEMBER _has_invalid_value)
  Q_PROPERTY(bool isBlackboard MEMBER _is_blackboard)
  Q_PROPERTY(QString portName MEMBER _port_name)
  Q_PROPERTY(QString portType MEMBER _port_type)
  Q_PROPERTY(int portDirection MEMBER _port_direction)
  Q_PROPERTY(QString help MEMBER _help)

public:
  // Between the frame and the text, as in a text document.
  static constexpr int TextMargin = 2;

  explicit PortEdit(QWidget* parent = nullptr);
  // Made with its value and look: a text set later costs a change notice.
  PortEdit(const QString& text, std::shared_ptr<const EmbeddedWidgetStyle> style, QWidget* parent);
  ~PortEdit() override;

  // Not QLineEdit's own completion, which would take over the keys: this one only asks for the
  // popup (showCompleter) and inserts what is chosen. The completer is shared by the editors of
  // one node and not owned; null detaches.
  void setCompleter(QCompleter* completer);
  QCompleter* completer() const;

  void setEmbeddedStyle(std::shared_ptr<const EmbeddedWidgetStyle> style);
  bool isMultiLine() const;

  QString trimmedText() const;
  QString singleLineText() const;
  QString interpretedText() const;
  // A value as an editor of the port `portName` reads it: trimmed, without line breaks, and "{=}"
  // as the blackboard entry named after the port.
  static QString interpretedValue(const QString& value, const QString& portName);
  // Whether an editor reading `interpreted` is marked while the entry `text` is highlighted.
  static bool highlights(const QString& interpreted, const QString& text);

  // Marks the editor when its value is the braced reference `text`; returns the mark.
  bool highlight(const QString& text);

  void setError(PortError kind, const QString& text);
  void resetError(PortError kind);
  QString errorsAsToolTipText() const;

  // Takes the colours of the state the properties give.
  void refreshStyle();

  // As tall as the node widget lets it be, so that a value of several lines gets its lines.
  QSize sizeHint() const override;

public slots:
  void insertCompletion(const QString& completion);

signals:
  void selectNodeRequested(bool keepCurrentSelection);
  void highlightPortsRequested(QString text);
  void showCompleter(QRect rect);
  // The editor is about to edit and has no completer yet.
  void completerNeeded();

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  class MultiLineEdit;

  void handleKey(QKeyEvent* event);
  void passKeyOn(QKeyEvent* event);
  void insertLineBreak(QKeyEvent* event);
  void finishEditOnReturn();
  void updateCompletion(QKeyEvent* event, bool isShortcut);
  void updateInvalidMark();
  void reportPress(QMouseEvent* event);
  void reportHover(QMouseEvent* event, QPoint position);
  void onFocusIn();
  // False when the loss is only a tooltip taking the window's activation.
  bool onFocusOut(QFocusEvent* event);
  void onTextChanged(const QString& text);
  void setMultiLine(bool multiLine);
  QRect editorCursorRect() const;
  void setEditorCursor(int position);

  bool _is_selected = false;
  bool _highlighted = false;
  bool _has_invalid_value = false;
  bool _is_blackboard = false;
  QString _port_name;
  QString _port_type;
  int _port_direction = 0;
  QString _help;
  QPointer<QCompleter> _completer;
  QPointer<PortEditErrorToolTip> _errorToolTip;
  std::map<PortError, QString> _errors;
  std::shared_ptr<const EmbeddedWidgetStyle> _style;
  PortEditColors _colors;
  // Made the first time a value holds a line break.
  MultiLineEdit* _multi_line = nullptr;
  // Moving the focus between the one-line and the multi-line part is no end of an edit.
  bool _switching = false;

  // A tooltip window may take the activation from the editor's window; these tell that loss
  // of focus from the end of an edit.
  static bool _anyTooltipShowing;
  static bool _restoringFocus;
};
