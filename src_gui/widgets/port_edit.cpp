#include "widgets/port_edit.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QScrollBar>
#include <QStyle>
#include <QTextCursor>
#include <QTimer>

#include <algorithm>

bool PortEdit::_anyTooltipShowing = false;
bool PortEdit::_restoringFocus = false;

namespace
{
constexpr int kMinimumCompletionPrefix = 3;
constexpr int kCompleterGap = 20;
}  // namespace

PortEdit::PortEdit(QWidget* parent) : QTextEdit(parent)
{
  setObjectName(QStringLiteral("embeddedPortLineEdit"));
  setProperty("isSelected", false);
  // The style rules test these too; a missing property would match none of them.
  setProperty("highlighted", false);
  setProperty("hasInvalidValue", false);
  setMinimumHeight(26);
  setWordWrapMode(QTextOption::NoWrap);
  setLineWrapMode(QTextEdit::NoWrap);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setContentsMargins(0, 0, 0, 0);
  document()->setDocumentMargin(2);
  setContextMenuPolicy(Qt::NoContextMenu);
  setMouseTracking(true);

  connect(this, &QTextEdit::textChanged, this, [this] {
    if (hasFocus())
    {
      emit highlightPortsRequested(interpretedText());
    }
  });
}

void PortEdit::setCompleter(QCompleter* completer)
{
  if (_completer != nullptr)
  {
    _completer->disconnect(this);
  }
  _completer = completer;
  if (_completer == nullptr)
  {
    return;
  }
  _completer->setWidget(this);
  _completer->setCompletionMode(QCompleter::PopupCompletion);
  _completer->setCaseSensitivity(Qt::CaseInsensitive);
  connect(_completer, qOverload<const QString&>(&QCompleter::activated), this, &PortEdit::insertCompletion);
}

QCompleter* PortEdit::completer() const
{
  return _completer;
}

QString PortEdit::trimmedText() const
{
  return toPlainText().trimmed();
}

QString PortEdit::singleLineText() const
{
  return trimmedText().remove(QLatin1Char('\n'));
}

QString PortEdit::interpretedText() const
{
  const QString text = singleLineText();
  const QString port_name = property("portName").toString();
  if (text == QLatin1String("{=}") && !port_name.isEmpty())
  {
    return QStringLiteral("{%1}").arg(port_name);
  }
  return text;
}

bool PortEdit::highlight(const QString& text)
{
  const QString value = interpretedText();
  const bool highlighted = !text.isEmpty() && value.startsWith(QLatin1Char('{')) &&
                           value.endsWith(QLatin1Char('}')) && value == text;
  const bool previous = property("highlighted").toBool();
  setProperty("highlighted", highlighted);
  if (highlighted != previous)
  {
    refreshStyle();
  }
  return highlighted;
}

void PortEdit::updateInvalidMark()
{
  setProperty("hasInvalidValue", !errorsAsToolTipText().isEmpty());
  refreshStyle();
}

void PortEdit::setError(PortError kind, const QString& text)
{
  const auto found = _errors.find(kind);
  if (found != _errors.end() && found->second == text)
  {
    return;
  }
  _errors[kind] = text;
  // A tooltip on screen keeps the old texts until it closes; the next hover shows the new ones.
  _errorToolTip = nullptr;
  updateInvalidMark();
}

void PortEdit::resetError(PortError kind)
{
  if (_errors.erase(kind) == 0)
  {
    return;
  }
  updateInvalidMark();
}

QString PortEdit::errorsAsToolTipText() const
{
  if (_errors.size() == 1)
  {
    return _errors.begin()->second;
  }
  QStringList texts;
  for (const auto& [kind, text] : _errors)
  {
    if (!text.isEmpty())
    {
      texts << text;
    }
  }
  return texts.join(QStringLiteral("\n\n"));
}

void PortEdit::refreshStyle()
{
  // The first polish reads the properties as they are by then.
  if (!testAttribute(Qt::WA_WState_Polished))
  {
    return;
  }
  style()->unpolish(this);
  style()->polish(this);
  update();
}

void PortEdit::insertCompletion(const QString& completion)
{
  if (_completer == nullptr || _completer->widget() != this)
  {
    return;
  }
  const qsizetype extra = completion.length() - _completer->completionPrefix().length();
  if (extra <= 0)
  {
    return;
  }
  QTextCursor cursor = textCursor();
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(completion.right(extra));
  setTextCursor(cursor);
}

void PortEdit::mousePressEvent(QMouseEvent* event)
{
  emit selectNodeRequested(event->modifiers().testFlag(Qt::ControlModifier));
  emit highlightPortsRequested(interpretedText());
  QTextEdit::mousePressEvent(event);
}

void PortEdit::mouseMoveEvent(QMouseEvent* event)
{
  // Inside a graphics proxy the editor gets moves but no enter event of its own.
  if (rect().contains(event->position().toPoint()) && !testAttribute(Qt::WA_UnderMouse))
  {
    QEnterEvent enter(event->position(), event->scenePosition(), event->globalPosition(),
                      QPointingDevice::primaryPointingDevice());
    QCoreApplication::sendEvent(this, &enter);
  }
  QTextEdit::mouseMoveEvent(event);
}

void PortEdit::finishEditOnReturn()
{
  QTextCursor cursor = textCursor();
  cursor.clearSelection();
  setTextCursor(cursor);
  const QString before_cursor = toPlainText().left(cursor.position());
  emit editingFinished();
  cursor = textCursor();
  cursor.setPosition(std::min<int>(before_cursor.trimmed().length(), document()->characterCount() - 1));
  setTextCursor(cursor);
}

void PortEdit::keyPressEvent(QKeyEvent* event)
{
  const int key = event->key();
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  const bool popup_visible = _completer != nullptr && _completer->popup()->isVisible();

  if (key == Qt::Key_Return && modifiers.testFlag(Qt::ShiftModifier))
  {
    QTextEdit::keyPressEvent(event);
    return;
  }
  if (popup_visible && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape ||
                        key == Qt::Key_Tab || key == Qt::Key_Backtab))
  {
    event->ignore();
    return;
  }
  if (key == Qt::Key_Return)
  {
    finishEditOnReturn();
    event->ignore();
    return;
  }

  const bool is_shortcut = modifiers.testFlag(Qt::ControlModifier) && key == Qt::Key_E;
  if (_completer == nullptr || !is_shortcut)
  {
    QTextEdit::keyPressEvent(event);
  }
  if (_completer == nullptr)
  {
    return;
  }
  updateCompletion(event, is_shortcut);
}

void PortEdit::updateCompletion(QKeyEvent* event, bool isShortcut)
{
  QAbstractItemView* popup = _completer->popup();
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  if (modifiers != Qt::NoModifier)
  {
    if (event->text().isEmpty() && !isShortcut)
    {
      return;
    }
    if (!modifiers.testFlag(Qt::ShiftModifier) && !isShortcut)
    {
      popup->hide();
      return;
    }
  }

  const QString prefix = singleLineText();
  if (!isShortcut && (event->text().isEmpty() || prefix.length() < kMinimumCompletionPrefix))
  {
    popup->hide();
    return;
  }
  if (!isEnabled())
  {
    popup->hide();
    return;
  }

  if (prefix != _completer->completionPrefix())
  {
    _completer->setCompletionPrefix(prefix);
    popup->setCurrentIndex(_completer->completionModel()->index(0, 0));
  }
  const QRect cursor_rect = cursorRect();
  const QRect rect(cursor_rect.right() + kCompleterGap, cursor_rect.top(),
                   popup->sizeHintForColumn(0) + popup->verticalScrollBar()->sizeHint().width(),
                   cursor_rect.height());
  emit showCompleter(rect);
  setFocus(Qt::OtherFocusReason);
}

void PortEdit::focusInEvent(QFocusEvent* event)
{
  if (_completer != nullptr)
  {
    _completer->setWidget(this);
  }
  if (!isReadOnly())
  {
    setProperty("isSelected", true);
    setStyleSheet(QString());
    refreshStyle();
  }
  QTextEdit::focusInEvent(event);
}

void PortEdit::focusOutEvent(QFocusEvent* event)
{
  if (event->reason() == Qt::ActiveWindowFocusReason && (_anyTooltipShowing || _restoringFocus))
  {
    // The tooltip window took the activation: take the focus back instead of ending the edit.
    _restoringFocus = true;
    QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
    // Cleared even when the editor is gone before the next turn.
    QTimer::singleShot(0, [] { _restoringFocus = false; });
    return;
  }
  setProperty("isSelected", false);
  refreshStyle();
  emit highlightPortsRequested(QString());
  emit editingFinished();
  QTextEdit::focusOutEvent(event);
}

void PortEdit::enterEvent(QEnterEvent* event)
{
  QTextEdit::enterEvent(event);
  const QString text = errorsAsToolTipText();
  if (text.isEmpty() || _errorToolTip != nullptr)
  {
    return;
  }
  _anyTooltipShowing = true;
  _errorToolTip = PortEditErrorToolTip::create(text, this, window());
  _errorToolTip->show();
  QTimer::singleShot(0, [] { _anyTooltipShowing = false; });
}
